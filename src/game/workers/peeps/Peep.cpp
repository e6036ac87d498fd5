#include "game/workers/peeps/Peep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "game/core/EconomyData.h"
#include "game/core/FtueSpeed.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SettingCache.h"
#include "game/core/WonderBonusHelper.h"
#include "game/core/GroundBattleRequests.h"
#include "game/workers/units/BattleObject.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/ItemLooks.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Vehicle.h"
#include "game/core/items/Weapon.h"
#include "game/buildings/BuildingHooks.h"
#include "game/buildings/Foundation.h"
#include "game/buildings/Garage.h"
#include "game/buildings/Residence.h"
#include "game/buildings/Warehouse.h"
#include "game/workers/units/HiveArea.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/peeps/PeepItemIndicator.h"
#include "platform/core/Assert.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/TableReads.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.peeps.Peep");

const char* const kSexes[] = {"male", "female"};

// A random whole number from 1 to m: floor(u * m) + 1.
int randomWhole(double m) { return static_cast<int>(std::floor(kelmora::Random::next() * m)) + 1; }

// Keys read for every restored worker, made once.
const Value kPeepData("peep_data");
const Value kPeeps("peeps");
const Value kSex("sex");
const Value kFirstNames("firstNames");
const Value kLastNames("lastNames");
const Value kLooks("looks");
const Value kMottos("mottos");
const Value kFirstNameId("firstNameId");
const Value kLastNameId("lastNameId");
const Value kLookId("lookId");
const Value kMottoId("mottoId");
const Value kFace("face");
const Value kAnimation("animation");
const Value kMale("male");
const Value kFemale("female");

Value peepData() { return kelmora::config()[kPeepData]; }

// The identity lists of one sex and worker type, with the configuration tables read on the way
// to them: a load restores hundreds of workers of a few kinds, and the lists stay where they are
// while none of those tables is written. The lists themselves are read live.
struct IdentityLists {
  bool female = false;
  std::string peepType;
  const kelmora::Table* root = nullptr;
  kelmora::TableReads reads;
  Value firstNames, lastNames, looks, mottos;
};

