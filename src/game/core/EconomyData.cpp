/*
 * Keeps the colony's running figures: stock, buildings, workers, energy, boost and production.
 * Stock lives in the warehouses' slots, and _itemsCount mirrors it: adding or removing materials
 * works on the slots, whose events come back through handleEvent and bring the mirror up to date.
 * Normally that means a full recount, but during the offline catch-up each event moves the count
 * by one, which relies on the recount made at its start. The catch-up also shares one list of
 * warehouses and a memory of refused types between its steps, and both are dropped when it ends.
 */
#include "game/core/EconomyData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/core/ColonyStats.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/items/Item.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/buildings/MapObjectHooks.h"
#include "game/core/UiHooks.h"
#include "game/buildings/Garage.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/buildings/Warehouse.h"
#include "game/core/SpaceScreens.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"
#include "platform/core/Cast.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.EconomyData");

// A completed-building count that asks for the rating: 30, 45, 60, ...
bool asksForRating(double total) { return total >= 30 && std::fmod(total, 15) == 0; }

// A snapshot: storing and taking fire events whose handlers may change the registry.
WarehouseList snapshotWarehouses() {
  // Objects registered under the warehouse type that fail the cast are left out, so users of the
  // list need no null test.
  WarehouseList out;
  for (const auto& object : GameWorld::instance().getMapObjectsOfType(Warehouse::TYPE)) {
    if (auto warehouse = std::dynamic_pointer_cast<Warehouse>(object)) out.push_back(std::move(warehouse));
  }
  return out;
}

// Places new items of the type into the warehouse while it accepts them; the count still to store.
double storeInto(ItemHolder& holder, const std::string& type, double remaining) {
  ItemFactory factory;
  // Items go in one at a time, so the count should be whole: 2.5 would place three items and leave
  // -0.5. The caller rounds down first.
  while (remaining > 0 && holder.acceptsItem(type)) {
    // Room was just tested.
    SlotPtr slot = holder.reserveInputSlot(type, true);
    // Without this test an unreserved slot would be passed on to placeItem.
    if (!slot) break;
    holder.placeItem(slot, factory.create(type));
    remaining -= 1;
  }
  return remaining;
}
}  // namespace

EconomyData::EconomyData() : _colonyStats(std::make_shared<ColonyStats>()) {
  // The weapon ids are collected once here, so getWeaponCount need not search the whole catalogue.
  if (const auto* items = kelmora::config()["items"].tablePtr()) {
    items->forEach([&](const Value& id, const Value& rec) {
      if (rec["category"] == Value("weapon")) _weaponTypes.append(id);
    });
  }
}

std::shared_ptr<EconomyData> EconomyData::create() {
  auto ledger = std::make_shared<EconomyData>();
  // The statistics keep a weak pointer to the ledger, which can be taken only once a shared
  // pointer owns it, hence not in the constructor.
  ledger->_colonyStats->initialize(ledger);
  return ledger;
}

EconomyData* EconomyData::current() {
  return GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
}

// A missing entry reads as 0, so callers need not create entries before reading them.
double EconomyData::count(const Value& map, const std::string& key) { return map[key].asNumber(0); }

double EconomyData::sum(const Value& map) {
  double total = 0;
  if (const auto* t = map.tablePtr()) t->forEach([&](const Value&, const Value& v) { total += v.asNumber(0); });
  return total;
}

// The map is passed as const, yet the entry is written into the table it stands for.
void EconomyData::add(const Value& map, const std::string& key, double delta) { map.set(key, count(map, key) + delta); }

void EconomyData::decrementFromOne(const Value& map, const std::string& key) {
  // A missing entry is taken as 1 and so ends at 0, not at -1; an entry of 3 becomes 2.
  Value current = map[key];
  map.set(key, (current.isNil() ? 1 : current.asNumber(0)) - 1);
}

double EconomyData::pendingSpaceCount(const std::string& itemType) {
  // What the player carries on the space map is not in a warehouse yet, but the material checks
  // count it along with the stock.
  const auto* inventory = SpaceScreens::showingInventory();
  return inventory ? inventory->getItemCount(itemType) : 0;
}

template <typename F>
void EconomyData::forEachWarehouse(F&& f) const {
  // During the catch-up the shared list is used and the local one stays empty; at other times a
  // new list is taken for each walk.
  const WarehouseList warehouses = _warehouses ? WarehouseList() : snapshotWarehouses();
  for (const auto& warehouse : _warehouses ? *_warehouses : warehouses) {
    // A handler run by an earlier step may have destroyed a warehouse that the list still holds.
    if (!warehouse->isDestroyed()) f(*warehouse);
  }
}

