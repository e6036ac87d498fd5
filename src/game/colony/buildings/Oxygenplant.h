#pragma once
// The oxygen plant: it adds its catalogue oxygen to the colony's when it is finished and every
// extension's bonus while linked, and never stops working: neither its switch, nor the colony's
// energy, nor its reach changes its output. Residences may only stand within its residence
// distance of its centre cell (the placement reads it).

#include "game/colony/buildings/ExtendableBuilding.h"

namespace korvane::colony {

class Oxygenplant : public ExtendableBuilding {
  KEL_CLASS(Oxygenplant, "korvane.game.map.buildings.Oxygenplant", korvane::ExtendableBuilding)
  KOR_MAP_OBJECT_TYPE("oxygen_plant")
 public:
  using ExtendableBuilding::ExtendableBuilding;

  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using ExtendableBuilding::loadConfig;
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  // The relink of the saved extensions adds nothing; the whole total is added here once.
  void onDeserialized() override;
  // Its record, the extendable building's (not a kind's of its own), written straight into the save.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  void destroy() override;

  std::optional<double> getOxygen() const override { return _oxygen; }
  double getBonusOxygen() const;
  double getTotalOxygen() const { return _oxygen + getBonusOxygen(); }
  double getResidenceDistanceLimit() const { return _residenceDistance; }
  // The residence distance is measured from getCenterCellPos, the middle of the footprint.

  void addExtension(const std::shared_ptr<korvane::Building>& extension) override;
  void removeExtension(const std::shared_ptr<korvane::Building>& extension) override;

  bool _startWorking() override { return false; }
  bool _stopWorking() override { return false; }

 private:
  void _forceSkeletonUpdate();

  double _oxygen = 0;
  double _residenceDistance = 0;
};

}  // namespace korvane::colony
