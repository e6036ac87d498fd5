/*
 * Turns delivered input items into output items and keeps the building's workers matched to what
 * it can do. A delivery reserves an input slot and places its item there; the tick lets the
 * buffers draw on those slots and moves their products to the output, where workers reserve and
 * take them. The input and output maps are shared by the buffers, the tasks and the displays, so
 * most changes to them are followed by a refresh. When no work is possible the work tasks are
 * cleared, and a countdown in the tick brings them back. On loading, deserialize restores slots
 * and buffers before onDeserialized builds their displays.
 */
#include "game/colony/buildings/ProductionBuilding.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "game/core/EconomyData.h"
#include "game/core/items/Slot.h"
#include "game/core/items/SlotDisplay.h"
#include "game/workers/items/StaffDisplay.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Random.h"

// The production tick, once a second while working: every buffer advances by the second times
// the efficiency and the colony's productivity boost (a mine's also by its bonus), hands its
// finished items into the output while there is room, and starts its next run when the input
// slots hold a run's inputs. Then the countdown of workers sent away runs, a tick that made items
// checks whether the workers should go, and now and then the work priority is recomputed.

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.ProductionBuilding");

EconomyData* economy() { return EconomyData::current(); }

Value priorities() { return kelmora::config()["priorities"]; }

// The share of full runs held against the limit's share of the capacity, 0 to 1. A capacity
// below one run at the limit would divide by zero: it counts as one run.
double fillShare(double held, double capacity, double perRun, double limit) {
  // Only whole runs count. With 25 held, 10 per run, a capacity of 100 and a limit of 0.5, 2 runs
  // are held against 5 at the limit, which gives 0.4. Anything at or above the limit gives 1.
  const double runs = std::floor(held / perRun);
  const double divisor = std::max(std::floor(capacity * limit / perRun), 1.0);
  return std::clamp(runs / divisor, 0.0, 1.0);
}

// Saved slots by type; anything that is no slot is left out.
SlotMap readSlots(const Value& saved, const Value& id) {
  SlotMap slots;
  if (const auto* t = saved.tablePtr()) {
    t->forEach([&](const Value& type, const Value& record) {
      auto slot = record.as<Slot>();
      if (slot && type.isString()) {
        slots[type.asString()] = slot;
      } else {
        log->warn("A saved slot of", id, "is no slot:", type);
      }
    });
  }
  return slots;
}

Value slotsRecord(const SlotMap& slots) {
  Value out = Value::table();
  for (const auto& [type, slot] : slots) out.set(type, Value(kelmora::ObjectPtr(slot)));
  return out;
}
}  // namespace

// --- Lifecycle.

void ProductionBuilding::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  ExtendableBuildingOf::loadConfig(id, record, variation, rotation);
  _inputTypes = record["input"].isTable() ? record["input"] : Value::table();
  _outputSize = record["output_size"].asInt(0);
  const std::string kind = id.asString("");
  const auto* staff = operationStaff().tablePtr();
  // With this flag set, recalculateWorkPriority returns at once and the tick skips its random
  // draw. It holds for the two kinds named here and for a building whose operation staff table is
  // missing or empty.
  _neverRecalculateWorkPriority = kind == "fusion_cells_factory" || kind == "space_food_factory" || !staff || staff->empty();
  if (record["mine"].truthy()) {
    // isMine() asks only whether a count is present, so 0 still marks a mine, one with no fast
    // runs left. Construction data or a save replaces both numbers later.
    _fastMiningCount = 0;
    _initialFastMiningCount = 1;
  } else {
    _fastMiningCount.reset();
    _initialFastMiningCount.reset();
  }
  // A record without a bonus leaves the earlier value in place.
  if (record["bonus"].isNumber()) _bonus = record["bonus"].asNumber();
}

