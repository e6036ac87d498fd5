// The tasks that send a worker to stay at a building: which staff place a worker may take and is
// given, taking it up, a switched-off place calling back the worker on its way, builders fetching
// the exoskeleton reserved for each of them, and the worker's own walks home, which never enter
// the queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/items/ItemFixture.h"
#include "fakes/FakeWorkers.h"
#include "fakes/FakeWorkplaces.h"
#include "game/core/items/Exoskeleton.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/TaskQueue.h"
#include "platform/core/Random.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

using fakes::StaffPeep;

// Each test runs against the game's own main task queue. Emptying it before and after a test lets
// the queue sizes asserted below count just the tasks that this test put there or caused to be
// made.
struct WorkTasksTest : test::ItemWorldTest {
  WorkTasksTest() {
    // The levels rise from worker (1) to scientist (3). A task takes peeps of its own level or
    // above, so the first test lets a scientist fill a worker's place but keeps a worker out of an
    // engineer's.
    kelmora::config().set("peeps", Value::record({{"worker", Value::record({{"level", 1}})},
                                                  {"engineer", Value::record({{"level", 2}})},
                                                  {"scientist", Value::record({{"level", 3}})}}));
    kelmora::config().set("exoskeleton_efficiency_multiplier", 500);
    queue = game().getMainTaskQueue();
    queue->removeAllTasks();
  }
  ~WorkTasksTest() override { queue->removeAllTasks(); }

  std::shared_ptr<StaffPeep> peep(const std::string& type = "worker") {
    return std::make_shared<StaffPeep>(type, StaffSlot::levelOf(type));
  }
  // Power is set through deserialize, so a test can pick values on either side of the usable
  // minimum: 3.9, 4 and 17 against a minimum of 4.
  std::shared_ptr<Exoskeleton> exoskeleton(double power) {
    auto e = make<Exoskeleton>(Exoskeleton::TYPE);
    e->deserialize(Value::record({{"power", power}}), {});
    return e;
  }
  // The holder must have a slot for the item's type. Space is reserved before the item is placed,
  // and the item itself stays unreserved, so a route planned later can claim it.
  template <typename Holder>
  void store(Holder& holder, const ItemPtr& item) {
    SlotPtr slot = holder.slotOf(item->getType());
    slot->reservePlacing();
    slot->placeContent(item);
  }
  // Planning has effects: getTaskOrder already reserves the staff place and any exoskeleton,
  // before the peep calls take. Call it once per intended walk, as each further call claims more.
  // A refused plan is recorded as a failure and gives an empty list, so the test runs on.
  std::vector<TaskPtr> route(const TaskPtr& task, const PeepPtr& p) {
    auto order = task->getTaskOrder(p, *queue);
    EXPECT_TRUE(order);
    return order ? *order : std::vector<TaskPtr>{};
  }
  // The world position is the cell times 100, so a site at cell (10, 10) stands at (1000, 1000).
  // Tests that compare distances place their warehouses on the same scale. The 11 is the priority
  // that the construction task must report.
  std::shared_ptr<fakes::FakeConstructionSite> site(MapPair cell, int builders) {
    auto s = place<fakes::FakeConstructionSite>("site", cell, {cell.x * 100, cell.y * 100});
    s->setStaff(Value::record({{"worker", builders}}), queue, 11);
    return s;
  }

  std::shared_ptr<TaskQueue> queue;
};

TEST_F(WorkTasksTest, AWorkerNeverTakesAHigherPlaceAndAnEngineerIsGivenTheHighestItMayFill) {
  auto factory = place<fakes::FakeStaffedFactory>("factory", {3, 3});
  factory->setStaff(Value::record({{"worker", 2}, {"engineer", 1}}), queue);
  const TaskPtr workers = factory->workTasks["worker"];
  const TaskPtr engineers = factory->workTasks["engineer"];
  ASSERT_TRUE(isTaskOf<WorkTask>(workers));
  ASSERT_TRUE(isTaskOf<WorkTask>(engineers));

  auto worker = peep("worker");
  auto engineer = peep("engineer");
  EXPECT_TRUE(workers->doesMeetRequirements(worker));
  EXPECT_FALSE(engineers->doesMeetRequirements(worker));
  EXPECT_TRUE(workers->doesMeetRequirements(peep("scientist")));
  // The pick may vary with the random state, so forty seeds are tried. A null answer is accepted:
  // the loop shows that a wrong task is never handed out, not that a task is handed out each time.
  for (int seed = 1; seed <= 40; ++seed) {
    kelmora::Random::seed(seed);
    const TaskPtr forWorker = queue->getBestTask(worker);
    EXPECT_TRUE(!forWorker || forWorker == workers) << seed;
    const TaskPtr forEngineer = queue->getBestTask(engineer);
    EXPECT_TRUE(!forEngineer || forEngineer == engineers) << seed;
  }
  // Once the engineer's place is promised, the engineer is given a worker's place.
  auto first = peep("engineer");
  first->take(route(queue->_getHighestWorkableTask(factory, first), first));
  // The one engineer's place is now reserved, while both worker places are open and level 2 is
  // enough for them.
  EXPECT_EQ(queue->_getHighestWorkableTask(factory, engineer), workers);
}

