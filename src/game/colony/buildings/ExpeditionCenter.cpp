/*
 * Runs an expedition as a cycle of states: supplies are stocked, expeditioners gather, a timer
 * runs, loot is drawn and carried out, and the centre is idle again. The player chooses, cancels
 * and welcomes an expedition; the other steps follow from deliveries, arrivals, items taken and
 * time passing. Slots, tasks and displays belong to the current state, so a transition clears the
 * old ones before it makes the next. A save holds the state with the little data it needs, and
 * loading rebuilds the rest from the difficulty.
 */
#include "game/colony/buildings/ExpeditionCenter.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/workers/items/SlotUtil.h"
#include "game/core/ReengagementController.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/SlotDisplay.h"
#include "game/workers/items/StaffDisplay.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/foundation/system/Analytics.h"
#include "platform/core/Assert.h"
#include "platform/core/Random.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.ExpeditionCenter");

// Bounds a saved state number on load: whole numbers from 0 to 9 pass, while 10, -1 or 2.5 count
// as unknown.
constexpr int STATE_COUNT = 10;

double stockingPriority() { return kelmora::config()["priorities"]["expedition_stocking_priority"].asNumber(60); }

// Everything of the centre runs at the stocking priority.
double centrePriority() { return stockingPriority(); }

// Turns a configured table of counts into a capacity map. Entries whose key is no string or whose
// count is no number are dropped, and anything but a table gives an empty map, so callers loop
// over the result without checking it.
SlotUtil::CapacityMap capacitiesOf(const Value& counts) {
  SlotUtil::CapacityMap out;
  if (const auto* t = counts.tablePtr()) {
    t->forEach([&](const Value& type, const Value& n) {
      if (type.isString() && n.isNumber()) out[type.asString()] = n.asNumber();
    });
  }
  return out;
}

// Adds one item to a slot map, making the slot for the first of its type. The placing is reserved
// before the content goes in, as it is for a delivery, which calls reserveInputSlot first and
// placeItem later.
void put(SlotMap& slots, const ItemPtr& item) {
  if (!item) return;
  SlotPtr& slot = slots[item->getType()];
  if (!slot) slot = SlotUtil::newSlot(item->getType());
  slot->reservePlacing();
  slot->placeContent(item);
}

// A saved table of slots: item type -> Slot; anything else is left out.
SlotMap slotsOf(const Value& saved) {
  SlotMap out;
  if (const auto* t = saved.tablePtr()) {
    t->forEach([&](const Value& type, const Value& slot) {
      if (auto s = slot.as<Slot>(); s && type.isString()) out[type.asString()] = s;
    });
  }
  return out;
}

// Slots are stored as objects, the form slotsOf casts back on load; null slots are left out.
Value savedSlots(const SlotMap& slots) {
  Value out = Value::table();
  for (const auto& [type, slot] : slots) {
    if (slot) out.set(type, Value(std::static_pointer_cast<kelmora::Object>(slot)));
  }
  return out;
}

// A nil status, which PEEP_STATUSES gives for states without a text, leaves the peep's present
// status alone.
void setStatus(const PeepPtr& peep, const Value& status) {
  if (peep && !status.isNil()) peep->setStatus(status);
}
}  // namespace

Value ExpeditionCenter::PEEP_STATUSES(STATES state) {
  switch (state) {
    case STATES::WaitingForExpeditioners:
      return Value(kelmora::_T("PEEP_STATUS_WAITING_FOR_EXPEDITIONERS", "Waiting for other expeditioners"));
    case STATES::OnExpedition:
      return Value(kelmora::_T("PEEP_STATUS_ON_EXPEDITION", "On a salvaging expedition"));
    case STATES::ExpeditionFinished:
      return Value(kelmora::_T("PEEP_STATUS_EXPEDITION_FINISHED", "Wrapping up after the expedition"));
    case STATES::Canceled:
      return Value(kelmora::_T("PEEP_STATUS_EXPEDITION_CANCELED", "Removing items from expedition center"));
    default:
      return {};
  }
}

