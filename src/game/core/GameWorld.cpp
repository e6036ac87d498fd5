#include "game/core/GameWorld.h"

#include <algorithm>
#include <cmath>

#include "game/buildings/Foundation.h"
#include "game/buildings/MapObjectType.h"
#include "game/buildings/Warehouse.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/SyncRequests.h"
#include "game/core/Updatable.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/map/Map.h"
#include "platform/core/Assert.h"
#include "platform/core/Cast.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {
std::string_view typeOf(const kelmora::MapObject& object) {
  // Asked of every object placed or taken off the map: the class decides, found once per class.
  auto* typed = kelmora::castOnce<TypedMapObject>(&object);
  return typed ? typed->getType() : std::string_view();
}

template <typename T>
void eraseAll(std::vector<T>& list, const T& item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
template <typename T>
void eraseFirst(std::vector<T>& list, const T& item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}
// Erases the one entry of `item`, looked for from the end: what goes is mostly what came last
// (a teardown takes the colony down from its newest objects, a house its residents with it), so
// the search and the shift stay short instead of crossing the whole list for each one.
template <typename T>
void eraseOnlySearched(std::vector<T>& list, const T& item) {
  auto it = std::find(list.rbegin(), list.rend(), item);
  if (it != list.rend()) list.erase(std::next(it).base());
}
// The last entry, the one a teardown takes, is tried in place before any search.
template <typename T>
inline void eraseOnly(std::vector<T>& list, const T& item) {
  if (!list.empty() && list.back() == item) {
    list.pop_back();
    return;
  }
  eraseOnlySearched(list, item);
}
}  // namespace

GameWorld::GameWorld() { _live = this; }

GameWorld::~GameWorld() {
  if (_live == this) _live = nullptr;
}

GameWorld& GameWorld::bareWorld() { return *kelmora::Services::get().instance<GameWorld>(); }

// --- registries ---------------------------------------------------------------------------------

void GameWorld::addMapObject(const MapObjectPtr& object, std::optional<kelmora::MapPair> cell) {
  if (!object) return;
  kelmora::MapPair at = cell ? *cell : object->getCellPos();
  kelmora::Map* map = _colonyMap.get();
  if (!map || !map->canPlaceObject(*object, at)) {
    KEL_ASSERT(false, "object already exist: " + object->getId().toString());
    object->destroy();
    return;
  }
  map->addMapObject(object, at, true, true);  // canPlaceObject accepted it above
  registerMapObject(object);
}

void GameWorld::addAcceptedMapObject(const MapObjectPtr& object) {
  if (!object) return;
  kelmora::Map* map = _colonyMap.get();
  if (!map) {
    KEL_ASSERT(false, "object already exist: " + object->getId().toString());
    object->destroy();
    return;
  }
  map->addMapObject(object, object->getCellPos(), true, true);
  registerMapObject(object);
}

void GameWorld::reserveMapObjects(std::size_t more) {
  _mapObjects.reserve(_mapObjects.size() + more);
  _mapObjectEntries.reserve(_mapObjectEntries.size() + more);
  if (_colonyMap) _colonyMap->reserveObjects(more);
}

void GameWorld::registerMapObject(const MapObjectPtr& object) {
  _mapObjects.push_back(object);
  ++_mapObjectEntries[object.get()];
  const std::string_view type = typeOf(*object);
  if (!_lastAddedTypeList || type != _lastAddedType) {
    _lastAddedType = type;
    _lastAddedTypeList = &_mapObjectsByType[_lastAddedType];
  }
  _lastAddedTypeList->push_back(object);
}

void GameWorld::removeMapObject(const MapObjectPtr& object) { _removeMapObject(object, false); }

void GameWorld::_removeMapObject(const MapObjectPtr& object, bool takenFromList) {
  if (!object) return;
  auto entries = _mapObjectEntries.find(object.get());
  const bool registered = entries != _mapObjectEntries.end();
  const bool once = registered && entries->second == 1;
  if (once) {
    if (!takenFromList) eraseOnly(_mapObjects, object);
  } else if (registered) {
    eraseAll(_mapObjects, object);
  }
  // The entry goes before the map's removal: its callbacks may add objects and rehash the table.
  if (registered) _mapObjectEntries.erase(entries);
  if (_colonyMap) _colonyMap->removeMapObject(object);
  // A teardown removes runs of one type: the list of the last type removed is kept (lists are
  // never erased, so the pointer stays good) and the look-up by name skipped.
  const std::string_view type = typeOf(*object);
  MapObjectList* list = _lastRemovedTypeList;
  const bool sameText = type.data() == _lastRemovedTypeText && type.size() == _lastRemovedType.size();
  if (!list || (!sameText && type != _lastRemovedType)) {
    auto it = _mapObjectsByType.find(std::string(type));
    list = it == _mapObjectsByType.end() ? nullptr : &it->second;
    if (list) {
      _lastRemovedType = type;
      _lastRemovedTypeList = list;
    }
  }
  if (list) _lastRemovedTypeText = type.data();
  if (list) {
    if (once) {
      eraseOnly(*list, object);
    } else {
      eraseFirst(*list, object);
    }
  }
}

