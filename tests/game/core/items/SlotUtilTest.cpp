// Keeping a building's delivery tasks in step with its slots: counts with places reserved by
// workers on their way, one task per type however often the filling runs, the dynamic priority's
// figures, and bringing saved slots in line with the capacities.
#include <gtest/gtest.h>

#include "game/core/items/Slot.h"
#include "game/workers/items/SlotUtil.h"
#include "game/workers/tasks/TaskQueue.h"
#include "game/core/items/ItemFixture.h"

namespace korvane {
namespace {

using kelmora::Value;
using test::ItemWorldTest;

struct SlotUtilTest : ItemWorldTest {
  SlotUtilTest() {
    kelmora::config().set("priorities", Value::record({{"production_input_max_priority", 25},
                                                       {"production_output_max_priority", 25},
                                                       {"global_items_max_divider_amount", 200},
                                                       {"global_items_input_priority_multiplier", 1.75},
                                                       {"output_task_max_extra_priority", 20}}));
  }
  SlotPtr slotWith(const std::string& type, int items) {
    auto slot = std::make_shared<Slot>();
    slot->initialize(type);
    for (int i = 0; i < items; ++i) {
      slot->reservePlacing();
      slot->placeContent(ItemFactory().create(type));
    }
    return slot;
  }
  void stock(const std::string& type, double n) { economy().getAllItemsCounts().set(type, n); }

