#pragma once
// One kind of colony work at one map object: deliver into or take out of a slot, fill a staff
// place, build, eat, rest, fetch or return a vehicle, attack a hive. A task counts the units of work
// left (count) and the units that workers have taken and not finished (reserved, one entry per unit
// and worker in the worker list); only count - reserved is open to other workers. It also carries
// the priority the task queue chooses by, an ignore back-off for deliveries that found no partner,
// and a short delay between two hand-overs of the same kind.
//
// Tasks are never saved: buildings make their standing tasks again after a load. A task holds its
// map object and its workers weakly, because both get destroyed while tasks still name them, and
// checks them before every use.
//
// Calling order of one unit: the dispatcher puts the task's order into a worker's stack and calls
// start once per entry; the worker calls fulfill at the building; work that stops early goes
// through cancel (the queue's removal), peepCancelingTask (another task of the worker's route was
// cancelled) or abort (the worker drops all its work).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/buildings/ItemHolder.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Peep;
class Task;
class TaskQueue;
using TaskPtr = std::shared_ptr<Task>;
using PeepPtr = std::shared_ptr<Peep>;

class Task : public kelmora::Object {
  KEL_CLASS(Task, "korvane.game.tasks.Task", kelmora::Object)
 public:
  // Longest ignore back-off, in seconds.
  static constexpr double MAX_IGNORE_DURATION = 40;

  Task() = default;
  // The slot may be absent (eating, going home, attacking); count and priority default to 1.
  Task(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot = nullptr,
       std::optional<double> count = std::nullopt, std::optional<double> priority = std::nullopt);

  std::string toString() const override;

  std::shared_ptr<kelmora::MapObject> getBuilding() const { return _building.lock(); }
  // Counts the tasks that moved to another building since the start, so that what is kept per
  // building knows when it is out of date.
  static std::uint64_t buildingMoves() { return _buildingMoves; }
  // The slot of the building that the task fills or empties, or none.
  const SlotPtr& getSlot() const { return _slot; }

  void prioritize(bool flag, double priority);
  bool isPrioritized() const { return _prioritized; }
  void setPriority(double priority) { _priority = priority; }
  double getPriority() const { return _priority; }

  double getCount() const { return _count; }
  double getOriginalCount() const { return _originalCount; }
  double getReserved() const { return _reserved; }
  // The work still open to other workers: count - reserved.
  double getNumWork() const { return _count - _reserved; }

  // Open work, not in its back-off, at a building that is there and reports itself reachable.
  bool hasWork() const;
  bool isIgnored() const { return _ignored; }
  // True starts a back-off that ends _getSecondsToIgnore() from now in game time; false only
  // clears the flag.
  void setIgnored(bool flag);
  double getIgnoredTime() const { return _ignoredTime; }
  void setRemoveOnCompletion(bool flag) { _removeOnCompletion = flag; }
  bool isRemoveOnCompletion() const { return _removeOnCompletion; }
  // Sets both the single-worker flag and remove-on-completion.
  void setSinglePeepTask(bool flag);
  bool isSinglePeepTask() const { return _singlePeepTask; }

  // A worker gives up its unit because another task of its route was cancelled; true when it may
  // drop this task.
  virtual bool peepCancelingTask(const PeepPtr& peep);
  // Cancels the units in progress that need not be finished; true when no worker keeps one.
  virtual bool cancel(bool hard);
  // A worker that stops all its work gives back one unit; the count stays.
  virtual void abort(const PeepPtr& peep);

  virtual void addCount(double n) { _count += n; }
  virtual void setCount(double n) { _count = n; }
  virtual bool doesMeetRequirements(const PeepPtr&) const { return true; }
  // One unit moves to the reserved side and the worker is listed once more.
  void start(const PeepPtr& peep);
  // The tasks the worker does for this one, in the order of doing them, with what the route needs
  // reserved; none when there is no route. The base holds one place in the slot; a driver first
  // returns its car.
  virtual std::optional<std::vector<TaskPtr>> getTaskOrder(const PeepPtr& peep, TaskQueue& queue);
  // Manhattan distance from a world position to the building's drawn object (0 without one).
  double getProximity(double x, double y) const;
  // Completes one unit of the worker's; a remove-on-completion task with nothing left leaves the
  // main queue.
  virtual void fulfill(const PeepPtr& peep);
  // The worker's status line while this is its current task.
  virtual kelmora::Value getStatusText() const { return kelmora::Value(std::string()); }