TEST_F(WorkTasksTest, AWorkerTakingAPlaceHoldsItAndArrivingSetsItToWork) {
  struct Case {
    bool construction;
    const char* status;
  } cases[] = {{false, "Working at factory"}, {true, "Constructing site"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Both cases run in one world, so leftovers of the first would disturb the counts of the
    // second. The building is likewise removed at the end of each pass.
    queue->removeAllTasks();
    std::shared_ptr<Building> building;
    std::shared_ptr<fakes::FakeStaffedFactory> factory;
    std::shared_ptr<fakes::FakeConstructionSite> construction;
    TaskPtr task;
    if (c.construction) {
      construction = site({8, 8}, 2);
      building = construction;
      task = construction->workTasks["worker"];
      EXPECT_TRUE(isTaskOf<ConstructionTask>(task));
      EXPECT_EQ(task->getPriority(), 11);
    } else {
      factory = place<fakes::FakeStaffedFactory>("factory", {3, 3});
      factory->setStaff(Value::record({{"worker", 2}}), queue);
      building = factory;
      task = factory->workTasks["worker"];
    }
    // This is a reference into the building, which the pointers declared outside the branches keep
    // alive for the rest of the pass.
    auto& staff = c.construction ? construction->staff : factory->staff;
    StaffSlotPtr slot = staff.getSlotOfType("worker");
    auto worker = peep();
    worker->take(route(task, worker));
    EXPECT_EQ(worker->getTasks(), (std::vector<TaskPtr>{task}));  // no exoskeleton anywhere
    EXPECT_EQ(slot->getNumReservedContent(), 1);
    // Two places less the one promised leaves 1. The promise alone does not lower getCount: that
    // drops from 2 to 1 on arrival, when the reservation is turned into content and getReserved
    // falls back to 0.
    EXPECT_EQ(task->getNumWork(), 1);
    EXPECT_EQ(worker->getCurrentTask()->getStatusText().toString(),
              std::string("Going to workplace: ") + (c.construction ? "site" : "factory"));
    worker->arrive();
    EXPECT_TRUE(worker->_working);
    EXPECT_EQ(worker->getWorkplace(), building);
    EXPECT_EQ(slot->getContent(), (std::vector<Slot::Content>{worker}));
    EXPECT_EQ(slot->getNumReservedContent(), 0);
    EXPECT_EQ(task->getCount(), 1);
    EXPECT_EQ(task->getReserved(), 0);
    EXPECT_EQ(worker->getStatusText(), c.status);
    game().removeMapObject(building);
  }
}

TEST_F(WorkTasksTest, SwitchingOffAPlaceCallsBackTheWorkerOnItsWayElseSendsThePlacedOneAway) {
  auto factory = place<fakes::FakeStaffedFactory>("factory", {3, 3});
  factory->setStaff(Value::record({{"worker", 2}}), queue);
  const TaskPtr task = factory->workTasks["worker"];
  StaffSlotPtr slot = factory->staff.getSlotOfType("worker");
  // The first worker must arrive before the second sets out. That leaves one place filled and one
  // merely promised, the mix needed to see which of the two is given up first.
  auto placed = peep();
  placed->take(route(task, placed));
  placed->arrive();
  auto walking = peep();
  walking->take(route(task, walking));
  ASSERT_EQ(task->getCount(), 1);
  ASSERT_EQ(task->getReserved(), 1);

  // The promised place goes first, as that costs no running work. Its reservation and its unit of
  // work both vanish, so count and reserved drop from 1 to 0, and the single occupied slot left is
  // the placed worker's.
  factory->disableOneSlot();
  EXPECT_TRUE(walking->getTasks().empty());
  EXPECT_FALSE(walking->getCurrentTask());
  EXPECT_EQ(task->getCount(), 0);
  EXPECT_EQ(task->getReserved(), 0);
  EXPECT_TRUE(task->getPeeps().empty());
  EXPECT_EQ(slot->getNumOccupiedSlots(), 1);
  EXPECT_TRUE(placed->_working);

  // With nobody on the way, the placed worker has to leave. The count stays 0 although a place was
  // vacated, because that place is now disabled and must not be offered again.
  factory->disableOneSlot();
  EXPECT_FALSE(placed->_working);
  EXPECT_FALSE(placed->getWorkplace());
  EXPECT_TRUE(slot->isEmpty());
  EXPECT_EQ(factory->staff.getNumDisabledSlots(), 2);
  EXPECT_EQ(task->getCount(), 0);
}

TEST_F(WorkTasksTest, ABuilderFetchesTheNearestUsableExoskeletonAndGoesWithoutWhenThereIsNone) {
  kelmora::config().set("exoskeleton_min_usable_power", 4);
  auto s = site({10, 10}, 3);
  const TaskPtr build = s->workTasks["worker"];
  // Seen from the site at (1000, 1000), this one is about 141 units away and the far one about
  // 1131, so distance alone would favour it.
  auto near = place<fakes::FakeWarehouse>("near", {9, 9}, {900, 900});
  auto far = place<fakes::FakeMainWarehouse>("far", {2, 2}, {200, 200});

  // Nothing usable: an exoskeleton below the usable power is never fetched.
  store(*near, exoskeleton(3.9));
  auto first = peep();
  // The route holds just the building task, and no fetch task was queued for the weak exoskeleton.
  // The builder's place at the site is reserved all the same, which the last check of this test
  // relies on.
  EXPECT_EQ(route(build, first), (std::vector<TaskPtr>{build}));
  EXPECT_EQ(near->find(Exoskeleton::TYPE)->getNumReservedTaking(), 0);
  EXPECT_EQ(queue->getSize(), 1u);

  // The nearest warehouse that has a usable one: the far one, until the near one gets one.
  auto usableFar = exoskeleton(17);
  store(*far, usableFar);
  auto second = peep();
  auto order = route(build, second);
  ASSERT_EQ(order.size(), 2u);
  // Planning made this task for the second builder alone: one unit, one peep, and a key tied to
  // that peep. It joins the building task in the queue, and the exoskeleton it stands for is no
  // longer free to others.
  auto fetch = std::dynamic_pointer_cast<OutputTask>(order[0]);
  ASSERT_TRUE(fetch);
  EXPECT_EQ(fetch->getBuilding(), far);
  EXPECT_TRUE(fetch->isSinglePeepTask());
  EXPECT_EQ(fetch->getCount(), 1);
  EXPECT_TRUE(fetch->hasUniqueKey(second.get()));
  EXPECT_EQ(order[1], build);
  EXPECT_EQ(queue->getSize(), 2u);
  EXPECT_EQ(far->find(Exoskeleton::TYPE)->getNumUnreservedContent(), 0);

  // A power of 4 equals the configured minimum, so the limit itself counts as usable. The 3.9 one
  // was stored first in the same slot, yet it must be passed over.
  auto usableNear = exoskeleton(4);
  store(*near, usableNear);
  auto third = peep();
  order = route(build, third);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0]->getBuilding(), near);
  third->take(order);
  third->arrive();
  EXPECT_EQ(third->getItem(), usableNear);
  EXPECT_EQ(near->find(Exoskeleton::TYPE)->getContent().size(), 1u);  // the weak one stays
  // The two counters move at different moments. The task counts 1, since only the third builder
  // started its route, while the staff slot counts 3, since planning alone promised a place to
  // each of the three.
  EXPECT_EQ(build->getReserved(), 1);
  EXPECT_EQ(s->staff.getSlotOfType("worker")->getNumReservedContent(), 3);
}

