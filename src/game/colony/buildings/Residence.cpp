/*
 * Houses colony workers, feeds them and replaces the house with its next level once the upgrade
 * materials have arrived. loadConfig copies what a cached reading of the record gives, then either
 * initializeAfterConstruction, initializeAfterUpgrade or the pair deserialize and onDeserialized
 * makes the slots, tasks and displays. From then on update drives it: it either advances the
 * upgrade timer or trades the colony's oxygen for residents. Delivered items enter through
 * reserveInputSlot and placeItem, and the last material starts the timer. Resident slots, food
 * slots and upgrade slots are the shared state, and a resident must leave its slot before the
 * house is destroyed if it is to survive.
 */
#include "game/colony/buildings/Residence.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/UiHooks.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/SlotDisplay.h"
#include "game/workers/items/StaffDisplay.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyGround.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/workers/peeps/Peep.h"
#include "game/core/player/Settings.h"
#include "game/core/player/TechTree.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/map/TableReads.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Cast.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Residence");

EconomyData* economy() { return GameWorld::instance().getEconomy(); }

// A missing or non-numeric entry gives the fallback, so a configuration without priorities still
// yields usable task priorities.
double priorityOf(const char* key, double fallback) {
  return kelmora::config()["priorities"][key].asNumber(fallback);
}

// The factory that places buildings on the colony map's object layer.
BuildingFactory& colonyFactory() {
  static BuildingFactory factory;
  kelmora::Map* map = GameWorld::instance().getColonyMap();
  // Done on every call, so the one lasting factory works with the object layer of the map that is
  // current now, or with none when there is no map.
  factory.initialize(map ? map->getObjectLayer() : nullptr);
  return factory;
}

bool questCompleted(const std::string& quest) { return kelmora::AchievementService::instance().isQuestCompleted(quest); }
}  // namespace

// --- Lifecycle.

namespace {

// What a house record and the configuration make of a house: the same for every house of the
// record, so read once per record while none of the tables read has been written since.
struct HouseKind {
  kelmora::TableReads reads;
  // The configuration table the kind was read from. houseKind compares it by address, so a
  // configuration replaced as a whole makes the kept kind stale even if the old tables were never
  // written.
  const kelmora::Table* root = nullptr;
  // The record's own residents list; nil when it has none (each house then gets a table of its own).
  Value residentTypes;
  // Capacity per food item for the whole house, summed over its resident types.
  SlotUtil::CapacityMap foodTypes;
  std::optional<std::string> nextId;
  SlotUtil::CapacityMap upgradeMaterials;
  double upgradeDuration = 0;
};

// Each table is watched along with the values taken from it, since a table read but not watched
// could change without the kept kind being read again. The watched set therefore has to grow with
// any new lookup added here.
HouseKind readHouseKind(const Value& record) {
  HouseKind kind;
  auto& reads = kind.reads;
  const Value& root = kelmora::config();
  kind.root = root.tablePtr();
  reads.watch(root);
  reads.watch(record);
  if (record["residents"].isTable()) kind.residentTypes = record["residents"];
  reads.watch(kind.residentTypes);
  // How many full meals per resident the stock has room for, 3 when the configuration gives no
  // number.
  const double stack = root["food_stack_multiplier"].asNumber(3);
  if (const auto* types = kind.residentTypes.tablePtr()) {
    types->forEach([&](const Value& type, const Value& places) {
      const Value peeps = root["peeps"];
      const Value peep = peeps[type];
      const Value need = peep["food"];
      reads.watch(peeps);
      reads.watch(peep);
      reads.watch(need);
      if (const auto* food = need.tablePtr()) {
        food->forEach([&](const Value& item, const Value& amount) {
          // Added up, because two resident types may eat the same item. With a stack of 3, a type
          // with 3 places eating 2 of an item adds 18, and another with 2 places eating 1 adds 6,
          // so the capacity is 24.
          kind.foodTypes[item.asString()] += amount.asNumber(0) * places.asNumber(0) * stack;
        });
      }
    });
  }
  // Without a next id the materials stay empty and the duration zero, which marks a house that has
  // nothing to become.
  if (record["upgrade"].isString()) {
    kind.nextId = record["upgrade"].asString();
    const Value buildings = root["buildings"];
    const Value next = buildings[*kind.nextId];
    // The materials and the duration come from the next house's record, not from this one's: a
    // house pays for what it turns into.
    const Value materials = next["materials"];
    reads.watch(buildings);
    reads.watch(next);
    reads.watch(materials);
    if (const auto* table = materials.tablePtr()) {
      table->forEach([&](const Value& type, const Value& n) { kind.upgradeMaterials[type.asString()] = n.asNumber(0); });
    }
    kind.upgradeDuration = next["upgrade_time"].asNumber(0);
  }
  return kind;
}

// The kind of the record, read anew when a table it was read from has changed. A table answering
// through a lookup fallback is read every time.
const HouseKind& houseKind(const Value& record) {
  // A few house records; the bound keeps records made on the fly from piling up.
  constexpr std::size_t kMaxKinds = 64;
  // Allocated once and never deleted, so no destructor runs for it at program exit.
  static auto* kept = new std::map<const kelmora::Table*, HouseKind>();
  static HouseKind unkept;
  const kelmora::Table* key = record.tablePtr();
  if (key) {
    auto found = kept->find(key);
    // A kept kind is used only if the configuration root is still the same table and nothing
    // watched has been written. Otherwise it is read again and overwritten under the same key.
    if (found != kept->end() && found->second.root == kelmora::config().tablePtr() && found->second.reads.unchanged()) {
      return found->second;
    }
  }
  HouseKind kind = readHouseKind(record);
  // A record that is no table has no key to keep it by, and a kind whose reads cannot be kept has
  // to be read again next time. Both go into the single spare.
  if (!key || !kind.reads.keepable()) return unkept = std::move(kind);
  // The whole map is emptied rather than one entry dropped. The kinds lost are simply read again
  // when next asked for.
  if (kept->size() >= kMaxKinds) kept->clear();
  return (*kept)[key] = std::move(kind);
}

}  // namespace