// Nil while no difficulty is set; the readers index into it all the same and fall back to their
// defaults.
Value ExpeditionCenter::expeditionRecord() const {
  if (!_difficulty) return {};
  return kelmora::config()["expeditions"][*_difficulty];
}

// Changes of state during play go through here, so that the refresh already sees the new state.
// deserialize writes _state directly instead and leaves the refresh to onDeserialized.
void ExpeditionCenter::setState(STATES state) {
  _state = state;
  refresh();
}

// --- Player actions.

bool ExpeditionCenter::canStartExpedition(const std::string& difficulty) {
  const Value expeditioners = kelmora::config()["expeditions"][difficulty]["expeditioners"];
  EconomyData* ledger = GameWorld::instance().getEconomy();
  const auto* types = expeditioners.tablePtr();
  // A difficulty whose record has no expeditioners table can't start. Without an economy every
  // count reads as 0, so one that lists at least one type can't start either.
  if (!types) return false;
  bool all = true;
  types->forEach([&](const Value& type, const Value&) {
    const double have = ledger ? ledger->getPeeps()[type].asNumber(0) : 0;
    all = all && have >= 1;
  });
  return all;
}

// Draws, for each difficulty, which of its supply lists the next expedition will ask for. The
// lists are numbered from 1, so a difficulty with a single list draws from 1 to 1; one without
// lists gets no entry. The draw is kept until the next one, so looking up the same difficulty
// again gives the same supplies.
void ExpeditionCenter::drawStockIds() {
  _stocksIds = Value::table();
  const Value expeditions = kelmora::config()["expeditions"];
  if (const auto* t = expeditions.tablePtr()) {
    t->forEach([&](const Value& difficulty, const Value& record) {
      const auto lists = static_cast<std::int64_t>(record["stocks"].len());
      if (lists > 0) _stocksIds.set(difficulty, static_cast<double>(kelmora::Random::nextInt(1, lists)));
    });
  }
}

Value ExpeditionCenter::_getStocksFromStockId(const std::string& difficulty) {
  const Value stocks = kelmora::config()["expeditions"][difficulty]["stocks"];
  Value id = _stocksIds[difficulty];
  // The kept number may be missing or no longer match the configuration, for instance 3 when only
  // two lists exist. Every difficulty is then drawn again, not just this one.
  if (!id.isNumber() || stocks[id.asInt()].isNil()) {
    drawStockIds();
    id = _stocksIds[difficulty];
  }
  const Value list = id.isNumber() ? stocks[id.asInt()] : Value();
  return list.isTable() ? list : Value::table();
}

void ExpeditionCenter::readDifficulty() {
  const Value record = expeditionRecord();
  _expeditioners = record["expeditioners"].isTable() ? record["expeditioners"] : Value::table();
  _duration = record["duration"].asNumber(0);
}

void ExpeditionCenter::selectExpedition(const std::string& difficulty) {
  KEL_ASSERT(_state == STATES::SelectingExpedition, "An expedition is chosen only while the centre is idle");
  if (_state != STATES::SelectingExpedition) return;
  // An unknown difficulty is refused before any field changes, so the centre stays idle.
  if (!kelmora::config()["expeditions"][difficulty].isTable()) {
    log->error("No expedition of the difficulty", difficulty);
    return;
  }
  _difficulty = difficulty;
  _stocksList = _getStocksFromStockId(difficulty);
  readDifficulty();
  _input.clear();
  // Each wanted type gets its empty slot now, so the display is given all of them before the first
  // delivery arrives.
  for (const auto& [type, count] : capacitiesOf(_stocksList)) _input[type] = SlotUtil::newSlot(type);
  showSlots(_input);
  // The state comes before the deliveries, because acceptsItem refuses every item outside
  // StockingSupplies.
  setState(STATES::StockingSupplies);
  fillDeliveries();
}

void ExpeditionCenter::fillDeliveries() {
  if (!_taskQueue) return;
  SlotUtil::fillInputTasks(self(), capacitiesOf(_stocksList), _input, _inputTasks, *_taskQueue, true, stockingPriority());
}

void ExpeditionCenter::fillSummons() {
  if (!_taskQueue || !_staff) return;
  SlotUtil::fillWorkTasks(self(), capacitiesOf(_expeditioners), *_staff, _expeditionTasks, *_taskQueue, centrePriority());
}

