/*
 * Keeps the unit accounts that the task kinds share: the units left, the units taken, and one weak
 * worker entry for each unit taken. Starting a unit raises the taken side, fulfilling lowers both
 * sides, and aborting lowers only the taken side, so the unit opens again. Cancelling sweeps the
 * entries and keeps only units whose worker should finish. Kinds plug in through
 * _shouldFinishTask, which decides whether a unit survives, and _cancelInProgress, which returns
 * what it holds on the slot. Tasks made for one route take themselves out of the main queue when
 * done or dropped.
 */
#include "game/workers/tasks/Task.h"

#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Item.h"
#include "game/core/items/Slot.h"
#include "game/buildings/Building.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"
#include "platform/core/Random.h"

namespace korvane {

namespace {
kelmora::LoggerHandle log("korvane.game.tasks.Task");

kelmora::Value text(const char* key, const char* english) { return kelmora::Value(kelmora::_T(key, english)); }

// Workers told of a cancellation, gathered while one cancel sweeps its entries. One list serves
// every task: cancel is not re-entrant (the workers told only call peepCancelingTask).
TaskQueue* mainQueue() {
  // May be null, so callers test the pointer before they use it.
  const auto& queue = GameWorld::instance().getMainTaskQueue();
  return queue.get();
}

std::vector<PeepPtr>& cancelledPeeps() {
  static std::vector<PeepPtr> list;
  return list;
}
}  // namespace

// _originalCount copies _count, which works because the class declares _count before it and
// members are initialised in declaration order.
Task::Task(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot, std::optional<double> count,
           std::optional<double> priority)
    : _building(building),
      _slot(std::move(slot)),
      _priority(priority.value_or(1)),
      _count(count.value_or(1)),
      _originalCount(_count) {}

std::string Task::toString() const {
  std::string s = className();
  auto building = getBuilding();
  s += " building: " + (building ? building->getId().toString() : std::string("none"));
  s += " slot: " + (_slot ? _slot->getType() : std::string("none"));
  s += " priority: " + kelmora::formatNumber(_priority);
  s += " count: " + kelmora::formatNumber(_count);
  // The colony's stock of the slot's item, when it is a catalogued item and there is some.
  const EconomyData* economy = GameWorld::instance().getEconomy();
  if (_slot && economy && Item::record(_slot->getType()).isTable()) {
    const double stock = economy->getNumItems(_slot->getType());
    if (stock > 0) s += " #items: " + kelmora::formatNumber(stock);
  }
  return s;
}

// The priority is stored even when the flag is false, so a caller that lifts the flag must pass
// the value to go back to.
void Task::prioritize(bool flag, double priority) {
  _prioritized = flag;
  _priority = priority;
}

bool Task::hasWork() const {
  if (getNumWork() <= 0 || _ignored) return false;
  auto building = getBuilding();
  if (!building) return false;
  auto b = std::dynamic_pointer_cast<Building>(building);
  // A map object that is not a Building has no reachability to report and counts as reachable.
  return !b || b->isReachable();
}

void Task::setIgnored(bool flag) {
  _ignored = flag;
  // An absolute game time, not a duration. hasWork looks only at the flag, so passing this time
  // does not reopen the task until setIgnored(false) is called.
  if (flag) _ignoredTime = GameWorld::instance().getTime() + _getSecondsToIgnore();
}

// Passing false also clears a removal flag that was set through setRemoveOnCompletion.
void Task::setSinglePeepTask(bool flag) {
  _singlePeepTask = flag;
  _removeOnCompletion = flag;
}

// Erases one entry only, since a worker with two units is listed twice. A null pointer matches the
// first entry whose worker is gone, because an expired entry locks to null.
bool Task::removePeepEntry(const Peep* peep) {
  auto it = std::find_if(_peeps.begin(), _peeps.end(), [peep](const std::weak_ptr<Peep>& w) {
    auto p = w.lock();
    return p.get() == peep;
  });
  if (it == _peeps.end()) return false;
  _peeps.erase(it);
  return true;
}

void Task::start(const PeepPtr& peep) {
  KEL_ASSERT(peep, "Task started without a peep");
  if (!peep) return;
  // Counter and list grow together; cancel asserts that they agree. The place or item in the slot
  // is not reserved here but earlier, when the route is made.
  _reserved += 1;
  _peeps.push_back(peep);
}

std::optional<std::vector<TaskPtr>> Task::getTaskOrder(const PeepPtr& peep, TaskQueue& /*queue*/) {
  // The worker's place at the slot is held from now on, so no other worker counts on it.
  if (_slot) _slot->reservePlacing();
  std::vector<TaskPtr> order;
  if (peep && peep->isDriving()) {
    if (TaskPtr back = peep->returnVehicleTask()) order.push_back(back);
  }
  order.push_back(kelmora::sharedFrom(this));
  return order;
}

void Task::fulfill(const PeepPtr& peep) {
  KEL_ASSERT(_reserved > 0, "Fulfilling a task with nothing reserved");
  KEL_ASSERT(_count > 0, "Fulfilling a task with count 0");
  KEL_ASSERT(!_peeps.empty(), "Fulfilling a task that no peep holds");
  removePeepEntry(peep.get());
  // Both counters fall together, so the work open to others does not change: count 3 with 1
  // reserved leaves 2 open, and so does 2 with 0 afterwards.
  _count = std::max(_count - 1, 0.0);
  _reserved = std::max(_reserved - 1, 0.0);
  if (_removeOnCompletion && _count == 0 && _reserved == 0) {
    if (auto* queue = mainQueue()) queue->removeTask(std::static_pointer_cast<Task>(shared_from_this()));
  }
}

bool Task::cancel(bool hard) {
  auto& noted = cancelledPeeps();
  noted.clear();
  bool result = true;
  if (_reserved > 0 || !_peeps.empty()) {
    KEL_ASSERT(_reserved == static_cast<double>(_peeps.size()), "Cancelling a task whose reservations differ from its peeps");
    // The index advances only past a kept unit, as erasing moves the next entry into the current
    // position. A worker with two dropped units is noted once but has _cancelInProgress called for
    // each.
    for (std::size_t i = 0; i < _peeps.size();) {
      PeepPtr peep = _peeps[i].lock();
      if (peep && _shouldFinishTask(peep, hard)) {
        result = false;
        ++i;
        continue;
      }
      if (peep) _cancelInProgress(peep);
      _reserved -= 1;
      _peeps.erase(_peeps.begin() + static_cast<std::ptrdiff_t>(i));
      if (peep && std::find(noted.begin(), noted.end(), peep) == noted.end()) noted.push_back(peep);
    }
  }
  // The list is emptied before the workers hear of it, so what they do cannot reach it.
  std::vector<PeepPtr> told;
  told.swap(noted);
  auto self = std::static_pointer_cast<Task>(shared_from_this());
  for (const auto& peep : told) peep->onTaskCancelled(self);
  // Open units vanish and only those being finished remain: with count 5, 2 reserved and one of
  // them kept, both counters end at 1.
  _count = _reserved;
  return result;
}

bool Task::peepCancelingTask(const PeepPtr& peep) {
  bool result = true;
  if (_reserved > 0 || !_peeps.empty()) {
    // Asks with the hard flag set, so an input task keeps the unit only for a living worker that
    // is delivering to a warehouse right now.
    if (_shouldFinishTask(peep, true)) {
      result = false;
    } else {
      _cancelInProgress(peep);
      _reserved -= 1;
      removePeepEntry(peep.get());
    }
  }
  _count = _reserved;
  // A route's own task that nobody holds any more would otherwise stay in the queue for good.
  if ((_singlePeepTask || _removeOnCompletion) && _reserved == 0) {
    if (auto* queue = mainQueue()) queue->deleteTask(std::static_pointer_cast<Task>(shared_from_this()));
  }
  return result;
}

// The count stays, so the unit opens to other workers: count 3 with 2 reserved has 1 open before
// and 2 after. A unit that must be finished leaves everything untouched.
void Task::abort(const PeepPtr& peep) {
  if (!(_reserved > 0 || !_peeps.empty())) return;
  if (_shouldFinishTask(peep, true)) return;
  _cancelInProgress(peep);
  // This shared pointer also keeps the task alive while the worker and the queue let go of it.
  auto self = std::static_pointer_cast<Task>(shared_from_this());
  if (peep) peep->onTaskAborted(self);
  _reserved -= 1;
  removePeepEntry(peep.get());
  // A single-worker task leaves the queue whatever its count, because no other worker is meant to
  // pick up the returned unit.
  if (_singlePeepTask || (_removeOnCompletion && _count == 0 && _reserved == 0)) {
    if (auto* queue = mainQueue()) queue->deleteTask(self);
  }
}

void Task::_cancelInProgress(const PeepPtr&) {
  KEL_ASSERT(false, std::string("_cancelInProgress is not defined for ") + className());
}

double Task::getProximity(double x, double y) const {
  auto building = getBuilding();
  if (!building || !building->prop) return 0;
  const auto loc = building->prop->getLoc();
  // An offset of 3 across and 4 down gives 7, not 5; only the order of distances matters to
  // nearestTask.
  return std::abs(x - loc.x) + std::abs(y - loc.y);
}

std::string describeTask(const Task& task) {
  auto building = task.getBuilding();
  return task.className() + std::string(" building: ") + (building ? building->getId().toString() : std::string("none"));
}

TaskPtr nearestTask(const std::vector<TaskPtr>& tasks, double x, double y) {
  TaskPtr best;
  double bestDistance = 0;
  for (const TaskPtr& task : tasks) {
    const double d = task->getProximity(x, y);
    // The null test admits the first task at any distance; bestDistance starts at 0, and no
    // distance is below that.
    if (!best || d < bestDistance) {
      best = task;
      bestDistance = d;
    }
  }
  return best;
}

// Replaces the time still running rather than adding to it. Kinds that set no default delay have
// 0, so calling this without a value ends their wait.
void Task::delay(std::optional<double> seconds) { _delayTime = seconds.value_or(_defaultDelay); }

// Urgent tasks retry sooner. For u from 0 to 1, a priority up to 10 waits 20 to 40 seconds; at
// priority 25 the base is 1300 / 125 = 10.4, scaled to between 2.08 and 10.4 and rounded up to 3
// to 11. The random draw comes before the branch, so each call uses exactly one.
double Task::_getSecondsToIgnore() const {
  const double u = kelmora::Random::next();
  if (_priority <= 10) return MAX_IGNORE_DURATION * (0.5 + 0.5 * u);
  const double s = 1300 / std::pow(_priority, 1.5) * (0.2 + 0.8 * u);
  return std::max(1.0, std::ceil(s));
}

// A status line naming the task's building and the item type of its slot.
kelmora::Value buildingText(const Task& task, const char* key, const char* english) {
  auto s = kelmora::_T(key, english);
  auto building = std::dynamic_pointer_cast<Building>(task.getBuilding());
  const auto& slot = task.getSlot();
  s->format(kelmora::Value::record({{"buildingName", building ? building->getName() : std::string()},
                                    {"itemName", slot ? Item::getName(slot->getType()) : std::string()}}));
  return kelmora::Value(s);
}

kelmora::Value WorkTask::getStatusText() const {
  return buildingText(*this, "PEEP_STATUS_WORK_TASK", "Going to workplace: ${buildingName}");
}
kelmora::Value EatTask::getStatusText() const { return text("PEEP_STATUS_EAT_TASK", "Going home to eat"); }
kelmora::Value GoHomeTask::getStatusText() const { return text("PEEP_STATUS_GOING_HOME", "Going home to rest"); }
kelmora::Value AttackTask::getStatusText() const { return text("PEEP_STATUS_ATTACK_TASK", "Going to hive to fight"); }
kelmora::Value UseVehicle::getStatusText() const {
  return text("PEEP_STATUS_TAKING_CAR_FOR_A_RIDE", "Taking car for a ride");
}
// Shares its key with ReturnVehicle, so a change to the text must be made in both.
kelmora::Value ChargeVehicle::getStatusText() const { return text("PEEP_STATUS_TAKING_CAR", "Driving car to garage"); }
kelmora::Value ReturnVehicle::getStatusText() const { return text("PEEP_STATUS_TAKING_CAR", "Driving car to garage"); }

}  // namespace korvane