void ProductionBuilding::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  ExtendableBuildingOf::initializeAfterConstruction(constructionData, accessCells);
  // Construction data that is no table leaves the mine values as loadConfig set them.
  if (constructionData.isTable()) {
    if (constructionData["fastMiningCount"].isNumber()) {
      _fastMiningCount = constructionData["fastMiningCount"].asInt();
      _initialFastMiningCount = _fastMiningCount;
    } else {
      _fastMiningCount.reset();
      _initialFastMiningCount.reset();
    }
  }
  _buffers.clear();
  const std::size_t lines = _config["buffers"].len();
  // Recipe lines are numbered from 1, and a buffer keeps that number as its index, which is how a
  // saved run finds its line again.
  for (std::size_t i = 1; i <= lines; ++i) _makeBuffer(static_cast<int>(i));
  _placeBufferDisplays();
  _input.clear();
  // The empty slots must exist before the enabled steps below, which make the delivery tasks from
  // them.
  for (const auto& [type, capacity] : _inputCapacities()) _input[type] = SlotUtil::newSlot(type);
  _createSlotDisplays();
  if (_enabled) {
    _onEnabled();
  } else {
    _onDisabled();
  }
}

// The one body of serialize() and writeSaveRecord: the entries in one order, into a table or
// straight into the save, the extendable building's own entries nested as its record.
template <typename Record>
void ProductionBuilding::setProductionRecord(Record& out) {
  kelmora::setRecordEntry(
      out, "extendableBuilding", [&] { return ExtendableBuildingOf::serialize(); },
      [&](kelmora::SaveRecordWriter& extendable) { writeExtendableRecord(extendable); });
  constexpr bool kWriter = std::is_same_v<Record, kelmora::SaveRecordWriter>;
  // Both branches write under the same names, the ones deserialize looks up. An entry added to one
  // must be added to the other.
  if constexpr (kWriter) {
    out.setObjectTable("input", _input);
    out.setObjectTable("output", _output);
  } else {
    out.set("input", slotsRecord(_input));
    out.set("output", slotsRecord(_output));
  }
  out.set("numProducedItems", _numProducedItems);
  if (_fastMiningCount) out.set("fastMiningCount", *_fastMiningCount);
  if (_initialFastMiningCount) out.set("initialFastMiningCount", *_initialFastMiningCount);
  if constexpr (kWriter) {
    out.setObjects("buffers", _buffers);
  } else {
    Value buffers = Value::table();
    for (const auto& buffer : _buffers) buffers.append(Value(kelmora::ObjectPtr(buffer)));
    out.set("buffers", buffers);
  }
}

Value ProductionBuilding::serialize() {
  Value out = Value::table();
  setProductionRecord(out);
  return out;
}

bool ProductionBuilding::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  // The exact type is compared, so an object of a derived class gets false with nothing written,
  // and its additional state is not lost in a plain record.
  if (typeid(*this) != typeid(ProductionBuilding)) return false;
  setProductionRecord(out);
  return true;
}

