/*
 * Holds the waiting tasks in one priority list and hands them out by worker, by class or by
 * building. Reads go through list(), which first drops the tasks that deleteTask noted, so a
 * removal costs one set insert and leaves the list's places untouched until the next read. The
 * lookup by building keeps an index of places in that list, stale after an add, a drop or a task's
 * move to another building. Results come back in member scratch lists, so code that cancels tasks
 * while walking such a result must first take it out or copy it.
 */
#include "game/workers/tasks/TaskQueue.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "game/buildings/Building.h"
#include "kelmora/foundation/config/Config.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"

namespace korvane {

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.TaskQueue");

// A null class lets every task through.
bool ofClass(const TaskPtr& task, const kelmora::ClassInfo* cls) { return !cls || task->isInstanceOf(cls); }

// The level of the staff place a work task fills.
double staffLevel(const TaskPtr& task) { return static_cast<const WorkTask&>(*task).getStaffLevel(); }
}  // namespace

TaskQueue::TaskQueue()
    : _tasks([](const TaskPtr& a, const TaskPtr& b) { return a->getPriority() > b->getPriority(); }) {}

void TaskQueue::addTask(const TaskPtr& task) {
  if (!task) return;
  // A task noted as removed and added again is in the list once.
  if (_removed.count(task.get())) list();
  _tasks.push(task);
  _byBuildingValid = false;
}

std::vector<TaskPtr>& TaskQueue::list() {
  std::vector<TaskPtr>& data = _tasks.getData();
  if (!_removed.empty()) {
    // Erasing keeps the order of the remaining tasks, so the list needs no new sort. The
    // comparison is by address, which stays unique because the list still holds the noted tasks.
    std::erase_if(data, [this](const TaskPtr& task) { return _removed.count(task.get()) != 0; });
    _removed.clear();
    // The lists per building hold the removed tasks too.
    _byBuildingValid = false;
  }
  return data;
}

void TaskQueue::removeTask(const TaskPtr& task, bool hard) {
  if (!task) return;
  // When cancel answers false the task stays queued and is not noted as removed.
  if (task->cancel(hard)) deleteTask(task);
}

void TaskQueue::deleteTask(const TaskPtr& task) {
  if (task) _removed.insert(task.get());
}

void TaskQueue::removeAllTasks() {
  // The copy keeps the walk valid and the tasks alive while cancelling reaches the list. Tasks
  // whose cancel answers false are still queued afterwards.
  const std::vector<TaskPtr> all = list();
  log->debug("Removing all tasks:", static_cast<double>(all.size()));
  for (const auto& task : all) removeTask(task, true);
}

void TaskQueue::update() { _updateIgnoredTasks(); }

bool TaskQueue::_isDeliveryTask(const TaskPtr& task) { return isTaskOf<InputTask>(task) || isTaskOf<OutputTask>(task); }