// Runs after each placed item and once after a load. Supplies are complete when every wanted type
// holds exactly its count: if 4 of one type and 2 of another are wanted, 4 and 1 return early, 4
// and 2 go on. The content present is what counts, so an item still on its way does not complete
// the list.
void ExpeditionCenter::checkDelivery() {
  if (_slotDisplay) _slotDisplay->refresh();
  if (_state != STATES::StockingSupplies) return;
  for (const auto& [type, count] : capacitiesOf(_stocksList)) {
    auto found = _input.find(type);
    const int held = found != _input.end() && found->second ? found->second->getNumExistingContent() : 0;
    if (held != static_cast<int>(count)) return;
  }
  // This state lasts only until summon, called next, sets WaitingForExpeditioners.
  setState(STATES::SuppliesReady);
  summon();
}

// Clears the queue's tasks for this building but not the centre's own task records, so callers
// empty those themselves. Only a cancelled expedition asks for the hard clearing.
void ExpeditionCenter::clearTasks(bool hard) {
  if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), nullptr, hard);
}

void ExpeditionCenter::summon() {
  removeSlotDisplay();
  // The clearing covers the whole building, so it has to come before fillSummons, or the new
  // summons would go with the old deliveries.
  clearTasks(false);
  _inputTasks.clear();
  _expeditionTasks.clear();
  setState(STATES::WaitingForExpeditioners);
  // The places must exist before the summons: fillSummons does nothing without _staff.
  createExpeditionerSlots();
  fillSummons();
  // The supplies are used up when gathering begins, not at launch. That is why cancelExpedition
  // has to make them anew from _stocksList if the player cancels while expeditioners are still
  // awaited.
  for (auto& [type, slot] : _input) {
    if (slot) slot->consumeAllContent();
  }
  _input.clear();
}

void ExpeditionCenter::createExpeditionerSlots() {
  // The display is destroyed explicitly before its pointer is replaced, so a repeated call does
  // not leave the old one to linger.
  if (_staffDisplay) _staffDisplay->destroy();
  _staff = std::make_shared<StaffSlots>();
  _staff->initialize(_expeditioners);
  _staffDisplay = std::make_shared<StaffDisplay>();
  _staffDisplay->initialize(_layer, std::dynamic_pointer_cast<kelmora::GameObject>(self()), _staff, _expeditioners,
                            STAFF_DISPLAY_OFFSET);
  // The display's priority is the building's plus a fixed offset. setPriority applies the same
  // sum, and the two must agree for the display to keep its depth relative to the building.
  _staffDisplay->setPriority(getPriority() + STAFF_DISPLAY_PRIORITY);
  _staffDisplay->refresh();
}

void ExpeditionCenter::dropExpeditionerSlots() {
  if (_staffDisplay) _staffDisplay->destroy();
  _staffDisplay.reset();
  _staff.reset();
}

void ExpeditionCenter::placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) {
  // The base places the peep first, because onArrived counts the places' content to decide whether
  // the expedition can leave.
  BuildingOf::placeStaff(slot, peep);
  onArrived(peep);
}

// Hides the arriving peep and launches once every type has its full count: with 2 places of one
// type and 1 of another, the third arrival starts the expedition. A peep that comes back to an
// expedition already under way gets its status and is hidden too, but the state check ends the
// method there, so nothing is launched twice.
void ExpeditionCenter::onArrived(const PeepPtr& peep) {
  setStatus(peep, PEEP_STATUSES(_state));
  if (_staffDisplay) _staffDisplay->refresh();
  if (peep) peep->setVisible(false);
  if (_state != STATES::WaitingForExpeditioners || !_staff) return;
  for (const auto& [type, count] : capacitiesOf(_expeditioners)) {
    StaffSlotPtr places = _staff->getSlotOfType(type);
    if (!places || places->getNumExistingContent() != static_cast<int>(count)) return;
  }
  setState(STATES::ReadyToDepart);
  launch();
}

