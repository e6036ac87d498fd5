// Delivery routes on foot: the partner or warehouse is the one nearest to the task's building
// (not to the worker), a wreckage is never a warehouse source or destination, a full warehouse is
// passed over, every item and place of the route is held at once, and a cancelled or aborted
// route gives every reservation back and leaves no temporary task behind. Fulfilling the route
// moves one item from the source slot into the destination slot.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/items/ItemFixture.h"
#include "game/core/items/Slot.h"
#include "game/workers/units/WalkingGround.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "platform/core/Assert.h"

namespace korvane {
namespace {

using fakes::FakeProductionBuilding;
using fakes::FakeWarehouse;
using fakes::FakeWreckage;
using kelmora::MapPair;
using kelmora::Value;

// The colony's ground before its reach is known: no cell reached, no roads, no paths.
class BareGround : public WalkingGround {
 public:
  explicit BareGround(std::shared_ptr<kelmora::Map> map) : _map(std::move(map)) {}
  std::shared_ptr<kelmora::Map> getMap() const override { return _map; }
  std::shared_ptr<kelmora::Pathfinder> getPathfinder() const override { return nullptr; }
  std::shared_ptr<kelmora::PathCache> getPathCache() const override { return nullptr; }
  bool isFilled(const MapPair&) const override { return false; }
  std::optional<double> getRoadSpeed(const MapPair&) const override { return std::nullopt; }

 private:
  std::shared_ptr<kelmora::Map> _map;
};

struct DeliveryRouteTest : test::ItemWorldTest {
  DeliveryRouteTest() { colony(); }

  TaskQueue& queue() { return *game().getMainTaskQueue(); }
  PeepPtr peep() {
    if (!ground) ground = std::make_shared<BareGround>(game().sharedColonyMap());
    auto p = std::make_shared<Peep>(ground, game().getMainTaskQueue());
    peeps.push_back(p);
    return p;
  }
  // A building at the cell whose slot of the type holds n items.
  template <typename B = FakeProductionBuilding>
  std::shared_ptr<B> building(const std::string& id, MapPair cell, const std::string& type = "", int items = 0) {
    auto b = place<B>(id, cell);
    if (!type.empty()) fill(b->slotOf(type), items);
    return b;
  }
  void fill(const SlotPtr& slot, int items) {
    for (int i = 0; i < items; ++i) {
      slot->reservePlacing();
      slot->placeContent(make(slot->getType()));
    }
  }
  template <typename Kind>
  std::shared_ptr<Kind> standing(const std::shared_ptr<FakeProductionBuilding>& b, const std::string& type, double count) {
    auto task = std::make_shared<Kind>(b, b->slotOf(type), count, 5);
    queue().addTask(task);
    return task;
  }
  // The route as the dispatcher hands it out: planned, loaded reversed and started.
  std::vector<TaskPtr> take(const TaskPtr& task, const PeepPtr& p) {
    auto order = task->getTaskOrder(p, queue());
    if (!order) return {};
    p->getTasks().assign(order->rbegin(), order->rend());
    for (const auto& entry : p->getTasks()) entry->start(p);
    return *order;
  }
  static void expectHeld(const SlotPtr& slot, int placing, int taking) {
    EXPECT_EQ(slot->getNumReservedContent(), placing) << slot->getType();
    EXPECT_EQ(slot->getNumReservedTaking(), taking) << slot->getType();
  }