// Everything a former configuration or use left behind is reset before the new values are copied
// in, so slots, tasks and upgrade state never mix with another record's. The resident slots stay
// null until one of the set-up methods makes them.
void Residence::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf::loadConfig(id, record, variation, rotation);
  _residents.reset();
  _food.clear();
  _foodTasks.clear();
  _upgradeInput.clear();
  _upgradeTasks.clear();
  _nextId.reset();
  _upgradeConfirmed.reset();
  _upgradeProgress = 0;
  _upgrading = false;
  const HouseKind& kind = houseKind(record);
  // An empty table stands in when the record lists no residents, so later lookups by type and the
  // set-up of the slots have a table to work on.
  _residentTypes = kind.residentTypes.isTable() ? kind.residentTypes : Value::table();
  _foodTypes = kind.foodTypes;
  _upgradeMaterials = kind.upgradeMaterials;
  _nextId = kind.nextId;
  _upgradeDuration = kind.upgradeDuration;
  // Layers left waiting are posed when they are built: asking for them now would build them.
  if (!this->hasWaitingLayers()) _poseSkeletons();
}

// Reached by one of two ways: directly from loadConfig when all layers exist, or from
// onWaitingLayersBuilt once the delayed ones do.
void Residence::_poseSkeletons() {
  for (const auto& child : this->getChildren()) {
    if (child.is(kelmora::GameObjectChild::Kind::Skeleton) && child.animated) child.animated->forceUpdate();
  }
}

void Residence::onWaitingLayersBuilt() {
  BuildingOf::onWaitingLayersBuilt();
  _poseSkeletons();
}

void Residence::_createResidentSlots() {
  _residents = std::make_shared<StaffSlots>();
  _residents->initialize(_residentTypes);
}

// The order matters: the resident slots, food slots and upgrade slots have to be in place before
// _createDisplays, which hands them to the displays, and the food slots before _fillFoodTasks,
// which works on them.
void Residence::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  BuildingOf::initializeAfterConstruction(constructionData, accessCells);
  _createResidentSlots();
  checkIsReachable();
  for (const auto& [type, capacity] : _foodTypes) {
    SlotUtil::slotOf(_food, type);
  }
  _fillFoodTasks();
  if (isUpgradeConfirmed()) _confirmUpgradeInput();
  checkAllUpgradeMaterialsGathered();
  _createDisplays();
}