void ExpeditionCenter::launch() {
  _progress = 0;
  setState(STATES::OnExpedition);
  // Those who gathered still carry the waiting status they got on arrival, so each is given the
  // one for the state just set.
  if (_staff) {
    for (const auto& [type, slot] : _staff->getSlots()) {
      for (const auto& held : slot->getContent()) setStatus(std::dynamic_pointer_cast<Peep>(held), PEEP_STATUSES(_state));
    }
  }
  createProgressBar(0.0, _duration);
  _updateProgressBarPosition();
  kelmora::Events::instance().fire(LAUNCH_EVENT, Value(self()));
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["launch_expedition"],
                                              Value::record({{"label", _difficulty ? Value(*_difficulty) : Value()}}));
}

// Serves both the frame update and time spent offline, so one long step may end the expedition:
// with a duration of 600 and 590 passed, 30 more seconds make 620 and finish it. The new state
// turns later calls away, so the end is handled once.
void ExpeditionCenter::advance(double seconds) {
  if (_state != STATES::OnExpedition) return;
  _progress += seconds;
  _updateProgressBar(_progress, _duration);
  if (_progress >= _duration) {
    destroyProgressBar();
    setState(STATES::ExpeditionFinished);
  }
}

void ExpeditionCenter::update(double deltaTime) {
  BuildingOf::update(deltaTime);
  advance(deltaTime);
}

void ExpeditionCenter::passedTimeOffline(double seconds) { advance(seconds); }

void ExpeditionCenter::confirmCompletion() {
  KEL_ASSERT(_state == STATES::ExpeditionFinished, "Only a returned expedition is welcomed");
  if (_state != STATES::ExpeditionFinished) return;
  // The expeditioners leave before their places are dropped, since dropping them resets _staff and
  // its display.
  _clearWorkingStaff();
  dropExpeditionerSlots();
  clearTasks(false);
  const Value quantity = expeditionRecord()["loot"]["quantity"];
  // The quantity is a pair of least and most, numbered from 1. A missing second number takes the
  // value of the first and a smaller one is raised to it, so both {5} and {5, 3} become 5 to 5 and
  // the range is never reversed.
  const auto least = static_cast<std::int64_t>(quantity[1].asNumber(0));
  const auto most = std::max(least, static_cast<std::int64_t>(quantity[2].asNumber(static_cast<double>(least))));
  const std::int64_t n = kelmora::Random::nextInt(least, most);
  ItemFactory factory;
  factory.prepareCollectables();
  _loot.clear();
  _lootCounts = Value::table();
  // Books each item twice, in the slot that holds it and in a count for its type. The count is not
  // lowered as items are carried out, so getMaxItemOfType keeps telling how many there were at the
  // start.
  auto keep = [&](const ItemPtr& item) {
    if (!item) return;
    put(_loot, item);
    _lootCounts.set(item->getType(), _lootCounts[item->getType()].asNumber(0) + 1);
  };
  for (std::int64_t i = 0; i < n; ++i) {
    auto drawn = factory.createRandomCollectable();
    // A draw gives either one item or a group, so n draws can bring more than n items.
    if (auto* one = std::get_if<ItemPtr>(&drawn)) {
      keep(*one);
    } else {
      for (const auto& item : std::get<std::vector<ItemPtr>>(drawn)) keep(item);
    }
  }
  showSlots(_loot);
  _outputTasks.clear();
  makeOutputTasks(_loot);
  setState(STATES::ClaimingLoot);
  if (isEmpty(_loot)) {
    // Nothing could be made (an empty catalogue): the centre is ready again at once.
    removeSlotDisplay();
    drawStockIds();
    setState(STATES::SelectingExpedition);
  }
}

void ExpeditionCenter::makeOutputTasks(const SlotMap& slots) {
  if (!_taskQueue) return;
  SlotUtil::fillOutputTasks(self(), 0, slots, _outputTasks, *_taskQueue, true, centrePriority());
}