TEST_F(WorkTasksTest, TwoBuildersAtOneSiteEachTakeTheExoskeletonReservedForThem) {
  // The exoskeletons lie in a warehouse (each builder gets a task of its own there), or in a
  // building whose standing output task both builders share.
  for (const bool standing : {false, true}) {
    SCOPED_TRACE(standing ? "standing output task" : "warehouse");
    queue->removeAllTasks();
    // The loop walks a copy of the object list, because removing an object changes the original
    // while it is being iterated.
    for (const auto& object : std::vector<std::shared_ptr<kelmora::MapObject>>(game().getMapObjects())) {
      game().removeMapObject(object);
    }
    auto s = site({10, 10}, 2);
    const TaskPtr build = s->workTasks["worker"];
    // Both have the same power, so strength cannot decide who gets which: the builder planned
    // first is expected to get the one stored first.
    auto older = exoskeleton(17);
    auto newer = exoskeleton(17);
    if (standing) {
      auto maker = place<fakes::FakeProductionBuilding>("maker", {5, 5}, {500, 500});
      store(*maker, older);
      store(*maker, newer);
      queue->addTask(std::make_shared<OutputTask>(maker, maker->find(Exoskeleton::TYPE), 2));
    } else {
      auto warehouse = place<fakes::FakeMainWarehouse>("main_warehouse", {5, 5}, {500, 500});
      store(*warehouse, older);
      store(*warehouse, newer);
    }
    // As the dispatcher hands them out: each route is started before the next is planned.
    auto a = peep();
    auto b = peep();
    const auto routeA = route(build, a);
    a->take(routeA);
    const auto routeB = route(build, b);
    b->take(routeB);
    ASSERT_EQ(routeA.size(), 2u);
    ASSERT_EQ(routeB.size(), 2u);
    // With a standing task both routes begin with the same object, so the task alone cannot tell
    // whose item is whose. The reservation has to remember the peep. In a warehouse the two tasks
    // differ.
    EXPECT_EQ(routeA[0] == routeB[0], standing);
    SlotPtr exoskeletons = routeA[0]->getSlot();
    EXPECT_EQ(exoskeletons->getNumUnreservedContent(), 0);

    // The second builder arrives first and still takes its own.
    b->arrive();
    a->arrive();
    EXPECT_EQ(a->getItem(), older);
    EXPECT_EQ(b->getItem(), newer);
    EXPECT_TRUE(exoskeletons->isEmpty());
    // The first arrival was at the exoskeletons; this second one is at the site and puts each
    // builder to work. Both places are then filled, so the building task has no units left.
    a->arrive();
    b->arrive();
    EXPECT_TRUE(a->_working);
    EXPECT_TRUE(b->_working);
    EXPECT_DOUBLE_EQ(s->efficiency(), 500);
    EXPECT_EQ(build->getCount(), 0);
  }
}