void ProductionBuilding::deserialize(const Value& data, const Value& parent) {
  // A record without the nested entry is handed to the base class whole, so the base fields may
  // also lie flat beside the others.
  ExtendableBuildingOf::deserialize(data["extendableBuilding"].isTable() ? data["extendableBuilding"] : data, parent);
  if (isDestroyed()) return;
  _input = readSlots(data["input"], getId());
  SlotUtil::confirmInput(_input, _inputCapacities());
  _output = readSlots(data["output"], getId());
  _numProducedItems = std::max(0, data["numProducedItems"].asInt(0));
  // The save alone decides whether this is a mine: without the entry the count stays empty,
  // whatever the catalogue record set.
  _fastMiningCount.reset();
  _initialFastMiningCount.reset();
  if (data["fastMiningCount"].isNumber()) _fastMiningCount = data["fastMiningCount"].asInt();
  if (data["initialFastMiningCount"].isNumber()) _initialFastMiningCount = data["initialFastMiningCount"].asInt();

  // Saved runs whose recipe line still exists go on; new lines start idle.
  const Value lines = _config["buffers"];
  auto me = std::dynamic_pointer_cast<korvane::ProductionBuilding>(self());
  _buffers.clear();
  if (const auto* saved = data["buffers"].tablePtr()) {
    saved->forEach([&](const Value&, const Value& record) {
      auto buffer = record.as<ProductionBuffer>();
      if (!buffer) return;
      const int index = buffer->getIndex();
      // The first saved buffer of an index wins. With two recipe lines and saved indices 1, 2, 2,
      // 3, the buffers 1 and 2 stay; the second 2 and the 3 are dropped.
      const bool taken = std::any_of(_buffers.begin(), _buffers.end(), [&](const auto& b) { return b->getIndex() == index; });
      if (taken || !lines[index].isTable()) {
        log->info("A saved buffer of", getId(), "has no recipe line", index, "any more; it is dropped");
        return;
      }
      buffer->loadConfig(index, me);
      _buffers.push_back(buffer);
    });
  }
  for (std::size_t i = 1; i <= lines.len(); ++i) {
    const int index = static_cast<int>(i);
    if (std::none_of(_buffers.begin(), _buffers.end(), [&](const auto& b) { return b->getIndex() == index; })) {
      _makeBuffer(index);
    }
  }
  // The order matters: the tick serves the buffers from the front, so lower lines get first pick
  // of shared inputs and free output places. The badge positions and the product chosen in
  // _fillInputTasks follow it too.
  std::stable_sort(_buffers.begin(), _buffers.end(),
                   [](const auto& a, const auto& b) { return a->getIndex() < b->getIndex(); });
  _fillOutputTasks();
}

void ProductionBuilding::onDeserialized() {
  ExtendableBuildingOf::onDeserialized();
  if (isDestroyed()) return;
  for (const auto& [type, slot] : _input) slot->onDeserialized();
  for (const auto& [type, slot] : _output) slot->onDeserialized();
  for (const auto& buffer : _buffers) buffer->onDeserialized();
  _placeBufferDisplays();
  _createSlotDisplays();
}

void ProductionBuilding::destroy() {
  if (isDestroyed()) return;
  for (const auto& buffer : _buffers) {
    if (buffer->getBufferDisplay()) buffer->getBufferDisplay()->destroy();
  }
  if (_inputSlotDisplay) _inputSlotDisplay->destroy();
  if (_outputSlotDisplay) _outputSlotDisplay->destroy();
  ExtendableBuildingOf::destroy();
}

void ProductionBuilding::_makeBuffer(int index) {
  auto buffer = std::make_shared<ProductionBuffer>();
  buffer->initialize();
  // A line that the buffer cannot load adds none, so a buffer's place in the list can differ from
  // its index.
  if (buffer->loadConfig(index, std::dynamic_pointer_cast<korvane::ProductionBuilding>(self()))) {
    _buffers.push_back(buffer);
  }
}

void ProductionBuilding::_placeBufferDisplays() {
  const double n = static_cast<double>(_buffers.size());
  for (std::size_t i = 0; i < _buffers.size(); ++i) {
    const auto& display = _buffers[i]->getBufferDisplay();
    if (!display) continue;
    // Centres the row over the building: three badges stand at -120, 0 and 120, two at -60 and 60.
    display->setPos((-n / 2 + static_cast<double>(i + 1) - 0.5) * BUFFER_DISPLAY_STEP, BUFFER_DISPLAY_HEIGHT);
    _updateDisplayCount(_buffers[i]);
  }
}

void ProductionBuilding::_createSlotDisplays() {
  auto me = std::dynamic_pointer_cast<kelmora::GameObject>(self());
  // Earlier displays are destroyed first, so calling this again does not leave two sets on the
  // layer.
  if (_inputSlotDisplay) _inputSlotDisplay->destroy();
  if (_outputSlotDisplay) _outputSlotDisplay->destroy();
  _inputSlotDisplay = std::make_shared<SlotDisplay>();
  _inputSlotDisplay->initialize(_layer, me, _input, INPUT_DISPLAY_OFFSET);
  _outputSlotDisplay = std::make_shared<SlotDisplay>();
  _outputSlotDisplay->initialize(_layer, me, _output, OUTPUT_DISPLAY_OFFSET);
}

