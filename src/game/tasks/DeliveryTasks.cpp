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

namespace korvane {
namespace {

// a + min(v, 1) * (b - a): capped from above only.
double lerp(double v, double a, double b) { return a + std::min(v, 1.0) * (b - a); }

double priorityKey(const char* key) { return kelmora::config()["priorities"][key].asNumber(0); }

double colonyStock(const std::string& itemType) {
  const EconomyData* economy = GameController::instance().getEconomy();
  return economy ? economy->getNumItems(itemType) : 0;
}

kelmora::Value deliveryStatus(const char* key, const char* english, const Task& task) {
  auto s = kelmora::_T(key, english);
  auto building = std::dynamic_pointer_cast<Building>(task.getBuilding());
  const auto& slot = task.getSlot();
  s->format(kelmora::Value::record({{"itemName", slot ? Item::getName(slot->getType()) : std::string()},
                                    {"buildingName", building ? building->getName() : std::string()}}));
  return kelmora::Value(s);
}

}  // namespace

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

bool InputTask::_shouldFinishTask(const PeepPtr& peep, bool hard) const {
  if (!peep || !peep->isAlive()) return false;
  if (peep->getCurrentTask().get() != this) return false;
  return !hard || std::dynamic_pointer_cast<Warehouse>(getBuilding()) != nullptr;
}

void OutputTask::addUniqueKey(const PeepPtr& peep) { _uniqueContentKeys.push_back(peep.get()); }

bool OutputTask::hasUniqueKey(const Peep* peep) const {
  return std::find(_uniqueContentKeys.begin(), _uniqueContentKeys.end(), peep) != _uniqueContentKeys.end();
}

InputTask::InputTask(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot, std::optional<double> count,
                     std::optional<double> priority)
    : Task(building, std::move(slot), count, priority) {
  _defaultDelay = kelmora::config()["input_delay"].asNumber(0);
}

void InputTask::addCount(double n) {
  Task::addCount(n);
  _recalculateDynamicPriority();
}

void InputTask::setDynamicPriority(double minimum, double maximum, double total) {
  _minPriority = minimum;
  _maxPriority = maximum;
  _totalCount = total;
  _recalculateDynamicPriority();
}

void InputTask::setPriorityMultiplierItem(const std::string& itemType) {
  _priorityMultiplierItem = itemType;
  _recalculateDynamicPriority();
}

void InputTask::_cancelInProgress(const PeepPtr& /*peep*/) {
  if (_slot) _slot->cancelPlacingReservation();
}

void InputTask::_recalculateDynamicPriority() {
  if (!_minPriority || !_maxPriority || !_totalCount || *_totalCount <= 0) return;
  const double base = lerp(_count / *_totalCount, *_minPriority, *_maxPriority);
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
  _minPriority = minimum;
  _maxPriority = maximum;
  _totalCount = total;
  _recalculateDynamicPriority();
}

void OutputTask::_cancelInProgress(const PeepPtr& peep) {
  auto key = std::find(_uniqueContentKeys.begin(), _uniqueContentKeys.end(), peep.get());
  if (key != _uniqueContentKeys.end()) {
    _uniqueContentKeys.erase(key);
    if (_slot) _slot->cancelTakingUniqueReservation(peep.get());
  } else if (_slot) {
    _slot->cancelTakingReservation();
  }
}

void OutputTask::_recalculateDynamicPriority() {
  if (!_minPriority || !_maxPriority || !_totalCount || *_totalCount <= 0) return;
  const double base = lerp(_count / *_totalCount, *_minPriority, *_maxPriority);
  const std::string type = _slot ? _slot->getType() : std::string();
  const double extra =
      lerp(colonyStock(type) / priorityKey("global_items_max_divider_amount"), priorityKey("output_task_max_extra_priority"), 0);
  _priority = base + extra;
}

}  // namespace korvane