TEST_F(WorkTasksTest, EatAndGoHomeTasksAreTheWorkersOwnAndNeverStarted) {
  auto home = place<fakes::FakeResidence>("house_1", {2, 2});
  auto newHome = place<fakes::FakeResidence>("house_2", {6, 6});
  auto eat = std::make_shared<EatTask>(home);
  auto rest = std::make_shared<GoHomeTask>(home);
  // The two tasks have different classes, so each is converted to TaskPtr to give the list a
  // single element type.
  for (const TaskPtr& task : {TaskPtr(eat), TaskPtr(rest)}) {
    SCOPED_TRACE(task->className());
    EXPECT_EQ(task->getCount(), 1);
    EXPECT_EQ(task->getPriority(), 1);
    EXPECT_FALSE(task->getSlot());
    EXPECT_EQ(task->getDefaultDelay(), 0);
    EXPECT_NE(task->toString().find(task->className()), std::string::npos);
    EXPECT_NE(task->toString().find("house_1"), std::string::npos);
  }
  EXPECT_EQ(eat->getStatusText().toString(), "Going home to eat");
  EXPECT_EQ(rest->getStatusText().toString(), "Going home to rest");

  // Arriving: the residence serves the meal or takes the worker in to rest; no unit is counted off.
  auto worker = peep();
  // The tasks are fulfilled directly, without a route or a reservation. Their count must stay 1 so
  // that the same task can be used again, as it is below once it points to another house.
  eat->fulfill(worker);
  rest->fulfill(worker);
  EXPECT_EQ(home->calls.count("cameToEat"), 1u);
  EXPECT_EQ(home->calls.count("cameToRest"), 1u);
  EXPECT_EQ(eat->getCount(), 1);
  eat->setNewBuilding(newHome);
  eat->fulfill(worker);
  EXPECT_EQ(newHome->calls.count("cameToEat"), 1u);

  // Stopping all work passes the walk home by; the work task goes.
  auto factory = place<fakes::FakeStaffedFactory>("factory", {4, 4});
  factory->setStaff(Value::record({{"worker", 1}}), queue);
  const TaskPtr work = factory->workTasks["worker"];
  auto hungry = peep();
  hungry->take(route(work, hungry));
  // The walk home is put into the list by hand, ahead of the work task, because the queue never
  // hands it out.
  hungry->getTasks().insert(hungry->getTasks().begin(), eat);
  hungry->stopTasks(true);
  EXPECT_EQ(hungry->getTasks(), (std::vector<TaskPtr>{eat}));
  EXPECT_EQ(eat->getCount(), 1);
  EXPECT_EQ(work->getReserved(), 0);
  EXPECT_EQ(work->getCount(), 1);

  // A cancelled task takes the walk home below it along.
  hungry->take(route(work, hungry));
  hungry->getTasks().insert(hungry->getTasks().begin(), eat);
  ASSERT_EQ(hungry->getTasks().size(), 2u);
  // Unlike stopping, cancelling also ends the walk home: its count falls to 0, where the stop left
  // it at 1. The promised staff place is given back too.
  queue->removeTask(work);
  EXPECT_TRUE(hungry->getTasks().empty());
  EXPECT_EQ(eat->getCount(), 0);
  EXPECT_EQ(queue->getSize(), 0u);
  EXPECT_EQ(factory->staff.getSlotOfType("worker")->getNumOccupiedSlots(), 0);
}

}  // namespace
}  // namespace korvane