void ProductionBuilding::_refreshSlotDisplay(const std::shared_ptr<SlotDisplay>& display) {
  if (display) display->refresh();
}

std::vector<std::shared_ptr<StockDisplay>> ProductionBuilding::getSlotDisplays() {
  std::vector<std::shared_ptr<StockDisplay>> out;
  if (_inputSlotDisplay) out.push_back(_inputSlotDisplay);
  if (_outputSlotDisplay) out.push_back(_outputSlotDisplay);
  return out;
}

// --- The tick.

void ProductionBuilding::update(double deltaTime) {
  ExtendableBuildingOf::update(deltaTime);
  // The base tick may end with the building destroyed, and then nothing here may run any more.
  if (isDestroyed()) return;
  bool madeItems = false;
  bool recreated = false;
  if (_working) {
    EconomyData* ledger = economy();
    // A tick of 1 second at efficiency 1.2 and boost 1.5 advances the buffers by 1.8; a mine with
    // bonus 2 gets 3.6. Without a ledger the boost counts as 1.
    double pace = deltaTime * _efficiency * (ledger ? ledger->getProductivityBoost() : 1);
    if (isMine()) pace *= _bonus;
    for (const auto& buffer : _buffers) {
      buffer->increaseProgress(pace);
      bool moved = false;
      // The free place is checked before an item is asked for, so no item leaves its buffer
      // without somewhere to go. With 2 places free and 3 items finished, 2 move and the third
      // waits in the buffer.
      while (getFreeOutputPlaces() > 0) {
        ItemPtr item = buffer->getProducedItem();
        if (!item) break;
        _moveToOutput(item);
        moved = true;
      }
      if (moved) {
        _updateDisplayCount(buffer);
        madeItems = true;
      }
      // A started run draws on the input slots, so new delivery tasks are made at once to fill
      // them up again.
      if (buffer->isIdle() && buffer->tryStartWork(_input)) {
        _fillInputTasks();
        _refreshSlotDisplay(_inputSlotDisplay);
        refresh();
        _updateAnimation();
      }
    }
  }
  // This countdown runs whether or not the building is working. Refilling the tasks also sets
  // their priority, so the random recomputation below is skipped in that tick.
  if (_timeToRecreateWorkTasks) {
    *_timeToRecreateWorkTasks -= deltaTime;
    if (*_timeToRecreateWorkTasks <= 0) {
      _timeToRecreateWorkTasks.reset();
      _fillWorkTasks();
      recreated = true;
    }
  }
  // Coming after the countdown, this can clear tasks that were refilled in the same tick and begin
  // a new pause.
  if (madeItems) checkShouldEmptyWorkers();
  // At a chance of 0.05 and one tick a second, this happens about every 20 seconds on average,
  // which spreads the work over many buildings.
  if (!recreated && !_neverRecalculateWorkPriority && kelmora::Random::next() < CHANCE_TO_RECALC_WORK_PRIORITY) {
    recalculateWorkPriority();
  }
}

void ProductionBuilding::_moveToOutput(const ItemPtr& item) {
  const std::string type = item->getType();
  // The lookup adds an empty entry for a type not yet produced, and the next line fills it.
  SlotPtr& slot = _output[type];
  if (!slot) slot = SlotUtil::newSlot(type);
  // A slot is reserved before it is filled, the same order a delivery follows through
  // reserveInputSlot and placeItem.
  slot->reservePlacing();
  slot->placeContent(item);
  _refreshSlotDisplay(_outputSlotDisplay);
  refresh();
  ++_numProducedItems;
  // Listeners already see the raised count and the item in its slot.
  kelmora::Events::instance().fire(EVENT_ITEM_PRODUCED, Value(self()), Value(type));
  _fillOutputTasks();
}

