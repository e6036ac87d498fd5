// The colony's save record ("gameController" of the save document) and the load that rebuilds
// the colony from it and catches up the time the game was away.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "game/core/config/Chances.h"
#include "game/ui/story/DynamicDialogController.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/Merchant.h"
#include "game/root/ParallaxController.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/Slot.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/buildings/Building.h"
#include "game/buildings/BuildingHooks.h"
#include "game/colony/objects/AlienHive.h"
#include "game/workers/peeps/Peep.h"
#include "game/colony/roads/RoadController.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/colony/view/ExplorationFog.h"
#include "game/colony/view/StartingAreas.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/CellsInRadius.h"
#include "platform/core/Cast.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.GameController");

// The saved number under the key; 0 when absent, and a logged 0 when it is no number.
double savedNumber(const Value& data, const char* key) {
  Value v = data[key];
  if (v.isNil()) return 0;
  if (!v.isNumber()) {
    log->error("the colony record's", key, "is no number:", v);
    return 0;
  }
  return v.asNumber();
}

// What catch-up asks of each of some 2,000 objects: its offline side, its work-priority side and
// its building side. Where each sits in the object depends only on the object's class (and on
// where its map-object part sits), so the three are found by dynamic_cast once per class and
// answered together after, one look-up for all three.
struct CatchUpSides {
  OfflineCatchUp* offline = nullptr;
  WorkPriorityRecalculation* work = nullptr;
  Building* building = nullptr;
};

CatchUpSides catchUpSides(kelmora::MapObject* object) {
  struct Seen {
    const std::type_info* type;
    std::ptrdiff_t part;
    // Distances from the map-object part; a side the class lacks is left out by its flag.
    std::ptrdiff_t offline, work, building;
    bool hasOffline, hasWork, hasBuilding;
  };
  thread_local std::vector<Seen> seen;
  thread_local std::size_t last = 0;
  if (!object) return {};
  char* at = reinterpret_cast<char*>(object);
  const std::type_info* type = &typeid(*object);
  const std::ptrdiff_t part = at - static_cast<char*>(dynamic_cast<void*>(object));
  auto answer = [&](const Seen& s) {
    return CatchUpSides{s.hasOffline ? reinterpret_cast<OfflineCatchUp*>(at + s.offline) : nullptr,
                        s.hasWork ? reinterpret_cast<WorkPriorityRecalculation*>(at + s.work) : nullptr,
                        s.hasBuilding ? reinterpret_cast<Building*>(at + s.building) : nullptr};
  };
  if (last < seen.size() && seen[last].type == type && seen[last].part == part) return answer(seen[last]);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].type == type && seen[i].part == part) {
      last = i;
      return answer(seen[i]);
    }
  }
  auto* offline = dynamic_cast<OfflineCatchUp*>(object);
  auto* work = dynamic_cast<WorkPriorityRecalculation*>(object);
  auto* building = dynamic_cast<Building*>(object);
  auto distance = [&](const void* side) { return side ? static_cast<const char*>(side) - at : 0; };
  seen.push_back({type, part, distance(offline), distance(work), distance(building), offline != nullptr,
                  work != nullptr, building != nullptr});
  last = seen.size() - 1;
  return {offline, work, building};
}

// The HUD buttons that the debug switch _UNLOCKED shows.
constexpr const char* kUnlockedButtons[] = {"home_button",  "leaderboards_button", "merchant_button", "missions_button",
                                            "social_button", "space_button",        "spacecraft_button"};
}  // namespace

template <typename Record>
void GameController::setRecord(Record& out) {
  out.set("gameVersioningWrapper", _gameVersioningWrapper->serialize());
  if (auto* goals = dynamic_cast<DailygoalsController*>(_dailygoalsController.get())) {
    out.set("dailygoals", goals->serialize());
  }
  out.set("player", Value(_player));
  if constexpr (std::is_same_v<Record, kelmora::SaveRecordWriter>) {
    out.setObjects("mapObjects", _mapObjects);
  } else {
    // Thousands of objects: the list's room made once, each object put in its place.
    Value objects = Value::table();
    {
      kelmora::TableBuilder list(*objects.tablePtr());
      list.reserveItems(_mapObjects.size());
      for (const auto& object : _mapObjects) {
        if (object) list.arrayItem() = Value(object);
      }
    }
    out.set("mapObjects", objects);
  }
  out.set("timeSinceLastResidentCreation", _timeSinceLastResidentCreation);
  out.set("deviceTimeAtThisSave", getTime());
  out.set("colonyAge", _colonyAge);
  out.set("collectablesPackController", Value(_collectablesPackController));
  kelmora::Map* map = getColonyMap();
  auto* colonyMap = dynamic_cast<BuildingMap*>(map);
  if (colonyMap && colonyMap->getRoadController()) out.set("roads", colonyMap->getRoadController()->save());
  out.set("campaign", _campaignMissionController->serialize());
  out.set("merchant", _merchant->serialize());
  out.set("tips", _dynamicTipController->serialize());
  out.set("dynamicDialogs", _dynamicDialogController->serialize());
  out.set("uiState", _uiState);
}

