/*
 * Moves items between slot maps, trims a building's slots to its capacities, and keeps one task
 * per item or worker type in step with those slots. The three fill functions share one path: they
 * look the type up in the task map, make and queue a task when there is none, and otherwise only
 * correct its count. They can therefore run again after each change of content without queueing a
 * second task for a type. The task map must be the same one on each call, since it is the sole
 * record of what is already queued.
 */
#include "game/workers/items/SlotUtil.h"

#include "game/core/items/Slot.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane {

SlotPtr SlotUtil::newSlot(const std::string& type) {
  auto slot = std::make_shared<Slot>();
  slot->initialize(type);
  return slot;
}

void SlotUtil::transferContent(SlotMap& from, SlotMap& to) {
  for (auto& [type, source] : from) {
    if (!source) continue;
    // The count is fixed before the loop because the loop itself reserves and takes from the slot
    // being counted.
    const int n = source->getNumUnreservedContent();
    // Leaving before slotOf keeps the target map free of empty slots for types with nothing to
    // move.
    if (n <= 0) continue;
    SlotPtr& target = slotOf(to, type);
    for (int i = 0; i < n; ++i) {
      source->reserveTaking();
      auto item = source->takeContent();
      target->reservePlacing();
      target->placeContent(item);
    }
  }
}

int SlotUtil::getNumExistingContent(const SlotMap& slots) {
  int total = 0;
  for (const auto& [type, slot] : slots) {
    if (slot) total += slot->getNumExistingContent();
  }
  return total;
}

double SlotUtil::getNumEntries(const CapacityMap& entries) {
  double total = 0;
  for (const auto& [key, n] : entries) total += n;
  return total;
}

void SlotUtil::confirmInput(SlotMap& slots, const CapacityMap& types) {
  for (auto it = slots.begin(); it != slots.end();) {
    auto capacity = types.find(it->first);
    // A null slot is erased as well: the last loop only tests whether the key exists, so a null
    // left here would never be replaced.
    if (capacity == types.end() || !it->second) {
      it = slots.erase(it);
      continue;
    }
    // With 7 items held and a capacity of 5, 2 are taken out; the cast drops a fraction, so 5.5
    // also counts as 5. A raised capacity leaves the content alone.
    const int surplus = it->second->getNumExistingContent() - static_cast<int>(capacity->second);
    if (surplus > 0) it->second->clearNumContent(surplus);
    ++it;
  }
  for (const auto& [type, capacity] : types) {
    if (!slots.count(type)) slots[type] = newSlot(type);
  }
}

void SlotUtil::fillInputTasks(const std::shared_ptr<kelmora::MapObject>& building, const CapacityMap& types,
                              SlotMap& slots, TaskMap& tasks, TaskQueue& queue, bool noDynamicPriority,
                              std::optional<double> priority, std::optional<double> maxPriority) {
  for (const auto& [type, capacity] : types) {
    SlotPtr& slot = slots[type];
    if (!slot) slot = newSlot(type);
    const double free = capacity - slot->getNumOccupiedSlots();
    auto it = tasks.find(type);
    // Priorities are applied only while the task is being made; later calls with other priority
    // arguments leave an existing task's priority as it was.
    if (it == tasks.end() || !it->second) {
      auto task = std::make_shared<InputTask>(building, slot, free, priority.value_or(1));
      if (!noDynamicPriority) {
        const double top =
            maxPriority.value_or(kelmora::config()["priorities"]["production_input_max_priority"].asNumber(1));
        task->setDynamicPriority(1, top, capacity);
      }
      tasks[type] = task;
      queue.addTask(task);
    } else {
      TaskPtr& task = it->second;
      // The target count is the free places plus those already reserved, as reserved work is still
      // part of the count. With capacity 10, 4 held and 3 promised, free is 3; a task counting 8
      // with 3 reserved gets 3 + 3 - 8 = -2 and ends at 6.
      task->addCount(free + task->getReserved() - task->getCount());
    }
  }
}

void SlotUtil::fillOutputTasks(const std::shared_ptr<kelmora::MapObject>& building, double outputSize,
                               const SlotMap& slots, TaskMap& tasks, TaskQueue& queue, bool noDynamicPriority,
                               std::optional<double> priority) {
  for (const auto& [type, slot] : slots) {
    if (!slot) continue;
    const double held = slot->getNumExistingContent();
    auto it = tasks.find(type);
    if (it == tasks.end() || !it->second) {
      auto task = std::make_shared<OutputTask>(building, slot, held, priority.value_or(1));
      if (!noDynamicPriority) {
        task->setDynamicPriority(1, kelmora::config()["priorities"]["production_output_max_priority"].asNumber(1),
                                 outputSize);
      }
      tasks[type] = task;
      queue.addTask(task);
    } else {
      // Here the count is set outright instead of corrected by a difference. An emptied slot keeps
      // its task, with a count of 0, ready for the next output.
      it->second->setCount(held);
    }
  }
}

void SlotUtil::fillWorkTasks(const std::shared_ptr<kelmora::MapObject>& building, const CapacityMap& types,
                             const StaffSlots& staffSlots, TaskMap& tasks, TaskQueue& queue,
                             std::optional<double> priority, bool construction) {
  for (const auto& [type, places] : types) {
    // Switched-off places are already taken off this number, so switching one off can shrink the
    // task on the next call.
    const double free = staffSlots.getFreeSlotsOfType(type);
    auto it = tasks.find(type);
    if (it == tasks.end() || !it->second) {
      StaffSlotPtr slot = staffSlots.getSlotOfType(type);
      TaskPtr task = construction ? std::make_shared<ConstructionTask>(building, slot, free, priority.value_or(1))
                                  : std::make_shared<WorkTask>(building, slot, free, priority.value_or(1));
      tasks[type] = task;
      queue.addTask(task);
    } else {
      TaskPtr& task = it->second;
      task->addCount(free + task->getReserved() - task->getCount());
    }
  }
}

}  // namespace korvane
