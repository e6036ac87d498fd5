#pragma once
// Static helpers on a building's slots. The filling functions keep a building's standing delivery
// tasks in the main queue in step with its slots: the task map is the building's record of them,
// so a task is made only for a type without one and afterwards only its count moves. Places that
// workers have reserved count as occupied, so a task's open work always equals the free places
// (input) or the items no worker has claimed (output).

#include <map>
#include <optional>
#include <string>

#include "game/buildings/Building.h"
#include "game/workers/tasks/Task.h"
#include "platform/core/Object.h"

namespace korvane {

class StaffSlots;
class TaskQueue;

class SlotUtil : public kelmora::Object {
  KEL_CLASS(SlotUtil, "korvane.game.items.SlotUtil", kelmora::Object)
 public:
  using CapacityMap = std::map<std::string, double, std::less<>>;
  using TaskMap = std::map<std::string, TaskPtr, std::less<>>;

  // An empty slot for items of the type.
  static SlotPtr newSlot(const std::string& type);
  // The map's slot of the type, an empty one made when it has none.
  static SlotPtr& slotOf(SlotMap& slots, const std::string& type) {
    SlotPtr& slot = slots[type];
    if (!slot) slot = newSlot(type);
    return slot;
  }
  // Moves every item not reserved for taking from one slot map into the other.
  static void transferContent(SlotMap& from, SlotMap& to);
  static int getNumExistingContent(const SlotMap& slots);
  template <typename Map>
  static int getDictSize(const Map& map) {
    return static_cast<int>(map.size());
  }
  static double getNumEntries(const CapacityMap& entries);
  static int getNumSlotEntries(const SlotMap& slots) { return getNumExistingContent(slots); }
  // Makes the slots match the capacities: unknown types go, surplus items are taken out, missing
  // types get an empty slot.
  static void confirmInput(SlotMap& slots, const CapacityMap& types);
  static void fillInputTasks(const std::shared_ptr<kelmora::MapObject>& building, const CapacityMap& types,
                             SlotMap& slots, TaskMap& tasks, TaskQueue& queue, bool noDynamicPriority = false,
                             std::optional<double> priority = std::nullopt,
                             std::optional<double> maxPriority = std::nullopt);
  static void fillOutputTasks(const std::shared_ptr<kelmora::MapObject>& building, double outputSize,
                              const SlotMap& slots, TaskMap& tasks, TaskQueue& queue, bool noDynamicPriority = false,
                              std::optional<double> priority = std::nullopt);
  // One staff task per worker type, its count the type's free places (switched-off places
  // charged): a construction task on a construction site, else a work task.
  static void fillWorkTasks(const std::shared_ptr<kelmora::MapObject>& building, const CapacityMap& types,
                            const StaffSlots& staffSlots, TaskMap& tasks, TaskQueue& queue,
                            std::optional<double> priority = std::nullopt, bool construction = false);
};

}  // namespace korvane