// Moves the residents from the old house's slots to this one's, without destroying and remaking
// them. Their oxygen stays spent, so the colony's balance changes only for those who find no
// place. How many residents a type may have is not compared here; _checkResidents does that during
// update.
void Residence::initializeAfterUpgrade(const std::shared_ptr<StaffSlots>& oldResidents, const Value& accessCells) {
  BuildingOf::initializeAfterConstruction({}, accessCells);
  _createResidentSlots();
  checkIsReachable();
  auto me = self();
  if (oldResidents) {
    for (const auto& [type, oldSlot] : oldResidents->getSlots()) {
      // A copy on purpose: removeContent below changes the slot's own list while this loop is
      // still walking.
      const auto content = oldSlot->getContent();
      for (const auto& held : content) {
        auto peep = std::dynamic_pointer_cast<Peep>(held);
        if (!peep) continue;
        oldSlot->removeContent(peep);
        StaffSlotPtr slot = _residents->getSlotOfType(type);
        if (!slot) {
          // A type the new house has no place for: it leaves as a surplus resident would.
          if (EconomyData* ledger = economy()) ledger->setOxygenDelta(1);
          _removeSurplus(peep);
          continue;
        }
        // Placing is done in two steps throughout: a place is reserved first, then filled by
        // placeContent.
        slot->reservePlacing();
        slot->placeContent(peep);
        peep->onResidenceUpgraded(me);
      }
    }
  }
  for (const auto& [type, capacity] : _foodTypes) {
    _food[type] = SlotUtil::newSlot(type);
  }
  _fillFoodTasks();
  checkAllUpgradeMaterialsGathered();
  _createDisplays();
}

void Residence::_createDisplays() {
  auto owner = std::dynamic_pointer_cast<kelmora::GameObject>(self());
  const auto& player = GameWorld::instance().getPlayer();
  // Without a player or settings the rows are shown, as if the setting were on.
  const bool stockInfo = !player || !player->getSettings() || player->getSettings()->isStockInfoEnabled();
  // An older display is destroyed before its pointer is replaced, so running this again leaves no
  // second row on the layer.
  if (_foodDisplay) _foodDisplay->destroy();
  _foodDisplay = std::make_shared<SlotDisplay>();
  _foodDisplay->initialize(this->_layer, owner, _food, FOOD_DISPLAY_OFFSET);
  if (_upgradeDisplay) _upgradeDisplay->destroy();
  _upgradeDisplay = std::make_shared<SlotDisplay>();
  _upgradeDisplay->initialize(this->_layer, owner, _upgradeInput, UPGRADE_DISPLAY_OFFSET);
  // A row takes the stock-info setting when it is made: enabling it again would only repeat its
  // first refresh.
  if (stockInfo) {
    if (_foodDisplay->isDisabled()) _foodDisplay->enable();
    if (_upgradeDisplay->isDisabled()) _upgradeDisplay->enable();
  }
  if (_residentsDisplay) _residentsDisplay->destroy();
  _residentsDisplay = std::make_shared<StaffDisplay>();
  _residentsDisplay->initialize(this->_layer, owner, _residents, _residentTypes, RESIDENTS_DISPLAY_OFFSET, true);
}

void Residence::_refreshDisplays() {
  if (_foodDisplay) _foodDisplay->refresh();
  if (_upgradeDisplay) _upgradeDisplay->refresh();
}

// The one body of serialize() and writeSaveRecord: the entries in one order, into a table or
// straight into the save, the building's own entries nested as its record.
template <typename Record>
void Residence::setResidenceRecord(Record& out) {
  kelmora::setRecordEntry(
      out, "building", [&] { return BuildingOf::serialize(); },
      [&](kelmora::SaveRecordWriter& building) { writeBuildingRecord(building); });
  out.set("isUpgrading", _upgrading);
  // Written only when it has a value, so a house that was never asked to upgrade stays distinct
  // from one with a stored false. deserialize keeps the difference by testing for a boolean.
  if (_upgradeConfirmed) out.set("upgradeConfirmed", *_upgradeConfirmed);
  out.set("upgradeProgress", _upgradeProgress);
  if constexpr (std::is_same_v<Record, kelmora::SaveRecordWriter>) {
    out.setObjects("residents", getResidentList());
  } else {
    Value residents = Value::table();
    {
      const std::vector<PeepPtr> list = getResidentList();
      kelmora::TableBuilder items(*residents.tablePtr());
      items.reserveItems(list.size());
      for (const auto& peep : list) {
        // Null entries are skipped without taking an index, so the list has no gaps and
        // deserialize can walk it by its length.
        if (peep) items.arrayItem() = Value(peep);
      }
    }
    out.set("residents", residents);
  }
  if constexpr (std::is_same_v<Record, kelmora::SaveRecordWriter>) {
    out.setObjectTable("food", _food);
    out.setObjectTable("upgradeInput", _upgradeInput);
  } else {
    Value food = Value::table();
    for (const auto& [type, slot] : _food) {
      if (slot) food.set(type, Value(slot));
    }
    out.set("food", food);
    Value input = Value::table();
    for (const auto& [type, slot] : _upgradeInput) {
      if (slot) input.set(type, Value(slot));
    }
    out.set("upgradeInput", input);
  }
}