int ProductionBuilding::getFreeOutputPlaces() const {
  int used = 0;
  for (const auto& [type, slot] : _output) used += slot ? slot->getNumOccupiedSlots() : 0;
  // The result is negative when the output holds more than the size allows, for example -2 for 12
  // occupied places and a size of 10, which can follow a smaller catalogue size. Callers therefore
  // compare with 0 by order, not by equality.
  return _outputSize - used;
}

// --- Work priority and the workers.

void ProductionBuilding::recalculateWorkPriority() {
  if (_neverRecalculateWorkPriority) return;
  const Value table = priorities();
  const double limit = table["production_work_input_priority_limit"].asNumber(0.5);
  const double stockCap = table["global_items_max_divider_amount"].asNumber(200);
  const double stockDivider = table["global_items_max_priority_divider"].asNumber(0.5);
  const double top = table["production_work_max_priority"].asNumber(30);

  // The scarcest part decides, so this starts at 1 and only falls. With 20 places for an input, 2
  // per run, 4 held and a limit of 0.5, the share is 2 of 5 runs, or 0.4.
  double lowest = 1;
  for (const auto& buffer : _buffers) {
    for (const auto& [type, perRun] : buffer->getInput()) {
      // An input used up by none of the runs says nothing about them.
      if (perRun <= 0) continue;
      auto slot = _input.find(type);
      const double held = slot != _input.end() && slot->second ? slot->second->getNumExistingContent() : 0;
      lowest = std::min(lowest, fillShare(held, _inputTypes[type].asNumber(0), perRun, limit));
    }
  }
  // The output counts the other way round, by its free share: 5 items in 20 places give 0.75, a
  // full output gives 0.
  lowest = std::min(lowest, 1 - fillShare(SlotUtil::getNumExistingContent(_output), _outputSize, 1, 1));

  double divider = 1;
  EconomyData* ledger = economy();
  // Guards the division below; a cap of 0 or less switches the stock discount off.
  if (stockCap > 0) {
    for (const auto& buffer : _buffers) {
      for (const auto& [type, count] : buffer->getOutput()) {
        const double stock = ledger ? ledger->getNumItems(type) : 0;
        // The more of a product the colony holds, the lower the factor, down to 1 minus the
        // divider at the cap. With a cap of 200 and a divider of 0.5, a stock of 100 gives 0.75,
        // and 200 or more gives 0.5. The best stocked product decides.
        divider = std::min(divider, 1 - std::min(stock, stockCap) / stockCap * stockDivider);
      }
    }
  }
  // With a lowest share of 0.4, a stock factor of 0.75 and a top of 30 the priority is 9. It never
  // falls below 1, even with a full output.
  const double priority = std::max(lowest * divider * top, 1.0);
  for (const auto& [type, task] : getWorkTasks()) {
    if (task) task->setPriority(priority);
  }
}

void ProductionBuilding::_fillWorkTasks() {
  ExtendableBuildingOf::_fillWorkTasks();
  // New tasks get the building's current priority at once instead of waiting for the random
  // recomputation.
  recalculateWorkPriority();
}

void ProductionBuilding::checkShouldEmptyWorkers() {
  // A full output sends the workers away even while buffers are still running.
  if (getFreeOutputPlaces() <= 0) {
    _sendWorkersAway();
    return;
  }
  const bool anyBusy = std::any_of(_buffers.begin(), _buffers.end(), [](const auto& b) { return !b->isIdle(); });
  if (anyBusy) return;
  // One line that could start is enough to keep the workers, as the tick can start it. A building
  // without buffers has none and sends them away.
  const bool anyCouldStart = std::any_of(_buffers.begin(), _buffers.end(), [&](const auto& b) { return b->couldStart(_input); });
  if (!anyCouldStart) _sendWorkersAway();
}

void ProductionBuilding::_sendWorkersAway() {
  // The tasks leave the queue first, then the building forgets its own record of them.
  if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), &WorkTask::staticClass(), false);
  clearWorkTasks();
  _emptyStaff();
  // A draw of 0.35 gives a pause of 3.5 seconds. A call during a pause draws again and replaces
  // the time left.
  _timeToRecreateWorkTasks = MAX_SECONDS_TO_RECREATE_WORK_TASKS * kelmora::Random::next();
  if (_staffDisplay) _staffDisplay->refresh();
  _updateAnimation();
}