// --- stock ---------------------------------------------------------------------------------------------

double EconomyData::getNumItems(const std::optional<std::string>& itemType) const {
  return itemType ? count(_itemsCount, *itemType) : sum(_itemsCount);
}

double EconomyData::getItemCount(const std::string& itemType) const {
  return count(_itemsCount, itemType) + pendingSpaceCount(itemType);
}

double EconomyData::getWeaponCount() const {
  double total = 0;
  // This reads the warehouse stock alone, without the items pending on the space map that
  // getItemCount adds.
  for (const Value& type : _weaponTypes.tablePtr()->arrayPart()) total += count(_itemsCount, type.asString());
  return total;
}

double EconomyData::getNumParkedVehicles() const {
  double total = 0;
  for (const auto& object : GameWorld::instance().getMapObjectsOfType(Garage::TYPE)) {
    if (auto garage = std::dynamic_pointer_cast<Garage>(object)) {
      if (SlotPtr slot = garage->getVehicleSlot()) total += slot->getNumExistingContent();
    }
  }
  return total;
}

void EconomyData::recalculateItems() {
  // Types are set to 0 rather than removed, so a type that was once known stays in the map after
  // its stock is gone.
  for (const auto& [type, n] : _itemsCount.tablePtr()->entries()) _itemsCount.set(type, 0);
  auto countSlots = [this](const SlotMap& slots) {
    for (const auto& [type, slot] : slots) {
      // Content already reserved for taking is left out, which agrees with handleEvent lowering
      // the stock at the reservation and not at the later removal. Several warehouses holding a
      // type add up.
      if (slot) add(_itemsCount, type, slot->getNumUnreservedContent());
    }
  };
  forEachWarehouse([&](Warehouse& warehouse) {
    countSlots(warehouse.getSlots());
    // The main warehouse keeps collectables in a second set of slots, which getSlots alone would
    // miss.
    if (auto* main = dynamic_cast<MainWarehouse*>(&warehouse)) countSlots(main->getCollectablesSlots());
  });
  GameWorld::instance().updateUI();
}

// --- materials ------------------------------------------------------------------------------------------

bool EconomyData::haveMaterials(const Value& materials) const {
  bool enough = true;
  if (const auto* t = materials.tablePtr()) {
    t->forEach([&](const Value& type, const Value& amount) {
      const std::string id = type.toString();
      // Having exactly the amount is enough, and nil materials or an empty table count as
      // affordable.
      if (count(_itemsCount, id) + pendingSpaceCount(id) < amount.asNumber(0)) enough = false;
    });
  }
  return enough;
}

std::pair<const Value&, bool> EconomyData::getMissingMaterials(const Value& desired) {
  // One member table serves every call and is returned by reference, so a caller must finish with
  // the result before asking again.
  _missingMaterials.tablePtr()->clear();
  bool missing = false;
  if (const auto* t = desired.tablePtr()) {
    t->forEach([&](const Value& type, const Value& amount) {
      const std::string id = type.toString();
      // With 5 wanted, 3 in stock and 1 pending the shortfall is 1; types that are covered are
      // listed with 0.
      const double shortfall = std::max(amount.asNumber(0) - (count(_itemsCount, id) + pendingSpaceCount(id)), 0.0);
      _missingMaterials.set(type, shortfall);
      if (shortfall > 0) missing = true;
    });
  }
  return {_missingMaterials, missing};
}

double EconomyData::getCreditsForMaterials(const Value& desired) const {
  double credits = 0;
  if (const auto* t = desired.tablePtr()) {
    t->forEach([&](const Value& type, const Value& amount) {
      const double n = amount.asNumber(0);
      const double per = Item::record(type.toString())["credit_per"].asNumber(0);
      // Rounding up is done per type: 7 items at 5 per credit cost 2 credits, and two such types
      // cost 4, not 3. A type without credit_per adds nothing.
      if (n > 0 && per > 0) credits += std::ceil(n / per);
    });
  }
  return credits;
}