Value Residence::serialize() {
  Value out = Value::table();
  setResidenceRecord(out);
  return out;
}

bool Residence::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  // Only an exact Residence takes the direct way. A derived type may have entries of its own that
  // this record would lose, so it gets false before anything is written.
  if (typeid(*this) != typeid(Residence)) return false;
  setResidenceRecord(out);
  return true;
}

namespace {
// The saved slots of a record, by type; entries that are no slot are dropped.
SlotMap slotsOf(const Value& record) {
  SlotMap slots;
  if (const auto* table = record.tablePtr()) {
    table->forEach([&](const Value& type, const Value& v) {
      if (auto slot = v.as<Slot>(); slot && type.isString()) slots[type.asString()] = slot;
    });
  }
  return slots;
}
}  // namespace

// Restores the state but leaves the work that needs the whole colony, such as registering units
// and taking oxygen, to onDeserialized. The house's configuration must be loaded by the time the
// residents are read, as the places are checked against _residentTypes.
void Residence::deserialize(const Value& data, const Value& parent) {
  BuildingOf::deserialize(data["building"], parent);
  // The base restore can end with the building destroyed, and then there is nothing to put slots
  // or residents into.
  if (this->isDestroyed()) return;
  _createResidentSlots();
  auto me = self();
  const Value list = data["residents"];
  // Saved lists count from 1, so the last index is the length itself.
  for (std::size_t i = 1; i <= list.len(); ++i) {
    auto peep = list[static_cast<int>(i)].as<Peep>();
    if (!peep) continue;
    StaffSlotPtr slot = _residents->getSlotOfType(peep->getType());
    // Covers a configuration that has changed since the save: with 2 places of a type and 3 saved
    // residents, the third is destroyed. No oxygen is returned for it, since onDeserialized takes
    // a unit only for residents that got a slot.
    if (!slot || slot->getNumOccupiedSlots() >= _residentTypes[peep->getType()].asInt(0)) {
      log->warn("A saved resident of", this->getId(), "has no place of its type; it is left out");
      peep->destroy();
      continue;
    }
    slot->reservePlacing();
    slot->placeContent(peep);
    peep->setResidence(me);
  }
  _food = slotsOf(data["food"]);
  SlotUtil::confirmInput(_food, _foodTypes);
  _fillFoodTasks();
  // The flag and the progress are restored before the check at the end. With the materials
  // complete and the flag still unset, that check would call upgrade and put the timer back to
  // zero.
  _upgrading = data["isUpgrading"].asBool();
  if (data["upgradeConfirmed"].isBool()) _upgradeConfirmed = data["upgradeConfirmed"].asBool();
  _upgradeProgress = data["upgradeProgress"].asNumber(0);
  _upgradeInput = slotsOf(data["upgradeInput"]);
  if (isUpgradeConfirmed()) _confirmUpgradeInput();
  checkAllUpgradeMaterialsGathered();
}

void Residence::onDeserialized() {
  if (this->isDestroyed()) return;
  BuildingOf::onDeserialized();
  for (const auto& [type, slot] : _food) {
    if (slot) slot->onDeserialized();
  }
  for (const auto& [type, slot] : _upgradeInput) {
    if (slot) slot->onDeserialized();
  }
  _createDisplays();
  kelmora::Map* map = colonyMap();
  EconomyData* ledger = economy();
  for (const auto& peep : getResidentList()) {
    // A reachable house puts each resident on a random cell around it before the resident's own
    // restore runs. An unreachable one leaves the position alone and blocks the resident below.
    if (_reachable && map && peep->prop) {
      if (auto cell = getRandomSurroundingCell()) {
        const MapPair at = map->getWorldPosFromCell(*cell);
        peep->prop->setLoc(at.x, at.y);
      }
    }
    peep->onDeserialized();
    peep->setBlocked(!_reachable);
    peep->setShadowVisible(false);
    GameWorld::instance().addUnit(peep);
    // Each resident takes its one unit of oxygen here, matching the unit _removePeep gives back
    // when it leaves.
    if (ledger) ledger->setOxygenDelta(-1);
  }
  updatePower();
  refresh();
}

void Residence::addToBuildingCount() {
  // Every house counts as the small house, as placing one does before any upgrade, so the small
  // house's price is the same before and after a load.
  if (EconomyData* ledger = economy()) ledger->addCurrentBuilding(COUNTED_ID);
}