void ExpeditionCenter::cancelExpedition() {
  const bool waiting = _state == STATES::WaitingForExpeditioners;
  KEL_ASSERT(waiting || _state == STATES::StockingSupplies, "Only stocking or gathering is cancelled");
  if (!waiting && _state != STATES::StockingSupplies) return;
  clearTasks(true);
  _inputTasks.clear();
  _expeditionTasks.clear();
  _outputTasks.clear();
  removeSlotDisplay();
  _output.clear();
  // While gathering, the supplies are already consumed, so the listed amounts are created again
  // and the expeditioners let go. While stocking, the slots that hold something move to the output
  // whole, with the items delivered so far, and the others are dropped.
  if (waiting) {
    ItemFactory factory;
    for (const auto& [type, count] : capacitiesOf(_stocksList)) {
      for (int i = 0; i < static_cast<int>(count); ++i) put(_output, factory.create(type));
    }
    _clearWorkingStaff();
    dropExpeditionerSlots();
  } else {
    for (auto& [type, slot] : _input) {
      if (slot && slot->getNumExistingContent() > 0) _output[type] = slot;
    }
  }
  _input.clear();
  // With nothing to carry out, the centre must become idle here: the way out of Canceled during
  // play is takeItem, which would have no item to take.
  if (isEmpty(_output)) {
    _output.clear();
    setState(STATES::SelectingExpedition);
  } else {
    showSlots(_output);
    // The state is set before the tasks are made, because hasItem and the output reservations look
    // in _output only in Canceled.
    setState(STATES::Canceled);
    makeOutputTasks(_output);
  }
  destroyProgressBar();
}

// --- Queries.

int ExpeditionCenter::getMaxItemOfType(const std::string& itemType) const {
  if (_state == STATES::StockingSupplies) return _stocksList[itemType].asInt(0);
  if (_state == STATES::ClaimingLoot) return _lootCounts[itemType].asInt(0);
  return 0;
}

std::vector<std::shared_ptr<StockDisplay>> ExpeditionCenter::getSlotDisplays() {
  if (!_slotDisplay) return {};
  return {_slotDisplay};
}

// Null slots count as empty, and so does a map without slots.
bool ExpeditionCenter::isEmpty(const SlotMap& slots) {
  return std::none_of(slots.begin(), slots.end(), [](const auto& entry) { return entry.second && !entry.second->isEmpty(); });
}

// --- Notifications.

void ExpeditionCenter::attemptAddLocalNotification(ReengagementController& controller) {
  if (_state != STATES::OnExpedition) return;
  // The message is due after the time still left: with a duration of 600 and 150 passed, that is
  // 450.
  controller.addToQueue(_duration - _progress, "EXPEDITION", 1, GameWorld::randomMessage("expedition"));
}

// --- Items.

bool ExpeditionCenter::acceptsItem(const std::string& itemType) {
  if (_state != STATES::StockingSupplies) return false;
  const Value wanted = _stocksList[itemType];
  if (!wanted.isNumber()) return false;
  auto found = _input.find(itemType);
  const int used = found != _input.end() && found->second ? found->second->getNumOccupiedSlots() : 0;
  // With 4 wanted, 3 occupied places still accept an item and 4 refuse it.
  return used < wanted.asInt();
}

bool ExpeditionCenter::hasItem(const std::string& itemType) {
  // Only a cancelled expedition keeps its goods in _output; otherwise the answer comes from _loot,
  // which has content only while loot is claimed. Both reserving methods below make the same
  // choice and must stay in step with it. Reserved content is left out, so an item promised to one
  // carrier is not offered to another.
  const SlotMap& slots = _state == STATES::Canceled ? _output : _loot;
  auto found = slots.find(itemType);
  return found != slots.end() && found->second && found->second->getNumUnreservedContent() > 0;
}

SlotPtr ExpeditionCenter::reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck) {
  // A caller that ignores the check can reserve in any state and beyond the wanted count; the slot
  // is then made if it is missing.
  if (!ignoreAcceptsCheck && !acceptsItem(itemType)) return nullptr;
  SlotPtr& slot = _input[itemType];
  if (!slot) slot = SlotUtil::newSlot(itemType);
  slot->reservePlacing();
  return slot;
}

SlotPtr ExpeditionCenter::reserveOutputSlot(const std::string& itemType) {
  // A true answer also means that the slot exists and has unreserved content, so it is used below
  // without a null check.
  if (!hasItem(itemType)) return nullptr;
  SlotMap& slots = _state == STATES::Canceled ? _output : _loot;
  SlotPtr slot = slots[itemType];
  slot->reserveTaking();
  return slot;
}

