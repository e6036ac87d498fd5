// The dispatcher: the delivery quota, the four workers looked at per dispatch, which of them are
// served (stack, idleness, fatigue), how a route enters the stack, and pausing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/TestWorld.h"
#include "game/core/items/Slot.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/units/UnitTestSupport.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane {
namespace {

using kelmora::Value;
using test::HeldTask;

class ListedPeep : public Peep {
 public:
  using Peep::Peep;
  // Makes the task the one the worker walks to, alone on its stack.
  void walkTo(const TaskPtr& task) {
    _currentTask = task;
    _tasks = {task};
  }
};

// A delivery whose route goes through a partner first.
class RoutedTask : public HeldTask {
 public:
  using HeldTask::HeldTask;
  TaskPtr partner;
  std::optional<std::vector<TaskPtr>> getTaskOrder(const PeepPtr&, TaskQueue&) override {
    if (!partner) return std::nullopt;
    return std::vector<TaskPtr>{partner, kelmora::sharedFrom(this)};
  }
};

class CarriedItem : public Item {
 public:
  explicit CarriedItem(const std::string& type) { _type = type; }
};

// Work that is not a delivery.
class ChoreTask : public Task {
 public:
  using Task::Task;

 protected:
  void _cancelInProgress(const PeepPtr&) override {}
};

class PeepControllerTest : public test::WalkingTest {
 protected:
  // The world the workers ask, with the controllers of the core and the workers.
  std::shared_ptr<fakes::TestWorld> world = fakes::TestWorld::withControllers();

  void SetUp() override {
    WalkingTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("min_deliveries_percentage", 10);
    queue = GameWorld::instance().getMainTaskQueue();
    queue->removeAllTasks();
    dispatcher.initialize();
    site = kelmora::test::mapObject(map->getObjectLayer(), "site");
  }
  void TearDown() override {
    if (queue) queue->removeAllTasks();
    WalkingTest::TearDown();
  }
  std::shared_ptr<ListedPeep> addPeep() {
    auto peep = std::make_shared<ListedPeep>(ground, nullptr);
    peeps.push_back(peep);
    units.push_back(peep);
    return peep;
  }
  void addPeeps(int n) {
    for (int i = 0; i < n; ++i) addPeep();
  }
  template <typename Kind = HeldTask>
  std::shared_ptr<Kind> addTask(double count) {
    auto task = std::make_shared<Kind>(site, nullptr, count, 1);
    queue->addTask(task);
    return task;
  }
  void dispatch(int times = 1) {
    for (int i = 0; i < times; ++i) dispatcher.update(units, {});
  }