void Residence::update(double deltaTime) {
  // An upgrading house does nothing but count: no base update, no new residents. With a duration
  // of 10 and steps of 4, progress goes 4, 8, 12 and the third step finishes. The return also
  // matters after _finishUpgrade, as this house may then be destroyed.
  if (_upgrading) {
    _upgradeProgress += deltaTime;
    if (_upgradeProgress >= _upgradeDuration) _finishUpgrade();
    return;
  }
  BuildingOf::update(deltaTime);
  if (_enabled) _checkResidents();
}

void Residence::destroy() {
  // Makes a second call harmless. Residents are evicted first, while the slots and the base
  // building are still intact.
  if (this->isDestroyed()) return;
  evictResidents();
  if (_foodDisplay) _foodDisplay->destroy();
  if (_upgradeDisplay) _upgradeDisplay->destroy();
  if (_residentsDisplay) _residentsDisplay->destroy();
  BuildingOf::destroy();
}

// --- Reach.

void Residence::checkIsReachable(bool /*ignoreStaff*/) {
  const bool was = _reachable;
  BuildingOf::checkIsReachable(true);
  // Residents are blocked only at the moment reach is lost, not on each later check that finds the
  // house still cut off.
  if (!_reachable) {
    if (was) _onReachableChanged();
    return;
  }
  // One list for both walks: letting a resident out again moves no one in or out of the house.
  const std::vector<PeepPtr> residents = getResidentList();
  // Unblocking comes before the walk that calls checkStuck, so that walk meets residents who are
  // free to move again.
  if (!was) {
    for (const auto& peep : residents) peep->setBlocked(false);
  }
  for (const auto& peep : residents) peep->checkStuck();
}

void Residence::_onReachableChanged() {
  for (const auto& peep : getResidentList()) peep->setBlocked(!_reachable);
}

// --- Residents.

std::vector<PeepPtr> Residence::getResidentList() const {
  std::vector<PeepPtr> out;
  if (!_residents) return out;
  std::size_t held = 0;
  for (const auto& [type, slot] : _residents->getSlots()) held += slot->getContent().size();
  out.reserve(held);
  for (const auto& [type, slot] : _residents->getSlots()) {
    for (const auto& content : slot->getContent()) {
      // The remembered cast, sharing the content's ownership as dynamic_pointer_cast would.
      if (Peep* peep = kelmora::castOnce<Peep>(content.get())) out.emplace_back(content, peep);
    }
  }
  return out;
}

bool Residence::isFullyOccupied() const {
  return _residents && _residents->getNumOccupiedSlots() == _residents->getTotalSlotSize();
}

bool Residence::areResidentsHappy() const { return _residents && _residents->calculateAvarageHappiness() >= 1; }

void Residence::cameToRest(const PeepPtr& peep) {
  if (peep) peep->setResting();
}

// Oxygen comes back only if a slot really held the peep, so removing the same one twice still
// returns a single unit.
void Residence::_removePeep(const PeepPtr& peep) {
  if (!_residents || !peep) return;
  for (const auto& [type, slot] : _residents->getSlots()) {
    if (slot->removeContent(peep)) {
      if (EconomyData* ledger = economy()) ledger->setOxygenDelta(1);
      return;
    }
  }
}

// The common way out for surplus and evicted residents. Tasks stop and the unit is unregistered
// while the peep still exists; its oxygen returns through _removePeep, and destroying it comes
// last.
void Residence::_removeSurplus(const PeepPtr& peep) {
  if (!peep->isDestroyed()) peep->stopTasks(true);
  GameWorld::instance().removeUnit(peep);
  _removePeep(peep);
  peep->destroy();
}

void Residence::evictResidents() {
  for (const auto& peep : getResidentList()) _removeSurplus(peep);
}

std::shared_ptr<Peep> Residence::_newPeep() {
  kelmora::Map* map = colonyMap();
  // From here on the name colonyMap means this local pointer and hides the method, which is why
  // the method is called on the line before. A map of another type gives null and no resident.
  auto colonyMap = std::dynamic_pointer_cast<BuildingMap>(map ? kelmora::sharedFrom(static_cast<kelmora::Object*>(map)) : nullptr);
  if (!colonyMap) {
    log->error("The house", this->getId(), "stands on no colony map; no resident is made");
    return nullptr;
  }
  return std::make_shared<Peep>(std::make_shared<ColonyGround>(colonyMap), _taskQueue);
}