Value EconomyData::addMaterials(const Value& materials) {
  if (!materials.isTable()) return {};
  // The table is reused by the next call, so the left-overs must be read before more materials are
  // added.
  _leftOverMaterials.tablePtr()->clear();
  GameWorld& gc = GameWorld::instance();
  const auto& player = gc.getPlayer();
  static const Value spaceFood("space_food");
  static const Value fusionCell("fusion_cell");
  // Space food, like fusion cells below, goes to the player's own balance and takes no slot, so
  // the call returns here with nothing left over and without reaching the storing loop.
  if (Value food = materials[spaceFood]) {
    if (player) player->addSpaceFood(food.asNumber(0));
    return _leftOverMaterials;
  }
  if (Value cells = materials[fusionCell]) {
    if (player) player->addFusionCells(cells.asNumber(0));
    return _leftOverMaterials;
  }
  // A snapshot of the work: storing fires events, and their handlers may read the map.
  for (const auto& [type, amount] : materials.tablePtr()->entries()) {
    const std::string id = type.toString();
    if (!Item::record(id).isTable()) {
      log->error("Can't store items of unknown type", id);
      // The full amount of an unknown type is handed back, so the caller sees that none of it was
      // stored.
      _leftOverMaterials.set(type, amount);
      continue;
    }
    // Storing works in whole items: an amount of 2.7 stores at most 2.
    double remaining = std::floor(amount.asNumber(0));
    auto store = [&](Warehouse& warehouse) {
      if (!_warehouses) {
        remaining = storeInto(warehouse, id, remaining);
        return;
      }
      // In the catch-up a warehouse that turned a type away is not asked about it again until
      // something is taken out of it, which spares a search of its slots for each batch.
      auto& refused = _refused[&warehouse];
      if (refused.find(id) != refused.end()) return;
      remaining = storeInto(warehouse, id, remaining);
      // A remainder after the attempt means this warehouse took no more of the type.
      if (remaining > 0) refused.insert(id);
    };
    // Without a main warehouse (a colony unloaded mid-switch) the other warehouses take it all.
    auto main = std::dynamic_pointer_cast<MainWarehouse>(gc.getMainWarehouse());
    // The main warehouse is filled first, and the others share what it could not take.
    if (main) store(*main);
    // The main warehouse has had its turn.
    forEachWarehouse([&](Warehouse& warehouse) {
      // The comparison by address keeps the main warehouse from a second turn; without a main
      // warehouse the pointer is null and matches none.
      if (remaining > 0 && &warehouse != main.get()) store(warehouse);
    });
    _leftOverMaterials.set(type, std::max(remaining, 0.0));
  }
  return _leftOverMaterials;
}

bool EconomyData::payMaterials(const Value& materials) {
  // The whole price is checked before anything is taken, so a shortage costs nothing.
  if (!haveMaterials(materials)) return false;
  if (SpaceScreens::spaceMapShowing()) {
    auto* inventory = SpaceScreens::showingInventory();
    // On the space map the price is charged to the carried inventory as negative amounts, and the
    // warehouses stay untouched.
    if (inventory && materials.isTable()) {
      materials.tablePtr()->forEach(
          [&](const Value& type, const Value& amount) { inventory->addItemType(type.toString(), -amount.asNumber(0)); });
    }
    return true;
  }
  removeMaterials(materials);
  return true;
}

Value EconomyData::removeMaterials(const Value& materials, Value result) {
  // A caller may pass in a table to go on adding to; any other value is replaced by a new one.
  if (!result.isTable()) result = Value::table();
  if (!materials.isTable()) return result;
  for (const auto& [type, amount] : materials.tablePtr()->entries()) {
    const std::string id = type.toString();
    double remaining = amount.asNumber(0);
    forEachWarehouse([&](Warehouse& warehouse) {
      while (remaining > 0 && warehouse.hasItem(id)) {
        SlotPtr slot = warehouse.reserveOutputSlot(id);
        // Reserving is what fires the event that lowers the stock, so the ledger already counts
        // the item as gone before takeItem runs.
        if (!slot) break;
        ItemPtr item = warehouse.takeItem(slot);
        // Either break ends the work on this warehouse alone, and the rest is sought in the next
        // one.
        if (!item) break;
        item->destroy();
        // What leaves makes room again.
        if (_warehouses) _refused.erase(&warehouse);
        // The tally is negative and counts what really left: if 5 are asked for and 3 are found,
        // the entry is -3.
        add(result, id, -1);
        remaining -= 1;
      }
    });
  }
  return result;
}

// --- buildings ----------------------------------------------------------------------------------------

double EconomyData::getNumTotalOnMapBuildings(const std::string& id) const {
  return count(_numCurrentBuildings, id) + count(_numInConstructionBuildings, id);
}

void EconomyData::addCurrentBuilding(const std::string& id) {
  // Equal ids in a row raise a plain counter and not the map: A, A, A, B writes 3 for A once, when
  // B arrives.
  if (_countedRun > 0 && id == _countedRunId) {
    ++_countedRun;
    return;
  }
  addCountedRun();
  _countedRunId = id;
  _countedRun = 1;
}

void EconomyData::addCountedRun() {
  if (_countedRun == 0) return;
  add(_numActualCurrentBuildings, _countedRunId, _countedRun);
  _countedRun = 0;
}