  TaskQueue queue;
  SlotMap slots;
  SlotUtil::TaskMap tasks;
};

TEST_F(SlotUtilTest, DynamicPriorityFollowsFillLevelAndStockOnlyWhenRecomputed) {
  // An input slot with all 10 places free, its product scaling the urgency down as stock grows.
  auto input = std::make_shared<InputTask>(nullptr, slotWith("titanium", 0), 10, 1);
  stock("titanium_ore", 0);
  input->setDynamicPriority(1, 25, 10);
  input->setPriorityMultiplierItem("titanium_ore");
  EXPECT_DOUBLE_EQ(input->getPriority(), 43.75);
  stock("titanium_ore", 400);
  EXPECT_DOUBLE_EQ(input->getPriority(), 43.75);  // a change of stock alone moves nothing
  input->addCount(0);
  EXPECT_DOUBLE_EQ(input->getPriority(), 25);
  input->addCount(-5);
  EXPECT_DOUBLE_EQ(input->getPriority(), 13);

  // An output slot holding 4 of 8: the lower the colony's stock of its item, the more urgent.
  auto output = std::make_shared<OutputTask>(nullptr, slotWith("dust", 4), 4, 1);
  output->setDynamicPriority(1, 25, 8);
  struct Case {
    double stock, priority;
  };
  for (const Case& c : {Case{0, 33}, Case{100, 23}, Case{200, 13}, Case{1000, 13}}) {
    SCOPED_TRACE(c.stock);
    stock("dust", c.stock);
    output->setCount(4);
    EXPECT_DOUBLE_EQ(output->getPriority(), c.priority);
  }
  // Without all three bounds the priority stays as set.
  auto plain = std::make_shared<OutputTask>(nullptr, slotWith("dust", 4), 4, 7);
  plain->setCount(8);
  EXPECT_EQ(plain->getPriority(), 7);
  EXPECT_EQ(plain->getDefaultDelay(), kelmora::config()["output_delay"].asNumber(0));
}

TEST_F(SlotUtilTest, InputTasksCountTheFreePlacesAndKeepWorkersOnTheirWayReserved) {
  slots["titanium"] = slotWith("titanium", 4);
  const SlotUtil::CapacityMap types{{"titanium", 4}, {"battery", 5}};
  SlotUtil::fillInputTasks(nullptr, types, slots, tasks, queue);
  ASSERT_EQ(queue.getSize(), 2u);
  ASSERT_TRUE(slots["battery"]);
  auto full = tasks["titanium"];
  EXPECT_EQ(full->getCount(), 0);  // a full slot still gets its task, without work
  EXPECT_EQ(tasks["battery"]->getCount(), 5);
  EXPECT_DOUBLE_EQ(tasks["battery"]->getPriority(), 25);

  // Two taken out; two workers on their way to a slot with three places left open to others.
  slots["titanium"]->reserveTaking();
  slots["titanium"]->takeContent();
  slots["titanium"]->reserveTaking();
  slots["titanium"]->takeContent();
  SlotUtil::fillInputTasks(nullptr, types, slots, tasks, queue);
  EXPECT_EQ(full->getCount(), 2);
  auto battery = tasks["battery"];
  // Two workers on their way: two places reserved in the slot, two units reserved on the task.
  slots["battery"]->reservePlacing();
  slots["battery"]->reservePlacing();
  SlotUtil::fillInputTasks(nullptr, types, slots, tasks, queue);
  EXPECT_EQ(queue.getSize(), 2u);  // never a second task for a type the map still holds
  EXPECT_EQ(tasks["battery"], battery);
  EXPECT_EQ(battery->getCount(), 3 + battery->getReserved());
  // With a fixed priority the given one stays whatever the fill level.
  SlotUtil::TaskMap fixed;
  SlotMap food;
  SlotUtil::fillInputTasks(nullptr, {{"space_food", 10}}, food, fixed, queue, true, 6);
  EXPECT_EQ(fixed["space_food"]->getPriority(), 6);
}

TEST_F(SlotUtilTest, OutputTasksCountTheItemsHeld) {
  slots["dust"] = slotWith("dust", 3);
  SlotUtil::fillOutputTasks(nullptr, 8, slots, tasks, queue);
  auto task = tasks["dust"];
  ASSERT_TRUE(task);
  EXPECT_EQ(task->getCount(), 3);
  EXPECT_DOUBLE_EQ(task->getPriority(), 1 + 3.0 / 8 * 24 + 20);
  slots["dust"]->reservePlacing();
  slots["dust"]->placeContent(ItemFactory().create("dust"));
  SlotUtil::fillOutputTasks(nullptr, 8, slots, tasks, queue);
  EXPECT_EQ(task->getCount(), 4);
  EXPECT_EQ(queue.getSize(), 1u);
}

TEST_F(SlotUtilTest, SavedSlotsAreBroughtInLineWithTheCapacities) {
  slots["dust"] = slotWith("dust", 7);
  slots["pump"] = slotWith("pump", 1);
  SlotUtil::confirmInput(slots, {{"dust", 5}, {"battery", 2}});
  EXPECT_FALSE(slots.count("pump"));
  EXPECT_EQ(slots["dust"]->getNumExistingContent(), 5);
  ASSERT_TRUE(slots["battery"]);
  EXPECT_EQ(slots["battery"]->getNumExistingContent(), 0);
  EXPECT_EQ(SlotUtil::getNumExistingContent(slots), 5);
  EXPECT_EQ(SlotUtil::getDictSize(slots), 2);
  EXPECT_EQ(SlotUtil::getNumEntries({{"a", 2}, {"b", 3}}), 5);
}

TEST_F(SlotUtilTest, TransferMovesOnlyTheItemsNotReservedForTaking) {
  slots["dust"] = slotWith("dust", 4);
  slots["dust"]->reserveTaking();
  slots["titanium"] = slotWith("titanium", 0);
  SlotMap to;
  SlotUtil::transferContent(slots, to);
  EXPECT_EQ(slots["dust"]->getNumExistingContent(), 1);
  ASSERT_TRUE(to["dust"]);
  EXPECT_EQ(to["dust"]->getNumExistingContent(), 3);
  EXPECT_EQ(to["dust"]->getNumReservedContent(), 0);
  EXPECT_FALSE(to.count("titanium"));  // no slot for a type with nothing to move
}

}  // namespace
}  // namespace korvane