void ProductionBuilding::placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) {
  ExtendableBuildingOf::placeStaff(slot, peep);
  // A worker who arrives when there is nothing to do is sent off again straight away.
  checkShouldEmptyWorkers();
}

bool ProductionBuilding::_canRunWorkingAnim() const {
  // Staff alone do not start the animation; at least one buffer must also be producing.
  return ExtendableBuildingOf::_canRunWorkingAnim() &&
         std::any_of(_buffers.begin(), _buffers.end(), [](const auto& b) { return b->isProducing(); });
}

// --- Tasks and the switch.

SlotUtil::CapacityMap ProductionBuilding::_inputCapacities() const {
  SlotUtil::CapacityMap types;
  if (const auto* t = _inputTypes.tablePtr()) {
    t->forEach([&](const Value& type, const Value& capacity) {
      // A capacity that is no number counts as 0, and keys that are no strings are left out.
      if (type.isString()) types[type.asString()] = capacity.asNumber(0);
    });
  }
  return types;
}

void ProductionBuilding::_fillInputTasks() {
  if (!_taskQueue) return;
  const SlotUtil::CapacityMap types = _inputCapacities();
  if (types.empty()) return;
  SlotUtil::fillInputTasks(self(), types, _input, _inputTasks, *_taskQueue);
  // The first output of the first buffer stands for the whole building here, so without a buffer
  // or an output the tasks keep no product.
  if (_buffers.empty() || _buffers.front()->getOutput().empty()) return;
  const std::string& product = _buffers.front()->getOutput().begin()->first;
  for (const auto& [type, task] : _inputTasks) {
    if (auto input = std::dynamic_pointer_cast<InputTask>(task)) input->setPriorityMultiplierItem(product);
  }
}

void ProductionBuilding::_fillOutputTasks() {
  if (!_taskQueue) return;
  SlotUtil::fillOutputTasks(self(), _outputSize, _output, _outputTasks, *_taskQueue);
}

void ProductionBuilding::_removeInputTasks() {
  if (_taskQueue) {
    for (const auto& [type, task] : _inputTasks) {
      if (task) _taskQueue->removeTask(task, false);
    }
  }
  // The map is emptied even without a queue, so no stale task remains listed.
  _inputTasks.clear();
}

void ProductionBuilding::_onEnabled() {
  ExtendableBuildingOf::_onEnabled();
  _fillInputTasks();
  refresh();
}

void ProductionBuilding::_onDisabled() {
  ExtendableBuildingOf::_onDisabled();
  // Finished goods stay for the workers to fetch.
  _removeInputTasks();
}

void ProductionBuilding::reset() {
  // The tasks go before the slots they were made for. Output, buffers and recipe are left as they
  // are.
  _removeInputTasks();
  _input.clear();
}

// --- Items.

bool ProductionBuilding::acceptsItem(const std::string& itemType) {
  const Value capacity = _inputTypes[itemType];
  // A type without a numeric capacity is no input of this building and is refused, whatever space
  // there is.
  if (!capacity.isNumber()) return false;
  auto slot = _input.find(itemType);
  const int used = slot != _input.end() && slot->second ? slot->second->getNumOccupiedSlots() : 0;
  return used < capacity.asNumber();
}

bool ProductionBuilding::hasItem(const std::string& itemType) {
  auto slot = _output.find(itemType);
  // Reserved items do not count: of 3 items with 2 reserved one can still be promised, with all 3
  // reserved none.
  return slot != _output.end() && slot->second && slot->second->getNumUnreservedContent() > 0;
}

SlotPtr ProductionBuilding::reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck) {
  if (!_inputTypes[itemType].isNumber()) return nullptr;
  // ignoreAcceptsCheck lifts the capacity limit only; the type must still be one of the inputs.
  if (!ignoreAcceptsCheck && !acceptsItem(itemType)) return nullptr;
  SlotPtr& slot = _input[itemType];
  // After reset() the map is empty, so a slot is made again with the first reservation.
  if (!slot) slot = SlotUtil::newSlot(itemType);
  slot->reservePlacing();
  return slot;
}