  bool isDelayed() const { return _delayTime > 0; }
  // Waits the seconds given, or the default delay.
  void delay(std::optional<double> seconds = std::nullopt);
  void update(double elapsed) { _delayTime -= elapsed; }
  double getDelayTime() const { return _delayTime; }
  double getDefaultDelay() const { return _defaultDelay; }

  // The workers holding units, one entry per unit (gone workers stay until their entry is used).
  const std::vector<std::weak_ptr<Peep>>& getPeeps() const { return _peeps; }
  // Length of one ignore back-off, drawn from the shared random source.
  double _getSecondsToIgnore() const;

 protected:
  // Undoes the reservation one unit of this worker holds on the slot; every kind that workers
  // start defines it.
  virtual void _cancelInProgress(const PeepPtr& peep);
  // Whether that worker keeps its unit through a cancellation.
  virtual bool _shouldFinishTask(const PeepPtr&, bool /*hard*/) const { return false; }
  // Removes the first entry of the worker; false when it holds none.
  bool removePeepEntry(const Peep* peep);

  std::weak_ptr<kelmora::MapObject> _building;
  static inline std::uint64_t _buildingMoves = 0;
  SlotPtr _slot;
  double _priority = 0;
  double _count = 0;
  double _originalCount = 0;
  double _reserved = 0;
  std::vector<std::weak_ptr<Peep>> _peeps;
  bool _ignored = false;
  double _ignoredTime = 0;
  bool _removeOnCompletion = false;
  bool _singlePeepTask = false;
  double _delayTime = 0;
  double _defaultDelay = 0;
  bool _prioritized = false;
};

// The task kinds. Their own rules (routes, fulfilment, requirements) come with their buildings;
// every test of a kind is a class-membership test, so a ConstructionTask counts as a WorkTask.
// The fill-level part of a delivery task's dynamic priority, shared by both delivery kinds.
struct DynamicPriority {
  std::optional<double> minimum, maximum, total;
  // lerp(count / total, minimum, maximum), or nothing while a bound is unset or total <= 0.
  std::optional<double> base(double count) const;
};

// The delivery kinds: bring items of the slot's type into it (count = free places) or take them
// out of it (count = items held). While minimum, maximum and total are all set, the priority
// follows the slot's fill level and the colony's stock, recomputed only when the count changes,
// the bounds or the multiplier item are set, or a unit is fulfilled; a change of stock alone does
// not move it.
class InputTask : public Task {
  KEL_CLASS(InputTask, "korvane.game.tasks.InputTask", Task)
 public:
  InputTask() = default;
  InputTask(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot = nullptr,
            std::optional<double> count = std::nullopt, std::optional<double> priority = std::nullopt);
  void addCount(double n) override;
  void setDynamicPriority(double minimum, double maximum, double total);
  // Stores the worker's item into the place its route reserved.
  void fulfill(const PeepPtr& peep) override;
  // The carrying route: the nearest output task of the type with work, searched from this
  // building, else a new single-peep output task at the nearest warehouse that holds the item;
  // then this task. Every item and place on it is reserved at once. No source: a back-off.
  std::optional<std::vector<TaskPtr>> getTaskOrder(const PeepPtr& peep, TaskQueue& queue) override;
  // The search filters: an output task of the searched type; a warehouse, not a wreckage, holding
  // an unreserved item of it.
  static bool TaskTypeFilter(const TaskPtr& task);
  static bool WarehouseHasItem(const std::shared_ptr<kelmora::MapObject>& object);
  // The item type whose colony stock scales the dynamic priority down as it grows.
  void setPriorityMultiplierItem(const std::string& itemType);
  const std::optional<std::string>& getPriorityMultiplierItem() const { return _priorityMultiplierItem; }
  kelmora::Value getStatusText() const override;

 protected:
  void _cancelInProgress(const PeepPtr& peep) override;
  // A living worker already bringing the item finishes, unless the removal is hard and the
  // building is not a warehouse.
  bool _shouldFinishTask(const PeepPtr& peep, bool hard) const override;
  void _recalculateDynamicPriority();

