// Delivery tasks give back exactly the slot reservations of the workers they let go: an input task
// spares the worker already bringing its item unless a hard removal hits a building that is not a
// warehouse; an output task spares nobody, and a keyed worker gives back its own item.
#include <gtest/gtest.h>

#include <memory>

#include "game/core/items/Slot.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "game/workers/tasks/TaskQueue.h"

namespace korvane {
namespace {

class CarryingPeep : public Peep {
 public:
  using Peep::Peep;
  void walkTo(const TaskPtr& task) { _currentTask = task; }
};

class DeliveryTaskTest : public test::WalkingTest {
 protected:
  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    slot->initialize("dust");
    site = kelmora::test::mapObject(map->getObjectLayer(), "site");
  }
  std::shared_ptr<CarryingPeep> peep() {
    auto p = std::make_shared<CarryingPeep>(ground, nullptr);
    peeps.push_back(p);
    return p;
  }
  // The worker takes one unit of the task, as a route's start leaves it.
  void startOn(const TaskPtr& task, const std::shared_ptr<CarryingPeep>& p, bool placing) {
    p->getTasks().push_back(task);
    task->start(p);
    placing ? slot->reservePlacing() : slot->reserveTaking();
  }

  SlotPtr slot = std::make_shared<Slot>();
  std::shared_ptr<kelmora::MapObject> site;
  std::vector<std::shared_ptr<CarryingPeep>> peeps;
  TaskQueue queue;
};

TEST_F(DeliveryTaskTest, AnInputTaskSparesTheWorkerAlreadyBringingItsItemUnlessRemovedHard) {
  auto task = std::make_shared<InputTask>(site, slot, 3, 1);
  queue.addTask(task);
  auto bringing = peep(), coming = peep();
  startOn(task, bringing, true);
  startOn(task, coming, true);
  bringing->walkTo(task);
  queue.removeTask(task);
  EXPECT_EQ(slot->getNumReservedContent(), 1);
  EXPECT_EQ(task->getReserved(), 1);
  EXPECT_TRUE(coming->getTasks().empty());
  queue.removeTask(task, true);  // not a warehouse: nobody is spared
  EXPECT_EQ(slot->getNumReservedContent(), 0);
  EXPECT_EQ(task->getReserved(), 0);
  EXPECT_EQ(queue.getSize(), 0u);
}

TEST_F(DeliveryTaskTest, AnOutputTaskSparesNobodyAndAbortGivesBackOneItem) {
  auto task = std::make_shared<OutputTask>(site, slot, 3, 1);
  queue.addTask(task);
  auto a = peep(), b = peep();
  startOn(task, a, false);
  startOn(task, b, false);
  a->walkTo(task);
  task->abort(b);
  EXPECT_EQ(slot->getNumReservedTaking(), 1);
  EXPECT_EQ(task->getCount(), 3);  // the unit is open again
  queue.removeTask(task);
  EXPECT_EQ(slot->getNumReservedTaking(), 0);
  EXPECT_EQ(task->getReserved(), 0);
}

TEST_F(DeliveryTaskTest, StatusLinesNameTheItemAndTheBuilding) {
  EXPECT_EQ(InputTask(site, slot).getStatusText().toString().rfind("Delivering ", 0), 0u);
  EXPECT_EQ(OutputTask(site, slot).getStatusText().toString().rfind("Taking ", 0), 0u);
}

}  // namespace
}  // namespace korvane