Value GameController::serialize() {
  Value out = Value::table();
  setRecord(out);
  return out;
}

bool GameController::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  // A class made from this one may save more: it writes through its own serialize().
  if (typeid(*this) != typeid(GameController)) return false;
  setRecord(out);
  return true;
}

void GameController::deserialize(const Value& data, const Value& /*parent*/) {
  if (!data.isTable()) {
    log->error("the colony record is no record:", data);
    return;
  }
  // 1-3: a new daily-goals controller, the player, the controllers that restore themselves.
  auto goals = std::make_shared<DailygoalsController>();
  _dailygoalsController = goals;
  if (auto player = data["player"].as<Player>()) {
    setPlayer(player);
  } else if (!data["player"].isNil()) {
    log->error("the colony record's player is no player:", data["player"]);
  }
  _gameVersioningWrapper->deserialize(data["gameVersioningWrapper"]);
  goals->deserialize(data["dailygoals"]);
  if (data["merchant"].isTable()) _merchant->deserialize(data["merchant"]);
  // 4-7: the timers, the crate controller, the campaign, the tips, the HUD button state.
  _timeSinceLastResidentCreation = savedNumber(data, "timeSinceLastResidentCreation");
  _colonyAge = savedNumber(data, "colonyAge");
  if (auto crates = data["collectablesPackController"].as<CollectablesPackController>()) {
    _collectablesPackController = crates;
  }
  _campaignMissionController->deserialize(data["campaign"]);
  _dynamicTipController->deserialize(data["tips"]);
  _uiState = data["uiState"].isTable() ? kelmora::_::deepcopy(data["uiState"]) : Value::table();
  // 8-10: the space station's quest opens the space button and PvP; the debug unlock; dialogues.
  if (_gameVersioningWrapper->_questsVersion == Value(2) &&
      kelmora::AchievementService::instance().isQuestCompleted("mission_spacestation")) {
    _uiState.set("space_button", true);
    if (_player && !_player->isPvpReady()) _player->setPvpState(Player::PVP_STATE::QuestDone);
  }
  if (kelmora::Switches::isSet("_UNLOCKED")) {
    _uiState = Value::table();
    for (const char* key : kUnlockedButtons) _uiState.set(key, true);
  }
  if (!data["dynamicDialogs"].isNil()) _dynamicDialogController->deserialize(data["dynamicDialogs"]);

  // 11-13: the map objects onto the map, the grid, the starting areas, roads, draw order, reach.
  Value savedObjects = data["mapObjects"];
  if (savedObjects.isTable()) {
    // Thousands of entries, read in place: positions 1 to len are the array part, holes read nil,
    // unless a lookup fallback answers instead.
    const kelmora::Table* list = savedObjects.tablePtr();
    const bool inPlace = !list->hasIndexFallback();
    Value scratch;
    reserveMapObjects(savedObjects.len());
    for (std::size_t i = 1; i <= savedObjects.len(); ++i) {
      const auto& items = list->arrayPart();
      const Value& entry = inPlace && i <= items.size() ? items[i - 1] : (scratch = savedObjects[static_cast<int>(i)]);
      // Thousands of saved objects of a few classes: the cast is found once per class.
      kelmora::MapObject* placed = entry.isObject() ? kelmora::castOnce<kelmora::MapObject>(entry.asObject().get()) : nullptr;
      if (auto object = placed ? MapObjectPtr(entry.asObject(), placed) : nullptr) {
        // An object that could not load itself (it logged why) stays out of the colony.
        if (object->isDestroyed()) continue;
        // A saved cell off the map or taken by an object loaded before is the document's fault,
        // not a programming error: that object stays out.
        kelmora::Map* map = _mapController ? _mapController->getMap().get() : nullptr;
        if (!map || !map->canPlaceObject(*object, object->getCellPos())) {
          log->error("the colony record's map object", i, object->getId(), "does not fit on the map at",
                     object->getCellPos().x, object->getCellPos().y, "; it is left out");
          object->destroy();
          continue;
        }
        addAcceptedMapObject(object);
      } else if (!entry.isNil()) {
        log->error("the colony record's map object", i, "is no map object:", entry);
      }
    }
  } else if (!savedObjects.isNil()) {
    log->error("the colony record's mapObjects is no list:", savedObjects);
  }
  auto* colonyMap = dynamic_cast<BuildingMap*>(getColonyMap());
  log->debug("... Initializing grid");
  if (colonyMap) {
    colonyMap->initGrid();
    // Another save loaded in the same run must not inherit this one's explored ground.
    if (const auto& fog = colonyMap->getFog()) fog->reset();
    unfogDefaultArea();
    if (!data["roads"].isNil() && colonyMap->getRoadController()) colonyMap->getRoadController()->load(data["roads"]);
  }
  log->debug("... Initializing z order");
  if (colonyMap) {
    colonyMap->recalculateZOrder();
    colonyMap->reevaluateReach(false);
  }
  // 14-16: the objects' second phase, the ledger's building counts, the loaded events.
  MapObjectList objects = _mapObjects;
  for (const auto& object : objects) {
    if (auto* saved = kelmora::castOnce<kelmora::Serializable>(object.get())) saved->onDeserialized();
  }
  if (EconomyData* economy = getEconomy()) economy->validateCurrentBuildings();
  kelmora::Events::instance().fire(EVENT_ALL_OBJECTS_DESERIALIZED);
  kelmora::AchievementService::instance().onGameLoaded();

  // 17: the time away. A record without a save time (a hand-made default save) counts as saved
  // now. The stay on the space map is counted by this load only: a later load must not count it
  // again. While the space map shows, the field holds the time it opened, not a stay.
  double savedAt = data["deviceTimeAtThisSave"].isNumber() ? data["deviceTimeAtThisSave"].asNumber() : getTime();
  double stay = 0;
  if (!_openedSpaceMap) {
    stay = _timeSpentInSpaceMap;
    _timeSpentInSpaceMap = 0;
  }
  double t = getTime() - savedAt + stay;
  if (!(t > 0)) t = 0;
  _lastCatchUpTime = t;
  catchUp(t);

  // 25-31: the ship decorations, the main warehouse, the player's second phase, the parallax,
  // the HUD buttons, the closing event, the mine production bonus.
  attemptMakeFloatingShip();
  resetMainWarehouse();
  if (_player) _player->onDeserialized();
  _parallaxController->start();
  refreshUIState();
  kelmora::Events::instance().fire(EVENT_CLOSED_SPACE_MAP);
  if (_player && _player->hasSetProductionBonusConfig().isNil()) {
    _player->setProductionBonusConfig(static_cast<double>(randomWholeNumber(3)));
  }
}