void EconomyData::validateCurrentBuildings() {
  // The last run is still held in the counter and would otherwise be missing from the comparison.
  addCountedRun();
  // If nothing was counted, the saved figures stand.
  if (_numActualCurrentBuildings.tablePtr()->empty()) return;
  // The walk covers the saved ids, so a building counted on the map but absent from the save is
  // taken over without a log line.
  _numCurrentBuildings.tablePtr()->forEach([&](const Value& id, const Value& saved) {
    Value actual = _numActualCurrentBuildings[id];
    if (actual.asNumber(0) != saved.asNumber(0)) log->info("mismach!", id, saved, "=", actual);
  });
  Value copy = Value::table();
  _numActualCurrentBuildings.tablePtr()->forEach([&](const Value& id, const Value& n) { copy.set(id, n); });
  _numCurrentBuildings = copy;
  // The tally starts empty again, so a later count does not add to this one.
  _numActualCurrentBuildings = Value::table();
}

// --- workers, energy ------------------------------------------------------------------------------------

void EconomyData::setPopulationDelta(double delta) {
  // The total changes before the event goes out, so a handler that reads it sees the new figure.
  _population += delta;
  // Fired for every worker a load restores: the name is made once (it is too long to be kept
  // without an allocation).
  static const std::string kName(EVENTS::POPULATION_DELTA);
  kelmora::Events::instance().fireOne(kName, Value(delta));
}

void EconomyData::setEnergyDelta(double energy, EnergyType kind) {
  // The amount carries its sign, consumers having a negative one, so the balance is a plain sum.
  _energy += energy;
  if (kind == EnergyType::Producer) {
    _producedEnergy += energy;
  } else {
    _consumedEnergy += energy;
  }
}

void EconomyData::updateEnergyUserCount() {
  _energyUsers = 0;
  _activeEnergyUsers = 0;
  for (const auto& object : GameWorld::instance().getMapObjects()) {
    // Counted at each load over every object of the colony: the cast is found once per class.
    const Building* building = kelmora::castOnce<Building>(object.get());
    // Energy of 0 or more means the building draws none; a disabled building is not counted as a
    // user at all, while one that is cut off or idle counts as a user but not as an active one.
    if (!building || building->getEnergy() >= 0 || !building->isEnabled()) continue;
    _energyUsers += 1;
    if (building->isReachable() && building->isWorking()) _activeEnergyUsers += 1;
  }
}

// --- boost ------------------------------------------------------------------------------------------------

void EconomyData::setBoostProductivity(std::optional<double> seconds) {
  const double duration = seconds ? *seconds : kelmora::config()["tapjoy"]["default_boost_productivity_time"].asNumber(0);
  // The end is reckoned from now, so a new boost replaces the time left on a running one and is
  // not added to it.
  _boostProductivityEndTime = GameWorld::instance().getTime() + duration;
  _boostProductivity = true;
}

double EconomyData::getProductivityBoost() const {
  // The factor is 1 without a boost, so callers can multiply by it in either case.
  return _boostProductivity ? kelmora::config()["tapjoy"]["productivity_boost"].asNumber(1) : 1;
}

double EconomyData::getRemainingBoostTime() const {
  // The result falls below 0 once the end has passed, so it is no substitute for the running flag.
  return _boostProductivityEndTime.value_or(0) - GameWorld::instance().getTime();
}

void EconomyData::checkBoost() {
  // The old state is kept so that the event fires on a change and not at each update.
  const bool wasRunning = _boostProductivity;
  // A boost whose end equals the present time is already over.
  if (!_boostProductivityEndTime || *_boostProductivityEndTime <= GameWorld::instance().getTime()) {
    _boostProductivity = false;
    if (wasRunning) kelmora::Events::instance().fire(BOOST_PRODUCTIVITY_CHANGED);
  } else {
    _boostProductivity = true;
    if (!wasRunning) kelmora::Events::instance().fire(BOOST_PRODUCTIVITY_CHANGED);
  }
}

void EconomyData::update(double delta) {
  rollDay(delta);
  checkBoost();
}

// --- production statistics ----------------------------------------------------------------------------

std::optional<double> EconomyData::entry(const Value& map, const std::string& key) {
  Value v = map[key];
  // Unlike count, this tells a missing entry from one that is 0.
  if (!v.isNumber()) return std::nullopt;
  return v.asNumber();
}