TaskPtr TaskQueue::getBestTask(const PeepPtr& peep, bool onlyDeliveries) {
  if (!peep) return nullptr;
  const auto& tasks = list();
  double maxPriority = 1, totalMax = 1;
  _clearTaskTable();
  const bool driving = peep->isDriving();
  for (const auto& task : tasks) {
    if (!task->hasWork()) continue;
    const bool delivery = _isDeliveryTask(task);
    // For a driving worker, work other than deliveries counts as priority 1 here, so it cannot
    // raise the threshold drawn below. The later filter still compares the task's real priority.
    const double p = !delivery && driving ? 1 : task->getPriority();
    totalMax = std::max(totalMax, p);
    if (onlyDeliveries && !delivery) continue;
    const double chance = task->isPrioritized() ? TASK_PROBABILITY_PRIORITIZED : TASK_PROBABILITY;
    if (kelmora::Random::next() <= chance) {
      _curTasks.push_back(task);
      maxPriority = std::max(maxPriority, p);
    }
  }
  // When the random pass picked nothing, all eligible tasks with work become candidates. The
  // maximum is then totalMax, which was raised before the delivery check and so counts other work
  // too.
  if (_curTasks.empty()) {
    if (tasks.empty()) return nullptr;
    maxPriority = totalMax;
    for (const auto& task : tasks) {
      if (task->hasWork() && (!onlyDeliveries || _isDeliveryTask(task))) _curTasks.push_back(task);
    }
  }
  // With maxPriority 3, a draw of 0.5 gives floor(1.5) + 1 = 2, so tasks of priority 2 and above
  // stay. Higher priorities pass more of the draws, yet a task of priority 1 still passes when the
  // threshold is 1.
  const double desired = std::floor(kelmora::Random::next() * maxPriority) + 1;
  _curTasks.erase(std::remove_if(_curTasks.begin(), _curTasks.end(),
                                 [&](const TaskPtr& t) { return t->getPriority() < desired || !t->doesMeetRequirements(peep); }),
                  _curTasks.end());
  if (_curTasks.empty()) return nullptr;
  // A worker without a prop is measured from the map point 0, 0.
  const auto loc = peep->prop ? peep->prop->getLoc() : kelmora::platform::gfx::Vec2{0, 0};
  _peepPos = {loc.x, loc.y};
  TaskPtr winner = nearestTask(_curTasks, _peepPos.x, _peepPos.y);
  _clearTaskTable();
  if (isTaskOf<WorkTask>(winner)) {
    // The nearest staff task only settles the building; the place itself is chosen anew among all
    // its staff tasks, including those that the random pass skipped. The winner stands if none is
    // workable.
    if (auto workable = _getHighestWorkableTask(winner->getBuilding(), peep)) return workable;
  }
  return winner;
}

const std::vector<TaskPtr>& TaskQueue::getTasksByType(const kelmora::ClassInfo& cls, const Filter& filter) {
  // The filter runs while this list is being filled, so it must not call getTasksByType itself:
  // that would clear what was found so far.
  _validTasks.clear();
  for (const auto& task : list()) {
    if (task->isInstanceOf(cls) && (!filter || filter(task)) && task->hasWork()) _validTasks.push_back(task);
  }
  return _validTasks;
}

const std::vector<TaskPtr>& TaskQueue::_getTasksOfBuilding(const std::shared_ptr<kelmora::MapObject>& building,
                                                           const kelmora::ClassInfo* cls) {
  return _tasksOfBuilding(building.get(), cls);
}

const std::vector<TaskPtr>& TaskQueue::_tasksOfBuilding(const kelmora::MapObject* building, const kelmora::ClassInfo* cls) {
  _buildingTasks.clear();
  if (!building) return _buildingTasks;
  // The index is made in two passes: the first counts tasks per building, the second writes their
  // places. Owners A, B, A, none, B give A the run 0 to 1 and B the run 2 to 3, with the places 0,
  // 2, 1, 4.
  if (!_byBuildingValid || _byBuildingMoves != Task::buildingMoves()) {
    const std::vector<TaskPtr>& all = list();
    _byBuilding.clear();
    _ownerScratch.clear();
    _ownerScratch.reserve(all.size());
    std::uint32_t owned = 0;
    for (const auto& task : all) {
      const auto owner = task->getBuilding();
      _ownerScratch.push_back(owner.get());
      if (owner) {
        ++_byBuilding[owner.get()].count;
        ++owned;
      }
    }
    // Each building's run starts where its first task is met, so the runs follow the list too.
    _byBuildingPlaces.assign(owned, 0);
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i < _ownerScratch.size(); ++i) {
      if (!_ownerScratch[i]) continue;
      TaskQueueBuildingRun& run = _byBuilding.find(_ownerScratch[i])->second;
      // UINT32_MAX marks a run that has no start yet.
      if (run.start == UINT32_MAX) {
        run.start = next;
        next += run.count;
      }
      _byBuildingPlaces[run.start + run.filled++] = i;
    }
    _byBuildingValid = true;
    _byBuildingMoves = Task::buildingMoves();
  }
  auto it = _byBuilding.find(building);
  if (it == _byBuilding.end()) return _buildingTasks;
  // Read directly and not through list(), which would drop noted tasks and shift the places the
  // index holds. The noted ones are skipped in the loop instead.
  const std::vector<TaskPtr>& all = _tasks.getData();
  const TaskQueueBuildingRun run = it->second;
  for (std::uint32_t k = run.start; k < run.start + run.count; ++k) {
    const TaskPtr& task = all[_byBuildingPlaces[k]];
    if (!_removed.count(task.get()) && task->getBuilding().get() == building && ofClass(task, cls)) {
      _buildingTasks.push_back(task);
    }
  }
  return _buildingTasks;
}