void GameController::catchUp(double t) {
  // 18: exoskeletons in exoskeleton slots and on workers.
  double power = t * config()["exoskeleton_power_recharge_per_sec"].asNumber(0);
  log->debug("GameController recharge exos, time:", t, "power to recharge:", power);
  MapObjectList objects = _mapObjects;
  // One pass over the objects finds the ones each later step serves, in registration order: the
  // steps touch every one of some 2,000 objects, so every further pass costs about a millisecond.
  // The three casts are answered together once per class of object (found or not), not walked
  // per object.
  std::vector<OfflineCatchUp*> away;
  std::vector<WorkPriorityRecalculation*> work;
  for (const auto& object : objects) {
    const CatchUpSides sides = catchUpSides(object.get());
    if (sides.offline) away.push_back(sides.offline);
    if (sides.work) work.push_back(sides.work);
    Building* building = sides.building;
    if (!building) continue;
    const SlotMap& slots = building->getSlots();
    // Looked up in every building: the key is made once, not measured at each comparison.
    static const std::string kExoskeletonSlot(Exoskeleton::TYPE);
    auto slot = slots.find(kExoskeletonSlot);
    if (slot == slots.end() || !slot->second) continue;
    for (const auto& content : slot->second->getContent()) {
      if (auto* exoskeleton = kelmora::castOnce<Exoskeleton>(content.get())) exoskeleton->recharge(power);
    }
  }
  for (const auto& unit : std::vector<UnitPtr>(_units)) {
    auto* peep = kelmora::castOnce<Peep>(unit.get());
    if (auto exoskeleton = peep ? peep->getExoskeleton() : nullptr) exoskeleton->recharge(power);
  }
  // 19-21: expeditions advance, production buildings recompute their priority, one update of 0.
  // `objects` holds every one of them alive meanwhile.
  for (auto* offline : away) offline->passedTimeOffline(t);
  for (auto* priority : work) priority->recalculateWorkPriority();
  {
    // The hives fill up here, before the first frame: an alien's figure is built when it shows.
    AlienHive::FiguresWhenShown whenShown;
    for (const auto& object : objects) {
      if (!object->isDestroyed()) object->update(0);
    }
  }
  // 22-24: crates, the economy (capped by its own limit), the ship's repair.
  _collectablesPackController->postDeserializeUpdate(t);
  if (EconomyData* economy = getEconomy()) economy->simulateEconomy(t);
  if (_player && _player->getShip()) _player->getShip()->attemptRepairShip(t);
}

void GameController::unfogDefaultArea() {
  if (auto* colonyMap = dynamic_cast<BuildingMap*>(getColonyMap())) unfogStartingAreas(*colonyMap);
}

}  // namespace korvane
