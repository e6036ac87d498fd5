#pragma once
// The colony's one task queue, owned by the game root: every task that waits for workers, the
// standing tasks of the buildings and the route tasks made for one worker. It keeps them ordered
// by priority, highest first (adding only marks the order stale; the next read sorts; deleting
// keeps the order of the others), chooses the task a free worker gets next, ends the ignore
// back-offs, and removes a building's tasks when the building changes or goes.
//
// The choice (getBestTask): every eligible task with work is looked at with probability 0.2
// (0.5 when prioritised); a threshold d from 1 to the highest priority seen is drawn; among the
// looked-at tasks whose priority reaches d and whose requirements the worker meets, the nearest
// wins (the first in list order on a tie); a worker sent to staff a building takes the building's
// highest staff place it may fill. Every draw comes from the shared random source.
//
// Shared results: getTasksByType and _getTasksOfBuilding answer in the queue's own scratch lists,
// which the next call of the same operation overwrites; callers use them at once.
//
// A building's tasks are found without a walk over the queue: the queue keeps them per building,
// in list order, until the next task is added (which may reorder the list) or a task moves to
// another building. A removal only notes the task; the list drops the noted tasks in one pass the
// next time it is read. So clearing every building of a colony costs the colony's tasks once.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/workers/tasks/Task.h"
#include "kelmora/foundation/tools/AddressTable.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/tools/PriorityQueue.h"
#include "platform/core/Object.h"

namespace korvane {

// Where one building's tasks lie in the queue's array of places (see TaskQueue::_byBuilding).
struct TaskQueueBuildingRun {
  std::uint32_t start = UINT32_MAX;
  std::uint32_t count = 0;
  std::uint32_t filled = 0;
};

class TaskQueue : public kelmora::Object {
  KEL_CLASS(TaskQueue, "korvane.game.tasks.TaskQueue", kelmora::Object)
 public:
  static constexpr double TASK_PROBABILITY = 0.2;
  static constexpr double TASK_PROBABILITY_PRIORITIZED = 0.5;
  using Filter = std::function<bool(const TaskPtr&)>;

  TaskQueue();

  void addTask(const TaskPtr& task);
  // Cancels the task with the hardness; deletes it when no worker keeps a unit, else it stays
  // with the kept units as its count.
  void removeTask(const TaskPtr& task, bool hard = false);
  // Takes the task out of the queue, nothing else.
  void deleteTask(const TaskPtr& task);
  // Hard removal of every task, walking the list as it was at the start.
  void removeAllTasks();
  // Ends the back-offs that are over.
  void update();
  // The task for a free worker, or none.
  TaskPtr getBestTask(const PeepPtr& peep, bool onlyDeliveries = false);
  // The tasks of the class (subclasses included) that pass the filter and have work, in list
  // order.
  const std::vector<TaskPtr>& getTasksByType(const kelmora::ClassInfo& cls, const Filter& filter = {});
  // Hard removal of the building's tasks whose slot holds an item of the catalogue that is
  // neither collectable nor special.
  void clearTasksForBuildingMerchant(const std::shared_ptr<kelmora::MapObject>& building);
  void clearTasksForBuilding(const std::shared_ptr<kelmora::MapObject>& building,
                             const kelmora::ClassInfo* cls = nullptr, bool hard = false);
  // The same by address: a building going away asks without making a handle to itself.
  void clearTasksForBuilding(const kelmora::MapObject* building, const kelmora::ClassInfo* cls, bool hard);
  // The building's tasks (of the class) take the building's prioritised state and the priority.
  void prioritizeBuilding(const std::shared_ptr<kelmora::MapObject>& building, double priority,
                          const kelmora::ClassInfo* cls = nullptr);

  // The tasks in list order (sorted first when the order is stale).
  const std::vector<TaskPtr>& getTasks() { return list(); }
  std::size_t getSize() { return list().size(); }

  void _clearTaskTable() { _curTasks.clear(); }
  // The building's tasks (of the class) in list order, with or without work.
  const std::vector<TaskPtr>& _getTasksOfBuilding(const std::shared_ptr<kelmora::MapObject>& building,
                                                  const kelmora::ClassInfo* cls = nullptr);
  // The best staff task of the building for the worker.
  TaskPtr _getHighestWorkableTask(const std::shared_ptr<kelmora::MapObject>& building, const PeepPtr& peep);
  static bool _isDeliveryTask(const TaskPtr& task);
  void _updateIgnoredTasks();

 private:
  // The queue's list, the removed tasks dropped.
  std::vector<TaskPtr>& list();
  const std::vector<TaskPtr>& _tasksOfBuilding(const kelmora::MapObject* building, const kelmora::ClassInfo* cls);

  kelmora::PriorityQueue<TaskPtr> _tasks;
  // Removed, still in _tasks until list() drops them.
  kelmora::AddressSet<const Task*> _removed;
  // Each building's tasks in list order, while _byBuildingValid; Task::buildingMoves() when made.
  // All buildings' lists lie in one array of places in the list (the list does not change while
  // they are valid: an addition or a drop makes them stale), each building's run found by address.
  kelmora::AddressMap<const kelmora::MapObject*, TaskQueueBuildingRun> _byBuilding;
  std::vector<std::uint32_t> _byBuildingPlaces;
  std::vector<const kelmora::MapObject*> _ownerScratch;
  bool _byBuildingValid = false;
  std::uint64_t _byBuildingMoves = 0;
  std::vector<TaskPtr> _curTasks;
  kelmora::MapPair _peepPos;
  std::vector<TaskPtr> _validTasks;
  std::vector<TaskPtr> _buildingTasks;
};

using TaskQueuePtr = std::shared_ptr<TaskQueue>;

}  // namespace korvane