SlotPtr ExpeditionCenter::reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) {
  if (!item) return nullptr;
  SlotMap& slots = _state == STATES::Canceled ? _output : _loot;
  auto found = slots.find(item->getType());
  if (found == slots.end() || !found->second) return nullptr;
  const SlotPtr& slot = found->second;
  // Looks for this very object, not just one of its type. If it is absent or already reserved the
  // result is null; otherwise takeItem needs the same key to take it.
  auto held = slot->findUnreservedUnique([&](const Slot::Content& c) { return c == item; });
  if (!held) return nullptr;
  slot->reserveTakingUnique(key, held);
  return slot;
}

void ExpeditionCenter::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  slot->placeContent(item);
  // Comes after the placing, so that the new item is counted. If it was the last one wanted, this
  // call runs summon, which consumes the content of the slot and empties _input before placeItem
  // returns.
  checkDelivery();
}

ItemPtr ExpeditionCenter::takeItem(const SlotPtr& slot, SlotKey key) {
  if (!slot) return nullptr;
  auto item = std::dynamic_pointer_cast<Item>(key ? slot->takeContentUnique(key) : slot->takeContent());
  if (_slotDisplay) _slotDisplay->refresh();
  // The last item out ends the phase. Its display, tasks and slots are cleared before the centre
  // turns idle, so the next expedition starts with nothing left over.
  if (_state == STATES::ClaimingLoot && isEmpty(_loot)) {
    removeSlotDisplay();
    clearTasks(false);
    _outputTasks.clear();
    _loot.clear();
    _lootCounts = Value::table();
    // Claimed loot closes the expedition, so new supply lists are drawn. The cancelled branch
    // below keeps the old draw: choosing the same difficulty again then asks for the same
    // supplies.
    drawStockIds();
    setState(STATES::SelectingExpedition);
  } else if (_state == STATES::Canceled && isEmpty(_output)) {
    removeSlotDisplay();
    clearTasks(false);
    _outputTasks.clear();
    _output.clear();
    setState(STATES::SelectingExpedition);
  }
  return item;
}

// --- Staff.

void ExpeditionCenter::_clearWorkingStaff() {
  // Stopping work here shows each expeditioner again.
  _emptyStaff();
  if (_staffDisplay) _staffDisplay->refresh();
}

void ExpeditionCenter::staffLeaves(const PeepPtr& peep) {
  BuildingOf::staffLeaves(peep);
  // onArrived hid the peep, so it has to be shown again however it comes to leave.
  if (peep) peep->setVisible(true);
  if (_staffDisplay) _staffDisplay->refresh();
  // While gathering, the place it left is called again, or the expedition would never leave.
  if (_state == STATES::WaitingForExpeditioners && _enabled) fillSummons();
}

void ExpeditionCenter::returningToWork(const PeepPtr& peep) {
  if (!peep || (_state != STATES::OnExpedition && _state != STATES::ExpeditionFinished)) return;
  // Places are made empty on load, so the peep must reserve one of its type again before it can be
  // put back.
  StaffSlotPtr slot = reserveStaffSlot(peep->getType());
  if (!slot) {
    log->warn("A returning expeditioner found no place in", getId(), "and is free");
    peep->forgetLastWorkplace();
    return;
  }
  placeStaff(slot, peep);
  // Each occupied place moves the spot one cell further along y, so returning peeps don't share
  // one. For a centre at cell (10, 20), n = 1 gives (11, 20) and n = 2 gives (11, 21).
  const int n = _staff ? _staff->getNumOccupiedSlots() : 1;
  const MapPair cell = getCellPos();
  if (kelmora::Map* map = colonyMap(); map && peep->prop) {
    const MapPair at = map->getWorldPosFromCell({cell.x + 1, cell.y - 1 + n});
    peep->prop->setLoc(at.x, at.y);
  }
}

// --- Building overrides.

