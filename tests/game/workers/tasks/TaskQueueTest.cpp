// The colony's task queue: priority order, removal that keeps what workers must finish, searches
// by kind, the end of back-offs on game time, and the best-task choice checked draw by draw
// against the shared random source.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "fakes/TaskSites.h"
#include "fakes/TestWorld.h"
#include "game/core/items/Slot.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane {
namespace {

using kelmora::Value;
using test::HeldTask;

// Fixture on the walking-test ground with one worker at the origin, so a building's x alone gives
// its distance. The choice tests work as a model against the real queue: drawsFrom reads the
// numbers a seed will give, the test works out the expected task from them, and getBestTask then
// runs from the same seed. A change in the number or order of draws inside getBestTask therefore
// breaks these tests even if the choice is still sensible.
class TaskQueueTest : public test::WalkingTest {
 protected:
  // The world the workers ask, with the controllers of the core and the workers.
  std::shared_ptr<fakes::TestWorld> world = fakes::TestWorld::withControllers();

  void SetUp() override {
    WalkingTest::SetUp();
    // The base SetUp may skip the test. Returning here keeps the worker from being built on a
    // ground that was not set up.
    if (IsSkipped()) return;
    worker = std::make_shared<Peep>(ground, nullptr);
    worker->generateIdentity("worker");
    worker->loadConfig("worker", Value::record({{"level", 1}}));
    worker->prop->setLoc(0, 0);
  }
  // A building drawn at (x, y).
  std::shared_ptr<kelmora::MapObject> building(double x, double y = 0) {
    auto b = kelmora::test::mapObject(map->getObjectLayer(), "b");
    b->prop->setLoc(x, y);
    // The fixture holds the buildings because a task does not keep its building alive; a later
    // test pops one from this list to make it vanish.
    buildings.push_back(b);
    return b;
  }
  // Each call makes its own building, so tasks added this way never share one. Tests that need
  // several tasks at one site build them by hand.
  template <typename Kind = HeldTask>
  std::shared_ptr<Kind> add(double priority, double x, double count = 1) {
    auto t = std::make_shared<Kind>(building(x), nullptr, count, priority);
    queue.addTask(t);
    return t;
  }
  // The draws the choice will make from this seed, in order.
  static std::vector<double> drawsFrom(int seed, int n) {
    kelmora::Random::seed(seed);
    std::vector<double> u;
    for (int i = 0; i < n; ++i) u.push_back(kelmora::Random::next());
    // Seeding again rewinds the source, so the next getBestTask consumes the very numbers just
    // returned. Nothing else may draw between this call and the choice.
    kelmora::Random::seed(seed);
    return u;
  }

