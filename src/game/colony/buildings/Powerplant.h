#pragma once
// The power plant: it feeds the colony's energy with its catalogue energy times its efficiency
// (extensions and boosts raise it), recomputed on every tick while it is switched on. The colony's
// energy never stops it; switching it off withdraws its output at once.

#include "game/colony/buildings/ExtendableBuilding.h"

namespace korvane::colony {

class Powerplant : public ExtendableBuilding {
  KEL_CLASS(Powerplant, "korvane.game.map.buildings.Powerplant", korvane::ExtendableBuilding)
  KOR_MAP_OBJECT_TYPE("powerplant")
 public:
  // While the player holds this trigger, no power plant starts an extension.
  static constexpr const char* PERMANENT_TRIGGER_DISABLE_EXTENSIONS = "disable_powerplant_extensions";

  using ExtendableBuilding::ExtendableBuilding;

  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  // The switch's steps and the links, then the output at once.
  void onDeserialized() override;
  // Its record, the extendable building's (not a kind's of its own), written straight into the save.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  void destroy() override;

  // Replaces the consumers' rule: only while on and working, the output is withdrawn and added
  // anew as energy × efficiency.
  void updatePower() override;
  // What it adds to the colony now.
  double getEnergy() const override { return _currentPower; }
  bool canExtend() const override;

  bool _startWorking() override;
  bool _stopWorking() override;

 protected:
  void _onEnabled() override;
  void _onDisabled() override;

  double _currentPower = 0;
};

}  // namespace korvane::colony