void ExpeditionCenter::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf::loadConfig(id, record, variation, rotation);
  _input.clear();
  _output.clear();
  _inputTasks.clear();
  _outputTasks.clear();
  _expeditionTasks.clear();
  _loot.clear();
}

void ExpeditionCenter::initializeAfterConstruction(const Value& /*constructionData*/, const Value& accessCells) {
  setState(STATES::SelectingExpedition);
  drawStockIds();
  _working = true;
  if (accessCells.isTable()) _surroundingCells = accessCells;
  checkIsReachable();
}

// Whatever the caller passes, the base is told to ignore staff: the centre has no staff places
// while it is idle or being stocked.
void ExpeditionCenter::checkIsReachable(bool /*ignoreStaff*/) { BuildingOf::checkIsReachable(true); }

// Asks again for the deliveries or summons that _onDisabled cleared, according to the state.
void ExpeditionCenter::_onEnabled() {
  _working = true;
  if (_state == STATES::StockingSupplies) fillDeliveries();
  if (_state == STATES::WaitingForExpeditioners) fillSummons();
  refresh();
}

// Interrupts only the two phases that wait for others. Supplies already delivered stay in _input,
// while expeditioners already gathered are let go and have to be summoned again. An expedition
// under way runs on, since advance does not look at the switch.
void ExpeditionCenter::_onDisabled() {
  _working = false;
  if (_state == STATES::StockingSupplies) {
    clearTasks(false);
    _inputTasks.clear();
  } else if (_state == STATES::WaitingForExpeditioners) {
    clearTasks(false);
    _clearWorkingStaff();
    _expeditionTasks.clear();
    if (_staffDisplay) _staffDisplay->refresh();
  }
  refresh();
}

void ExpeditionCenter::setPriority(double priority, bool force) {
  BuildingOf::setPriority(priority, force);
  if (_staffDisplay) _staffDisplay->setPriority(priority + STAFF_DISPLAY_PRIORITY);
}

void ExpeditionCenter::showSlots(const SlotMap& slots) {
  // One display serves input, loot and output in turn, so the one shown before has to go first.
  removeSlotDisplay();
  _slotDisplay = std::make_shared<SlotDisplay>();
  _slotDisplay->initialize(_layer, std::dynamic_pointer_cast<kelmora::GameObject>(self()), slots, SLOT_DISPLAY_OFFSET);
  _slotDisplay->refresh();
}

void ExpeditionCenter::removeSlotDisplay() {
  if (_slotDisplay) _slotDisplay->destroy();
  _slotDisplay.reset();
}

void ExpeditionCenter::destroy() {
  if (isDestroyed()) return;
  // Both displays were set up on this object and its layer, so they are taken down before the base
  // destroys it.
  dropExpeditionerSlots();
  removeSlotDisplay();
  BuildingOf::destroy();
}

// --- Save record.

Value ExpeditionCenter::serialize() {
  Value out = Value::table();
  out.set("building", BuildingOf::serialize());
  out.set("state", static_cast<double>(_state));
  if (_difficulty) out.set("difficulty", *_difficulty);
  Value data = Value::table();
  data.set("stocksIds", _stocksIds);
  // Each state stores what the difficulty alone can't restore. While gathering, the input is
  // already consumed, so only the list is kept, which a later cancel needs to make the supplies
  // again.
  switch (_state) {
    case STATES::StockingSupplies:
      data.set("input", savedSlots(_input));
      data.set("stocksList", _stocksList);
      break;
    case STATES::WaitingForExpeditioners:
      data.set("stocksList", _stocksList);
      break;
    case STATES::OnExpedition:
      data.set("progress", _progress);
      break;
    case STATES::ClaimingLoot:
      data.set("loot", savedSlots(_loot));
      data.set("numLootItemsOfType", _lootCounts);
      break;
    case STATES::Canceled:
      data.set("output", savedSlots(_output));
      break;
    default:
      break;
  }
  out.set("stateData", data);
  return out;
}

