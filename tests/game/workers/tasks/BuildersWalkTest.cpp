// Builders on the real map, dispatched and stepped frame by frame: each fetches an exoskeleton of
// the main warehouse on its way and builds in it at the site.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakes/FakeWorkplaces.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/peeps/HomeFixture.h"
#include "game/workers/peeps/PeepController.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Runs a construction job from the open task to two workers building in their suits. The
// dispatcher hands out tasks from the world's main queue, the engine step and the workers' updates
// move them along, and the warehouse slot supplies one exoskeleton each. Queue and warehouse
// belong to the shared world, so they are cleared before the base fixture is torn down.
class BuildersWalkTest : public test::HomeWorldTest {
 protected:
  // Both members stay null if the test stops before setting them, hence the checks.
  void TearDown() override {
    if (queue) queue->removeAllTasks();
    if (warehouse) GameWorld::instance().removeMapObject(warehouse);
    HomeWorldTest::TearDown();
  }
  std::shared_ptr<TaskQueue> queue;
  std::shared_ptr<fakes::FakeFtueWarehouse> warehouse;
};

TEST_F(BuildersWalkTest, TwoBuildersWalkByTheMainWarehouseAndBuildEachInItsOwnExoskeleton) {
  // A fixed seed makes the random choices, and so the walk, the same in each run.
  kelmora::Random::seed(5);
  queue = GameWorld::instance().getMainTaskQueue();
  queue->removeAllTasks();
  warehouse = mainWarehouse();
  std::vector<ItemPtr> suits;
  for (int i = 0; i < 2; ++i) {
    suits.push_back(ItemFactory().create(Exoskeleton::TYPE));
    SlotPtr slot = warehouse->slotOf(Exoskeleton::TYPE);
    // A place is reserved before each suit is put in, so the slot's reservations and contents stay
    // in step.
    slot->reservePlacing();
    slot->placeContent(suits.back());
  }
  auto site = building<fakes::FakeConstructionSite>("site", MapPair{8, 40});
  site->surroundingCells = cellsAround({{{9, 40}, 1}, {{8, 41}, 1}, {{7, 40}, 1}, {{9, 41}, 1}});
  site->setStaff(Value::record({{"worker", 2}}), queue);

  PeepController dispatcher;
  dispatcher.initialize();
  auto a = worker("worker", {14, 34});
  auto b = worker("worker", {16, 36});
  const std::vector<std::shared_ptr<kelmora::GameObject>> units{a, b};
  // A sixteenth is exact in binary, so adding up frames brings no rounding error.
  const double dt = 1.0 / 16;
  int frame = 0;
  // Stops after 4000 frames, 250 s of game time, if the two never both get to work.
  for (; frame < 4000 && !(a->isWorking() && b->isWorking()); ++frame) {
    // Dispatching runs every fourth frame, four times per game second, while movement runs in
    // each.
    if (frame % 4 == 0) dispatcher.update(units, {});
    kelmora::Engine::get().step(dt);
    a->update(dt);
    b->update(dt);
  }
  ASSERT_TRUE(a->isWorking() && b->isWorking()) << "after " << frame << " frames";
  EXPECT_EQ(a->getWorkplace(), site);
  EXPECT_EQ(b->getWorkplace(), site);
  ASSERT_TRUE(a->getExoskeleton());
  ASSERT_TRUE(b->getExoskeleton());
  EXPECT_NE(a->getExoskeleton(), b->getExoskeleton());
  EXPECT_TRUE(warehouse->find(Exoskeleton::TYPE)->isEmpty());
  // Both claims on the suits must be used up, or the slot would go on holding items back.
  EXPECT_EQ(warehouse->find(Exoskeleton::TYPE)->getNumReservedTaking(), 0);
  EXPECT_DOUBLE_EQ(site->efficiency(), kelmora::config()["exoskeleton_efficiency_multiplier"].asNumber());
  EXPECT_EQ(a->getStatusText(), "Constructing site");
  EXPECT_TRUE(a->isVisible());
  // Only the site's standing task is left, with no places free.
  ASSERT_EQ(queue->getSize(), 1u);
  EXPECT_EQ(queue->getTasks()[0], site->workTasks["worker"]);
  EXPECT_EQ(queue->getTasks()[0]->getCount(), 0);
  a->destroy();
  b->destroy();
}

}  // namespace
}  // namespace korvane
