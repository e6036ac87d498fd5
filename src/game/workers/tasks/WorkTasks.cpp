// The tasks that send a worker to a building to stay there: staff places, construction places,
// and the worker's own walks home to eat and to rest.
#include <algorithm>
#include <limits>

#include "game/core/GameWorld.h"
#include "game/core/items/Exoskeleton.h"
#include "game/workers/items/StaffSlot.h"
#include "game/buildings/Residence.h"
#include "game/buildings/Warehouse.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Assert.h"

namespace korvane {

namespace {

Workplace* workplaceOf(const Task& task) { return dynamic_cast<Workplace*>(task.getBuilding().get()); }

// An exoskeleton a builder may take: one with at least the usable power.
bool usableExoskeleton(const Slot::Content& content) {
  auto exoskeleton = std::dynamic_pointer_cast<Exoskeleton>(content);
  return exoskeleton && exoskeleton->isUsable();
}

// A usable exoskeleton of the slot that no key holds, when the slot has an unreserved one.
ItemPtr freeExoskeleton(const SlotPtr& slot) {
  if (!slot || slot->getNumUnreservedContent() <= 0) return nullptr;
  return std::dynamic_pointer_cast<Item>(slot->findUnreservedUnique(usableExoskeleton));
}

SlotPtr exoskeletonSlotOf(Building& building) {
  const SlotMap& slots = building.getSlots();
  auto it = slots.find(Exoskeleton::TYPE);
  return it == slots.end() ? nullptr : it->second;
}

}  // namespace

// --- staff places --------------------------------------------------------------------------------

int WorkTask::getStaffLevel() const {
  auto staff = std::dynamic_pointer_cast<StaffSlot>(_slot);
  return staff ? staff->getLevel() : 0;
}

bool WorkTask::doesMeetRequirements(const PeepPtr& peep) const { return peep && peep->getLevel() >= getStaffLevel(); }

void WorkTask::fulfill(const PeepPtr& peep) {
  KEL_ASSERT(!peep->getItem(), "A worker taking up a staff place carries something");
  Task::fulfill(peep);
  if (Workplace* workplace = workplaceOf(*this)) {
    workplace->placeStaff(std::dynamic_pointer_cast<StaffSlot>(_slot), peep);
  }
}

void WorkTask::cancelOneInstance() {
  KEL_ASSERT(_reserved > 0 || !_peeps.empty(), "Taking back a unit of a staff task that no worker holds");
  KEL_ASSERT(_count > 0, "Taking back a unit of a staff task with count 0");
  // Without a unit in progress there is nothing to take back; a release build leaves the counts.
  if (_reserved <= 0 && _peeps.empty()) return;
  PeepPtr peep = _peeps.empty() ? nullptr : _peeps.back().lock();
  if (_slot) _slot->cancelPlacingReservation();
  auto self = std::static_pointer_cast<Task>(shared_from_this());
  if (peep) peep->onTaskCancelled(self);
  if (!_peeps.empty()) _peeps.pop_back();
  _count -= 1;
  _reserved -= 1;
}

void WorkTask::_cancelInProgress(const PeepPtr&) {
  if (_slot) _slot->cancelPlacingReservation();
}

// --- construction places -------------------------------------------------------------------------

void ConstructionTask::fulfill(const PeepPtr& peep) {
  KEL_ASSERT(!peep->getItem() || peep->getExoskeleton(), "A builder carries something besides an exoskeleton");
  Task::fulfill(peep);
  if (Workplace* workplace = workplaceOf(*this)) {
    workplace->placeStaff(std::dynamic_pointer_cast<StaffSlot>(_slot), peep);
  }
}

std::optional<std::vector<TaskPtr>> ConstructionTask::getTaskOrder(const PeepPtr& peep, TaskQueue& queue) {
  auto site = getBuilding();
  const kelmora::MapPair at = site && site->prop ? kelmora::MapPair{site->prop->getLoc().x, site->prop->getLoc().y}
                                                 : kelmora::MapPair{};
  const SlotKey key = peep.get();

  // A standing source of exoskeletons: the nearest output task of them with a usable one free.
  std::shared_ptr<OutputTask> source;
  double nearest = std::numeric_limits<double>::infinity();
  const auto& outputs = queue.getTasksByType(OutputTask::staticClass(), [](const TaskPtr& task) {
    const SlotPtr& slot = task->getSlot();
    return slot && slot->getType() == Exoskeleton::TYPE && freeExoskeleton(slot);
  });
  for (const TaskPtr& task : outputs) {
    const double d = task->getProximity(at.x, at.y);
    if (d < nearest) {
      nearest = d;
      source = std::static_pointer_cast<OutputTask>(task);
    }
  }

  if (source) {
    source->getSlot()->reserveTakingUnique(key, freeExoskeleton(source->getSlot()));
  } else {
    // Else the nearest warehouse with one, where a task of its own is made for this builder.
    auto warehouse = GameWorld::instance().getClosestObject<Warehouse>(at, [](const std::shared_ptr<kelmora::MapObject>& object) {
      auto w = std::dynamic_pointer_cast<Warehouse>(object);
      return w && w->hasItem(Exoskeleton::TYPE) && freeExoskeleton(exoskeletonSlotOf(*w));
    });
    if (warehouse) {
      if (SlotPtr slot = warehouse->reserveOutputSlotUnique(key, freeExoskeleton(exoskeletonSlotOf(*warehouse)))) {
        source = std::make_shared<OutputTask>(warehouse, slot, 1);
        source->setSinglePeepTask(true);
        queue.addTask(source);
      }
    }
  }

  if (_slot) _slot->reservePlacing();
  std::vector<TaskPtr> order;
  if (peep && peep->isDriving()) {
    if (TaskPtr back = peep->returnVehicleTask()) order.push_back(back);
  }
  if (source) {
    source->addUniqueKey(peep);
    order.push_back(source);
  }
  order.push_back(std::static_pointer_cast<Task>(shared_from_this()));
  return order;
}

// --- the worker's own walks home ------------------------------------------------------------------

void EatTask::fulfill(const PeepPtr& peep) {
  if (auto residence = std::dynamic_pointer_cast<Residence>(getBuilding())) residence->cameToEat(peep);
}

std::string EatTask::toString() const { return describeTask(*this); }

void EatTask::_cancelInProgress(const PeepPtr&) { KEL_ASSERT(false, "An eat task is never started"); }

void GoHomeTask::fulfill(const PeepPtr& peep) {
  if (auto residence = std::dynamic_pointer_cast<Residence>(getBuilding())) residence->cameToRest(peep);
}

std::string GoHomeTask::toString() const { return describeTask(*this); }

}  // namespace korvane