void ExpeditionCenter::deserialize(const Value& data, const Value& parent) {
  BuildingOf::deserialize(data["building"], parent);
  if (isDestroyed()) return;
  // The base made staff from the (empty) operation staff; the centre's places are its
  // expeditioners', made by state below.
  dropExpeditionerSlots();
  const Value state = data["state"];
  const Value difficulty = data["difficulty"];
  const bool knownState = state.isNumber() && state.asNumber() == std::floor(state.asNumber()) && state.asNumber() >= 0 &&
                          state.asNumber() < STATE_COUNT;
  const bool knownDifficulty = difficulty.isNil() ||
                               (difficulty.isString() && kelmora::config()["expeditions"][difficulty].isTable());
  _state = knownState ? static_cast<STATES>(state.asInt()) : STATES::SelectingExpedition;
  if (difficulty.isString() && knownDifficulty) _difficulty = difficulty.asString();
  if (!knownState || !knownDifficulty) {
    // A damaged or foreign record: the centre starts idle rather than running an expedition it
    // cannot describe.
    log->error("The saved expedition state", state, "or difficulty", difficulty, "is unknown; the centre is idle");
    _state = STATES::SelectingExpedition;
    _difficulty.reset();
  }
  // A state that needs a difficulty is idle without one.
  if (!_difficulty && _state != STATES::None && _state != STATES::SelectingExpedition && _state != STATES::Canceled) {
    log->error("The saved expedition state", state, "has no difficulty; the centre is idle");
    _state = STATES::SelectingExpedition;
  }
  // None becomes idle, because selectExpedition accepts a choice in no other state.
  if (_state == STATES::None) _state = STATES::SelectingExpedition;
  // Has to run before the states are restored: createExpeditionerSlots below builds its places
  // from _expeditioners.
  if (_difficulty) readDifficulty();
  const Value stateData = data["stateData"];
  switch (_state) {
    case STATES::StockingSupplies: {
      _input = slotsOf(stateData["input"]);
      // The difficulty is certainly set here, since a stocking state without one was turned idle
      // above.
      _stocksList = stateData["stocksList"].isTable() ? stateData["stocksList"] : _getStocksFromStockId(*_difficulty);
      SlotUtil::confirmInput(_input, capacitiesOf(_stocksList));
      break;
    }
    case STATES::WaitingForExpeditioners:
      _stocksList = stateData["stocksList"].isTable() ? stateData["stocksList"] : Value::table();
      createExpeditionerSlots();
      break;
    case STATES::OnExpedition:
      // The places start empty. returningToWork fills them again and accepts peeps in this state
      // and in ExpeditionFinished.
      createExpeditionerSlots();
      _working = true;
      _progress = stateData["progress"].asNumber(0);
      break;
    case STATES::ExpeditionFinished:
      createExpeditionerSlots();
      _working = true;
      break;
    case STATES::ClaimingLoot:
      _loot = slotsOf(stateData["loot"]);
      _lootCounts = stateData["numLootItemsOfType"].isTable() ? stateData["numLootItemsOfType"] : Value::table();
      break;
    case STATES::Canceled:
      _output = slotsOf(stateData["output"]);
      break;
    default:
      break;
  }
  _stocksIds = stateData["stocksIds"].isTable() ? stateData["stocksIds"] : Value::table();
}

void ExpeditionCenter::onDeserialized() {
  if (isDestroyed()) return;
  BuildingOf::onDeserialized();
  // The slots finish their own loading before they are shown, counted or given tasks below.
  for (SlotMap* slots : {&_input, &_loot, &_output}) {
    for (auto& [type, slot] : *slots) {
      if (slot) slot->onDeserialized();
    }
  }
  if (_state == STATES::StockingSupplies) showSlots(_input);
  if (_state == STATES::ClaimingLoot) {
    showSlots(_loot);
    makeOutputTasks(_loot);
  }
  if (_state == STATES::Canceled) {
    showSlots(_output);
    makeOutputTasks(_output);
  }
  refresh();
  // If the loaded slots are already full, no further delivery would come to start the gathering,
  // so the check is made once here.
  if (_state == STATES::StockingSupplies) checkDelivery();
  if (_state == STATES::OnExpedition) {
    // The bar resumes at the saved progress, where launch starts it at 0.
    createProgressBar(_progress, _duration);
    _updateProgressBarPosition();
  }
}

}  // namespace korvane::colony