// Takes no oxygen itself: _checkResidents subtracts the unit from its running balance before the
// call. The slot is looked up first, so no peep is made for a type that has none.
void Residence::_createResident(const std::string& type) {
  StaffSlotPtr slot = _residents ? _residents->getSlotOfType(type) : nullptr;
  auto peep = slot ? _newPeep() : nullptr;
  if (!peep) return;
  peep->generateIdentity(type);
  peep->loadConfig(Value(type), kelmora::config()["peeps"][type]);
  peep->setResidence(self());
  if (kelmora::Map* map = colonyMap(); map && peep->prop) {
    if (auto cell = getRandomSurroundingCell()) {
      const MapPair at = map->getWorldPosFromCell(*cell);
      peep->prop->setLoc(at.x, at.y);
    }
  }
  GameWorld::instance().addUnit(peep);
  slot->reservePlacing();
  slot->placeContent(peep);
  peep->setShadowVisible(false);
}

// Balances residents against places and oxygen, using a local running value that is written back
// at the end. With oxygen 2 and 3 free places, two residents are made and the third waits for a
// later update. An unreachable house gains and trims no one.
void Residence::_checkResidents() {
  EconomyData* ledger = economy();
  if (!ledger) return;
  double oxygen = ledger->getOxygen();
  if (_reachable && _residents) {
    GameWorld& game = GameWorld::instance();
    std::vector<std::pair<std::string, int>> types;
    if (const auto* table = _residentTypes.tablePtr()) {
      // Copied out first, so residents are made and removed after the table walk has ended.
      table->forEach([&](const Value& type, const Value& places) { types.emplace_back(type.asString(), places.asInt(0)); });
    }
    for (const auto& [type, places] : types) {
      StaffSlotPtr slot = _residents->getSlotOfType(type);
      if (!slot) continue;
      // Negative when there are more residents than places: 2 places and 3 residents give -1, so
      // the first loop does nothing and the second removes one, taken from the back.
      const int free = places - slot->getNumOccupiedSlots();
      for (int i = 0; i < free; ++i) {
        if (oxygen > 0 && game.canCreateResident()) {
          oxygen -= 1;
          _createResident(type);
        }
      }
      for (int i = 0; i < -free && !slot->isEmpty(); ++i) {
        auto peep = std::dynamic_pointer_cast<Peep>(slot->getContent().back());
        oxygen += 1;
        if (!peep) break;
        _removeSurplus(peep);
      }
    }
  }
  // The running value overrides what the removals gave back, so each counts once.
  ledger->setOxygen(oxygen);
  if (ledger->getOxygen() < 0) {
    // The balance is read again after every resident, so the walk stops as soon as it is no longer
    // negative and the rest are left alone.
    for (const auto& peep : getResidentList()) {
      peep->onNoOxygen();
      if (ledger->getOxygen() >= 0) break;
    }
  }
  if (_residentsDisplay) _residentsDisplay->refresh();
}

// --- Food.

void Residence::_fillFoodTasks() {
  if (!_taskQueue) return;
  SlotUtil::fillInputTasks(self(), _foodTypes, _food, _foodTasks, *_taskQueue, true, priorityOf("food_input_priority", 12));
}

// The meal's quality is the share of the wanted items that was there. A peep wanting 2 of one item
// and 1 of another, with a single piece of the first in stock, eats 1 of 3 and starts eating with
// a third.
void Residence::cameToEat(const PeepPtr& peep) {
  if (!peep) return;
  double eaten = 0;
  double wanted = 0;
  const Value need = kelmora::config()["peeps"][peep->getType()]["food"];
  if (const auto* food = need.tablePtr()) {
    food->forEach([&](const Value& type, const Value& amount) {
      const double a = amount.asNumber(0);
      wanted += a;
      auto found = _food.find(type.asString());
      if (found == _food.end() || !found->second) return;
      const SlotPtr& slot = found->second;
      // Only unreserved pieces count, so food already promised to another taker stays in the slot.
      const int k = std::min(slot->getNumUnreservedContent(), static_cast<int>(a));
      for (int i = 0; i < k; ++i) {
        slot->reserveTaking();
        if (auto item = slot->takeContent()) item->destroy();
        eaten += 1;
      }
    });
  }
  // Runs after the stock has gone down, so the delivery tasks are worked out from what is left.
  _fillFoodTasks();
  // A type that wants no food passes 0, which also avoids dividing by zero.
  peep->startEating(wanted > 0 ? eaten / wanted : 0);
  refresh();
  if (_foodDisplay) _foodDisplay->refresh();
}

void Residence::fillFood() {
  ItemFactory factory;
  for (const auto& [type, capacity] : _foodTypes) {
    SlotPtr& slot = SlotUtil::slotOf(_food, type);
    while (slot->getNumOccupiedSlots() < capacity) {
      ItemPtr item = factory.create(type);
      // An item the factory cannot make ends the loop for its type; the occupied count would
      // otherwise never rise and the loop never end.
      if (!item) break;
      slot->reservePlacing();
      slot->placeContent(item);
    }
  }
  _fillFoodTasks();
  if (_foodDisplay) _foodDisplay->refresh();
  refresh();
}

