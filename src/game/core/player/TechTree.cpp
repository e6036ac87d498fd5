/*
 * Events and direct calls add ids to four sets, and lookups read those sets through one truthiness
 * test, so an absent id and a false one look alike. handleEvent filters the events it is given and
 * passes what qualifies to unlock, which reports, marks and announces; unlockFromReward skips the
 * report and the announcement. Loading replaces all four sets, then rebuilds the cell index, which
 * needs a colony map and stays empty without one.
 */
#include "game/core/player/TechTree.h"

#include <string_view>

#include "game/core/GameWorld.h"
#include "game/core/SpaceScreens.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "kelmora/foundation/config/Config.h"
#include "game/buildings/Building.h"
#include "kelmora/map/Map.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
// Sends a timing from an entry of the game's analytics table, labelled, timed by colony age.
void sendTiming(const char* entry, const std::string& label) {
  Value cfg = config()["misc"]["analytics"][entry];
  // Without a game world there is no colony age, and the timing goes out as 0.
  double age = GameWorld::exists() ? GameWorld::instance().getColonyAge() : 0;
  kelmora::Analytics::instance().sendTimingsByConfig(cfg, Value::record({{"label", label}, {"timing", age}}));
}

}  // namespace

bool TechTree::has(const Value& set, const std::string& id) {
  const kelmora::Table* t = set.tablePtr();
  return t && t->get(std::string_view(id)).truthy();
}

bool TechTree::isUnlocked(const std::string& tech) const {
  // The switches change only the answer. The set stays untouched, so techs opened this way are not
  // saved as unlocked.
  if (kelmora::Switches::debug() && kelmora::Switches::isSet("_UNLOCKED")) return true;
  return has(_unlocked, tech);
}

void TechTree::unlock(const std::string& tech) {
  // Must run before the mark, or the tech would already count as unlocked and no timing would go
  // out. It tests the set itself, so the debug switches do not suppress the timing.
  if (!has(_unlocked, tech)) sendTiming("tech_unlocked", tech);
  markUnlocked(tech);
  kelmora::Events::instance().fire(UNLOCKED_TECH, Value(tech));
}

void TechTree::unlockFromReward(const std::string& tech) {
  // While the space map shows, a won tech waits in the stay's inventory.
  if (auto* inventory = SpaceScreens::showingInventory()) {
    inventory->addTech(tech);
    return;
  }
  if (!has(_unlocked, tech)) markUnlocked(tech);
}

bool TechTree::haveTechForBuilding(const std::string& buildingId) const {
  Value required = config()["buildings"][buildingId]["required_tech"];
  const kelmora::Table* list = required.tablePtr();
  if (!list) return true;
  for (const auto& [key, tech] : list->entries()) {
    // An entry that is not text can't be met and keeps the building locked. An empty list passes,
    // like a missing one.
    if (!tech.isString() || !isUnlocked(tech.asString())) return false;
  }
  return true;
}

void TechTree::discoveredVisible(const std::string& id) {
  if (has(_discoveredVisible, id)) return;
  sendTiming("discovered_object", id);
  _discoveredVisible.set(id, true);
}

Value TechTree::getPOIOnCell(const kelmora::MapPair& cell) const {
  if (_pois.empty() || !GameWorld::exists()) return {};
  kelmora::Map* map = GameWorld::instance().getColonyMap();
  if (!map) return {};
  auto it = _pois.find(map->getObjectMapIndexFromCell(cell));
  return it == _pois.end() ? Value() : Value(it->second);
}

void TechTree::handleEvent(const std::string& event, const kelmora::Args& args) {
  // Every event of the game comes here: names are compared by length first.
  const std::string_view name = event;
  if (name == std::string_view(STAGE_COMPLETED)) {
    // The stage id serves as the tech id. The set is checked here because unlock announces a tech
    // even when it is already in.
    if (!args.empty() && args[0].isString() && !has(_unlocked, args[0].asString())) unlock(args[0].asString());
    return;
  }
  if (name != std::string_view(BUILDING_BUILT) && name != std::string_view(BUILDING_STAFF_PLACED) &&
      name != std::string_view(ITEM_PRODUCED)) {
    return;
  }
  if (args.empty()) return;
  // The building decides: a production building allows it on being built and on producing, a
  // construction site never.
  auto building = std::dynamic_pointer_cast<Building>(args[0].asObject());
  if (!building) return;
  Value id = building->getId();
  // Without this check a producing building could fire UNLOCKED_TECH again with each item it
  // makes.
  if (!id.isString() || has(_unlocked, id.asString())) return;
  if (building->canUnlockTech(event, args)) unlock(id.asString());
}

Value TechTree::serialize() {
  return Value::record({{"unlocked", _unlocked},
                        {"missionTech", _missionTech},
                        {"discoveredVisible", _discoveredVisible},
                        {"discoveredBuildable", _discoveredBuildable}});
}

// A saved set: its true entries under text ids; anything else in the record is dropped.
Value TechTree::setOf(const Value& saved) {
  Value set = Value::table();
  if (const kelmora::Table* t = saved.tablePtr()) {
    for (const auto& [id, flag] : t->entries()) {
      // For example, a record of "a" true, "b" false and 3 true loads as "a" alone.
      if (id.isString() && flag.truthy()) set.set(id, true);
    }
  }
  return set;
}

void TechTree::deserialize(const Value& data, const Value& /*parent*/) {
  _unlocked = setOf(data["unlocked"]);
  _missionTech = setOf(data["missionTech"]);
  _discoveredVisible = setOf(data["discoveredVisible"]);
  _discoveredBuildable = setOf(data["discoveredBuildable"]);
  // The index depends on the map and the configuration, not on the saved data.
  rebuildPointsOfInterest();
}

void TechTree::rebuildPointsOfInterest() {
  _pois.clear();
  if (!GameWorld::exists()) return;
  kelmora::Map* map = GameWorld::instance().getColonyMap();
  if (!map) return;
  const kelmora::Table* pois = config()["points_of_interest"].tablePtr();
  if (!pois) return;
  for (const auto& [id, cell] : pois->entries()) {
    if (!id.isString() || !cell.isTable()) continue;
    // A cell may name its coordinates or list them by position, counted from 1: x 4 and y 7 by
    // name give the same index as the pair 4, 7. Each axis falls back on its own.
    Value x = cell["x"].isNil() ? cell[1] : cell["x"];
    Value y = cell["y"].isNil() ? cell[2] : cell["y"];
    if (!x.isNumber() || !y.isNumber()) continue;
    // One id per cell: when two points share a cell, the one visited later replaces the earlier.
    _pois[map->getObjectMapIndexFromCell(x.asNumber(), y.asNumber())] = id.asString();
  }
}

}  // namespace korvane