// The kept lists for the sex ("male" or "female", `female` telling which) and type, or none when
// a table on the way answers through a lookup fallback (then the lists are looked up as they are
// needed, and no table is read early).
const IdentityLists* identityLists(const Value& sex, bool female, const std::string& peepType) {
  // Two sexes times a few worker types; the bound keeps types made on the fly from piling up.
  constexpr std::size_t kMaxKept = 32;
  static auto* kept = new std::vector<std::unique_ptr<IdentityLists>>();
  // Workers of one house come one after another, often of one kind: the last lists found are
  // asked first. At most one kept entry is current for a sex and type (an entry is added only when
  // none is), so which is asked first changes nothing.
  static std::size_t last = 0;
  const Value& root = kelmora::config();
  // Cheapest first: the sex alternates from worker to worker.
  auto matches = [&](const IdentityLists& lists) {
    return lists.female == female && lists.root == root.tablePtr() && lists.peepType == peepType;
  };
  if (last < kept->size() && matches(*(*kept)[last]) && (*kept)[last]->reads.unchanged()) return (*kept)[last].get();
  for (std::size_t i = 0; i < kept->size();) {
    const IdentityLists& lists = *(*kept)[i];
    // A write count only grows: lists read from a table written since never serve again.
    if (!lists.reads.unchanged()) {
      kept->erase(kept->begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (matches(lists)) {
      last = i;
      return (*kept)[i].get();
    }
    ++i;
  }
  auto lists = std::make_unique<IdentityLists>();
  lists->female = female;
  lists->peepType = peepType;
  lists->root = root.tablePtr();
  auto& reads = lists->reads;
  reads.watch(root);
  if (!lists->root || !reads.keepable()) return nullptr;
  const Value data = root[kPeepData];
  reads.watch(data);
  if (!reads.keepable()) return nullptr;
  const Value firstNamesBySex = data[kFirstNames];
  const Value looksBySex = data[kLooks];
  reads.watch(firstNamesBySex);
  reads.watch(looksBySex);
  if (!reads.keepable()) return nullptr;
  const Value looksByType = looksBySex[sex];
  reads.watch(looksByType);
  if (!reads.keepable()) return nullptr;
  lists->firstNames = firstNamesBySex[sex];
  lists->lastNames = data[kLastNames];
  lists->looks = looksByType[peepType];
  lists->mottos = data[kMottos];
  if (kept->size() >= kMaxKept) kept->clear();
  kept->push_back(std::move(lists));
  last = kept->size() - 1;
  return kept->back().get();
}

// The figure of a worker whose look shows the part: a frame-animation body and a shadow.
Value makeFigure(const Value& part) {
  const Value parts = Value::list({part});
  return Value::record({
      {"layers", Value::list({
                     Value::record({{"frame_animation", "peeps/peep.json"},
                                    {"id", Peep::ANIM_CONTROLLER},
                                    {"size", Value::list({96, 76})},
                                    {"offset", Value::list({0, 30})}}),
                     Value::record({{"name", "shadow"},
                                    {"texture", "peeps/aliens/floating_alien_shadow.png"},
                                    {"size", Value::list({60, 45})},
                                    {"offset", Value::list({0, 0})}}),
                 })},
      {"parts_map", Value::record({{Peep::ANIM_CONTROLLER, Value::record({{"parts", parts}})}})},
  });
}

// Every worker of a look has the same figure, and building the layers only reads it: one
// description per figure part serves them all.
Value figureFor(const Value& part) {
  if (!part.isString()) return makeFigure(part);
  static std::map<std::string, Value, std::less<>> figures;
  auto it = figures.find(part.asString());
  if (it == figures.end()) it = figures.emplace(part.asString(), makeFigure(part)).first;
  return it->second;
}

bool inList(const Value& list, const Value& position) {
  if (!position.isNumber()) return false;
  const double p = position.asNumber();
  return p >= 1 && p <= static_cast<double>(list.len()) && p == std::floor(p);
}

// The entry at a position inList accepted, read in place; a hole is read as any lookup reads it.
// `scratch` holds what such a lookup gave until the next call with it.
const Value& entryAt(const Value& list, const Value& position, Value& scratch) {
  const auto& items = list.tablePtr()->arrayPart();
  const auto i = static_cast<std::size_t>(position.asNumber());
  if (i >= 1 && i <= items.size() && !items[i - 1].isNil()) return items[i - 1];
  return scratch = list[position];
}

// The text under a key of a record ("" for anything but text), read in place where the table
// holds it: a look's face is a path too long to copy out without an allocation. A record that
// answers through a lookup fallback is read as any lookup reads it, into `scratch`.
const std::string& textIn(const Value& record, const Value& key, Value& scratch) {
  if (const kelmora::Table* table = record.tablePtr(); table && !table->hasIndexFallback() && key.isString()) {
    static const std::string kNone;
    const Value* stored = table->findStored(key.asString());
    return stored ? stored->asString() : kNone;
  }
  scratch = record[key];
  return scratch.asString();
}

// The entries of a record under the keys, in one walk over it: a worker's records hold a few
// keys each, and a load reads hundreds of them. False, with nothing read, for a record that
// answers through a lookup fallback (it is to be looked up key by key); anything but a table has
// no entries.
template <std::size_t N>
bool walkRecord(const Value& record, const std::array<const Value*, N>& keys, std::array<Value, N>& out) {
  const kelmora::Table* table = record.tablePtr();
  if (!table) return true;
  if (table->hasIndexFallback()) return false;
  // Records of one kind are walked in the same order of keys again and again: the key found at a
  // step of the last walk is tried first at that step (the keys differ, so it is the one match).
  constexpr std::size_t kSteps = 16;
  thread_local std::array<std::size_t, kSteps> lastFound{};
  std::size_t step = 0;
  table->forEach([&](const Value& key, const Value& value) {
    const std::size_t at = step++;
    if (!key.isString()) return;
    const std::string& text = key.asString();
    if (at < kSteps && lastFound[at] < N && keys[lastFound[at]]->asString() == text) {
      out[lastFound[at]] = value;
      return;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (keys[i]->asString() == text) {
        out[i] = value;
        if (at < kSteps) lastFound[at] = i;
        return;
      }
    }
  });
  return true;
}

// A worker shows its status as it is, so all workers share one live string per text.
Value statusText(std::string_view key, std::string_view def) {
  return Value(kelmora::Localization::instance().sharedTranslation(key, def));
}
Value idlingText() { return statusText("PEEP_STATUS_IDLING", "Idling"); }
Value blockedText() { return statusText("PEEP_STATUS_BLOCKED", "Blocked: residence unreachable"); }
Value eatingText() { return statusText("PEEP_STATUS_EATING", "Eating food"); }

double setting(const char* key, double fallback) { return kelmora::config()[key].asNumber(fallback); }

std::shared_ptr<MainWarehouse> mainWarehouse() {
  return std::dynamic_pointer_cast<MainWarehouse>(GameWorld::instance().getMainWarehouse());
}

// A cell pair of a record: {x, y}, or a two-element list.
std::optional<MapPair> cellOf(const Value& v) {
  if (!v.isTable()) return std::nullopt;
  const Value x = v["x"].isNumber() ? v["x"] : v[1];
  const Value y = v["y"].isNumber() ? v["y"] : v[2];
  if (!x.isNumber() || !y.isNumber()) return std::nullopt;
  return MapPair{x.asNumber(), y.asNumber()};
}

// The ledger that is current (while a save is read, the one the load replaces).
EconomyData* economy() {
  const auto& player = GameWorld::instance().getPlayer();
  return player ? player->getEconomy().get() : nullptr;
}

void eraseAll(std::vector<TaskPtr>& tasks, const TaskPtr& task) {
  tasks.erase(std::remove(tasks.begin(), tasks.end(), task), tasks.end());
}
}  // namespace

Peep::Peep(const WalkingGroundPtr& ground, std::shared_ptr<TaskQueue> taskQueue)
    : MapUnit(ground), _taskQueue(std::move(taskQueue)), _pathCache(ground ? ground->getPathCache() : nullptr) {
  _currentAnimation = "idle";
  if (auto* ledger = economy()) ledger->setPopulationDelta(1);
}

// --- identity ---------------------------------------------------------------------------------

void Peep::generateIdentity(const std::string& peepType) {
  const Value data = peepData();
  const std::string sex = kSexes[randomWhole(2) - 1];
  const int firstNameId = randomWhole(static_cast<double>(data[kFirstNames][sex].len()));
  const int lastNameId = randomWhole(static_cast<double>(data[kLastNames].len()));
  const int lookId = randomWhole(static_cast<double>(data[kLooks][sex][peepType].len()));
  const int mottoId = randomWhole(static_cast<double>(data[kMottos].len()));
  _keptIdentity.clear();
  _identity = Value::record({{"sex", sex},
                             {"firstNameId", firstNameId},
                             {"lastNameId", lastNameId},
                             {"lookId", lookId},
                             {"mottoId", mottoId}});
  _identityType = peepType;
  deriveIdentityValues(data);
}

void Peep::_initializeIdentity(const std::string& peepType) { restoreIdentity(peepType); }

Value Peep::restoreIdentity(const std::string& peepType) {
  // Each entry of the identity is read once, as far as the check gets, and the derived values use
  // it again; a plain record is read in one walk.
  static const std::array<const Value*, 5> kKeys{&kSex, &kFirstNameId, &kLastNameId, &kLookId, &kMottoId};
  std::array<Value, 5> entries;
  const bool walked = walkRecord(_identity, kKeys, entries);
  // Inlined: a call per entry was a tenth of the restore's own cost.
  auto entry = [&](std::size_t i) __attribute__((always_inline)) -> const Value& {
    if (!walked) entries[i] = _identity[*kKeys[i]];
    return entries[i];
  };
  const Value& sex = entry(0);
  const bool female = sex == kFemale;
  const bool validSex = female || sex == kMale;
  const IdentityLists* lists = validSex ? identityLists(sex, female, peepType) : nullptr;
  Value firstNames, lastNames, looks, mottos;
  bool fits;
  if (lists) {
    fits = inList(lists->firstNames, entry(1)) && inList(lists->lastNames, entry(2)) && inList(lists->looks, entry(3)) &&
           inList(lists->mottos, entry(4));
  } else {
    // Each list is looked up once, in the check's order and only as far as the check gets; the
    // derived values then read the same tables.
    const Value data = peepData();
    fits = validSex && inList(firstNames = data[kFirstNames][sex], entry(1)) &&
           inList(lastNames = data[kLastNames], entry(2)) && inList(looks = data[kLooks][sex][peepType], entry(3)) &&
           inList(mottos = data[kMottos], entry(4));
  }
  const Value& firstNameId = entries[1];
  const Value& lastNameId = entries[2];
  const Value& lookId = entries[3];
  const Value& mottoId = entries[4];
  if (!fits) {
    log->warn("Peep identity couldn't be initialized. Regenerating identity!");
    generateIdentity(peepType);
    return lookIn(peepData());
  }
  _identityType = peepType;
  Value scratch, lastScratch;
  const Value look = entryAt(lists ? lists->looks : looks, lookId, scratch);
  // asString() gives "" for anything but text, as asString("") does, without a copy.
  const std::string& first = entryAt(lists ? lists->firstNames : firstNames, firstNameId, scratch).asString();
  const std::string& last = entryAt(lists ? lists->lastNames : lastNames, lastNameId, lastScratch).asString();
  // The whole name at once: grown piece by piece it would be made twice.
  _name.reserve(first.size() + 1 + last.size());
  _name = first;
  _name += ' ';
  _name += last;
  _motto = entryAt(lists ? lists->mottos : mottos, mottoId, scratch).asString();
  _face = textIn(look, kFace, scratch);
  return look;
}

Value Peep::getLook() const { return lookIn(peepData()); }

Value Peep::lookIn(const Value& data) const {
  return data[kLooks][_identity[kSex]][_identityType][_identity[kLookId]];
}

// Lists too short for a freshly drawn identity (no looks for an unknown type) leave the missing
// parts empty instead of drawing again and again.
void Peep::deriveIdentityValues(const Value& data) {
  const Value sex = _identity[kSex];
  const Value first = data[kFirstNames][sex][_identity[kFirstNameId]];
  const Value last = data[kLastNames][_identity[kLastNameId]];
  _name = first.asString("") + " " + last.asString("");
  _motto = data[kMottos][_identity[kMottoId]].asString("");
  _face = lookIn(data)[kFace].asString("");
}

// --- life -------------------------------------------------------------------------------------

void Peep::loadConfig(const Value& id, const Value& cfg) { applyConfig(id, cfg, getLook()); }

void Peep::applyConfig(const Value& id, const Value& cfg, const Value& look) {
  // Copied in place: asString() gives "" for anything but text, as asString("") does.
  _type = id.asString();
  // Looked up once per type, not at every change of happiness.
  const auto booster = EFFICIENCY_BOOSTERS.find(_type);
  _typeBooster = booster == EFFICIENCY_BOOSTERS.end() ? 1 : booster->second;
  _animController = ANIM_CONTROLLER;
  const Value figure = figureFor(look[kAnimation]);
  _waitingPick.reset();
  _bodyShown.reset();
  _shadowShown.reset();
  _boxesPending = false;
  _itemIndicator = std::make_shared<PeepItemIndicator>();
  if (std::exchange(_figureMayWait, false)) {
    // The root prop now, the figure when needed. GameObject keeps frame animations from waiting
    // because they read their owner's parts; the figure names its parts itself.
    // A figure has no skeletons: no idle lengths, no start times.
    loadConfigWithLayersWaiting(id, figure);
    _waitingPick = Pick{_animController, _getCurrentAnimation(), _directionAngle};
  } else {
    GameObject::loadConfig(id, figure);
    _itemIndicator->initialize(selfPtr());
    _shadowProp = getPropByName("shadow");
    // A new worker stands in view before its first walk: show it standing in its heading.
    _refreshAnimation(_animController);
  }
  const Value speed = cfg["speed"];
  _speed = speed.isNumber() ? speed.asNumber() : DEFAULT_SPEED;
  // The multiplier first: it is rarely set, and each switch is a lookup per worker of a load.
  if (_cheatMovementMultiplier && *_cheatMovementMultiplier > 0 &&
      (kelmora::Switches::debug() || kelmora::Switches::isSet("_CHEATS")))
    _speed *= *_cheatMovementMultiplier;
  if (kelmora::Switches::debug()) {
    if (auto m = kelmora::Switches::value("_PEEP_SPEED_MULTIPLIER")) {
      const Value n = kelmora::toNumber(Value(*m));
      if (n.isNumber()) _speed *= n.asNumber();
    }
  }
  _level = cfg["level"].asInt(0);
  _working = false;
  _workplace.reset();
  resetHunger();
  setPriority(DEFAULT_PRIORITY);
  // Fired for every worker a load restores: the name is made once.
  static const std::string kBorn(PEEP_BORN_EVENT);
  kelmora::Events::instance().fireOne(kBorn, Value(_type));
}

void Peep::destroy() {
  if (_destroyed) return;
  _destroyed = true;
  clearPath(true);
  battleModule.reset();
  // What the worker holds goes with it, an empty car too (and its place is freed); only an
  // exoskeleton is kept, in the main warehouse.
  if (auto exoskeleton = getExoskeleton()) {
    removeItem(exoskeleton, true);
    if (auto main = mainWarehouse()) {
      if (SlotPtr slot = main->reserveInputSlot(Exoskeleton::TYPE, true)) main->placeItem(slot, exoskeleton);
    }
  } else if (_item) {
    destroyItems();
  }
  // A colony torn down for a load loses no worker: neither the ledger's listeners nor the quests
  // hear of the removal (each would be hundreds of events per load for nothing).
  const bool tearingDown = GameWorld::instance().isTearingDown();
  if (auto* ledger = economy()) {
    if (tearingDown) {
      ledger->setPopulationDeltaQuietly(-1);
    } else {
      ledger->setPopulationDelta(-1);
    }
  }
  if (_itemIndicator) _itemIndicator->destroy();
  GameObject::destroy();
  if (!tearingDown) kelmora::Events::instance().fire(PEEP_DIED_EVENT, Value(_type));
}

// --- per-frame step ---------------------------------------------------------------------------

void Peep::update(double deltaTime) {
  if (_blocked || _destroyed) return;
  // A waiting figure of a worker that stands shown in the camera's view is built now; a walking
  // one is built by its walk or by its object's culling.
  if (hasWaitingLayers() && isVisible() && prop && (!_camera || _camera->isVisible(prop))) buildWaitingLayers();
  if (removeFtuePeepIfDone()) return;
  auto self = selfPtr();
  if (!_working && !_eating) {
    if (_path) {
      if (!_currentTask || !_currentTask->isDelayed()) {
        if (_walkNextStep() && _currentTask && !(isTaskOf<AttackTask>(_currentTask) && _inBattle)) {
          TaskPtr fulfilled = _currentTask;
          fulfilled->fulfill(self);
          _currentTask.reset();
          if (!_tasks.empty()) _tasks.pop_back();
          if (!_tasks.empty() && &_tasks.back()->getClass() == &fulfilled->getClass()) _tasks.back()->delay();
        }
      } else {
        _currentTask->update(deltaTime);
      }
    } else if (!_tasks.empty() && !isDispatchPaused()) {
      _startTopTask();
    } else {
      if (auto car = getVehicle()) car->stopParticles();
      // Every frame of an idle worker comes here: the live text is made once per stretch.
      if (auto shown = _status.as<kelmora::LocalizedString>(); !shown || shown->getKey() != "PEEP_STATUS_IDLING") {
        _status = idlingText();
      }
      if (auto car = getVehicle(); car && car->needToCharge()) {
        if (TaskPtr charge = chargeVehicleTask()) {
          _tasks.insert(_tasks.begin(), charge);
          charge->start(self);
        }
      }
    }
  }
  updateHunger(deltaTime);
  if (!_working && !_eating && _path) _unitUpdate(deltaTime);
  if (!_isFtuePeep && !hasExoskeleton() && _tasks.empty() && !_working && !_eating && !isGoingToEat() && !isIdle()) {
    static RootSetting idlingDuration("idling_duration", 0);
    if (_idlingTimer >= idlingDuration.get()) {
      _onGoneIdle();
      _idlingTimer = 0;
    } else {
      _idlingTimer += deltaTime;
    }
  }
  if (_working && isConstructionSite(getWorkplace())) _construct(deltaTime);
}

bool Peep::removeFtuePeepIfDone() {
  if (!_isFtuePeep || _working || _item || _path) return false;
  const auto* ledger = economy();
  if (!ledger || ledger->getNumConstructedBuildings("house_1") < setting("ftue_peeps_house_restriction", 8)) return false;
  log->debug("Destroying ftue peep:", _name);
  auto self = selfPtr();
  stopTasks(true);
  if (auto main = mainWarehouse()) main->removeFtuePeep(self);
  GameWorld::instance().removeUnit(self);
  destroy();
  return true;
}

bool Peep::isDispatchPaused() const {
  const auto& dispatcher = GameWorld::instance().getPeepController();
  return dispatcher && dispatcher->isPaused();
}

void Peep::_startTopTask() {
  _idlingTimer = 0;
  _currentTask = _tasks.back();
  const TaskPtr task = _currentTask;
  if (auto target = _getTargetCell(task)) {
    if (auto path = _createPathTo(*target)) {
      // Cars park one cell inside the garage; the cell goes onto this walk only, the cached path
      // stays as found.
      if (auto garage = std::dynamic_pointer_cast<Garage>(task->getBuilding())) {
        const MapPair& anchor = garage->getCellPos();
        path->push_back(_map->getObjectMapIndexFromCell(anchor.x - 1, anchor.y + 1));
      }
      setPath(std::move(*path));
      _currentAnimation = isCarryingItem() ? "carry" : "walk";
      if (auto car = getVehicle()) car->startParticles();
    } else {
      // Try again from a safe cell on the next frame.
      _teleport();
    }
  }
  _status = task->getStatusText();
}

std::optional<MapPair> Peep::_getTargetCell(const TaskPtr& task) {
  if (isTaskOf<AttackTask>(task)) {
    // In by an entrance, then about the hive's area while the battle lasts.
    auto hive = std::dynamic_pointer_cast<HiveArea>(task->getBuilding());
    if (!hive) return std::nullopt;
    std::optional<MapPair> cell = _walkingIntoBattle ? hive->getRandomCellInBlockedArea() : hive->getRandomEntrance();
    _walkingIntoBattle = true;
    return cell;
  }
  auto building = std::dynamic_pointer_cast<Building>(task->getBuilding());
  if (!building || !_map) return std::nullopt;
  const MapPair here = getCellPos();
  std::optional<MapPair> best;
  double bestDistance = 0;
  const Value cells = building->getSurroundingCells();
  if (const kelmora::Table* table = cells.tablePtr()) {
    table->forEach([&](const Value& index, const Value& reachable) {
      if (reachable.asNumber(0) != 1) return;
      const MapPair cell = _map->getCellFromObjectMapIndex(index.asInt64());
      const double d = std::abs(cell.x - here.x) + std::abs(cell.y - here.y);
      if (!best || d < bestDistance) {
        best = cell;
        bestDistance = d;
      }
    });
  }
  return best;
}

std::optional<kelmora::MapPath> Peep::_createPathTo(const MapPair& target) {
  if (!_map || !_pathfinder || !prop) return std::nullopt;
  MapPair cell = getCellPos();
  // The footprint of the object the worker stands on lets it walk out; any other search runs
  // without a whitelist.
  Value whitelist;
  if (auto occupant = _map->getObjectOnCell(cell)) {
    whitelist = Value::table();
    for (const MapPair& c : _map->getCellIndices(occupant->getCellPos(), occupant->getCellSize())) {
      whitelist.set(Value(_map->getObjectMapIndexFromCell(c)), true);
    }
  }
  _pathfinder->setWhitelist(whitelist);
  checkStuck();
  cell = getCellPos();
  const Value start(_map->getObjectMapIndexFromCell(cell));
  const Value finish(_map->getObjectMapIndexFromCell(target));
  std::optional<kelmora::MapPath> path = _pathCache ? _pathCache->getPath(start, finish) : std::nullopt;
  if (!path) {
    path = _pathfinder->getPath(cell, target);
    if (_pathCache) _pathCache->cache(start, finish, path);
  }
  _pathfinder->setWhitelist(Value());
  return path;
}

void Peep::checkStuck() {
  const MapPair cell = getCellPos();
  if (_pathfinder && _pathfinder->_isInWhitelist(cell.x, cell.y).truthy()) return;
  if (_ground && _ground->isFilled(cell)) return;
  _teleport();
}

void Peep::_teleport() {
  std::shared_ptr<Building> around;
  if (_working) {
    around = getWorkplace();
  } else if (_isFtuePeep) {
    around = std::dynamic_pointer_cast<Building>(GameWorld::instance().getMainWarehouse());
  } else {
    around = getResidence();
  }
  std::optional<MapPair> cell = around ? around->getRandomSurroundingCell() : std::nullopt;
  if (!cell) {
    auto main = std::dynamic_pointer_cast<Building>(GameWorld::instance().getMainWarehouse());
    if (main) cell = main->getRandomSurroundingCell();
  }
  KEL_ASSERT(cell, "there is no where to teleport this peep");
  if (!cell || !prop || !_map) return;
  const MapPair& centre = _map->getWorldPosFromCell(*cell);
  prop->setLoc(centre.x, centre.y);
}

MapPair Peep::getCellPos() const {
  if (!prop || !_map) return {};
  const auto loc = prop->getLoc();
  return _map->getCellPosFromWorld({loc.x, loc.y});
}

// --- stack ------------------------------------------------------------------------------------

void Peep::stopIdling() {
  _resting = false;
  clearPath(false);
  _idlingTimer = 0;
  setVisible(true);
  if (isTaskOf<GoHomeTask>(_currentTask)) {
    eraseAll(_tasks, _currentTask);
    _currentTask.reset();
  }
}

std::size_t Peep::stopTasks(bool abort) {
  std::size_t p = _tasks.size() + 1;
  stopIdling();
  if (abort) {
    auto self = std::static_pointer_cast<Peep>(shared_from_this());
    // Each abort may take entries out of the stack: walk what it held at the start.
    const std::vector<TaskPtr> snapshot = _tasks;
    for (const auto& task : snapshot) task->abort(self);
    if (!_tasks.empty()) _currentTask = _tasks.back();
    p = _tasks.size() + 1;
  }
  if (_working) {
    auto workplace = getWorkplace();
    if (workplace) workplace->staffLeaves(selfPtr());
    stopWorking(workplace);
  } else if (isTaskOf<InputTask>(_currentTask) && getItem()) {
    // Just below the top: the delivery finishes first, then a driver returns its car.
    p = _tasks.size();
    insertReturnVehicleTask(p);
    return p;
  } else {
    _currentTask.reset();
    clearPath(true);
  }
  insertReturnVehicleTask(p);
  return p;
}

void Peep::insertReturnVehicleTask(std::size_t position) {
  if (!isDriving()) return;
  TaskPtr task = returnVehicleTask();
  if (!task) return;
  const std::size_t at = std::min(position == 0 ? 0 : position - 1, _tasks.size());
  _tasks.insert(_tasks.begin() + static_cast<std::ptrdiff_t>(at), task);
  task->start(selfPtr());
}

void Peep::onTaskCancelled(const TaskPtr& task) {
  if (_path) {
    clearPath(false);
    _currentAnimation = "idle";
  }
  if (!_tasks.empty()) {
    eraseAll(_tasks, task);
    auto self = std::static_pointer_cast<Peep>(shared_from_this());
    const std::vector<TaskPtr> remaining = std::move(_tasks);
    _tasks = {};
    for (const auto& t : remaining) {
      if (!t->peepCancelingTask(self)) _tasks.push_back(t);
    }
  }
  forgetEatTaskIfDropped();
  _inBattle = false;
  _walkingIntoBattle = false;
  _currentTask.reset();
  _status = idlingText();
}

void Peep::onTaskAborted(const TaskPtr& task) {
  if (_path) clearPath(false);
  if (!_tasks.empty()) {
    eraseAll(_tasks, task);
    forgetEatTaskIfDropped();
  }
  _currentTask.reset();
  _status = idlingText();
}

bool Peep::isIdle() const { return _resting || isTaskOf<GoHomeTask>(_currentTask); }

std::string Peep::getStatusText() const {
  if (auto s = _status.as<kelmora::LocalizedString>()) return s->get();
  return _status.asString("");
}

// --- speed and figure -------------------------------------------------------------------------

double Peep::getFtueSpeedMultiplier(double population) { return ftueSpeedMultiplier(population); }

std::optional<double> Peep::_cheatMovementMultiplier;

double Peep::getSpeed() const {
  const auto& bonuses = GameWorld::instance().getBonusHelper();
  const double bonus = bonuses ? bonuses->getBonus("peep_speed") : 1;
  const auto* ledger = economy();
  return _speed * bonus * getFtueSpeedMultiplier(ledger ? ledger->getPopulation() : 0);
}

double Peep::getDrivingSpeed() const {
  auto car = getVehicle();
  return getSpeed() + (car ? car->getSpeedIncrease() : 0);
}

MapUnit::StepSpeed Peep::_getFinalSpeed(const MapPair& goalCell) {
  const auto road = _ground ? _ground->getRoadSpeed(goalCell) : std::nullopt;
  _speedMultiplier = road.value_or(1);
  auto car = getVehicle();
  if (!car) return {getSpeed() * _speedMultiplier, kelmora::platform::gfx::Ease::Linear};
  // A car spends one charge a step, slows into the goal and starts its first real move (the path's
  // second cell; the first is its own) slowly; on a path of two cells the slowing wins.
  car->useCharge();
  double speed = getDrivingSpeed() * _speedMultiplier;
  kelmora::platform::gfx::Ease ease = kelmora::platform::gfx::Ease::Linear;
  if (_path && _currentPath == _path->size()) {
    speed /= 2;
    ease = kelmora::platform::gfx::Ease::SoftEaseOut;
  } else if (_currentPath == 2) {
    speed /= 2;
    ease = kelmora::platform::gfx::Ease::SoftEaseIn;
  }
  return {speed, ease};
}

void Peep::_unitUpdate(double deltaTime) {
  if (_currentAnimation == "walk" || _currentAnimation == "carry") {
    MapUnit::update(deltaTime * getDrivingSpeed() * _speedMultiplier);
  } else {
    MapUnit::update(deltaTime);
  }
  if (_currentAnimation == "carry" && _itemIndicator) _itemIndicator->updatePosition();
}

// --- carried items ----------------------------------------------------------------------------

std::shared_ptr<Vehicle> Peep::getVehicle() const { return std::dynamic_pointer_cast<Vehicle>(_item); }
std::shared_ptr<Weapon> Peep::getWeapon() const { return std::dynamic_pointer_cast<Weapon>(_item); }

ItemPtr Peep::getItem() const {
  if (auto car = getVehicle()) return car->getItem();
  return _item;
}

bool Peep::isCarryingItem() const { return _item && !_item->getAnimController(); }

int Peep::getItemCount() const {
  if (auto car = getVehicle()) return car->getItemCount();
  return isCarryingItem() ? 1 : 0;
}

void Peep::setItem(ItemPtr item) {
  if (auto car = getVehicle()) {
    car->addItem(item);
  } else if (!item) {
    // Letting go of what is carried by hand.
    if (_item) removeItem(_item);
    return;
  } else {
    _item = std::move(item);
    const auto figure = _item->getAnimController();
    if (figure && *figure != _animController) {
      _animController = *figure;
      // A worker not drawn yet has no figure to swap.
      if (prop) {
        buildWaitingLayers();
        _item->insertProp(*this);
        setVisible(isVisible());
        setPriority(getPriority(), true);
        _refreshAnimation(_animController);
      }
    }
  }
  updateItemBoxes();
}

void Peep::removeItem(const ItemPtr& item, bool stopDriving) {
  auto car = getVehicle();
  if (car && !stopDriving) {
    car->removeItem(item);
  } else {
    const ItemPtr held = std::move(_item);
    _item.reset();
    if (_animController != ANIM_CONTROLLER) {
      if (held && prop) held->removeProp(*this);
      _animController = ANIM_CONTROLLER;
      setVisible(isVisible());
    }
  }
  updateItemBoxes();
  _currentAnimation = "idle";
  _refreshAnimation(_animController);
}

void Peep::destroyItem() {
  const ItemPtr held = std::move(_item);
  _item.reset();
  if (held) held->destroy();
  updateItemBoxes();
}

void Peep::destroyItems() {
  if (auto car = getVehicle()) {
    car->destroyItems();
    if (auto* ledger = economy()) ledger->increaseVehicleSpots();
  }
  destroyItem();
}

MapPair Peep::getWorldLoc() const {
  if (!prop) return {};
  const auto loc = prop->getLoc();
  return {loc.x, loc.y};
}

// --- cars -------------------------------------------------------------------------------------

namespace {
bool carToDrive(const Slot::Content& content) {
  auto car = std::dynamic_pointer_cast<Vehicle>(content);
  return car && !car->needToCharge();
}

ItemPtr freeCar(Garage& garage) {
  SlotPtr slot = garage.getVehicleSlot();
  if (!slot || slot->getNumUnreservedContent() <= 0) return nullptr;
  return std::dynamic_pointer_cast<Item>(slot->findUnreservedUnique(carToDrive));
}

// A single-worker task of the kind for the garage's car slot (or none), in the queue.
template <typename Kind>
TaskPtr garageTask(const std::shared_ptr<Garage>& garage, SlotPtr slot, TaskQueue* queue) {
  auto task = std::make_shared<Kind>(garage, std::move(slot), 1);
  task->setSinglePeepTask(true);
  if (queue) queue->addTask(task);
  return task;
}
}  // namespace

TaskPtr Peep::getVehicleTask(const TaskPtr& parentTask, TaskQueue& queue) {
  if (isDriving() || !parentTask) return nullptr;
  auto building = parentTask->getBuilding();
  if (!building) return nullptr;
  const MapPair from = building->getRootLocation();
  auto garage = GameWorld::instance().getClosestObject<Garage>(from, [](const GameWorld::MapObjectPtr& object) {
    auto g = std::dynamic_pointer_cast<Garage>(object);
    return g && freeCar(*g);
  });
  if (!garage) return nullptr;
  SlotPtr slot = garage->reserveOutputSlotUnique(this, freeCar(*garage));
  if (!slot) return nullptr;
  return garageTask<UseVehicle>(garage, slot, &queue);
}

TaskPtr Peep::returnVehicleTask() {
  if (!isDriving()) return nullptr;
  return chargeOrReturn(false);
}

TaskPtr Peep::chargeVehicleTask() {
  auto car = getVehicle();
  if (!car || !car->needToCharge()) return nullptr;
  return chargeOrReturn(true);
}

TaskPtr Peep::chargeOrReturn(bool charge) {
  GameWorld& game = GameWorld::instance();
  TaskQueue* queue = game.getMainTaskQueue().get();
  const MapPair from = getWorldLoc();
  auto withRoom = game.getClosestObject<Garage>(from, [](const GameWorld::MapObjectPtr& object) {
    auto g = std::dynamic_pointer_cast<Garage>(object);
    return g && g->acceptsVehicle();
  });
  if (withRoom) {
    SlotPtr slot = withRoom->reserveVehicleSlot();
    return charge ? garageTask<ChargeVehicle>(withRoom, slot, queue) : garageTask<ReturnVehicle>(withRoom, slot, queue);
  }
  // A full garage scraps the car on arrival.
  if (auto any = game.getClosestObject<Garage>(from)) return garageTask<ReturnVehicle>(any, nullptr, queue);
  // No garage at all: the car goes here and now.
  scrapVehicle();
  return nullptr;
}

void Peep::scrapVehicle() {
  auto car = getVehicle();
  if (!car) return;
  removeItem(car, true);
  car->destroy();
  if (auto* ledger = economy()) ledger->increaseVehicleSpots();
}

void Peep::updateItemBoxes() {
  if (!_itemIndicator) return;
  if (hasWaitingLayers()) {
    // One change waits with the figure and is shown with it; a second one builds the figure, so
    // that every crate is made at the moment it would have been.
    if (!_boxesPending) {
      _boxesPending = true;
      return;
    }
    buildWaitingLayers();
  }
  _itemIndicator->updateBoxes();
}

void Peep::_refreshAnimation(const std::string& controllerName) {
  if (hasWaitingLayers()) {
    // The same pick again changes nothing on a built figure either.
    if (_waitingPick && _waitingPick->controller == controllerName && _waitingPick->animation == _getCurrentAnimation() &&
        _waitingPick->angle == _directionAngle) {
      return;
    }
    buildWaitingLayers();
  }
  MapUnit::_refreshAnimation(controllerName);
}

void Peep::onWaitingLayersBuilt() {
  MapUnit::onWaitingLayersBuilt();
  // In the order a load that builds at once does them.
  if (_itemIndicator) _itemIndicator->initialize(selfPtr());
  _shadowProp = getPropByName("shadow");
  if (const auto pick = std::exchange(_waitingPick, std::nullopt)) {
    if (auto controller = getAnimationController(pick->controller)) controller->setToClosestDirection(pick->animation, pick->angle);
  }
  if (_itemIndicator && _prioritySet) _itemIndicator->setPriority(_pastPriority);
  if (std::exchange(_boxesPending, false) && _itemIndicator) _itemIndicator->updateBoxes();
  if (const auto shown = std::exchange(_bodyShown, std::nullopt)) setBodyVisible(*shown);
  if (const auto shown = std::exchange(_shadowShown, std::nullopt)) setShadowVisible(*shown);
}

void Peep::setPriority(double priority, bool force) {
  MapUnit::setPriority(priority, force);
  if (_itemIndicator) _itemIndicator->setPriority(priority);
}

void Peep::_onSetAnimation(const std::string& animation, double direction) {
  MapUnit::_onSetAnimation(animation, direction);
  if (_itemIndicator) _itemIndicator->updateDirection(direction);
  if (_item && _item->getAnimController() && !_resting) _item->updateDirection(direction);
}

void Peep::_onFinishedPath() {
  if (_animController != ANIM_CONTROLLER) return;
  _currentAnimation = "idle";
  _refreshAnimation(_animController);
  MapUnit::update(0);
}

// --- battle and death -------------------------------------------------------------------------

void Peep::setInBattle(bool attacking, int fatigue) {
  _inBattle = attacking;
  if (attacking) return;
  if (_muzzleFlashProp) {
    looks::dropAnimation(*this, _muzzleFlashProp, MUZZLE_ANIM_CONTROLLER);
    _muzzleFlashProp = nullptr;
  }
  // Whether or not it ever shot: held back for its fatigue, and in by an entrance next time.
  _walkingIntoBattle = false;
  _fatigue = fatigue;
}

void Peep::doAttackVisual(const kelmora::platform::gfx::PropPtr& targetProp) {
  if (!prop || !targetProp) return;
  _lastDirAngle = _directionAngle;
  const auto here = prop->getLoc();
  const auto there = targetProp->getLoc();
  _recalculateDirectionAngle(here.x, here.y, there.x, there.y);
  auto figure = getAnimationController(_animController);
  if (_walkAction && _walkAction->isActive()) {
    _walkAction->pause();
    _currentAnimation = "attack";
    _refreshAnimation(_animController);
    if (figure) {
      // Once, at the end of this attack: walking resumes in the kept heading.
      std::weak_ptr<Peep> weak = selfPtr();
      figure->setOnFinishCallback(
          [weak](kelmora::AnimationController&) {
            if (auto self = weak.lock()) self->endAttackVisual();
          },
          true);
    }
  } else {
    // Standing: it only turns.
    _refreshAnimation(_animController);
  }
  if (!_muzzleFlashProp) {
    Value flash = peepData()["muzzle_flash"];
    if (flash.isTable()) {
      Value cfg = Value::table();
      flash.tablePtr()->forEach([&](const Value& k, const Value& v) { cfg.set(k, v); });
      cfg.set("id", MUZZLE_ANIM_CONTROLLER);
      cfg.set("offset", Value::list({0, 50}));
      _muzzleFlashProp = createAnimationProp(getId(), cfg, Value());
      if (auto muzzle = getAnimationController(MUZZLE_ANIM_CONTROLLER)) muzzle->setPlayOnce(true);
    }
  }
  if (_muzzleFlashProp) {
    if (auto muzzle = getAnimationController(MUZZLE_ANIM_CONTROLLER)) muzzle->setToClosestDirection("attack", _directionAngle);
    _muzzleFlashProp->setRot(_directionAngle - 90);
  }
}

void Peep::endAttackVisual() {
  _currentAnimation = "walk";
  if (_walkAction && _walkAction->isActive()) _walkAction->resume();
  _directionAngle = _lastDirAngle.value_or(0);
  _refreshAnimation(_animController);
}

void Peep::checkIfWeaponUsedUp(bool death) {
  auto weapon = getWeapon();
  if (!weapon) return;
  const bool empty = weapon->getBullets() <= 0;
  if (empty && _alive) {
    // Dropped on the ground for 15 to 30 s.
    auto dropped = BattleObject::create(getLayer(), peepData()["drop_weapon"], randomWhole(16) + 14);
    const MapPair at = getWorldLoc();
    if (dropped->prop) dropped->prop->setLoc(at.x, at.y);
  }
  if (empty || death) {
    removeItem(weapon, true);
    weapon->destroy();
    kelmora::Events::instance().fire(GroundBattleRequests::EVENTS::WeaponUsedUp, Value(std::static_pointer_cast<kelmora::Object>(selfPtr())));
  }
}

void Peep::onDied() {
  if (!_alive) return;
  _alive = false;
  auto self = selfPtr();
  // A dead worker finishes nothing: every task lets it go.
  const std::vector<TaskPtr> snapshot = _tasks;
  for (const auto& task : snapshot) task->abort(self);
  checkIfWeaponUsedUp(true);
  _tasks = {};
  _eatTask.reset();
  _targetHive.reset();
  _inBattle = false;
  _walkingIntoBattle = false;
  _currentTask.reset();
  auto remains = BattleObject::create(getLayer(), peepData()["death_anim"], 20);
  const MapPair at = getWorldLoc();
  if (remains->prop) remains->prop->setLoc(at.x, at.y);
  GameWorld& game = GameWorld::instance();
  game.removeUnit(self);
  if (auto* battles = game.getGroundBattle()) battles->removePeep(self);
  auto residence = std::dynamic_pointer_cast<Residence>(getResidence());
  KEL_ASSERT(residence, "peep without residence died!");
  if (residence) residence->_removePeep(self);
  destroy();
}

bool Peep::onNoOxygen() {
  log->debug("peep", _name, "ran out of oxygen ;(");
  if (_isFtuePeep || _item) return false;
  auto self = selfPtr();
  stopTasks(true);
  GameWorld::instance().removeUnit(self);
  if (auto residence = std::dynamic_pointer_cast<Residence>(getResidence())) residence->_removePeep(self);
  destroy();
  return true;
}

// --- hunger and happiness ---------------------------------------------------------------------

void Peep::resetHunger() {
  _timeSinceLastConsumption = 0;
  _eatTask.reset();
  _goingToEat = false;
  _eating = false;
  _eatingDuration = 0;
  _supplyLevels.clear();
  recalculateHappiness();
}

bool Peep::isHungry() const {
  const auto& bonuses = GameWorld::instance().getBonusHelper();
  const double bonus = bonuses ? bonuses->getBonus("hunger_time") : 1;
  static RootSetting hungerPeriod("resident_hunger_period", 260);
  return _timeSinceLastConsumption >= hungerPeriod.get() * bonus;
}

void Peep::updateHunger(double deltaTime) {
  if ((_inBattle && !_eating) || _isFtuePeep) return;
  _timeSinceLastConsumption += deltaTime;
  if (!_eating && !_eatTask && isHungry() && !hasExoskeleton() && !(_working && isConstructionSite(getWorkplace())) &&
      isAllowedToLeave() && !isDriving()) {
    if (auto residence = getResidence()) {
      log->debug("peep got hungry");
      const std::size_t p = stopTasks(false);
      _eatTask = std::make_shared<EatTask>(residence);
      _tasks.insert(_tasks.begin() + static_cast<std::ptrdiff_t>(std::min(p - 1, _tasks.size())), _eatTask);
    }
  }
  if (_eating) {
    _eatingDuration -= deltaTime;
    if (_eatingDuration <= 0) {
      log->debug("peep finished eating");
      _eating = false;
      _timeSinceLastConsumption = 0;
      setVisible(true);
    }
  }
}

void Peep::startEating(double fullness) {
  const double mealTime = fullness * setting("resident_full_eating_duration", 4);
  log->debug("peep started eating. Fullness:", fullness);
  simulateEating(fullness);
  _eating = true;
  _eatingDuration = mealTime;
  _eatTask.reset();
  _goingToEat = false;
  _status = eatingText();
  setVisible(false);
}

void Peep::simulateEating(double fullness) {
  _supplyLevels.push_back(fullness);
  const auto kept = static_cast<std::size_t>(std::max(0.0, setting("resident_num_supply_levels", 3)));
  if (_supplyLevels.size() > kept) _supplyLevels.erase(_supplyLevels.begin(), _supplyLevels.end() - static_cast<std::ptrdiff_t>(kept));
  recalculateHappiness();
}

void Peep::recalculateHappiness() {
  double happiness = 1;
  if (!_supplyLevels.empty()) {
    double sum = 0;
    for (double level : _supplyLevels) sum += level;
    happiness = sum / static_cast<double>(_supplyLevels.size());
  }
  if (kelmora::Switches::debug()) {
    if (auto o = kelmora::Switches::value("_OVERRIDE_HAPPINESS")) {
      const Value n = kelmora::toNumber(Value(*o));
      if (n.isNumber()) happiness = n.asNumber();
    }
  }
  _happiness = happiness;
  const double base = happiness < 0.5 ? 0.5 : happiness < 1 ? 1 : 1.2;
  _efficiency = base * _typeBooster;
}

double Peep::getEfficiency() const {
  auto exoskeleton = getExoskeleton();
  if (exoskeleton && exoskeleton->getPower() > 0) return setting("exoskeleton_efficiency_multiplier", 500);
  return _efficiency;
}

std::string Peep::getMoodStringFromHappiness(double happiness) {
  if (happiness < 0.5) return kelmora::_T("RESIDENT_MOOD_HUNGRY", "Hungry")->get();
  if (happiness < 1) return kelmora::_T("RESIDENT_MOOD_WELL_FED", "Well fed")->get();
  return kelmora::_T("RESIDENT_MOOD_HAPPY", "Happy")->get();
}

void Peep::forgetEatTaskIfDropped() {
  if (_eatTask && std::find(_tasks.begin(), _tasks.end(), _eatTask) == _tasks.end()) _eatTask.reset();
}

// --- work, rest and blocking ------------------------------------------------------------------

bool Peep::isConstructionSite(const std::shared_ptr<Building>& workplace) {
  return workplace && Foundation::PEEPS_WALK_ON_WORKING && workplace->isInstanceOf(Foundation::staticClass());
}

void Peep::startWorking(const std::shared_ptr<Building>& workplace) {
  KEL_ASSERT(!getWorkplace(), "The worker already has a workplace");
  if (auto exoskeleton = getExoskeleton()) exoskeleton->setSparks(true, _directionAngle);
  _working = true;
  _workplace = workplace;
  if (workplace) _lastWorkplacePos = workplace->getCellPos();
  if (!isConstructionSite(workplace)) setVisible(false);
}

void Peep::stopWorking(const std::shared_ptr<Building>& workplace) {
  KEL_ASSERT(getWorkplace() == workplace, "Not the same workplace!");
  if (!isConstructionSite(workplace)) setVisible(true);
  if (auto exoskeleton = getExoskeleton()) exoskeleton->setSparks(false);
  _workplace.reset();
  _lastWorkplacePos.reset();
  _working = false;
  _constructAnimDelay = 0;
  log->debug("peep stopped working at ", workplace ? workplace->getId() : Value());
  _status = idlingText();
}

bool Peep::isAllowedToLeave() {
  auto workplace = getWorkplace();
  return !workplace || workplace->isPeepAllowedToLeave(selfPtr());
}

void Peep::setResting() {
  _resting = true;
  setVisible(false);
}

void Peep::setResidence(const std::shared_ptr<Building>& residence) {
  _residence = residence;
  setBlocked(residence && !residence->isReachable());
}

void Peep::onResidenceUpgraded(const std::shared_ptr<Building>& residence) {
  setResidence(residence);
  for (const TaskPtr& task : _tasks) {
    if (auto eat = std::dynamic_pointer_cast<EatTask>(task)) eat->setNewBuilding(residence);
  }
}

void Peep::setBlocked(bool blocked) {
  _blocked = blocked;
  if (blocked) {
    if (_working) {
      auto workplace = getWorkplace();
      if (workplace) workplace->staffLeaves(selfPtr());
      stopWorking(workplace);
    }
    _status = blockedText();
  }
  setVisible(!blocked);
}

void Peep::setVisible(bool visible) {
  if (!hasWaitingLayers()) {
    GameObject::setVisible(visible);
  } else if (visible != _visible && prop) {
    // What GameObject does for an object with no children yet: a restore hides and shows the
    // whole colony's workers while it evaluates reach, and showing one does not build its figure
    // (being in view at an update does).
    _visible = visible;
    prop->setVisible(visible);
    if (visible) setPriority(_pastPriority);
  }
  if (hasExoskeleton() || std::dynamic_pointer_cast<Weapon>(_item)) {
    setBodyVisible(false);
    setShadowVisible(visible);
  } else if (isDriving()) {
    setBodyVisible(false);
    setShadowVisible(false);
  } else {
    setBodyVisible(visible);
    setShadowVisible(visible);
  }
}

void Peep::setBodyVisible(bool visible) {
  if (hasWaitingLayers()) {
    _bodyShown = visible;
    return;
  }
  auto body = getFrameAnimation(Value(ANIM_CONTROLLER));
  if (!body) return;
  body->setVisible(visible);
  if (auto main = body->mainProp()) main->setVisible(visible);
}

void Peep::setShadowVisible(bool visible) {
  if (hasWaitingLayers()) {
    _shadowShown = visible;
    return;
  }
  if (_shadowProp) _shadowProp->setVisible(visible);
}

void Peep::_onGoneIdle() {
  auto residence = getResidence();
  if (!residence) return;
  const std::size_t p = stopTasks(false);
  auto home = std::make_shared<GoHomeTask>(residence);
  _tasks.insert(_tasks.begin() + static_cast<std::ptrdiff_t>(std::min(p - 1, _tasks.size())), home);
}

void Peep::_construct(double deltaTime) {
  auto site = getWorkplace();
  if (_path) {
    if (_walkNextStep() && site && prop && _map) {
      const auto loc = prop->getLoc();
      const MapPair centre = _map->getWorldPosFromCell(site->getCenterCellPos());
      _recalculateDirectionAngle(loc.x, loc.y, centre.x, centre.y);
      _refreshAnimation(_animController);
      if (auto exoskeleton = getExoskeleton()) exoskeleton->setSparks(true, _directionAngle);
    }
  } else if (_constructAnimDelay > 1) {
    _constructAnimDelay = 0;
    auto cell = site ? site->getRandomSurroundingCell(CONSTRUCTION_STEP_DISTANCE, getCellPos()) : std::nullopt;
    if (cell) {
      if (auto path = _createPathTo(*cell)) {
        setPath(std::move(*path));
        _currentAnimation = "walk";
        if (auto exoskeleton = getExoskeleton()) exoskeleton->setSparks(false);
      }
    }
  } else {
    _constructAnimDelay += deltaTime;
  }
  _unitUpdate(deltaTime);
}

// --- save record ------------------------------------------------------------------------------

template <typename Record>
void Peep::setRecord(Record& record) {
  kelmora::setTextEntry(record, "id", _type);
  if (_item) {
    record.set("itemType", Value(_item->getType()));
    if (_item->hasSaveRecord()) record.set("item", Value(std::static_pointer_cast<kelmora::Object>(_item)));
  }
  if constexpr (std::is_same_v<Record, kelmora::SaveRecordWriter>) {
    // The identity is made once and saved with every save.
    record.setKeptTable("identity", _identity, _keptIdentity);
  } else {
    record.set("identity", _identity);
  }
  record.set("eating", _eating);
  record.set("goingToEat", isGoingToEat());
  record.set("eatingDuration", _eatingDuration);
  kelmora::setNumbersEntry(record, "supplyLevels", _supplyLevels);
  record.set("timeSinceLastConsumption", _timeSinceLastConsumption);
  if (_working && _lastWorkplacePos) {
    if constexpr (std::is_same_v<Record, kelmora::SaveRecordWriter>) {
      record.setTable("lastWorkplacePos", [&](kelmora::SaveRecordWriter& pos) {
        pos.set("x", _lastWorkplacePos->x);
        pos.set("y", _lastWorkplacePos->y);
      });
    } else {
      record.set("lastWorkplacePos", Value::record({{"x", _lastWorkplacePos->x}, {"y", _lastWorkplacePos->y}}));
    }
  }
}

void Peep::prefetchSaveRecord() const noexcept {
  __builtin_prefetch(_type.data());
  __builtin_prefetch(_supplyLevels.data());
  _keptIdentity.prefetch();
}

Value Peep::serialize() {
  Value record = Value::table();
  setRecord(record);
  return record;
}

bool Peep::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  if (typeid(*this) != typeid(Peep)) return false;
  setRecord(out);
  return true;
}

