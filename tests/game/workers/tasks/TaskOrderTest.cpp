// A worker taking a plain task holds one place in the task's slot (deliveries plan their own
// routes, tested with them). The log line of a task ends with the colony's stock of the slot's item when there is
// some and the item is catalogued.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/items/ItemFixture.h"
#include "game/core/items/Slot.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"

namespace korvane {
namespace {

struct TaskOrderTest : test::ItemWorldTest {
  SlotPtr slot(const std::string& type) {
    auto s = std::make_shared<Slot>();
    s->initialize(type);
    return s;
  }
  TaskQueue queue;
};

TEST_F(TaskOrderTest, APlainTaskHoldsOnePlaceInItsSlotPerTaking) {
  auto staff = slot("battery");
  auto task = std::make_shared<WorkTask>(nullptr, staff, 3, 1);
  auto order = task->getTaskOrder(nullptr, queue);
  ASSERT_TRUE(order);
  ASSERT_EQ(order->size(), 1u);
  EXPECT_EQ((*order)[0], task);
  EXPECT_EQ(staff->getNumReservedContent(), 1);
  task->getTaskOrder(nullptr, queue);
  EXPECT_EQ(staff->getNumReservedContent(), 2);
  EXPECT_EQ(staff->getNumReservedTaking(), 0);

  auto home = std::make_shared<GoHomeTask>(nullptr);  // no slot: nothing to hold
  auto alone = home->getTaskOrder(nullptr, queue);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->size(), 1u);
}

TEST_F(TaskOrderTest, TheLogLineEndsWithTheColonyStockOfTheSlotsItem) {
  economy().getAllItemsCounts().set("dust", 7);
  economy().getAllItemsCounts().set("sand", 4);  // counted but not catalogued
  struct Case {
    const char* type;
    double stock;
    bool suffix;
  } cases[] = {{"dust", 7, true}, {"titanium", 0, false}, {"sand", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    economy().getAllItemsCounts().set(c.type, c.stock);
    const std::string line = std::make_shared<WorkTask>(nullptr, slot(c.type), 2, 5)->toString();
    EXPECT_NE(line.find(std::string("slot: ") + c.type), std::string::npos) << line;
    const auto at = line.find(" #items: ");
    if (c.suffix) {
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_EQ(line.substr(at), " #items: 7");
    } else {
      EXPECT_EQ(at, std::string::npos) << line;
    }
  }
  EXPECT_EQ(std::make_shared<EatTask>(nullptr)->toString().find("#items"), std::string::npos);
}

}  // namespace
}  // namespace korvane