void EconomyData::rollDay(double delta) {
  _dayTimer += delta;
  // With the default of 5 minutes a day lasts 300 seconds, and it ends when the timer goes past
  // 300, not on reaching it.
  const double dayLength = 60 * kelmora::config()["misc"]["real_minutes_per_day"].asNumber(5);
  if (_dayTimer <= dayLength) return;
  // The excess is dropped: a day starts afresh at 0.
  _dayTimer = 0;
  _producedLastDay = _producedPerDay;
  _consumedLastDay = _consumedPerDay;
  // New tables are made and the old ones are not cleared, because the last-day figures have just
  // taken those over.
  _producedPerDay = Value::table();
  _consumedPerDay = Value::table();
  if (!GameWorld::exists()) return;
  // The leaderboards are updated after the day has turned, so they find the finished day under the
  // last-day figures.
  if (const auto& player = GameWorld::instance().getPlayer()) player->updateLeaderboards();
}

void EconomyData::producedItem(const std::string& itemType) {
  _numProducedItems += 1;
  add(_producedItems, itemType, 1);
  add(_producedPerDay, itemType, 1);
  // The statistics drop the item while their date is unknown, so the weekly and monthly counts may
  // trail the total kept here.
  _colonyStats->addItem(itemType, 1);
}

double EconomyData::getNumProducedItems(const std::optional<std::string>& itemType) const {
  return itemType ? count(_producedItems, *itemType) : _numProducedItems;
}

// --- offline simulation ---------------------------------------------------------------------------------

namespace {
// Passes a priority level may take; a level that needs more is cut off.
constexpr int MAX_SIMULATION_PASSES = 1000;

// The working production buildings by id, grouped by priority: a building with n input types
// comes after every building with fewer, so raw producers fill the stock before the buildings
// that use it.
struct ProductionSurvey {
  // Priority (1 + input types) -> ids in the order first met.
  std::map<int, std::vector<std::string>> byPriority;
  // Id -> working buildings of the id.
  std::unordered_map<std::string, double> working;
  // Id -> the id's catalogue record (the first building met stands for every one).
  std::unordered_map<std::string, Value> records;
  double staffNeeded = 0;
};

ProductionSurvey surveyProduction() {
  ProductionSurvey survey;
  OfferedBy<ProductionBuilding> isProduction;
  for (const auto& object : GameWorld::instance().getMapObjects()) {
    auto* building = isProduction(object.get());
    if (!building || !building->isWorking()) continue;
    const std::string id = building->getId().toString();
    const Value& record = building->getConfig();
    // The first working building of an id settles its priority and record; later ones add to the
    // number and the staff.
    if (survey.working.find(id) == survey.working.end()) {
      const Value& inputs = building->getInputTypes();
      // A building without inputs gets priority 1 and one with two input types gets 3; the ordered
      // map then yields the lowest first.
      const int priority = static_cast<int>(inputs.isTable() ? inputs.tablePtr()->count() : 0) + 1;
      survey.byPriority[priority].push_back(id);
      survey.records[id] = record;
    }
    // This stands outside the first-met test because each building needs its own staff: three
    // buildings needing 2 workers make 6.
    if (const auto* staff = record["operation_staff"].tablePtr()) {
      staff->forEach([&](const Value&, const Value& n) { survey.staffNeeded += n.asNumber(0); });
    }
    survey.working[id] += 1;
  }
  return survey;
}

// The entries of the tally whose count the test keeps.
template <typename Keep>
Value entriesWhere(const Value& tally, Keep keep) {
  Value out = Value::table();
  tally.tablePtr()->forEach([&](const Value& type, const Value& n) {
    if (keep(n.asNumber(0))) out.set(type, n);
  });
  return out;
}
}  // namespace