SlotPtr ProductionBuilding::reserveOutputSlot(const std::string& itemType) {
  if (!hasItem(itemType)) return nullptr;
  // hasItem has just confirmed that this entry exists and holds a slot.
  SlotPtr slot = _output[itemType];
  slot->reserveTaking();
  return slot;
}

SlotPtr ProductionBuilding::reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) {
  if (!item || !hasItem(item->getType())) return nullptr;
  SlotPtr slot = _output[item->getType()];
  // The reservation is tied to this key and item; the taker passes the same key to takeItem.
  slot->reserveTakingUnique(key, item);
  return slot;
}

void ProductionBuilding::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  auto own = _input.find(item->getType());
  // The very slot is compared, not just the type, so an item bound for a slot dropped by reset()
  // is refused.
  if (own == _input.end() || own->second != slot) {
    log->error("An item of", item->getType(), "was placed into a slot that is not the input of", getId());
    return;
  }
  slot->placeContent(item);
  _refreshSlotDisplay(_inputSlotDisplay);
  refresh();
}

bool ProductionBuilding::_isOutputSlot(const SlotPtr& slot) const {
  return slot && std::any_of(_output.begin(), _output.end(), [&](const auto& entry) { return entry.second == slot; });
}

ItemPtr ProductionBuilding::takeItem(const SlotPtr& slot, SlotKey key) {
  if (!_isOutputSlot(slot)) {
    log->error("An item was taken out of a slot that is not an output of", getId());
    return nullptr;
  }
  // A key takes the item reserved under it, no key takes from the ordinary reservations. Content
  // that is no Item comes back as null.
  auto item = std::dynamic_pointer_cast<Item>(key ? slot->takeContentUnique(key) : slot->takeContent());
  _refreshSlotDisplay(_outputSlotDisplay);
  refresh();
  for (const auto& buffer : _buffers) _updateDisplayCount(buffer);
  // With a place free again, what the buffers can do now decides whether the workers stay.
  checkShouldEmptyWorkers();
  return item;
}

std::optional<std::string> ProductionBuilding::getMissingInputType() const {
  for (const auto& [type, slot] : _input) {
    // Only an empty or absent slot counts as missing; one holding too little for a run does not.
    // The first such type in map order is returned.
    if (!slot || slot->isEmpty()) return type;
  }
  return std::nullopt;
}

bool ProductionBuilding::isIndicatorNoInput() const {
  const auto* types = _inputTypes.tablePtr();
  // A building that needs no inputs never shows this indicator.
  return types && !types->empty() && getMissingInputType().has_value();
}

// --- Mines and remains.

void ProductionBuilding::injectTurboBoost(int count) {
  if (!isMine()) return;
  *_fastMiningCount += count;
  // The count is raised before the buffers are told, so they can find the new runs.
  for (const auto& buffer : _buffers) buffer->refreshFastMining();
}

bool ProductionBuilding::tryMineFast() {
  // Other buildings run at full pace without using anything up. A mine with 2 runs left answers
  // true twice, then false.
  if (!isMine()) return true;
  if (*_fastMiningCount <= 0) return false;
  --*_fastMiningCount;
  return true;
}

void ProductionBuilding::getInputRemains(SlotMap& remains) { SlotUtil::transferContent(_input, remains); }

void ProductionBuilding::getOutputRemains(SlotMap& remains) { SlotUtil::transferContent(_output, remains); }

SlotMap ProductionBuilding::getRemains(std::optional<double> multiplier) {
  // The multiplier goes to the base class's remains alone; the transfers of the held items do not
  // use it.
  SlotMap remains = ExtendableBuildingOf::getRemains(multiplier);
  getInputRemains(remains);
  getOutputRemains(remains);
  return remains;
}

}  // namespace korvane::colony