void GameWorld::addUnit(const UnitPtr& unit) {
  _units.push_back(unit);
  const std::uint32_t entered = ++_unitEntries[unit.get()];
  if (_tearingDown && entered == 1) _unitSlots[unit.get()] = _units.size() - 1;
}

void GameWorld::removeUnit(const UnitPtr& unit) {
  auto entries = _unitEntries.find(unit.get());
  if (entries == _unitEntries.end()) return;
  const bool once = entries->second == 1;
  _unitEntries.erase(entries);
  if (once && !_units.empty() && _units.back() == unit) {
    _units.pop_back();
    if (!_unitSlots.empty()) _unitSlots.erase(unit.get());
    return;
  }
  auto slot = once ? _unitSlots.find(unit.get()) : _unitSlots.end();
  if (slot != _unitSlots.end()) {
    // The place empties now (the list's reference goes as before); the hole closes later.
    UnitPtr gone = std::move(_units[slot->second]);
    _unitSlots.erase(slot);
    _unitHoles = true;
    return;
  }
  if (_unitHoles) _closeUnitHoles();
  if (once) {
    eraseOnly(_units, unit);
  } else {
    eraseAll(_units, unit);
  }
}

void GameWorld::_closeUnitHoles() const {
  // Only removals make holes and no unit is null, so the empty places are exactly the holes.
  std::erase(_units, nullptr);
  _unitHoles = false;
  // The places moved: the removals left in this teardown search as outside one.
  _unitSlots.clear();
}

void GameWorld::destroyColonyObjects() {
  struct TearingDown {
    bool& flag;
    bool was = flag;
    explicit TearingDown(bool& f) : flag(f) { flag = true; }
    ~TearingDown() { flag = was; }
  } tearingDown(_tearingDown);
  struct UnitPlaces {
    GameWorld& world;
    bool outer;
    UnitPlaces(GameWorld& w, bool outermost) : world(w), outer(outermost) {
      if (!outer) return;  // an enclosing teardown keeps the places
      world._unitSlots.clear();
      world._unitSlots.reserve(world._units.size());
      for (std::size_t i = 0; i < world._units.size(); ++i) {
        const void* at = world._units[i].get();
        // A unit entered more than once leaves through the search that finds all its places.
        auto entry = world._unitEntries.find(at);
        if (at && entry != world._unitEntries.end() && entry->second == 1) world._unitSlots[at] = i;
      }
    }
    ~UnitPlaces() {
      if (!outer) return;
      if (world._unitHoles) world._closeUnitHoles();
      world._unitSlots.clear();
    }
  } unitPlaces(*this, !tearingDown.was);
  {
    // Everything goes: the map's quad tree lets go of its objects in one walk at the end.
    struct Bulk {
      std::shared_ptr<kelmora::Map> map;  // kept: a removal may let the world drop its map
      explicit Bulk(std::shared_ptr<kelmora::Map> m) : map(std::move(m)) {
        if (map) map->beginBulkRemoval();
      }
      ~Bulk() {
        if (map) map->endBulkRemoval();
      }
    } bulk(_colonyMap);
    while (!_mapObjects.empty()) {
      // The list's reference is taken over rather than copied and dropped again.
      MapObjectPtr object = std::move(_mapObjects.back());
      _mapObjects.pop_back();
      _removeMapObject(object, true);
      object->destroy();
    }
  }
  if (_unitHoles) _closeUnitHoles();
  while (!_units.empty()) {
    UnitPtr unit = _units.back();
    removeUnit(unit);
    unit->destroy();
  }
  _mainWarehouse.reset();
}
void GameWorld::removeUIObject(const kelmora::ObjectPtr& object) { eraseAll(_uiObjects, object); }
void GameWorld::removeMapBubble(const UnitPtr& bubble) { eraseFirst(_mapBubbles, bubble); }

void GameWorld::updateUI() {
  std::vector<kelmora::ObjectPtr> list = _uiObjects;
  for (const auto& object : list) {
    if (auto* updatable = dynamic_cast<Updatable*>(object.get())) updatable->update(0);
  }
}