void Peep::deserialize(const Value& data, const Value& parent) {
  if (const auto& holder = parent.asObject()) _isFtuePeep = _isFtuePeep || holder->isInstanceOf(MainWarehouse::staticClass());
  static const Value kId("id"), kIdentity("identity"), kItem("item"), kItemType("itemType"), kEating("eating"),
      kEatingDuration("eatingDuration"), kSupplyLevels("supplyLevels"), kTimeSince("timeSinceLastConsumption"),
      kGoingToEat("goingToEat"), kLastWorkplacePos("lastWorkplacePos");
  // The record's entries, read in one walk, or key by key as they are needed.
  enum Entry : std::size_t {
    Id, Identity, ItemEntry, ItemType, Eating, EatingDuration, SupplyLevels, TimeSince, GoingToEat, LastWorkplacePos
  };
  static const std::array<const Value*, 10> kKeys{&kId,           &kIdentity,  &kItem,       &kItemType,
                                                  &kEating,       &kEatingDuration, &kSupplyLevels, &kTimeSince,
                                                  &kGoingToEat,   &kLastWorkplacePos};
  std::array<Value, 10> entries;
  const bool walked = walkRecord(data, kKeys, entries);
  // Inlined: a call per entry was a tenth of the restore's own cost.
  auto entry = [&](Entry i) __attribute__((always_inline)) -> const Value& {
    if (!walked) entries[i] = data[*kKeys[i]];
    return entries[i];
  };
  // A worker saved before it was given a type or an identity comes back as unmade as it was.
  // Read in place: `entries` holds them to the end.
  static const Value kWorker("worker");
  const Value& savedId = entry(Id);
  const Value& identity = entry(Identity);
  if (savedId.isString() && savedId.asString().empty() && !identity.isTable()) return;
  const Value& id = savedId.isString() ? savedId : kWorker;
  const Value types = kelmora::config()[kPeeps];
  const Value type = types[id];
  if (id.asString().empty() || (types.isTable() && !type.isTable())) {
    // Damaged or from another version: a worker of no known type cannot be drawn or fed, so its
    // container leaves it out.
    log->error("The saved worker type", id, "names no peep record; the worker is left unloaded");
    return;
  }
  if (identity.isTable()) {
    _identity = identity;
    _keptIdentity.clear();
  }
  const Value look = restoreIdentity(id.asString());
  _figureMayWait = true;
  applyConfig(id, type, look);

  if (auto item = std::dynamic_pointer_cast<Item>(entry(ItemEntry).asObject())) {
    setItem(item);
  } else if (const Value& itemType = entry(ItemType); itemType.isString() && Item::record(itemType.asString()).isTable()) {
    setItem(ItemFactory().create(itemType.asString()));
  }

  _eating = entry(Eating).truthy();
  _eatingDuration = entry(EatingDuration).asNumber(0);
  _supplyLevels.clear();
  const Value& levels = entry(SupplyLevels);
  if (const kelmora::Table* list = levels.tablePtr(); list && !list->hasIndexFallback()) {
    // The array part is what the positions 1 to len read.
    _supplyLevels.reserve(list->arrayPart().size());
    for (const Value& level : list->arrayPart()) {
      if (level.isNumber()) _supplyLevels.push_back(level.asNumber());
    }
  } else {
    for (std::size_t i = 1; i <= levels.len(); ++i) {
      const Value level = levels[static_cast<int>(i)];
      if (level.isNumber()) _supplyLevels.push_back(level.asNumber());
    }
  }
  _timeSinceLastConsumption = entry(TimeSince).asNumber(0);
  _goingToEat = entry(GoingToEat).truthy();
  _lastWorkplacePos = cellOf(entry(LastWorkplacePos));
  recalculateHappiness();
}

void Peep::onDeserialized() {
  if (auto* ledger = economy()) ledger->setPopulationDelta(1);
  checkIfWeaponUsedUp(false);
  if (_item) {
    if (auto* ledger = economy()) ledger->createdItem(_item->getType());
    _item->onDeserialized();
    if (auto exoskeleton = getExoskeleton()) {
      if (auto main = mainWarehouse()) {
        if (SlotPtr slot = main->reserveInputSlot(Exoskeleton::TYPE, true)) main->placeItem(slot, exoskeleton);
      }
      removeItem(exoskeleton);
    }
  }
  if (isDriving()) {
    if (auto* ledger = economy()) ledger->decreaseVehicleSpots();
  }
  if (_goingToEat) {
    KEL_ASSERT(!_eating, "A worker on its way to eat is not eating");
    if (auto residence = std::dynamic_pointer_cast<Residence>(getResidence())) residence->cameToEat(selfPtr());
  }
  if (_lastWorkplacePos && _map) {
    if (auto workplace = std::dynamic_pointer_cast<ReturningToWork>(_map->getObjectOnCell(*_lastWorkplacePos))) {
      workplace->returningToWork(selfPtr());
    }
  }
}

}  // namespace korvane