void EconomyData::simulateEconomy(double seconds) {
  // Written as a negation so that NaN is turned away together with 0 and negative times.
  if (!(seconds > 0)) return;
  const Value misc = kelmora::config()["misc"];
  // However long the absence, no more than the limit is simulated; the default of 43200 seconds is
  // 12 hours.
  const double span = std::min(seconds, misc["background_time_limitation"].asNumber(43200));
  const double timeScale = misc["background_time_scale"].asNumber(40);

  ProductionSurvey survey = surveyProduction();
  // With 6 residents for 8 posts the ratio is 0.75; spare residents do not raise it above 1, and a
  // colony that needs no staff runs in full.
  const double staffRatio = survey.staffNeeded > 0 ? std::min(_population / survey.staffNeeded, 1.0) : 1.0;
  // Leaving here comes before any simulation state is set, so there is nothing to undo.
  if (staffRatio <= 0) return;

  // No warehouse comes or goes while the simulation runs: one snapshot serves all of it.
  _warehouses = snapshotWarehouses();
  // Refusals hold for one catch-up only, as stock may have moved since the last.
  _refused.clear();
  Value produced = Value::table();
  // From here the count moves by single steps, so it must start from an exact recount.
  recalculateItems();
  setSimulatingEconomy(true);
  for (auto& [priority, ids] : survey.byPriority) {
    // Each pass simulates one building of every id still listed, so the ids of a level take turns
    // at the shared stock.
    for (int limit = MAX_SIMULATION_PASSES; !ids.empty() && limit > 0; --limit) {
      // Last met first; an id whose buildings are all simulated leaves the list.
      for (std::size_t i = ids.size(); i-- > 0;) {
        const std::string& id = ids[i];
        simulateBuffers(survey.records[id], span, timeScale, staffRatio, survey.working[id], produced);
        // Going backwards, erasing an entry shifts only entries already visited. An id with 3
        // working buildings leaves after its third pass, or earlier when simulateBuffers sets the
        // number to 1.
        if ((survey.working[id] -= 1) < 1) ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    if (!ids.empty()) KEL_ASSERT(false, "The offline simulation cut off production of priority " + std::to_string(priority));
  }
  setSimulatingEconomy(false);

  // Meals come after all production, so residents can eat what was made during the absence.
  Value eaten = simulateMeals(span, timeScale);
  // The list must last through the meals, which also take from the warehouses; kept any longer, it
  // would hide warehouses built later from forEachWarehouse.
  _warehouses.reset();
  _refused.clear();

  // Inputs were entered as negative amounts, so a type that was used up faster than it was made
  // drops out and the popup shows net gains.
  produced = entriesWhere(produced, [](double n) { return n > 0; });
  eaten = entriesWhere(eaten, [](double n) { return n < 0; });
  if (produced.tablePtr()->empty() && eaten.tablePtr()->empty()) return;
  auto& hooks = UiHooks::get();
  // Both hooks are needed, one to build the popup and one to show it; the stock has changed
  // already in either case.
  if (!hooks.newSimulationPopup || !hooks.pushPopup) return;
  if (auto popup = hooks.newSimulationPopup(produced, eaten)) hooks.pushPopup(popup);
}

void EconomyData::simulateBuffers(const Value& record, double span, double timeScale, double staffRatio,
                                  double& working, const Value& produced) {
  const kelmora::Table* buffers = record["buffers"].tablePtr();
  if (!buffers) return;
  for (const Value& buffer : buffers->arrayPart()) {
    const Value input = buffer["input"];
    const Value output = buffer["output"];
    // The scale slows production in the background: a 30-second recipe at scale 40 takes 1200
    // seconds.
    const double duration = buffer["duration"].asNumber(0) * timeScale;
    // A recipe without a duration would make endless batches: it makes none.
    if (!(duration > 0)) continue;
    // For a span of 43200 and a duration of 1200 there are 36 batches, and a staff ratio of 0.75
    // leaves 27. The result is rounded down, so part of a batch makes nothing.
    const double batches = std::floor(std::floor(span / duration) * staffRatio);
    for (double batch = 0; batch < batches; ++batch) {
      if (!haveMaterials(input)) {
        // Out of input: this id's other buildings would find none either.
        working = 1;
        break;
      }
      // The output is stored before the input is taken, so a batch cannot use the room its own
      // input will free.
      const Value leftOver = addMaterials(output);
      bool storedAny = false;
      if (const auto* out = output.tablePtr()) {
        out->forEach([&](const Value& type, const Value& n) {
          // Only what found room is counted: 5 made with 2 left over gives 3.
          const double stored = n.asNumber(0) - leftOver[type].asNumber(0);
          if (stored > 0) storedAny = true;
          add(produced, type.toString(), stored);
        });
      }
      const kelmora::Table* in = input.tablePtr();
      if (!in || in->empty()) {
        // Without inputs a batch that stored nothing changed nothing: the rest would store
        // nothing either.
        if (!storedAny) break;
        continue;
      }
      // The input is paid once per batch, whatever part of the output could be stored;
      // haveMaterials above has confirmed the amounts.
      payMaterials(input);
      in->forEach([&](const Value& type, const Value& n) { add(produced, type.toString(), -n.asNumber(0)); });
    }
  }
}

Value EconomyData::simulateMeals(double span, double timeScale) {
  const Value& config = kelmora::config();
  const double hungerPeriod = config["resident_hunger_period"].asNumber(260) * timeScale;
  // With the defaults a meal falls every 260 * 40 = 10400 seconds, so 43200 seconds give 4.15,
  // which the supply levels cap at 3.
  const double meals = std::floor(std::min(span / hungerPeriod, config["resident_num_supply_levels"].asNumber(3)));
  Value reserved = Value::table();
  if (meals >= 1) {
    // A snapshot: a meal may change the registry.
    const auto units = GameWorld::instance().getUnits();
    for (const auto& unit : units) {
      // Units that do not eat offline fail the cast and are passed over.
      auto* worker = dynamic_cast<OfflineEater*>(unit.get());
      if (!worker) continue;
      const Value food = config["peeps"][worker->getType()]["food"];
      const kelmora::Table* menu = food.tablePtr();
      for (double meal = 0; meal < meals; ++meal) {
        double kinds = 0;
        double eatenKinds = 0;
        if (menu) {
          menu->forEach([&](const Value& type, const Value& amount) {
            kinds += 1;
            const std::string id = type.toString();
            const double n = amount.asNumber(0);
            // Nothing leaves the stock until all have eaten, so food promised to earlier eaters is
            // subtracted here: with 10 in stock and 8 reserved, an amount of 3 is refused.
            if (n > getItemCount(id) - count(reserved, id)) return;
            add(reserved, id, n);
            eatenKinds += 1;
          });
        }
        // The worker is told the share of the menu that was available, such as 0.5 for one kind of
        // two. A worker without a menu gets 0, and the test also prevents a division by zero.
        worker->simulateEating(eatenKinds > 0 ? eatenKinds / kinds : 0);
      }
    }
  }
  // Outside the production phase, yet the stock follows the food out by single steps as well:
  // a recount after every item eaten would cost more than the rest of the catch-up.
  _steppingStock = true;
  // All reserved food is removed in one call, which returns negative counts for the popup.
  Value eaten = removeMaterials(reserved);
  _steppingStock = false;
  return eaten;
}

// --- save record ------------------------------------------------------------------------------------------

namespace {
// The record's map of counts under the key, as a new map; anything but a map is an empty one, and
// an entry that is no count is logged and left out.
Value countsOf(const Value& data, const char* key, bool noneBelowZero = false) {
  // The entries are copied into a new table, so later changes to the ledger do not write into the
  // loaded document.
  Value out = Value::table();
  const kelmora::Table* saved = data[key].tablePtr();
  if (!saved) {
    if (!data[key].isNil()) log->error("the ledger's", key, "is no map of counts:", data[key]);
    return out;
  }
  saved->forEach([&](const Value& id, const Value& n) {
    if (!id.isString() || !n.isNumber()) {
      log->error("the ledger's", key, "holds no count for", id, ":", n);
      return;
    }
    // For counts that must not be negative, a saved value below 0 is read as 0 and the id is kept.
    out.set(id, noneBelowZero && n.asNumber() < 0 ? Value(0) : n);
  });
  return out;
}
}  // namespace

Value EconomyData::serialize() {
  // The discovered items are written with their stock, but loading uses the ids alone. A boost
  // that was never set is saved as ending at 0.
  return Value::record({{"boostProductivityEndTime", _boostProductivityEndTime.value_or(0)},
                        {"numProducedItems", _numProducedItems},
                        {"discoveredItems", _itemsCount},
                        {"numConstructedBuildings", _numConstructedBuildings},
                        {"numCurrentBuildings", _numCurrentBuildings},
                        {"numInConstructionBuildings", _numInConstructionBuildings},
                        {"producedLastDay", _producedLastDay},
                        {"consumedLastDay", _consumedLastDay},
                        {"producedPerDay", _producedPerDay},
                        {"consumedPerDay", _consumedPerDay},
                        {"dayTimer", _dayTimer},
                        {"producedItems", _producedItems},
                        {"peeps", _peeps},
                        {"roads", _roads},
                        {"colonyStats", _colonyStats->serialize()}});
}

void EconomyData::deserialize(const Value& record, const Value& /*parent*/) {
  if (!record.isTable() && !record.isNil()) log->error("a ledger record that is no record is read as empty:", record);
  const Value data = record.isTable() ? record : Value::table();
  _roads = countsOf(data, "roads");

  const double now = GameWorld::instance().getTime();
  // Without a saved end the boost ends now, and the strict comparison on the next line then reads
  // it as not running.
  _boostProductivityEndTime = data["boostProductivityEndTime"].isNumber() ? data["boostProductivityEndTime"].asNumber() : now;
  _boostProductivity = *_boostProductivityEndTime > now;
  // Fired at each load whatever the state, because listeners may still show the boost of the game
  // played before.
  kelmora::Events::instance().fire(BOOST_PRODUCTIVITY_CHANGED);

  _numProducedItems = data["numProducedItems"].asNumber(0);
  _numConstructedBuildings = countsOf(data, "numConstructedBuildings");
  _numCurrentBuildings = countsOf(data, "numCurrentBuildings", true);
  _numInConstructionBuildings = countsOf(data, "numInConstructionBuildings", true);
  _producedLastDay = countsOf(data, "producedLastDay");
  _consumedLastDay = countsOf(data, "consumedLastDay");
  _dayTimer = data["dayTimer"].asNumber(0);
  _producedItems = countsOf(data, "producedItems");
  _producedPerDay = countsOf(data, "producedPerDay");
  _consumedPerDay = countsOf(data, "consumedPerDay");
  _peeps = countsOf(data, "peeps");

  if (const kelmora::Table* discovered = data["discoveredItems"].tablePtr()) {
    discovered->forEach([&](const Value& id, const Value&) {
      // A known type starts at 0, and the real count comes from the recount once all objects are
      // restored; a type that already has a count keeps it.
      if (id.isString() && _itemsCount[id].isNil()) _itemsCount.set(id, 0);
    });
  }
  _colonyStats->deserialize(data["colonyStats"]);
}

// --- other ------------------------------------------------------------------------------------------------

void EconomyData::collectSpaceFood() {
  if (!kelmora::config()["sf_transfer"]) return;
  // The amount is read first because the removal fires stock events that change this count.
  const double food = count(_itemsCount, "space_food");
  if (food <= 0) return;
  const auto& player = GameWorld::instance().getPlayer();
  if (!player) return;
  player->removeItemFromWarehouses("space_food", food);
  player->addSpaceFood(food, true);
}

void EconomyData::handleEvent(const std::string& event, const kelmora::Args& args) {
  // An argument the event did not bring reads as nil, so the branches below need not check how
  // many there are.
  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : Value(); };
  auto idOf = [](const Value& v) -> std::string {
    // Some events carry the map object and others the bare id; both end as the same text key.
    if (auto object = v.as<kelmora::MapObject>()) return object->getId().toString();
    return v.toString();
  };
  // Every event of the game comes here (a load fires about a thousand): names of another length
  // are told apart without reading them.
  const std::string_view name = event;
  using Name = std::string_view;
  if (name == Name(Warehouse::EVENT_ITEM_PLACED) || name == Name(Warehouse::EVENT_ITEM_RESERVED_TAKING)) {
    // In normal play a full recount is made, which also corrects any drift; in the catch-up that
    // cost would arise for each single item.
    if (!_simulatingEconomy && !_steppingStock) {
      recalculateItems();
      return;
    }
    auto slot = arg(1).as<Slot>();
    if (!slot) return;
    const bool placed = name == Name(Warehouse::EVENT_ITEM_PLACED);
    const std::string& type = slot->getType();
    // One event stands for one item: placing adds 1 and reserving for removal takes 1 off, in step
    // with the unreserved content that recalculateItems counts.
    const double stock = count(_itemsCount, type) + (placed ? 1 : -1);
    _itemsCount.set(type, stock);
    if (stock < 0) KEL_ASSERT(false, "Stock below 0 in the simulation: " + type);
  } else if (name == Name(GameWorld::EVENT_ALL_OBJECTS_DESERIALIZED)) {
    recalculateItems();
  } else if (name == Name(Building::EVENT_BUILDING_BUILT)) {
    const std::string id = idOf(arg(0));
    add(_numConstructedBuildings, id, 1);
    add(_numCurrentBuildings, id, 1);
    // The building moves from under construction to standing. If its foundation was never counted,
    // the missing entry ends at 0.
    decrementFromOne(_numInConstructionBuildings, id);
    // The total is read after this building was added, so the thirtieth completion itself asks for
    // the rating.
    if (asksForRating(getTotalNumConstructedBuildings())) {
      if (const auto& rate = UiHooks::get().rateApp) rate();
    }
  } else if (name == Name(Building::EVENT_BUILDING_DEMOLISHED)) {
    decrementFromOne(_numCurrentBuildings, idOf(arg(0)));
  } else if (name == Name("placed_on_map")) {
    add(_numInConstructionBuildings, idOf(arg(0)), 1);
  } else if (name == Name(Building::FOUNDATION_DEMOLISHED)) {
    // A foundation torn down was never a finished building, so the count of standing buildings is
    // left alone.
    decrementFromOne(_numInConstructionBuildings, idOf(arg(0)));
  } else if (name == Name("peep_born")) {
    add(_peeps, arg(0).toString(), 1);
  } else if (name == Name("peep_died")) {
    add(_peeps, arg(0).toString(), -1);
  } else if (name == Name("build_road")) {
    Value roadType = arg(2);
    if (roadType.isNil()) return;
    // The length of the first argument is added, so a single event whose list holds 4 entries
    // raises the count of that road type by 4.
    add(_roads, roadType.toString(), static_cast<double>(arg(0).len()));
  }
}

}  // namespace korvane
