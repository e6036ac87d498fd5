#pragma once
// What the player has unlocked and discovered: unlocked techs (building ids, wonder stage ids,
// named techs), mission techs, and the map objects and points of interest seen in the explored
// area or inside a territory. The player owns it, registers it for every event while current
// (it unlocks from colony events) and saves it; the wonder bonuses, the build shop and the quest
// requirements read it.
//
// Each set is a record from id to true, saved as it stands. The point-of-interest index (cell
// index to id) is not saved: every load rebuilds it from the configuration.

#include <string>
#include <unordered_map>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class TechTree : public kelmora::Object, public kelmora::Serializable, public kelmora::EventHandler {
  KEL_CLASS(TechTree, "korvane.game.player.TechTree", kelmora::Object)
 public:
  static constexpr const char* UNLOCKED_TECH = "UNLOCKED_TECH";
  // The colony events it unlocks from, each fired with the building first.
  static constexpr const char* BUILDING_BUILT = "building_built";
  static constexpr const char* BUILDING_STAFF_PLACED = "building_staff_placed";
  static constexpr const char* ITEM_PRODUCED = "item_produced";
  static constexpr const char* STAGE_COMPLETED = "stage_completed";

  // With _DEBUG and _UNLOCKED both set, always true.
  bool isUnlocked(const std::string& tech) const;
  // Sends the first-unlock analytics timing, marks the tech and fires UNLOCKED_TECH (also when
  // it was unlocked before).
  void unlock(const std::string& tech);
  // Quietly; while the space map shows the tech waits in its temporary inventory.
  void unlockFromReward(const std::string& tech);
  // True without `required_tech` in the building's catalogue record, or with every one unlocked.
  bool haveTechForBuilding(const std::string& buildingId) const;
  bool haveMissionTech(const std::string& tech) const { return has(_missionTech, tech); }
  void unlockMissionTech(const std::string& tech) { _missionTech.set(tech, true); }
  bool isDiscoveredVisible(const std::string& id) const { return has(_discoveredVisible, id); }
  // The first sighting sends an analytics timing; later ones do nothing.
  void discoveredVisible(const std::string& id);
  bool isDiscoveredBuildable(const std::string& id) const { return has(_discoveredBuildable, id); }
  void discoveredBuildable(const std::string& id) { _discoveredBuildable.set(id, true); }
  // The point of interest on a cell, or nil.
  kelmora::Value getPOIOnCell(const kelmora::MapPair& cell) const;

  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  kelmora::Value serialize() override;
  // Takes each saved set (empty when missing), then rebuilds the point-of-interest index.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  static bool has(const kelmora::Value& set, const std::string& id);
  static kelmora::Value setOf(const kelmora::Value& saved);
  void markUnlocked(const std::string& tech) { _unlocked.set(tech, true); }
  void rebuildPointsOfInterest();

  kelmora::Value _unlocked = kelmora::Value::table();
  kelmora::Value _missionTech = kelmora::Value::table();
  kelmora::Value _discoveredVisible = kelmora::Value::table();
  kelmora::Value _discoveredBuildable = kelmora::Value::table();
  std::unordered_map<kelmora::MapIndex, std::string> _pois;
};

}  // namespace korvane