void TaskQueue::clearTasksForBuilding(const std::shared_ptr<kelmora::MapObject>& building, const kelmora::ClassInfo* cls,
                                      bool hard) {
  clearTasksForBuilding(building.get(), cls, hard);
}

void TaskQueue::clearTasksForBuilding(const kelmora::MapObject* building, const kelmora::ClassInfo* cls, bool hard) {
  _tasksOfBuilding(building, cls);
  if (_buildingTasks.empty()) return;
  // Removal cancels, and cancelling may reach other code (and this queue): the found tasks are
  // taken out of the scratch list, whose room comes back afterwards unless it is in use again.
  std::vector<TaskPtr> tasks;
  tasks.swap(_buildingTasks);
  for (const auto& task : tasks) removeTask(task, hard);
  tasks.clear();
  if (_buildingTasks.empty() && _buildingTasks.capacity() < tasks.capacity()) _buildingTasks.swap(tasks);
}

void TaskQueue::clearTasksForBuildingMerchant(const std::shared_ptr<kelmora::MapObject>& building) {
  // A copy, since removeTask can lead back here and overwrite the scratch list. Tasks without a
  // slot, or with an item type that has no config table, are kept.
  const std::vector<TaskPtr> tasks = _getTasksOfBuilding(building);
  for (const auto& task : tasks) {
    const auto& slot = task->getSlot();
    if (!slot) continue;
    const kelmora::Value record = kelmora::config()["items"][slot->getType()];
    if (!record.isTable()) continue;
    const kelmora::Value category = record["category"];
    if (category == kelmora::Value("collectable") || category == kelmora::Value("special")) continue;
    removeTask(task, true);
  }
}

void TaskQueue::prioritizeBuilding(const std::shared_ptr<kelmora::MapObject>& building, double priority,
                                   const kelmora::ClassInfo* cls) {
  auto b = std::dynamic_pointer_cast<Building>(building);
  // An object that is not a Building counts as not prioritised, so its tasks lose that state.
  const bool flag = b && b->isPrioritized();
  for (const auto& task : _getTasksOfBuilding(building, cls)) task->prioritize(flag, priority);
}

TaskPtr TaskQueue::_getHighestWorkableTask(const std::shared_ptr<kelmora::MapObject>& building, const PeepPtr& peep) {
  TaskPtr best;
  double bestLevel = 0;
  for (const auto& task : _getTasksOfBuilding(building, &WorkTask::staticClass())) {
    if (!task->hasWork() || !task->doesMeetRequirements(peep)) continue;
    const double level = staffLevel(task);
    // The test on best lets a place of level 0 win, as bestLevel starts at 0 too. On equal levels
    // the first in list order stays.
    if (!best || level > bestLevel) {
      best = task;
      bestLevel = level;
    }
  }
  return best;
}

void TaskQueue::_updateIgnoredTasks() {
  const double now = GameWorld::instance().getTime();
  for (const auto& task : list()) {
    // A task whose ignored time equals the current time stays ignored until a later update.
    if (task->isIgnored() && task->getIgnoredTime() < now) task->setIgnored(false);
  }
}

}  // namespace korvane