  DynamicPriority _dynamic;
  std::optional<std::string> _priorityMultiplierItem;

  // The item type and building position of the search in progress: the filters read them, so a
  // search allocates nothing.
  static std::string _searchedType;
  static kelmora::MapPair _buildingLoc;
};

class OutputTask : public Task {
  KEL_CLASS(OutputTask, "korvane.game.tasks.OutputTask", Task)
 public:
  OutputTask() = default;
  OutputTask(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot = nullptr,
             std::optional<double> count = std::nullopt, std::optional<double> priority = std::nullopt);
  void setCount(double n) override;
  void setDynamicPriority(double minimum, double maximum, double total);
  // Hands the worker the item its route reserved (its keyed item, when it has one).
  void fulfill(const PeepPtr& peep) override;
  // The carrying route: this task, then the nearest input task of the type with work, searched
  // from this building, else a new single-peep input task at the nearest warehouse with room.
  // Every item and place on it is reserved at once. No destination: a back-off.
  std::optional<std::vector<TaskPtr>> getTaskOrder(const PeepPtr& peep, TaskQueue& queue) override;
  // The search filters: an input task of the searched type; a warehouse with room for it.
  static bool TaskTypeFilter(const TaskPtr& task);
  static bool WarehouseAcceptsItem(const std::shared_ptr<kelmora::MapObject>& object);
  kelmora::Value getStatusText() const override;
  // The worker takes exactly the item reserved under it as key in the slot.
  void addUniqueKey(const PeepPtr& peep);
  bool hasUniqueKey(const Peep* peep) const;

 protected:
  void _cancelInProgress(const PeepPtr& peep) override;
  void _recalculateDynamicPriority();

  DynamicPriority _dynamic;
  std::vector<const Peep*> _uniqueContentKeys;

  static std::string _searchedType;
  static kelmora::MapPair _buildingLoc;
};

// Fills a staff place of a workplace: the slot is the staff slot of one worker type, the count its
// free places. A worker may take it when its level reaches the slot's; at the building it takes
// the place its route reserved and starts working there.
class WorkTask : public Task {
  KEL_CLASS(WorkTask, "korvane.game.tasks.WorkTask", Task)
 public:
  using Task::Task;
  bool doesMeetRequirements(const PeepPtr& peep) const override;
  void fulfill(const PeepPtr& peep) override;
  // Takes back the newest unit: the place reserved for it is given back and its worker, on its
  // way, is called back (the player switched a place off).
  void cancelOneInstance();
  kelmora::Value getStatusText() const override;
  // The staff slot's level (0 for a slot that is not a staff slot).
  int getStaffLevel() const;

 protected:
  void _cancelInProgress(const PeepPtr& peep) override;
};

// Fills a construction place of a site. On the way the builder fetches a usable exoskeleton when
// one is free, reserved under the builder as key so that it takes exactly that one.
class ConstructionTask : public WorkTask {
  KEL_CLASS(ConstructionTask, "korvane.game.tasks.ConstructionTask", WorkTask)
 public:
  using WorkTask::WorkTask;
  // A builder may wear an exoskeleton.
  void fulfill(const PeepPtr& peep) override;
  // The exoskeleton source (a standing output task, else a new one at the nearest warehouse that
  // has one), then this task; the exoskeleton and one place are reserved.
  std::optional<std::vector<TaskPtr>> getTaskOrder(const PeepPtr& peep, TaskQueue& queue) override;
};

// The worker's own tasks: a hungry worker's walk home to eat and an idle worker's walk home to
// rest. They never enter the queue and are never started, so nothing is reserved: an abort passes
// them by and a cancellation of another task of the stack drops them with the rest.
class EatTask : public Task {
  KEL_CLASS(EatTask, "korvane.game.tasks.EatTask", Task)
 public:
  EatTask() = default;
  explicit EatTask(const std::shared_ptr<kelmora::MapObject>& residence) : Task(residence, nullptr, 1, 1) {}
  // The residence serves the meal; no unit is counted off.
  void fulfill(const PeepPtr& peep) override;
  // The worker's residence was upgraded into a new building.
  void setNewBuilding(const std::shared_ptr<kelmora::MapObject>& residence) {
    _building = residence;
    ++_buildingMoves;
  }
  std::string toString() const override;
  kelmora::Value getStatusText() const override;