  std::shared_ptr<BareGround> ground;
  std::vector<PeepPtr> peeps;
};

TEST_F(DeliveryRouteTest, AnInputTaskFetchesFromTheOutputTaskNearestToItsBuildingNotToTheWorker) {
  auto factory = building("factory", {10, 10});
  auto input = standing<InputTask>(factory, "dust", 3);
  auto nearWorker = building("mine_a", {1, 1}, "dust", 2);
  auto nearFactory = building("mine_b", {11, 13}, "dust", 2);
  auto wreck = building<FakeWreckage>("wreck", {10, 11}, "dust", 1);  // its own output task pairs too
  auto farOutput = standing<OutputTask>(nearWorker, "dust", 2);
  auto nearOutput = standing<OutputTask>(nearFactory, "dust", 2);
  auto p = peep();

  auto route = take(input, p);
  EXPECT_EQ(route, (std::vector<TaskPtr>{nearOutput, input}));  // one item on foot, however much work
  expectHeld(nearFactory->slotOf("dust"), 0, 1);
  expectHeld(nearWorker->slotOf("dust"), 0, 0);
  expectHeld(factory->slotOf("dust"), 1, 0);
  EXPECT_EQ(input->getNumWork(), 2);
  EXPECT_EQ(nearOutput->getNumWork(), 1);

  // A wreckage's output task is a partner like any other.
  auto wreckOutput = std::make_shared<OutputTask>(wreck, wreck->slotOf("dust"), 1, 5);
  queue().addTask(wreckOutput);
  EXPECT_EQ(take(input, peep()), (std::vector<TaskPtr>{wreckOutput, input}));
  (void)farOutput;
}

TEST_F(DeliveryRouteTest, WithoutAPartnerTheNearestWarehouseHoldingTheItemGivesItButNeverAWreckage) {
  auto factory = building("factory", {10, 10});
  auto input = standing<InputTask>(factory, "dust", 2);
  building<FakeWreckage>("wreck", {10, 11}, "dust", 5);
  auto empty = building<FakeWarehouse>("empty_store", {11, 11});
  auto reserved = building<FakeWarehouse>("claimed_store", {11, 12}, "dust", 1);
  reserved->slotOf("dust")->reserveTaking();  // its only item is someone else's
  auto store = building<FakeWarehouse>("store", {15, 17}, "dust", 4);
  const std::size_t before = queue().getSize();

  auto route = take(input, peep());
  ASSERT_EQ(route.size(), 2u);
  const TaskPtr& source = route[0];
  EXPECT_TRUE(isTaskOf<OutputTask>(source));
  EXPECT_EQ(source->getBuilding(), store);
  EXPECT_TRUE(source->isSinglePeepTask());
  EXPECT_EQ(source->getCount(), 1);
  EXPECT_EQ(source->getNumWork(), 0);  // no work for anyone else
  EXPECT_EQ(queue().getSize(), before + 1);
  expectHeld(store->slotOf("dust"), 0, 1);
  expectHeld(factory->slotOf("dust"), 1, 0);
  (void)empty;
}

TEST_F(DeliveryRouteTest, AnOutputTaskDeliversToTheNearestInputTaskOrElseTheNearestWarehouseWithRoom) {
  auto mine = building("mine", {10, 10}, "dust", 3);
  auto output = standing<OutputTask>(mine, "dust", 3);

  // No input task: the full warehouse and the wreckage beside the mine are passed over.
  building<FakeWreckage>("wreck", {10, 11});
  auto full = building<FakeWarehouse>("full_store", {11, 11}, "dust", 2);
  full->maxItemsPerType = 2;
  auto store = building<FakeWarehouse>("store", {14, 16});
  auto route = take(output, peep());
  ASSERT_EQ(route.size(), 2u);
  EXPECT_EQ(route[0], output);
  EXPECT_TRUE(isTaskOf<InputTask>(route[1]));
  EXPECT_EQ(route[1]->getBuilding(), store);
  EXPECT_TRUE(route[1]->isSinglePeepTask());
  expectHeld(store->slotOf("dust"), 1, 0);
  expectHeld(full->slotOf("dust"), 0, 0);
  expectHeld(mine->slotOf("dust"), 0, 1);

  // An input task wins over a warehouse; the one nearest to the mine, not to the worker.
  auto farFactory = building("far_factory", {1, 1});
  auto nearFactory = building("near_factory", {11, 12});
  standing<InputTask>(farFactory, "dust", 4);
  auto nearInput = standing<InputTask>(nearFactory, "dust", 4);
  auto p = peep();
  EXPECT_EQ(take(output, p), (std::vector<TaskPtr>{output, nearInput}));
  expectHeld(nearFactory->slotOf("dust"), 1, 0);
  expectHeld(mine->slotOf("dust"), 0, 2);
}

TEST_F(DeliveryRouteTest, NoSourceOrDestinationStartsABackOffAndAnUndrawnBuildingHasNoRouteAndNoBackOff) {
  auto factory = building("factory", {10, 10});
  auto input = standing<InputTask>(factory, "dust", 2);
  auto mine = building("mine", {5, 5}, "titanium", 1);
  auto output = standing<OutputTask>(mine, "titanium", 1);
  building<FakeWreckage>("wreck", {10, 11}, "dust", 3);  // holds dust, takes nothing
  for (const TaskPtr& task : {TaskPtr(input), TaskPtr(output)}) {
    SCOPED_TRACE(task->className());
    EXPECT_FALSE(task->getTaskOrder(peep(), queue()));
    EXPECT_TRUE(task->isIgnored());
    EXPECT_FALSE(task->hasWork());
  }
  expectHeld(factory->slotOf("dust"), 0, 0);
  expectHeld(mine->slotOf("titanium"), 0, 0);

  kelmora::Assertions::installSwitch();
  auto slot = std::make_shared<Slot>();
  slot->initialize("dust");
  for (const TaskPtr& task : {TaskPtr(std::make_shared<InputTask>(nullptr, slot, 2, 1)),
                              TaskPtr(std::make_shared<OutputTask>(nullptr, slot, 2, 1))}) {
    EXPECT_FALSE(task->getTaskOrder(nullptr, queue())) << task->className();
    EXPECT_FALSE(task->isIgnored());
  }
  expectHeld(slot, 0, 0);
  kelmora::Assertions::uninstallSwitch();
}

// Cancelling either end, hard or soft, or aborting, gives every reservation of the route back
// and leaves no temporary warehouse task in the queue.
TEST_F(DeliveryRouteTest, CancelAndAbortGiveBackEveryReservationOfTheRoute) {
  enum How { RemoveStanding, RemoveStandingHard, RemoveSource, Abort };
  struct Case {
    const char* name;
    bool partner;
    How how;
  } cases[] = {{"partner, standing removed", true, RemoveStanding},
               {"partner, standing removed hard", true, RemoveStandingHard},
               {"partner, source removed", true, RemoveSource},
               {"partner, aborted", true, Abort},
               {"warehouse, standing removed", false, RemoveStanding},
               {"warehouse, standing removed hard", false, RemoveStandingHard},
               {"warehouse, source removed", false, RemoveSource},
               {"warehouse, aborted", false, Abort}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto factory = building("factory", {5, 10});
    auto input = standing<InputTask>(factory, "dust", 2);
    std::shared_ptr<kelmora::MapObject> holder;
    SlotPtr from;
    if (c.partner) {
      auto mine = building("mine", {5, 11}, "dust", 2);
      standing<OutputTask>(mine, "dust", 2);
      from = mine->slotOf("dust");
      holder = mine;
    } else {
      auto store = building<FakeWarehouse>("store", {5, 11}, "dust", 2);
      from = store->slotOf("dust");
      holder = store;
    }
    auto p = peep();
    auto route = take(input, p);
    ASSERT_EQ(route.size(), 2u);
    const TaskPtr source = route[0];
    expectHeld(from, 0, 1);
    expectHeld(factory->slotOf("dust"), 1, 0);
    switch (c.how) {
      case RemoveStanding: queue().removeTask(input); break;
      case RemoveStandingHard: queue().removeTask(input, true); break;
      case RemoveSource: queue().removeTask(source); break;
      case Abort: p->stopTasks(true); break;
    }
    expectHeld(from, 0, 0);
    expectHeld(factory->slotOf("dust"), 0, 0);
    EXPECT_EQ(source->getReserved(), 0);
    EXPECT_EQ(input->getReserved(), 0);
    EXPECT_TRUE(p->getTasks().empty());
    if (!c.partner) {
      const auto& left = queue().getTasks();
      EXPECT_EQ(std::find(left.begin(), left.end(), source), left.end());
    }
    queue().removeAllTasks();
    game().removeMapObject(factory);
    game().removeMapObject(holder);
  }
}

TEST_F(DeliveryRouteTest, FulfillingTheRouteMovesOneItemAndTheWarehouseSaysSo) {
  kelmora::config().set("priorities", Value::record({{"global_items_max_divider_amount", 200},
                                                     {"output_task_max_extra_priority", 20}}));
  recordEvents();
  auto mine = building("mine", {10, 10}, "dust", 2);
  auto output = standing<OutputTask>(mine, "dust", 2);
  output->setDynamicPriority(1, 25, 4);
  auto store = building<FakeWarehouse>("store", {14, 16});
  auto p = peep();
  auto route = take(output, p);
  ASSERT_EQ(route.size(), 2u);
  const TaskPtr destination = route[1];
  const double priority = output->getPriority();

  output->fulfill(p);
  ASSERT_TRUE(p->getItem());
  EXPECT_EQ(p->getItem()->getType(), "dust");
  EXPECT_EQ(mine->slotOf("dust")->getNumExistingContent(), 1);
  EXPECT_EQ(output->getCount(), 1);
  EXPECT_LT(output->getPriority(), priority);  // recomputed: the slot is emptier

  destination->fulfill(p);
  EXPECT_FALSE(p->getItem());
  EXPECT_EQ(store->slotOf("dust")->getNumExistingContent(), 1);
  expectHeld(store->slotOf("dust"), 0, 0);
  expectHeld(mine->slotOf("dust"), 0, 0);
  EXPECT_EQ(events->count(Warehouse::EVENT_ITEM_PLACED), 1u);
  const auto& left = queue().getTasks();
  EXPECT_EQ(std::find(left.begin(), left.end(), destination), left.end());  // done, gone
}

// A worker still carrying an item with no input task wanting it gets a one-unit delivery at the
// nearest warehouse that takes the item: remove-on-completion, not single-peep, its place held.
TEST_F(DeliveryRouteTest, AWorkerLeftWithAnItemTakesItToTheNearestWarehouseWithRoom) {
  building<FakeWreckage>("wreck", {1, 2});
  auto full = building<FakeWarehouse>("full_store", {2, 3}, "dust", 1);
  full->maxItems = 1;
  auto store = building<FakeWarehouse>("store", {6, 9});
  auto p = peep();
  p->setItem(make("dust"));
  PeepController dispatcher;
  dispatcher.initialize();
  dispatcher.update({p}, {});
  ASSERT_EQ(p->getTasks().size(), 1u);
  const TaskPtr task = p->getTasks()[0];
  EXPECT_TRUE(isTaskOf<InputTask>(task));
  EXPECT_EQ(task->getBuilding(), store);
  EXPECT_TRUE(task->isRemoveOnCompletion());
  EXPECT_FALSE(task->isSinglePeepTask());
  EXPECT_EQ(task->getNumWork(), 0);
  expectHeld(store->slotOf("dust"), 1, 0);
  expectHeld(full->slotOf("dust"), 0, 0);

  task->fulfill(p);
  EXPECT_FALSE(p->getItem());
  EXPECT_EQ(store->slotOf("dust")->getNumExistingContent(), 1);
  const auto& left = queue().getTasks();
  EXPECT_EQ(std::find(left.begin(), left.end(), task), left.end());
}

}  // namespace
}  // namespace korvane