void GameWorld::addEventToQueue(const std::string& name, const Value& data) {
  _eventQueue.append(Value::record({{"name", name}, {"data", data}}));
}

// --- queries ------------------------------------------------------------------------------------

GameWorld::MapObjectPtr GameWorld::getClosestObject(std::string_view type, const kelmora::MapPair& point,
                                                    const ObjectFilter& filter) const {
  MapObjectPtr best;
  double bestDistance = 0;
  for (const auto& object : getMapObjectsOfType(type)) {
    if (filter && !filter(object)) continue;
    kelmora::MapPair at = object->getRootLocation();
    double distance = std::abs(at.x - point.x) + std::abs(at.y - point.y);
    if (!best || distance < bestDistance) {
      best = object;
      bestDistance = distance;
    }
  }
  return best;
}

const GameWorld::MapObjectList& GameWorld::getMapObjectsOfType(std::string_view type) const {
  static const MapObjectList empty;
  auto it = _mapObjectsByType.find(std::string(type));
  return it == _mapObjectsByType.end() ? empty : it->second;
}

GameWorld::MapObjectPtr GameWorld::getMapObjectById(const Value& id) const {
  for (const auto& object : _mapObjects) {
    if (object->getId() == id) return object;
  }
  return nullptr;
}

GameWorld::MapObjectList GameWorld::getMapObjectsOfInstance(const kelmora::ClassInfo& cls) const {
  MapObjectList out;
  for (const auto& object : _mapObjects) {
    if (object->isInstanceOf(cls)) out.push_back(object);
  }
  return out;
}

GameWorld::MapObjectPtr GameWorld::getMainWarehouse() {
  if (auto cached = _mainWarehouse.lock()) return cached;
  for (const auto& object : _mapObjects) {
    if (object->isInstanceOf(MainWarehouse::staticClass())) {
      _mainWarehouse = object;
      return object;
    }
  }
  return nullptr;
}

const Value& GameWorld::getResourcesForConstruction() {
  kelmora::Table& total = *_resourcesForConstruction.asTable();
  total.clear();
  for (const auto& object : _mapObjects) {
    auto* site = dynamic_cast<Foundation*>(object.get());
    if (!site) continue;
    Value awaited = site->getTotalConstructionResources();
    const kelmora::Table* t = awaited.tablePtr();
    if (!t) continue;
    for (const auto& [type, count] : t->entries()) {
      if (!count.isNumber()) continue;
      total.set(type, total.get(type).asNumber(0) + count.asNumber());
    }
  }
  return _resourcesForConstruction;
}

bool GameWorld::canCreateResident() {
  if (kelmora::Switches::debug() && kelmora::Switches::isSet("_INSTANT_RESIDENT_CREATION")) return true;
  EconomyData* economy = getEconomy();
  double population = economy ? economy->getPopulation() : 0;
  if (_timeSinceLastResidentCreation >= config()["resident_creation_time"].asNumber(30) ||
      population < config()["initial_residents"].asNumber(4)) {
    _timeSinceLastResidentCreation = 0;
    return true;
  }
  return false;
}

// --- time and device ----------------------------------------------------------------------------

double GameWorld::getUTCTime() { return kelmora::Clocks::wall().now(); }

double GameWorld::getTime() const { return getUTCTime() + (_player ? _player->getTimeAdjustment() : 0); }

std::optional<double> GameWorld::getServerTimestamp() const {
  return _syncRequests ? _syncRequests->getLastServerTimestamp() : std::nullopt;
}

double GameWorld::getTimezone() { return kelmora::Clocks::timeZoneOffset(); }

void GameWorld::performHapticFeedback(int value) {
  if (!_vibration || !kelmora::System::instance().isMobilePlatform()) return;
  kelmora::PlatformBridges::call(kelmora::PlatformBridges::MOBILE_APP, "performHapticFeedback", {value});
}

// --- the colony map and the colony's messages ----------------------------------------------------

void GameWorld::setMapController(std::shared_ptr<MapController> controller, std::shared_ptr<kelmora::Map> map) {
  _mapController = std::move(controller);
  _colonyMap = std::move(map);
}

Value GameWorld::randomMessage(const char* bucket) {
  Value messages = config()["reengagement"][bucket]["msgs"];
  std::size_t n = messages.len();
  if (n == 0) return {};
  return messages[static_cast<int>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(n)))];
}

// --- the player -------------------------------------------------------------------------------

void GameWorld::setPlayer(std::shared_ptr<Player> player) {
  if (_player && _player != player) _player->destroy();
  _player = std::move(player);
  if (_player) _player->setup();
}

EconomyData* GameWorld::getEconomy() const { return _player ? _player->getEconomy().get() : nullptr; }

}  // namespace korvane