 protected:
  void _cancelInProgress(const PeepPtr& peep) override;
};

class GoHomeTask : public Task {
  KEL_CLASS(GoHomeTask, "korvane.game.tasks.GoHomeTask", Task)
 public:
  GoHomeTask() = default;
  explicit GoHomeTask(const std::shared_ptr<kelmora::MapObject>& residence) : Task(residence, nullptr, 1, 1) {}
  // The worker rests at home; no unit is counted off.
  void fulfill(const PeepPtr& peep) override;
  std::string toString() const override;
  kelmora::Value getStatusText() const override;
};

// The tasks of one worker's own route, made for it and started for it at once, so none offers work
// to another worker; the vehicle ones stand in the main queue until their worker fulfils or
// aborts them.
//
// A worker's walk into a ground battle at an alien hive. Never in the queue; the worker keeps
// moving about the hive while it is in the battle and fulfils it only once out of it.
class AttackTask : public Task {
  KEL_CLASS(AttackTask, "korvane.game.tasks.AttackTask", Task)
 public:
  AttackTask() = default;
  explicit AttackTask(const std::shared_ptr<kelmora::MapObject>& hive);
  // The worker checks its weapon; nothing is counted off.
  void fulfill(const PeepPtr& peep) override;
  std::string toString() const override;
  kelmora::Value getStatusText() const override;
  // The battle route, in the order of doing: store what the worker carries at the nearest
  // warehouse with room (only when nothing else is left on its stack), fetch a weapon from the
  // nearest warehouse that has one, attack. Every entry is already started. Without a weapon
  // anywhere only the store task, if any.
  std::vector<TaskPtr> getTaskQueue(const PeepPtr& peep);

 protected:
  void _cancelInProgress(const PeepPtr& peep) override;
};

// Takes the car that the worker's vehicle fetch reserved under it at a garage: from then on the
// worker drives.
class UseVehicle : public Task {
  KEL_CLASS(UseVehicle, "korvane.game.tasks.UseVehicle", Task)
 public:
  using Task::Task;
  void fulfill(const PeepPtr& peep) override;
  std::string toString() const override;
  kelmora::Value getStatusText() const override;

 protected:
  // The car stays in the garage, no longer reserved.
  void _cancelInProgress(const PeepPtr& peep) override;
};

// Brings a car that needs charging to a garage with a place reserved: charged at once when the
// worker is not hungry and the garage has a charger, else parked.
class ChargeVehicle : public Task {
  KEL_CLASS(ChargeVehicle, "korvane.game.tasks.ChargeVehicle", Task)
 public:
  using Task::Task;
  void fulfill(const PeepPtr& peep) override;
  std::string toString() const override;
  kelmora::Value getStatusText() const override;

 protected:
  void _cancelInProgress(const PeepPtr& peep) override;
};

// Brings the worker's car back to a garage: parked in the place reserved, or scrapped when no
// garage had room (no slot).
class ReturnVehicle : public Task {
  KEL_CLASS(ReturnVehicle, "korvane.game.tasks.ReturnVehicle", Task)
 public:
  using Task::Task;
  void fulfill(const PeepPtr& peep) override;
  std::string toString() const override;
  kelmora::Value getStatusText() const override;

 protected:
  // Without a place the car is scrapped where it is and its place freed.
  void _cancelInProgress(const PeepPtr& peep) override;
  // The walk that is under way finishes unless the removal is hard; a dead worker finishes nothing.
  bool _shouldFinishTask(const PeepPtr& peep, bool hard) const override;
};

// A log line naming the task's class and its building.
std::string describeTask(const Task& task);

// The task of the list nearest to the world point (getProximity), the first in list order on
// equal distances; none for an empty list.
TaskPtr nearestTask(const std::vector<TaskPtr>& tasks, double x, double y);

// Whether the task is of the kind, subclasses included (false for none).
template <typename Kind>
bool isTaskOf(const TaskPtr& task) {
  return task && task->isInstanceOf(Kind::staticClass());
}

}  // namespace korvane