  PeepController dispatcher;
  std::shared_ptr<TaskQueue> queue;
  std::shared_ptr<kelmora::MapObject> site;
  std::vector<std::shared_ptr<ListedPeep>> peeps;
  std::vector<std::shared_ptr<kelmora::GameObject>> units;
  std::vector<std::shared_ptr<kelmora::MapObject>> buildings;
};

TEST_F(PeepControllerTest, TheDeliveryQuotaIsAShareOfAllWorkersAndDeliveriesCountByCurrentTask) {
  struct Case {
    int peeps;
    int percentage;
    int quota;
  };
  for (const Case& c : {Case{0, 10, 0}, Case{1, 10, 0}, Case{1, 100, 0}, Case{2, 10, 1}, Case{25, 10, 3},
                        Case{100, 10, 10}, Case{3, 50, 2}}) {
    SCOPED_TRACE(c.peeps);
    peeps.clear();
    units.clear();
    kelmora::config().set("min_deliveries_percentage", c.percentage);
    addPeeps(c.peeps);
    const auto data = dispatcher._getDeliveryTaskData(units);
    EXPECT_EQ(data.quota, c.quota);
    EXPECT_EQ(data.deliveries, 0);
  }
  // Units that are not workers do not count; a worker walking to a delivery counts as one.
  peeps.clear();
  units.clear();
  kelmora::config().set("min_deliveries_percentage", 10);
  units.push_back(kelmora::test::mapObject(map->getObjectLayer(), "not a worker"));
  addPeep()->walkTo(std::make_shared<InputTask>(site));
  addPeep()->walkTo(std::make_shared<OutputTask>(site));
  addPeep()->walkTo(std::make_shared<EatTask>(site));
  const auto data = dispatcher._getDeliveryTaskData(units);
  EXPECT_EQ(data.quota, 1);
  EXPECT_EQ(data.deliveries, 2);
}

TEST_F(PeepControllerTest, OnlyFreeWorkersAreListedInUnitOrder) {
  addPeeps(7);
  peeps[1]->_working = true;
  peeps[2]->_eating = true;
  peeps[3]->_blocked = true;
  peeps[4]->_inBattle = true;
  dispatcher._getDeliveryTaskData(units);
  EXPECT_EQ(dispatcher.getFreePeeps(), (std::vector<std::shared_ptr<Peep>>{peeps[0], peeps[5], peeps[6]}));
}

TEST_F(PeepControllerTest, AServedWorkerGetsTheRouteReversedStartedOnceAnEntry) {
  auto peep = addPeep();
  auto partner = std::make_shared<HeldTask>(site, nullptr, 1, 1);
  auto task = addTask<RoutedTask>(1);
  task->partner = partner;
  dispatch();
  // The first task to do stands last.
  EXPECT_EQ(peep->getTasks(), (std::vector<TaskPtr>{task, partner}));
  EXPECT_EQ(task->getReserved(), 1);
  EXPECT_EQ(partner->getReserved(), 1);
  EXPECT_FALSE(peep->isResting());
  // Without a route the worker is left as it was.
  auto other = addPeep();
  auto lone = addTask<RoutedTask>(1);
  dispatch();
  EXPECT_TRUE(other->getTasks().empty());
  EXPECT_TRUE(other->isResting());
  EXPECT_EQ(lone->getReserved(), 0);
}

TEST_F(PeepControllerTest, NoMoreThanFourFreeWorkersAreLookedAtAndTheRestWaitWhileTheyStayFree) {
  addPeeps(6);
  for (auto& p : peeps) p->_fatigue = 10;
  dispatch(3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(peeps[i]->_fatigue, 7) << i;
  EXPECT_EQ(peeps[4]->_fatigue, 10);
  EXPECT_EQ(peeps[5]->_fatigue, 10);
  // With work for all, the first four get it; the fifth is served only once one of them is busy.
  for (auto& p : peeps) p->_fatigue = 0;
  auto task = addTask(6);
  dispatch();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(peeps[i]->getTasks().size(), 1u) << i;
  EXPECT_TRUE(peeps[4]->getTasks().empty());
  // Between two stops of its route a free worker counts against the four but is left alone.
  dispatch();
  EXPECT_TRUE(peeps[4]->getTasks().empty());
  EXPECT_EQ(task->getReserved(), 4);
  peeps[0]->_working = true;
  dispatch();
  EXPECT_EQ(peeps[4]->getTasks().size(), 1u);
  EXPECT_TRUE(peeps[5]->getTasks().empty());
  EXPECT_EQ(task->getReserved(), 5);
}

TEST_F(PeepControllerTest, AWorkerWithFatigueThreeIsServedOnTheThirdDispatch) {
  auto peep = addPeep();
  peep->_fatigue = 3;
  addTask(1);
  dispatch(2);
  EXPECT_TRUE(peep->getTasks().empty());
  EXPECT_EQ(peep->_fatigue, 1);
  dispatch();
  EXPECT_EQ(peep->getTasks().size(), 1u);
  EXPECT_EQ(peep->_fatigue, 0);
}

TEST_F(PeepControllerTest, ANewRouteReplacesTheWalkHome) {
  auto peep = addPeep();
  auto home = std::make_shared<GoHomeTask>(site);
  peep->walkTo(home);
  auto task = addTask(1);
  dispatch();
  EXPECT_EQ(peep->getTasks(), (std::vector<TaskPtr>{task}));
  EXPECT_FALSE(peep->getCurrentTask());
}

TEST_F(PeepControllerTest, BelowTheQuotaEveryWorkerLookedAtCountsAsADeliveryEvenWithoutOne) {
  // Three workers at 50 %: a quota of two. The first two may each be held to deliveries, which
  // the queue cannot give; the third is never held, so it is served whatever the draws.
  kelmora::config().set("min_deliveries_percentage", 50);
  int firstUnserved = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    queue->removeAllTasks();
    peeps.clear();
    units.clear();
    addPeeps(3);
    addTask<ChoreTask>(3);
    kelmora::Random::seed(seed);
    dispatch();
    EXPECT_EQ(peeps[2]->getTasks().size(), 1u);
    if (peeps[0]->getTasks().empty()) ++firstUnserved;
  }
  EXPECT_GT(firstUnserved, 0);
  EXPECT_LT(firstUnserved, 40);
}

TEST_F(PeepControllerTest, WhilePausedNothingIsHandedOutAndNoBackOffEnds) {
  auto peep = addPeep();
  auto task = addTask(1);
  task->setIgnored(true);
  const double wait = task->getIgnoredTime() - GameWorld::instance().getTime();
  dispatcher.pause();
  dispatcher.pause();
  kelmora::Engine::get().stepSeconds(wait + 1, 0.25);
  dispatch(4);
  EXPECT_TRUE(task->isIgnored());
  EXPECT_TRUE(peep->getTasks().empty());
  EXPECT_TRUE(dispatcher.isPaused());
  // One resume ends any number of pauses; the next dispatch ends the back-off and serves.
  dispatcher.resume();
  dispatch();
  EXPECT_FALSE(task->isIgnored());
  EXPECT_EQ(peep->getTasks(), (std::vector<TaskPtr>{task}));
}

TEST_F(PeepControllerTest, AWorkerStillCarryingAnItemDeliversItToTheNearestInputTaskOfItsType) {
  auto peep = addPeep();
  peep->setItem(std::make_shared<CarriedItem>("dust"));
  // Nothing wants the item and no warehouse takes it: the worker keeps it and gets nothing.
  auto slotFor = [](const std::string& type) {
    auto slot = std::make_shared<Slot>();
    slot->initialize(type);
    return slot;
  };
  auto at = [&](double x, const SlotPtr& slot) {
    auto building = kelmora::test::mapObject(map->getObjectLayer(), "b");
    building->prop->setLoc(x, 0);
    buildings.push_back(building);
    auto task = std::make_shared<InputTask>(building, slot, 2, 1);
    queue->addTask(task);
    return task;
  };
  auto other = at(1, slotFor("titanium"));
  dispatch();
  EXPECT_TRUE(peep->getTasks().empty());
  EXPECT_TRUE(peep->getItem());
  auto far = at(300, slotFor("dust"));
  auto near = at(40, slotFor("dust"));
  dispatch();
  EXPECT_EQ(peep->getTasks(), (std::vector<TaskPtr>{near}));
  EXPECT_EQ(near->getReserved(), 1);
  EXPECT_EQ(near->getSlot()->getNumReservedContent(), 1);
  EXPECT_EQ(far->getReserved(), 0);
  EXPECT_EQ(other->getReserved(), 0);
}

}  // namespace
}  // namespace korvane
