// The delivery kinds' counts, reservations and dynamic priority.
#include <algorithm>

#include "game/EconomyData.h"
#include "game/GameController.h"
#include "game/items/Item.h"
#include "game/items/Slot.h"
#include "game/map/buildings/Building.h"
#include "game/map/buildings/Warehouse.h"
#include "game/map/peeps/Peep.h"
#include "game/tasks/Task.h"
#include "kelmora/config/Config.h"
#include "kelmora/localization/Localization.h"
#include "kelmora/tools/MathHelpers.h"

namespace korvane {
namespace {

using kelmora::math::lerp;

double priorityKey(const char* key) { return kelmora::config()["priorities"][key].asNumber(0); }

// Without an economy the stock counts as zero, which puts both callers' interpolations at their
// scarce end.
double colonyStock(const std::string& itemType) {
  const EconomyData* economy = GameController::instance().getEconomy();
  return economy ? economy->getNumItems(itemType) : 0;
}

// A missing slot, or a building that is not a Building, leaves its name empty, so the text can
// still be formatted.
kelmora::Value deliveryStatus(const char* key, const char* english, const Task& task) {
  auto s = kelmora::_T(key, english);
  auto building = std::dynamic_pointer_cast<Building>(task.getBuilding());
  const auto& slot = task.getSlot();
  s->format(kelmora::Value::record({{"itemName", slot ? Item::getName(slot->getType()) : std::string()},
                                    {"buildingName", building ? building->getName() : std::string()}}));
  return kelmora::Value(s);
}

}  // namespace

// The order is this task alone; neither the peep nor the queue affects it.
std::optional<std::vector<TaskPtr>> InputTask::getTaskOrder(const PeepPtr&, TaskQueue&) {
  return std::vector<TaskPtr>{kelmora::sharedFrom(this)};
}

std::optional<std::vector<TaskPtr>> OutputTask::getTaskOrder(const PeepPtr&, TaskQueue&) {
  return std::vector<TaskPtr>{kelmora::sharedFrom(this)};
}

kelmora::Value InputTask::getStatusText() const {
  return deliveryStatus("PEEP_STATUS_INPUT_TASK", "Delivering ${itemName} to ${buildingName}", *this);
}

kelmora::Value OutputTask::getStatusText() const {
  return deliveryStatus("PEEP_STATUS_OUTPUT_TASK", "Taking ${itemName} from ${buildingName}", *this);
}

// True only for a living peep whose current task is this very object. A hard finish also needs the
// building to be a Warehouse.
bool InputTask::_shouldFinishTask(const PeepPtr& peep, bool hard) const {
  if (!peep || !peep->isAlive()) return false;
  if (peep->getCurrentTask().get() != this) return false;
  return !hard || std::dynamic_pointer_cast<Warehouse>(getBuilding()) != nullptr;
}

// The key is the peep's raw address, kept only for comparison: it does not keep the peep alive.
// Adding a peep twice stores two entries, and a cancel removes one.
void OutputTask::addUniqueKey(const PeepPtr& peep) { _uniqueContentKeys.push_back(peep.get()); }

bool OutputTask::hasUniqueKey(const Peep* peep) const {
  return std::find(_uniqueContentKeys.begin(), _uniqueContentKeys.end(), peep) != _uniqueContentKeys.end();
}

// Yields nothing until the whole range is set and the total is positive, which also rules out a
// division by zero. With minimum 2, maximum 10 and total 20, a count of 5 gives 0.25 of the way,
// so 4.
std::optional<double> DynamicPriority::base(double count) const {
  if (!minimum || !maximum || !total || *total <= 0) return std::nullopt;
  return lerp(count / *total, *minimum, *maximum);
}

InputTask::InputTask(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot, std::optional<double> count,
                     std::optional<double> priority)
    : Task(building, std::move(slot), count, priority) {
  _defaultDelay = kelmora::config()["input_delay"].asNumber(0);
}

// The base call comes first because the recalculation reads the updated count.
void InputTask::addCount(double n) {
  Task::addCount(n);
  _recalculateDynamicPriority();
}

void InputTask::setDynamicPriority(double minimum, double maximum, double total) {
  _dynamic = {minimum, maximum, total};
  _recalculateDynamicPriority();
}

void InputTask::setPriorityMultiplierItem(const std::string& itemType) {
  _priorityMultiplierItem = itemType;
  _recalculateDynamicPriority();
}

void InputTask::_cancelInProgress(const PeepPtr& /*peep*/) {
  if (_slot) _slot->cancelPlacingReservation();
}

// Without a usable range the current priority stays as it is. The multiplier slides from its
// configured value at zero stock to 1 when the stock equals the divider: with a setting of 3, a
// divider of 100 and a stock of 25 it is 2.5, so a base of 4 becomes 10.
void InputTask::_recalculateDynamicPriority() {
  const std::optional<double> fill = _dynamic.base(_count);
  if (!fill) return;
  const double base = *fill;
  double multiplier = 1;
  if (_priorityMultiplierItem) {
    multiplier = lerp(colonyStock(*_priorityMultiplierItem) / priorityKey("global_items_max_divider_amount"),
                      priorityKey("global_items_input_priority_multiplier"), 1);
  }
  _priority = base * multiplier;
}

OutputTask::OutputTask(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot, std::optional<double> count,
                       std::optional<double> priority)
    : Task(building, std::move(slot), count, priority) {
  _defaultDelay = kelmora::config()["output_delay"].asNumber(0);
}

void OutputTask::setCount(double n) {
  Task::setCount(n);
  _recalculateDynamicPriority();
}

void OutputTask::setDynamicPriority(double minimum, double maximum, double total) {
  _dynamic = {minimum, maximum, total};
  _recalculateDynamicPriority();
}

// A peep with a key holds a unique reservation, any other a plain one, and exactly one kind is
// given back. The key goes even when there is no slot.
void OutputTask::_cancelInProgress(const PeepPtr& peep) {
  auto key = std::find(_uniqueContentKeys.begin(), _uniqueContentKeys.end(), peep.get());
  if (key != _uniqueContentKeys.end()) {
    _uniqueContentKeys.erase(key);
    if (_slot) _slot->cancelTakingUniqueReservation(peep.get());
  } else if (_slot) {
    _slot->cancelTakingReservation();
  }
}

// Here scarcity adds to the base instead of multiplying it. With a maximum extra of 5, a divider
// of 100 and a stock of 40 the extra is 3, so a base of 4 becomes 7. The stock is sampled now; a
// later change counts only at the next recalculation.
void OutputTask::_recalculateDynamicPriority() {
  const std::optional<double> fill = _dynamic.base(_count);
  if (!fill) return;
  const double base = *fill;
  const std::string type = _slot ? _slot->getType() : std::string();
  const double extra =
      lerp(colonyStock(type) / priorityKey("global_items_max_divider_amount"), priorityKey("output_task_max_extra_priority"), 0);
  _priority = base + extra;
}

}  // namespace korvane