  TaskQueue queue;
  std::shared_ptr<Peep> worker;
  std::vector<std::shared_ptr<kelmora::MapObject>> buildings;
};

// Deletion and setPriority leave the remaining order alone; addTask is what sorts. Low is raised
// from 1 to 99 but stays behind high (30) until other is added, and then the list reads 99, 30, 2.
TEST_F(TaskQueueTest, TasksComeHighestPriorityFirstAndDeletionKeepsTheOrder) {
  auto low = add(1, 0), high = add(30, 0), mid = add(5, 0);
  EXPECT_EQ(queue.getTasks(), (std::vector<TaskPtr>{high, mid, low}));
  queue.deleteTask(mid);
  EXPECT_EQ(queue.getTasks(), (std::vector<TaskPtr>{high, low}));
  // A changed priority moves only at the next sort, after an addition.
  low->setPriority(99);
  EXPECT_EQ(queue.getTasks(), (std::vector<TaskPtr>{high, low}));
  auto other = add(2, 0);
  EXPECT_EQ(queue.getTasks(), (std::vector<TaskPtr>{low, high, other}));
}

TEST_F(TaskQueueTest, RemovingATaskAWorkerMustFinishLeavesItWithTheKeptUnits) {
  auto kept = add(1, 0, 4);
  // Of the 4 units one is held, so a soft removal drops the 3 open ones and leaves the task queued
  // with count 1.
  kept->mustFinish = true;
  kept->start(worker);
  queue.removeTask(kept);
  ASSERT_EQ(queue.getSize(), 1u);
  EXPECT_EQ(kept->getCount(), 1);
  // Hard, the unit is not kept.
  queue.removeTask(kept, true);
  EXPECT_EQ(queue.getSize(), 0u);

  auto a = add(1, 0), b = add(1, 0);
  // Here b has a holder and the hard flag, so it outlives removeAllTasks, while a has no holder
  // and its count falls to 0.
  b->mustFinishHard = true;
  b->start(worker);
  queue.removeAllTasks();
  EXPECT_EQ(queue.getTasks(), (std::vector<TaskPtr>{b}));
  EXPECT_EQ(a->getCount(), 0);
}

TEST_F(TaskQueueTest, FinishedAndAbortedRouteTasksLeaveTheQueue) {
  // The tasks go into the world's main queue, not the fixture's, because fulfill and abort take a
  // finished task out of that one.
  auto& main = *GameWorld::instance().getMainTaskQueue();
  auto site = building(0);
  auto standing = std::make_shared<HeldTask>(site, nullptr, 1.0);
  auto route = std::make_shared<HeldTask>(site, nullptr, 1.0);
  route->setRemoveOnCompletion(true);
  auto single = std::make_shared<HeldTask>(site, nullptr, 3.0);
  single->setSinglePeepTask(true);
  for (auto& t : {standing, route, single}) {
    main.addTask(t);
    t->start(worker);
  }
  standing->fulfill(worker);
  route->fulfill(worker);
  // The abort takes the single-worker task out of the queue although all its 3 units are open
  // again; the count is left untouched.
  single->abort(worker);
  // The standing task waits at count 0 for its building; the others are gone.
  EXPECT_EQ(main.getTasks(), (std::vector<TaskPtr>{standing}));
  EXPECT_EQ(standing->getCount(), 0);
  EXPECT_EQ(single->getCount(), 3);
}

// The type search skips done, whose count is 0, while the building search returns it too. Both
// take a subclass for its base, so clearing the site by WorkTask also removes the
// ConstructionTask.
TEST_F(TaskQueueTest, SearchesByKindIncludeSubclassesAndOnlyTasksWithWork) {
  auto site = building(0);
  auto work = std::make_shared<WorkTask>(site, nullptr, 1.0, 3.0);
  auto construction = std::make_shared<ConstructionTask>(site, nullptr, 1.0, 2.0);
  auto done = std::make_shared<WorkTask>(site, nullptr, 0.0, 1.0);
  auto elsewhere = add<InputTask>(4, 100);
  for (auto& t : {TaskPtr(work), TaskPtr(construction), TaskPtr(done)}) queue.addTask(t);
  EXPECT_EQ(queue.getTasksByType(WorkTask::staticClass()), (std::vector<TaskPtr>{work, construction}));
  EXPECT_EQ(queue.getTasksByType(WorkTask::staticClass(), [&](const TaskPtr& t) { return t != work; }),
            (std::vector<TaskPtr>{construction}));
  EXPECT_EQ(queue._getTasksOfBuilding(site), (std::vector<TaskPtr>{work, construction, done}));
  EXPECT_EQ(queue._getTasksOfBuilding(site, &ConstructionTask::staticClass()), (std::vector<TaskPtr>{construction}));

  queue.clearTasksForBuilding(site, &WorkTask::staticClass());
  EXPECT_EQ(queue.getTasks(), (std::vector<TaskPtr>{elsewhere}));
  queue.prioritizeBuilding(elsewhere->getBuilding(), 12);
  EXPECT_EQ(elsewhere->getPriority(), 12);
  // The new priority alone does not mark a task as prioritised; the site test further down sets
  // the building's own flag first, and there the mark follows.
  EXPECT_FALSE(elsewhere->isPrioritized());

  // A building that is gone leaves its tasks without work.
  auto gone = add<InputTask>(1, 50);
  // The building of gone was the last one added, so this drops the fixture's reference to it.
  buildings.pop_back();
  EXPECT_FALSE(gone->hasWork());
}

// A building's tasks come in list order whichever way the queue changed since the last look:
// tasks of several buildings interleaved and reordered by priority, removals noted but not yet
// dropped, a new task sorting in between, a meal moved to a new house, a building cleared.
TEST_F(TaskQueueTest, ABuildingsTasksFollowTheListThroughAdditionsRemovalsAndMoves) {
  auto a = building(0), b = building(10), c = building(20);
  auto task = [&](const std::shared_ptr<kelmora::MapObject>& site, double priority) {
    auto t = std::make_shared<HeldTask>(site, nullptr, 1.0, priority);
    queue.addTask(t);
    return TaskPtr(t);
  };
  // Pushed low to high: the list runs the other way, and ties keep their push order.
  const TaskPtr a1 = task(a, 1), b1 = task(b, 2), a2 = task(a, 3), c1 = task(c, 3), b2 = task(b, 4), a3 = task(a, 5);
  auto meal = std::make_shared<EatTask>(a);
  queue.addTask(meal);  // priority 1, after a1 in the list
  using Tasks = std::vector<TaskPtr>;
  struct Case {
    const char* what;
    std::function<void()> change;
    Tasks ofA, ofB, ofC;
  };
  // Added part way, sorting in between b's others.
  const TaskPtr b3 = std::make_shared<HeldTask>(b, nullptr, 1.0, 3.0);
  // The changes build on each other, so the rows must stay in this order. For example b3 (3) lands
  // after c1 in the list, which for building b means between b2 (4) and b1 (2).
  const Case cases[] = {
      {"as pushed", [] {}, {a3, a2, a1, meal}, {b2, b1}, {c1}},
      {"a removal noted", [&] { queue.deleteTask(a2); }, {a3, a1, meal}, {b2, b1}, {c1}},
      {"a new task between", [&] { queue.addTask(b3); }, {a3, a1, meal}, {b2, b3, b1}, {c1}},
      {"a meal moved", [&] { meal->setNewBuilding(c); }, {a3, a1}, {b2, b3, b1}, {c1, meal}},
      {"a building cleared", [&] { queue.clearTasksForBuilding(b); }, {a3, a1}, {}, {c1, meal}},
  };
  for (const Case& k : cases) {
    k.change();
    // All three buildings are asked after every change, including those the change did not touch,
    // so an answer left over from the previous step would show up.
    EXPECT_EQ(queue._getTasksOfBuilding(a), k.ofA) << k.what;
    EXPECT_EQ(queue._getTasksOfBuilding(b), k.ofB) << k.what;
    EXPECT_EQ(queue._getTasksOfBuilding(c), k.ofC) << k.what;
  }
  EXPECT_EQ(queue._getTasksOfBuilding(c, &EatTask::staticClass()), (Tasks{meal}));
  // Moving the meal changed its building but not its place: it still comes last in the whole list.
  EXPECT_EQ(queue.getTasks(), (Tasks{a3, c1, a1, meal}));
}

TEST_F(TaskQueueTest, ABuildingsReachAndPriorityReachItsTasks) {
  auto site = std::make_shared<test::Site>(map->getObjectLayer());
  site->loadConfig("site", Value::record({{"rotations", Value::list({Value::record({{"size", Value::list({1, 1})}})})}}));
  auto staff = std::make_shared<WorkTask>(site, nullptr, 2.0, 3.0);
  queue.addTask(staff);
  // An unreachable site hides its tasks from the choice without cancelling them: the count stays
  // 2, so the work is there again once the site can be reached.
  site->reachable = false;
  EXPECT_FALSE(staff->hasWork());
  EXPECT_FALSE(queue.getBestTask(worker));
  EXPECT_EQ(staff->getCount(), 2);
  site->reachable = true;
  EXPECT_TRUE(staff->hasWork());

  site->prioritized = true;
  queue.prioritizeBuilding(site, 40);
  EXPECT_TRUE(staff->isPrioritized());
  EXPECT_EQ(staff->getPriority(), 40);
  EXPECT_EQ(staff->getStatusText().toString(), "Going to workplace: site");
}

TEST_F(TaskQueueTest, TheMerchantsDeliveryClearsOnlyTheTasksOfCatalogueGoods) {
  // Three categories are catalogued and "nothing" is left out on purpose. Of the goods here the
  // merchant clears just the resource; collectable, special and uncatalogued items stay, as does
  // the staff task, which has no slot.
  kelmora::config().set("items", Value::record({{"ore", Value::record({{"category", "resource"}, {"singular", "Ore"}})},
                                                {"relic", Value::record({{"category", "collectable"}})},
                                                {"badge", Value::record({{"category", "special"}})}}));
  auto site = std::make_shared<test::Site>(map->getObjectLayer());
  site->loadConfig("site", Value::record({{"rotations", Value::list({Value::record({{"size", Value::list({1, 1})}})})}}));
  auto slotOf = [](const char* type) {
    auto slot = std::make_shared<Slot>();
    slot->initialize(type);
    return slot;
  };
  auto ore = std::make_shared<InputTask>(site, slotOf("ore"), 3.0);
  auto relic = std::make_shared<InputTask>(site, slotOf("relic"), 1.0);
  auto badge = std::make_shared<InputTask>(site, slotOf("badge"), 1.0);
  auto unknown = std::make_shared<InputTask>(site, slotOf("nothing"), 1.0);
  auto staff = std::make_shared<WorkTask>(site, nullptr, 1.0);
  for (const TaskPtr& t : std::vector<TaskPtr>{ore, relic, badge, unknown, staff}) queue.addTask(t);
  EXPECT_EQ(ore->getStatusText().toString(), "Delivering Ore to site");
  EXPECT_EQ(std::make_shared<OutputTask>(site, slotOf("ore"))->getStatusText().toString(), "Taking Ore from site");
  queue.clearTasksForBuildingMerchant(site);
  EXPECT_EQ(queue.getTasks(), (std::vector<TaskPtr>{relic, badge, unknown, staff}));
}

TEST_F(TaskQueueTest, ABackOffEndsAtTheFirstUpdatePastItsEndInGameTime) {
  auto t = add(25, 0);
  kelmora::Random::seed(5);
  t->setIgnored(true);
  const double end = t->getIgnoredTime();
  const double now = GameWorld::instance().getTime();
  // For priority 25 the length is 1300 / 125 = 10.4 times a factor from 0.2 to 1, rounded up: 2.08
  // gives 3 and 10.4 gives 11.
  EXPECT_GE(end - now, 3);
  EXPECT_LE(end - now, 11);
  EXPECT_FALSE(t->hasWork());
  EXPECT_FALSE(queue.getBestTask(worker));
  // This stops half a second short of the end, and the next step passes it by half a second. The
  // update call is what lifts the back-off, so each check follows one.
  kelmora::Engine::get().stepSeconds(end - now - 0.5, 0.25);
  queue.update();
  EXPECT_TRUE(t->isIgnored());
  kelmora::Engine::get().stepSeconds(1, 0.25);
  queue.update();
  EXPECT_FALSE(t->isIgnored());
  EXPECT_EQ(queue.getBestTask(worker), t);
}

// Three ways to have no work: an empty queue, a count of 0, and a single unit that is already
// held.
TEST_F(TaskQueueTest, NothingToChooseGivesNothing) {
  EXPECT_FALSE(queue.getBestTask(worker));
  add(3, 0, 0);
  auto held = add(3, 0, 1);
  held->start(worker);
  EXPECT_FALSE(queue.getBestTask(worker));
}

// Each task with work draws a number and is looked at if it is at most 0.2; if none is, all are.
// The threshold is floor(u * top priority) + 1, and the nearest task that reaches it wins. With
// draws 0.1, 0.15, 0.03 both are seen and the threshold is 1, so near wins; with 0.5 last it is 13
// and far wins.
TEST_F(TaskQueueTest, TheThresholdDecidesBetweenANearLowTaskAndAFarHighOne) {
  auto far = add(25, 500), near = add(1, 10);
  int nearWins = 0;
  for (int seed = 1; seed <= 400; ++seed) {
    const auto u = drawsFrom(seed, 3);  // far, near, then the threshold
    const bool farSeen = u[0] <= 0.2, nearSeen = u[1] <= 0.2;
    const bool fallback = !farSeen && !nearSeen;
    const double max = (farSeen || fallback) ? 25 : 1;
    const double d = std::floor(u[2] * max) + 1;
    const TaskPtr expected = ((nearSeen || fallback) && d <= 1) ? TaskPtr(near) : TaskPtr(far);
    const TaskPtr got = queue.getBestTask(worker);
    ASSERT_EQ(got, expected) << seed;
    if (got == near) ++nearWins;
  }
  // Without a near win among the seeds, the loop would not have tested the threshold at all.
  EXPECT_GT(nearWins, 0);
}

// The threshold is whole but the priority is not: from u = 24 / 24.6, about 0.976, the threshold
// is 25, which 24.6 does not reach. The first draw does not matter, since a lone task is looked at
// either way.
TEST_F(TaskQueueTest, AFractionalTopPriorityCanDrawAThresholdNoTaskReaches) {
  add(24.6, 0);
  int nothing = 0;
  for (int seed = 1; seed <= 400; ++seed) {
    const auto u = drawsFrom(seed, 2);
    const bool expectNothing = std::floor(u[1] * 24.6) + 1 == 25;
    EXPECT_EQ(!queue.getBestTask(worker), expectNothing) << seed;
    if (expectNothing) ++nothing;
  }
  EXPECT_GT(nothing, 0);
}

// The work task gets no draw and cannot be chosen, yet its priority counts in the fallback. If the
// delivery's draw is above 0.2 the top is 30, so a last draw of 0.5 gives threshold 16 and no
// task; if it is seen, the top is 2 and it always passes.
TEST_F(TaskQueueTest, OnlyDeliveriesStillTakeTheThresholdFromEveryTaskWithWork) {
  add<WorkTask>(30, 0);
  auto delivery = add<InputTask>(2, 0);
  int nothing = 0;
  for (int seed = 1; seed <= 300; ++seed) {
    const auto u = drawsFrom(seed, 2);  // only the delivery is drawn for, then the threshold
    const double max = u[0] <= 0.2 ? 2 : 30;
    const bool expectDelivery = std::floor(u[1] * max) + 1 <= 2;
    const TaskPtr got = queue.getBestTask(worker, true);
    EXPECT_EQ(got, expectDelivery ? TaskPtr(delivery) : nullptr) << seed;
    if (!got) ++nothing;
  }
  EXPECT_GT(nothing, 0);
}

TEST_F(TaskQueueTest, APrioritisedTaskIsLookedAtHalfTheTime) {
  auto far = add(25, 500), near = add(1, 10);
  // The mark raises the chance of being looked at from 0.2 to 0.5, while the priority stays 1.
  // With draws of 0.4 for both tasks near is seen alone, the top is 1 and near wins.
  near->prioritize(true, 1);
  for (int seed = 1; seed <= 300; ++seed) {
    const auto u = drawsFrom(seed, 3);
    const bool farSeen = u[0] <= 0.2, nearSeen = u[1] <= 0.5;
    const bool fallback = !farSeen && !nearSeen;
    const double max = (farSeen || fallback) ? 25 : 1;
    const bool nearExpected = (nearSeen || fallback) && std::floor(u[2] * max) + 1 <= 1;
    EXPECT_EQ(queue.getBestTask(worker), nearExpected ? TaskPtr(near) : TaskPtr(far)) << seed;
  }
}

// Both lie 40 away and share priority 3, so any threshold from 1 to 3 admits both, and the third
// draw need not be modelled.
TEST_F(TaskQueueTest, AtEqualDistancesTheFirstInListOrderWins) {
  auto first = add(3, 40), second = add(3, -40);
  for (int seed = 1; seed <= 100; ++seed) {
    const auto u = drawsFrom(seed, 2);
    // Only a second task looked at alone wins; both (or neither, the fallback) give the first.
    const bool secondAlone = u[0] > 0.2 && u[1] <= 0.2;
    EXPECT_EQ(queue.getBestTask(worker), secondAlone ? TaskPtr(second) : TaskPtr(first)) << seed;
  }
}

}  // namespace
}  // namespace korvane
