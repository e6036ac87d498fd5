// The delivery kinds: their carrying routes, hand-overs, counts, reservations and dynamic
// priority.
#include <algorithm>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Item.h"
#include "game/core/items/Slot.h"
#include "game/buildings/Building.h"
#include "game/buildings/Warehouse.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Assert.h"

namespace korvane {
namespace {

using kelmora::math::lerp;

// Reads one number from the priorities section of the config, with 0 as the fallback.
double priorityKey(const char* key) { return kelmora::config()["priorities"][key].asNumber(0); }

// Without an economy the stock reads 0, which puts both priority formulas further down at their
// no-stock end.
double colonyStock(const std::string& itemType) {
  const EconomyData* economy = GameWorld::instance().getEconomy();
  return economy ? economy->getNumItems(itemType) : 0;
}

// A destroyed building or an absent slot leaves its name blank in the line, because the task holds
// its building weakly and may outlive it.
kelmora::Value deliveryStatus(const char* key, const char* english, const Task& task) {
  auto s = kelmora::_T(key, english);
  auto building = std::dynamic_pointer_cast<Building>(task.getBuilding());
  const auto& slot = task.getSlot();
  s->format(kelmora::Value::record({{"itemName", slot ? Item::getName(slot->getType()) : std::string()},
                                    {"buildingName", building ? building->getName() : std::string()}}));
  return kelmora::Value(s);
}

// Sets the search's item type and position from the task; false (a programming error) when the
// building is not drawn on the map.
bool prepareSearch(const Task& task, std::string& type, kelmora::MapPair& loc) {
  // Both getTaskOrder methods call this before anything else, since the filters read the two
  // static fields it fills. They are written only once the checks pass, so a failed call leaves
  // the values of the previous search in place.
  auto building = task.getBuilding();
  if (!KEL_ASSERT(building && building->prop && task.getSlot(), "A delivery task's building is not drawn on the map")) {
    return false;
  }
  type = task.getSlot()->getType();
  loc = building->getRootLocation();
  return true;
}

bool slotOfType(const TaskPtr& task, const std::string& type) {
  return task && task->getSlot() && task->getSlot()->getType() == type;
}

// Drops the fraction and lifts negative work to 0, so that the result can bound a load: 2.7 gives
// 2 and -1 gives 0.
int units(double work) { return static_cast<int>(std::max(work, 0.0)); }

// Null when the building is gone or is not an ItemHolder; both fulfill methods test for that
// before they move an item.
ItemHolder* holderOf(const Task& task) { return dynamic_cast<ItemHolder*>(task.getBuilding().get()); }

}  // namespace

// Scratch values of one search at a time. The filters are plain static functions without a task of
// their own, so they mean something only after prepareSearch has set these for the task that is
// searching.
std::string InputTask::_searchedType;
kelmora::MapPair InputTask::_buildingLoc;
std::string OutputTask::_searchedType;
kelmora::MapPair OutputTask::_buildingLoc;

bool InputTask::TaskTypeFilter(const TaskPtr& task) { return slotOfType(task, _searchedType); }

bool InputTask::WarehouseHasItem(const std::shared_ptr<kelmora::MapObject>& object) {
  auto* warehouse = dynamic_cast<Warehouse*>(object.get());
  // A wreckage can pass the cast to Warehouse, so its class is ruled out separately.
  return warehouse && !warehouse->isInstanceOf(Wreckage::staticClass()) && warehouse->hasItem(_searchedType);
}

bool OutputTask::TaskTypeFilter(const TaskPtr& task) { return slotOfType(task, _searchedType) && task->hasWork(); }

bool OutputTask::WarehouseAcceptsItem(const std::shared_ptr<kelmora::MapObject>& object) {
  auto* warehouse = dynamic_cast<Warehouse*>(object.get());
  return warehouse && !warehouse->isInstanceOf(Wreckage::staticClass()) && warehouse->acceptsItem(_searchedType);
}

// Tries a standing output task first and falls back to a warehouse. n is the load: 1 on foot, at
// most 2 by car, bounded by the work open at both ends. A driver between a source with 5 open
// units and a need for 1 gets n = min(2, 5, 1) = 1.
std::optional<std::vector<TaskPtr>> InputTask::getTaskOrder(const PeepPtr& peep, TaskQueue& queue) {
  if (!prepareSearch(*this, _searchedType, _buildingLoc)) return std::nullopt;
  const bool driving = peep && peep->isDriving();
  auto self = kelmora::sharedFrom(this);
  std::vector<TaskPtr> route;
  const auto& sources = queue.getTasksByType(OutputTask::staticClass(), &InputTask::TaskTypeFilter);
  TaskPtr source = nearestTask(sources, _buildingLoc.x, _buildingLoc.y);
  int n = 1;
  if (source) {
    if (driving) n = std::min({2, units(source->getNumWork()), units(getNumWork())});
    // One taking reservation for each planned pickup, made now so that no other route counts on
    // the same item; the source gives back one for each unit that is later dropped.
    for (int i = 0; i < n; ++i) source->getSlot()->reserveTaking();
  } else {
    auto warehouse = GameWorld::instance().getClosestObject<Warehouse>(_buildingLoc, &InputTask::WarehouseHasItem);
    if (!warehouse) {
      // Nothing is reserved yet, so leaving here needs no undoing. The flag makes hasWork false
      // for this task until it is cleared.
      setIgnored(true);
      return std::nullopt;
    }
    // A vehicle is asked for only on the warehouse branch. Getting one raises the load limit to 2
    // although the worker is still on foot, and it leads the route because the car must be taken
    // before the goods.
    TaskPtr vehicle = peep ? peep->getVehicleTask(self, queue) : nullptr;
    if (vehicle) route.push_back(vehicle);
    if (driving || vehicle) {
      n = std::min({2, units(getNumWork()), warehouse->getNumUnreservedContent(_searchedType)});
    }
    // The first reservation supplies the slot for the new task and the loop adds n - 1 more: n = 2
    // means two reservations behind one task with count 2.
    SlotPtr slot = warehouse->reserveOutputSlot(_searchedType);
    for (int i = 1; i < n; ++i) warehouse->reserveOutputSlot(_searchedType);
    source = std::make_shared<OutputTask>(warehouse, slot, n);
    source->setSinglePeepTask(true);
    queue.addTask(source);
  }
  // Pickups come before drop-offs: with n = 2 the route reads source, source, this, this, after
  // the vehicle if there is one. Each repeat is one unit, to match one start per entry and one
  // place reserved per drop-off.
  route.insert(route.end(), n, source);
  for (int i = 0; i < n; ++i) {
    route.push_back(self);
    _slot->reservePlacing();
  }
  return route;
}

// Mirrors the input route with this task as the source, so its own entries come first and the
// destination's last.
std::optional<std::vector<TaskPtr>> OutputTask::getTaskOrder(const PeepPtr& peep, TaskQueue& queue) {
  if (!prepareSearch(*this, _searchedType, _buildingLoc)) return std::nullopt;
  const bool driving = peep && peep->isDriving();
  auto self = kelmora::sharedFrom(this);
  std::vector<TaskPtr> route;
  const auto& destinations = queue.getTasksByType(InputTask::staticClass(), &OutputTask::TaskTypeFilter);
  TaskPtr destination = nearestTask(destinations, _buildingLoc.x, _buildingLoc.y);
  int n = 1;
  if (destination) {
    if (driving) n = std::min({2, units(destination->getNumWork()), units(getNumWork())});
    for (int i = 0; i < n; ++i) destination->getSlot()->reservePlacing();
  } else {
    auto warehouse =
        GameWorld::instance().getClosestObject<Warehouse>(_buildingLoc, &OutputTask::WarehouseAcceptsItem);
    if (!warehouse) {
      setIgnored(true);
      return std::nullopt;
    }
    TaskPtr vehicle = peep ? peep->getVehicleTask(self, queue) : nullptr;
    // Free space can be 0 here; n is then 0, no place is asked for and the branch below gives up.
    // On foot without a vehicle n stays 1 and the reservation itself decides.
    if (driving || vehicle) n = std::min({2, units(getNumWork()), warehouse->getFreeSpaceCount(_searchedType)});
    SlotPtr slot = n > 0 ? warehouse->reserveInputSlot(_searchedType) : nullptr;
    if (!slot) {
      // The warehouse takes the type but has no place for it after all.
      if (vehicle) queue.removeTask(vehicle);
      setIgnored(true);
      return std::nullopt;
    }
    if (vehicle) route.push_back(vehicle);
    // The slot above already holds the first place, so the loop starts at 1.
    for (int i = 1; i < n; ++i) warehouse->reserveInputSlot(_searchedType);
    destination = std::make_shared<InputTask>(warehouse, slot, n);
    destination->setSinglePeepTask(true);
    queue.addTask(destination);
  }
  for (int i = 0; i < n; ++i) {
    route.push_back(self);
    _slot->reserveTaking();
  }
  route.insert(route.end(), n, destination);
  return route;
}

void InputTask::fulfill(const PeepPtr& peep) {
  // The base counts the unit off first, because the priority computed at the end must see the
  // lowered _count.
  Task::fulfill(peep);
  const ItemPtr item = peep ? peep->getItem() : nullptr;
  // A driver may arrive without an item and still have its unit counted; on foot that is a
  // programming error.
  KEL_ASSERT(item || (peep && peep->isDriving()), "A worker delivers without an item");
  if (item) {
    // Without its building the item stays with the worker, whom the dispatcher then sends on.
    if (ItemHolder* holder = holderOf(*this)) {
      holder->placeItem(_slot, item);
      peep->removeItem(item);
    }
  }
  _recalculateDynamicPriority();
}

void OutputTask::fulfill(const PeepPtr& peep) {
  Task::fulfill(peep);
  if (!peep) return;
  // A worker on foot carries one item, so an old one is destroyed before the new one is set. A
  // driver is exempt, as its route may hold two pickups in a row.
  if (peep->getItem() && !peep->isDriving()) {
    peep->destroyItem();
    KEL_ASSERT(false, "A worker takes an item while it still carries one");
  }
  // A null key takes a plainly reserved item, the worker's pointer the one reserved under it. Each
  // keyed pickup uses up one entry, so a later cancellation does not give back a reservation
  // already spent.
  SlotKey key = nullptr;
  auto keyed = std::find(_uniqueContentKeys.begin(), _uniqueContentKeys.end(), peep.get());
  if (keyed != _uniqueContentKeys.end()) {
    _uniqueContentKeys.erase(keyed);
    key = peep.get();
  }
  if (ItemHolder* holder = holderOf(*this)) peep->setItem(holder->takeItem(_slot, key));
  _recalculateDynamicPriority();
}

kelmora::Value InputTask::getStatusText() const {
  return deliveryStatus("PEEP_STATUS_INPUT_TASK", "Delivering ${itemName} to ${buildingName}", *this);
}

kelmora::Value OutputTask::getStatusText() const {
  return deliveryStatus("PEEP_STATUS_OUTPUT_TASK", "Taking ${itemName} from ${buildingName}", *this);
}

// A worker still on its way to the source has another current task and so drops the delivery. A
// hard removal spares only warehouse deliveries; with the building gone the cast yields null and
// the unit is dropped too.
bool InputTask::_shouldFinishTask(const PeepPtr& peep, bool hard) const {
  if (!peep || !peep->isAlive()) return false;
  if (peep->getCurrentTask().get() != this) return false;
  return !hard || std::dynamic_pointer_cast<Warehouse>(getBuilding()) != nullptr;
}

// The pointer is an identity, compared and passed on as a key but not dereferenced here. The slot
// must hold a matching reservation under the same key, since both pickup and cancellation look it
// up there.
void OutputTask::addUniqueKey(const PeepPtr& peep) { _uniqueContentKeys.push_back(peep.get()); }

bool OutputTask::hasUniqueKey(const Peep* peep) const {
  return std::find(_uniqueContentKeys.begin(), _uniqueContentKeys.end(), peep) != _uniqueContentKeys.end();
}

// With minimum 2, maximum 6 and total 10, a count of 5 gives 4. Callers that get nothing leave the
// priority as it is.
std::optional<double> DynamicPriority::base(double count) const {
  if (!minimum || !maximum || !total || *total <= 0) return std::nullopt;
  return lerp(count / *total, *minimum, *maximum);
}

InputTask::InputTask(const std::shared_ptr<kelmora::MapObject>& building, SlotPtr slot, std::optional<double> count,
                     std::optional<double> priority)
    : Task(building, std::move(slot), count, priority) {
  _defaultDelay = kelmora::config()["input_delay"].asNumber(0);
}

void InputTask::addCount(double n) {
  // The base must change _count first, or the priority would lag one change behind.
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

// Runs once per dropped unit and gives back one place, the counterpart of one reservePlacing in
// the route.
void InputTask::_cancelInProgress(const PeepPtr& /*peep*/) {
  if (_slot) _slot->cancelPlacingReservation();
}

void InputTask::_recalculateDynamicPriority() {
  const std::optional<double> fill = _dynamic.base(_count);
  // Without complete bounds a fixed priority survives; with them the result replaces whatever
  // setPriority or prioritize stored.
  if (!fill) return;
  const double base = *fill;
  double multiplier = 1;
  if (_priorityMultiplierItem) {
    // If the divider were 100 and the configured multiplier 3, a stock of 0 would give 3, 50 would
    // give 2 and 100 would give 1, which leaves the base unchanged.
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

// A unit is held either under the worker's key or plainly, and the key list tells which, so the
// matching kind of reservation is given back.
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
  const std::optional<double> fill = _dynamic.base(_count);
  if (!fill) return;
  const double base = *fill;
  const std::string type = _slot ? _slot->getType() : std::string();
  // Added, not multiplied as on the input side, so even a base of 0 can rise. With a maximum extra
  // of 10 and a divider of 200, a stock of 0 adds 10, 50 adds 7.5 and 200 adds nothing.
  const double extra =
      lerp(colonyStock(type) / priorityKey("global_items_max_divider_amount"), priorityKey("output_task_max_extra_priority"), 0);
  _priority = base + extra;
}

}  // namespace korvane