// --- Item exchange.

bool Residence::acceptsItem(const std::string& itemType) {
  auto food = _food.find(itemType);
  auto capacity = _foodTypes.find(itemType);
  if (food != _food.end() && food->second && capacity != _foodTypes.end() &&
      food->second->getNumOccupiedSlots() < capacity->second) {
    return true;
  }
  auto input = _upgradeInput.find(itemType);
  auto needed = _upgradeMaterials.find(itemType);
  return input != _upgradeInput.end() && input->second && needed != _upgradeMaterials.end() &&
         input->second->getNumOccupiedSlots() < needed->second;
}

// An item that is both food and material goes to the food slot while that has room, then to the
// upgrade slot. The last branch, a food slot without room, is reached only when the check is
// skipped. The place is reserved for the caller, who hands the slot to placeItem.
SlotPtr Residence::reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck) {
  if (!ignoreAcceptsCheck && !acceptsItem(itemType)) return nullptr;
  auto food = _food.find(itemType);
  auto capacity = _foodTypes.find(itemType);
  const bool foodRoom = food != _food.end() && food->second && capacity != _foodTypes.end() &&
                        food->second->getNumOccupiedSlots() < capacity->second;
  SlotPtr slot;
  if (foodRoom) {
    slot = food->second;
  } else if (auto input = _upgradeInput.find(itemType); input != _upgradeInput.end() && input->second) {
    slot = input->second;
  } else if (food != _food.end()) {
    slot = food->second;
  }
  if (slot) slot->reservePlacing();
  return slot;
}

void Residence::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  // Fills a place that has to be reserved already. The check below must follow, since this item
  // may be the last material and start the upgrade.
  slot->placeContent(item);
  _refreshDisplays();
  checkAllUpgradeMaterialsGathered();
}

std::vector<std::shared_ptr<StockDisplay>> Residence::getSlotDisplays() {
  std::vector<std::shared_ptr<StockDisplay>> out;
  if (_foodDisplay) out.push_back(_foodDisplay);
  if (_upgradeDisplay) out.push_back(_upgradeDisplay);
  return out;
}

// --- Upgrade.

bool Residence::canUpgrade() const {
  const auto& player = GameWorld::instance().getPlayer();
  if (!player || !player->getPermanentTrigger(PERMANENT_TRIGGER_CAN_UPGRADE)) return false;
  // The first quest opens the upgrade for the small house only, the second for every house. The
  // permanent trigger is needed in both cases.
  return (this->getId() == Value(COUNTED_ID) && questCompleted("mission_engineeringneeds")) ||
         questCompleted("mission_scienceneeds");
}

bool Residence::haveTechForUpgrade() const {
  if (!_nextId) return false;
  const auto& player = GameWorld::instance().getPlayer();
  return player && player->getTechTree() && player->getTechTree()->haveTechForBuilding(*_nextId);
}

bool Residence::canConfirmUpgrade() const {
  return canUpgrade() && !_upgrading && !isUpgradeConfirmed() && _nextId && haveTechForUpgrade() &&
         areResidentsHappy() && isFullyOccupied();
}

// Used both for a fresh confirmation and for a restored one. The slots are dealt with first,
// because the delivery tasks are filled against them.
void Residence::_confirmUpgradeInput() {
  SlotUtil::confirmInput(_upgradeInput, _upgradeMaterials);
  if (_taskQueue) {
    SlotUtil::fillInputTasks(self(), _upgradeMaterials, _upgradeInput, _upgradeTasks, *_taskQueue, true,
                             priorityOf("upgrade_input_priority", 12));
  }
  if (_upgradeDisplay) _upgradeDisplay->refresh();
}

void Residence::confirmUpgrade(const std::function<void()>& callback) {
  // All conditions are tested again here, whatever the caller checked before. On refusal the
  // reason is shown, nothing changes and the callback is not called.
  if (!canConfirmUpgrade()) {
    const Message why = _getUpgradeErrorPopup();
    if (const auto& show = UiHooks::get().showWindowMessage) show(why.title, why.content);
    return;
  }
  _upgradeConfirmed = true;
  _confirmUpgradeInput();
  refresh();
  if (callback) callback();
}

