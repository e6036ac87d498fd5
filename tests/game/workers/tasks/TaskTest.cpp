// The task base: units taken and fulfilled, cancellation and a worker's giving up, the ignore
// back-off drawn from the shared random source, delays, distances to the building, and kind
// tests through the class tree.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "game/workers/tasks/Task.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Assert.h"
#include "platform/core/Random.h"

namespace korvane {
namespace {

using kelmora::Value;

using test::HeldTask;

// Fixture for the tests that need workers or a drawn building. The plain TEST suites below make
// their tasks with a null building, so they run without a map.
class TaskTest : public test::WalkingTest {
 protected:
  // The caller must keep the returned pointer: a task refers to its workers weakly, as the lock()
  // calls on getPeeps() show.
  std::shared_ptr<Peep> peep() {
    auto p = std::make_shared<Peep>(ground, nullptr);
    p->generateIdentity("worker");
    p->loadConfig("worker", Value::table());
    return p;
  }
};

// A kind test accepts the class itself and its bases, not its subclasses' siblings or a derived
// kind, and a null task is of no kind. The class names are dotted strings of their own, not the
// C++ qualified names.
TEST(TaskKinds, KindTestsFollowTheClassTree) {
  const TaskPtr construction = std::make_shared<ConstructionTask>(nullptr);
  EXPECT_TRUE(isTaskOf<WorkTask>(construction));
  EXPECT_TRUE(isTaskOf<Task>(construction));
  EXPECT_FALSE(isTaskOf<InputTask>(construction));
  EXPECT_FALSE(isTaskOf<ConstructionTask>(std::make_shared<WorkTask>(nullptr)));
  EXPECT_FALSE(isTaskOf<Task>(nullptr));
  EXPECT_STREQ(ConstructionTask::staticClass().name, "korvane.game.tasks.ConstructionTask");
  EXPECT_STREQ(ReturnVehicle::staticClass().name, "korvane.game.tasks.ReturnVehicle");
}

TEST(TaskKinds, ConstructionDefaultsAndStatusTexts) {
  Task plain(nullptr);
  EXPECT_EQ(plain.getCount(), 1);
  EXPECT_EQ(plain.getOriginalCount(), 1);
  EXPECT_EQ(plain.getPriority(), 1);
  // An explicit count of 0 must be kept and not be taken for the default of 1.
  Task empty(nullptr, nullptr, 0.0, 25.0);
  EXPECT_EQ(empty.getCount(), 0);
  EXPECT_EQ(empty.getNumWork(), 0);
  EXPECT_EQ(empty.getPriority(), 25);
  EXPECT_EQ(plain.getStatusText(), Value(""));
  struct Case {
    TaskPtr task;
    const char* text;
  };
  // These tasks have no building, so their status texts must come out without looking one up.
  for (const Case& c : std::vector<Case>{{std::make_shared<EatTask>(nullptr), "Going home to eat"},
                                         {std::make_shared<GoHomeTask>(nullptr), "Going home to rest"},
                                         {std::make_shared<AttackTask>(nullptr), "Going to hive to fight"},
                                         {std::make_shared<UseVehicle>(nullptr), "Taking car for a ride"},
                                         {std::make_shared<ChargeVehicle>(nullptr), "Driving car to garage"},
                                         {std::make_shared<ReturnVehicle>(nullptr), "Driving car to garage"}}) {
    EXPECT_EQ(c.task->getStatusText().toString(), c.text) << c.task->className();
  }
}

TEST_F(TaskTest, FulfilmentTakesAUnitOffBothSidesAndNeverBelowZero) {
  auto a = peep(), b = peep();
  auto task = std::make_shared<HeldTask>(nullptr, nullptr, 2.0);
  task->start(a);
  task->start(b);
  // The same worker may take a second unit, and start does not refuse more takers than units: 2
  // units less 3 reservations leaves -1 open.
  task->start(a);
  EXPECT_EQ(task->getReserved(), 3);
  EXPECT_EQ(task->getNumWork(), -1);
  task->fulfill(b);
  EXPECT_EQ(task->getCount(), 1);
  EXPECT_EQ(task->getReserved(), 2);
  ASSERT_EQ(task->getPeeps().size(), 2u);
  // Fulfilling removes one entry of that worker, not the first in the list: b leaves from the
  // middle and both entries of a remain.
  EXPECT_EQ(task->getPeeps()[0].lock(), a);
  EXPECT_EQ(task->getPeeps()[1].lock(), a);
  task->fulfill(a);
  EXPECT_EQ(task->getCount(), 0);
  EXPECT_EQ(task->getReserved(), 1);
  // Outside the debug switch a programming error goes on, clamped: nothing goes negative.
  kelmora::Assertions::installSwitch();
  // The count is already 0 with one reservation left, so this call lowers the reservation alone;
  // the next one finds neither a unit nor a holder.
  task->fulfill(a);
  task->fulfill(a);
  EXPECT_EQ(task->getCount(), 0);
  EXPECT_EQ(task->getReserved(), 0);
  EXPECT_TRUE(task->getPeeps().empty());
}

// A soft cancel respects mustFinish and a hard one mustFinishHard. In each row 1 of 5 units is
// held: if it is kept, the 4 open ones go, the count is 1 and cancel returns false; otherwise
// everything goes and the result is true, meaning the task may be dropped.
TEST_F(TaskTest, CancellingKeepsOnlyTheUnitsThatMustBeFinished) {
  struct Case {
    const char* what;
    bool mustFinish, mustFinishHard, hard;
    bool result;
    double count;
  };
  for (const Case& c : std::vector<Case>{{"soft, kept", true, false, false, false, 1},
                                         {"hard, not kept", true, false, true, true, 0},
                                         {"hard, kept", false, true, true, false, 1},
                                         {"nothing kept", false, false, false, true, 0}}) {
    SCOPED_TRACE(c.what);
    auto worker = peep();
    auto task = std::make_shared<HeldTask>(nullptr, nullptr, 5.0);
    // The task is put in the worker's own list by hand, so that the last check can tell whether
    // cancel reached the worker.
    worker->getTasks().push_back(task);
    task->start(worker);
    task->mustFinish = c.mustFinish;
    task->mustFinishHard = c.mustFinishHard;
    EXPECT_EQ(task->cancel(c.hard), c.result);
    EXPECT_EQ(task->getCount(), c.count);
    EXPECT_EQ(task->getReserved(), c.count);
    EXPECT_EQ(task->getPeeps().size(), static_cast<std::size_t>(c.count));
    // A worker that lost its unit was told and dropped the task.
    EXPECT_EQ(worker->getTasks().empty(), c.result);
  }
  // Nobody holds a unit: the count goes to 0 and the task may go.
  auto idle = std::make_shared<HeldTask>(nullptr, nullptr, 4.0);
  EXPECT_TRUE(idle->cancel(false));
  EXPECT_EQ(idle->getCount(), 0);
}

// Giving up also drops the open units: of 6 with two holders, 1 is left once a goes, not 5. With
// mustFinishHard set the worker is refused and its reservation stays.
TEST_F(TaskTest, AWorkerGivingUpSetsTheCountToWhatOthersStillHold) {
  auto a = peep(), b = peep();
  auto task = std::make_shared<HeldTask>(nullptr, nullptr, 6.0);
  task->start(a);
  task->start(b);
  EXPECT_TRUE(task->peepCancelingTask(a));
  EXPECT_EQ(task->getReserved(), 1);
  EXPECT_EQ(task->getCount(), 1);
  task->mustFinishHard = true;
  EXPECT_FALSE(task->peepCancelingTask(b));
  EXPECT_EQ(task->getReserved(), 1);
  // The one unit given back is a's; the refused attempt by b must not add another.
  EXPECT_EQ(task->givenBack, 1);
}

// Unlike giving up, an abort leaves the count alone and releases just the reservation, so all 3
// units can be taken again.
TEST_F(TaskTest, AnAbortGivesTheUnitBackAsOpenWork) {
  auto worker = peep();
  auto task = std::make_shared<HeldTask>(nullptr, nullptr, 3.0);
  worker->getTasks().push_back(task);
  task->start(worker);
  task->abort(worker);
  EXPECT_EQ(task->getCount(), 3);
  EXPECT_EQ(task->getReserved(), 0);
  EXPECT_EQ(task->getNumWork(), 3);
  EXPECT_TRUE(worker->getTasks().empty());
  // Without a unit nothing happens.
  task->abort(worker);
  EXPECT_EQ(task->givenBack, 1);
}

TEST_F(TaskTest, DistanceIsManhattanToTheBuildingsDrawnObject) {
  auto building = kelmora::test::mapObject(map->getObjectLayer(), "b");
  building->prop->setLoc(100, -50);
  Task task(building);
  // From (40, 10) to (100, -50) it is 60 across and 60 down, which add up to 120 where a straight
  // line would be about 85.
  EXPECT_EQ(task.getProximity(40, 10), 60 + 60);
  // A building without its drawn object, or none at all, is at distance 0.
  building->destroy();
  EXPECT_EQ(task.getProximity(40, 10), 0);
  EXPECT_EQ(Task(nullptr).getProximity(40, 10), 0);
  // Letting go of the building must leave the task usable: the distance is still 0.
  building.reset();
  EXPECT_EQ(task.getProximity(40, 10), 0);
}

// A delay of 0 is no delay. Of 0.5, an update of 0.3 leaves 0.2, and the task is free as soon as
// the rest reaches 0.
TEST(TaskDelay, ADelayCountsDown) {
  Task task(nullptr);
  EXPECT_FALSE(task.isDelayed());
  task.delay();  // the default delay of the base is 0
  EXPECT_FALSE(task.isDelayed());
  task.delay(0.5);
  task.update(0.3);
  EXPECT_TRUE(task.isDelayed());
  task.update(0.2);
  EXPECT_FALSE(task.isDelayed());
}

// Up to and including priority 10 the length is 20 to 40 and may be fractional. Above it, 1300 /
// priority^1.5 is scaled by 0.2 to 1 and rounded up. For 12 that is 31.27, so 6.25 gives 7 and
// 31.27 gives 32; for 120 it is below 1, so the length is 1 whatever the draw.
TEST(TaskBackOff, LengthsFollowThePriorityOnTheSharedRandomSource) {
  struct Case {
    double priority, low, high;
    bool whole;
  };
  for (const Case& c : std::vector<Case>{{8, 20, 40, false},
                                         {10, 20, 40, false},
                                         {12, 7, 32, true},
                                         {25, 3, 11, true},
                                         {50, 1, 4, true},
                                         {100, 1, 2, true},
                                         {120, 1, 1, true}}) {
    SCOPED_TRACE(c.priority);
    Task task(nullptr, nullptr, 1.0, c.priority);
    double seenLow = 1e9, seenHigh = -1;
    for (int seed = 1; seed <= 300; ++seed) {
      kelmora::Random::seed(seed);
      const double u = kelmora::Random::next();
      // Rewinding lets the call below draw the same u, which also pins it to using its first draw
      // for the length.
      kelmora::Random::seed(seed);
      const double s = task._getSecondsToIgnore();
      const double expected = c.priority <= 10 ? 40 * (0.5 + 0.5 * u)
                                               : std::max(1.0, std::ceil(1300 / std::pow(c.priority, 1.5) * (0.2 + 0.8 * u)));
      EXPECT_DOUBLE_EQ(s, expected);
      if (c.whole) {
        EXPECT_EQ(s, std::floor(s));
      }
      seenLow = std::min(seenLow, s);
      seenHigh = std::max(seenHigh, s);
    }
    EXPECT_GE(seenLow, c.low);
    EXPECT_LE(seenHigh, c.high);
    // Rounded lengths reach both ends exactly within 300 seeds. Fractional ones merely come near
    // 20 and 40, so they are checked against the bounds alone.
    if (c.whole) {
      EXPECT_EQ(seenLow, c.low);
      EXPECT_EQ(seenHigh, c.high);
    }
  }
}

}  // namespace
}  // namespace korvane