bool Residence::areEnoughUpgradeMaterials() const {
  // Without this test a house that has no materials listed would pass the empty loop below and
  // start upgrading at its first check.
  if (_upgradeInput.empty()) return false;
  for (const auto& [type, needed] : _upgradeMaterials) {
    auto found = _upgradeInput.find(type);
    if (found == _upgradeInput.end() || !found->second || found->second->getNumExistingContent() != needed) return false;
  }
  return true;
}

void Residence::checkAllUpgradeMaterialsGathered() {
  // The flag keeps a running timer going: upgrade sets the progress to zero, and this check is run
  // on every item placed.
  if (areEnoughUpgradeMaterials() && !_upgrading) upgrade();
}

void Residence::upgrade() {
  _upgradeProgress = 0;
  _upgrading = true;
  kelmora::Analytics::instance().crashlyticsLog("upgrading residence");
  refresh();
}

// Swaps this house for the next one on the same cell. The old house leaves the map first, the new
// one takes the residents, and only then is the old one destroyed.
void Residence::_finishUpgrade() {
  // Keeps this object alive to the end of the method, even after the map and the game have let go
  // of it.
  auto me = self();
  GameWorld& game = GameWorld::instance();
  for (const auto& [type, slot] : _upgradeInput) {
    if (slot) slot->consumeAllContent();
  }
  if (_taskQueue) _taskQueue->clearTasksForBuilding(me, nullptr, true);
  game.removeMapObject(me);
  kelmora::Map* map = colonyMap();
  std::shared_ptr<korvane::Building> built;
  if (_nextId) built = colonyFactory().create(*_nextId, this->getVariation(), this->getRotation());
  auto next = std::dynamic_pointer_cast<Residence>(built);
  // Also true when a building was made that is no Residence, which is why it is destroyed here.
  // The old house goes back to its cell, and the flag is cleared because update would otherwise
  // come back here on every step.
  if (!next) {
    log->error("The house", this->getId(), "cannot become", _nextId.value_or("nothing"), "; it stays as it is");
    if (built) built->destroy();
    game.addMapObject(me, this->getCellPos());
    _upgrading = false;
    _upgradeConfirmed.reset();
    return;
  }
  game.addMapObject(next, this->getCellPos());
  if (!next->getMap() && map) next->setMap(map);
  // Has to come before destroy below, which evicts whoever is still in the old slots; the
  // residents moved here are no longer among them.
  next->initializeAfterUpgrade(_residents, _surroundingCells);
  next->setPriority(this->getPriority());
  if (const auto& controller = game.getMapController()) {
    const auto& selector = controller->getBuildingSelector();
    // If the player has this house selected, the selection passes to the new one instead of
    // staying on a destroyed building.
    if (selector && selector->getSelectedBuilding() == std::static_pointer_cast<kelmora::MapObject>(me)) {
      selector->select(next);
    }
  }
  kelmora::Events::instance().fire(korvane::Building::EVENT_BUILDING_BUILT, Value(std::static_pointer_cast<korvane::Building>(next)));
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["construct_building"],
                                              Value::record({{"label", next->getId()}}));
  destroy();
}

// The order of the tests decides what the player reads: a house with an empty place and an
// undiscovered technology reports the missing residents first.
Residence::Message Residence::_getUpgradeErrorPopup() const {
  if (_upgrading) {
    return {kelmora::_T("BUILDING_UPGRADE_UPGRADING_POPUP_TITLE", "Upgrade in progress"),
            kelmora::_T("BUILDING_UPGRADE_UPGRADING_POPUP_CONTENT",
                        "This building is already being upgraded. Wait a while for the upgrade to finish.")};
  }
  if (!isFullyOccupied()) {
    return {kelmora::_T("BUILDING_UPGRADE_EMPTY_SLOTS_TITLE", "Missing residents"),
            kelmora::_T("BUILDING_UPGRADE_EMPTY_SLOTS_CONTENT",
                        "This building can't be upgraded because there are empty resident slots.")};
  }
  if (!haveTechForUpgrade()) {
    return {kelmora::_T("BUILDING_UPGRADE_NO_TECH_POPUP_TITLE", "Technology not discovered"),
            kelmora::_T("BUILDING_UPGRADE_NO_TECH_POPUP_CONTENT",
                        "This building can't be upgraded because the required technologies have not yet been discovered.")};
  }
  return {kelmora::_T("BUILDING_UPGRADE_NOT_HAPPY_POPUP_TITLE", "Residents are not happy"),
          kelmora::_T("BUILDING_UPGRADE_NOT_HAPPY_POPUP_CONTENT",
                      "This building can't be upgraded because residents are not happy.")};
}

}  // namespace korvane::colony
