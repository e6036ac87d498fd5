// One item's road through the colony, headless on the colony map: a mine finishes an item into its
// output and refreshes its output task, the dispatcher hands it to the idle worker, the route holds
// a place in the nearest warehouse that takes the item (the nearer full one is passed over), the
// worker walks, takes and places, the warehouse fires "item_placed" and the colony's stock grows.
// A person checks build/screenshots/peeps/delivery.png: the worker on its way from the mine (the
// big square, left) past the full warehouse to the one that takes the item (right).
#include <gtest/gtest.h>

#include "fakes/FakeColony.h"
#include "game/core/EconomyData.h"
#include "game/workers/peeps/PeepController.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

class ColonyDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fakes::FakeColony::bundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    colony = std::make_unique<fakes::FakeColony>(32);
    dispatcher = GameWorld::instance().getPeepController();
    dispatcher->initialize();
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  MapPair cell(double gx, double gy) const { return colony->map->getGridToCellCoords(gx, gy); }
  // One frame as the game's loops run it: the engine, every unit, the dispatcher each 0.25 s and
  // the buildings each second.
  void frame() {
    fakes::stepGameLoops(*dispatcher, frames, [this] { colony->stepBuildings(); });
  }
  std::shared_ptr<kelmora::test::FixedCamera> camera;
  std::unique_ptr<fakes::FakeColony> colony;
  std::shared_ptr<PeepController> dispatcher;
  int frames = 0;
};

TEST_F(ColonyDeliveryTest, AMinedItemWalksIntoTheNearestWarehouseThatTakesIt) {
  constexpr int W = 768, H = 384;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("delivery", W, H));
  const auto& layer = colony->map->getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));

  fakes::Producer* mine = colony->producer("titanium_mine", cell(10, 16), Value::table(),
                                           Value::record({{"titanium_ore", 1}}), 2);
  ASSERT_TRUE(mine);
  auto full = colony->place<fakes::FakeWarehouse>("full_store", cell(12, 16));
  auto store = colony->place<fakes::FakeWarehouse>("logistics_center", cell(14, 16));
  auto far = colony->place<fakes::FakeWarehouse>("far_store", cell(24, 24));
  ASSERT_TRUE(full && store && far);
  full->maxItemsPerType = 0;
  auto peep = colony->addPeep(cell(14, 20));
  colony->mark(mine->building, 110);
  for (const auto& b : {full, store, far}) colony->mark(b, 70);
  auto placed = std::make_shared<fakes::EventObjects>();
  kelmora::Events::instance().addEventHandler(placed, {Warehouse::EVENT_ITEM_PLACED});
  EconomyData& ledger = *GameWorld::instance().getEconomy();
  EXPECT_EQ(ledger.getNumItems("titanium_ore"), 0);

  // The mine's first item comes out after its run; its output task then offers it.
  while (frames < 30 * 10 && peep->getTasks().empty()) frame();
  ASSERT_FALSE(peep->getTasks().empty()) << "no route handed out";
  ASSERT_EQ(peep->getTasks().size(), 2u);
  const TaskPtr taking = peep->getTasks()[1], delivering = peep->getTasks()[0];
  EXPECT_TRUE(isTaskOf<OutputTask>(taking));
  EXPECT_EQ(taking->getBuilding(), mine->building);
  EXPECT_EQ(taking, mine->outputTasks["titanium_ore"]);
  EXPECT_TRUE(isTaskOf<InputTask>(delivering));
  EXPECT_EQ(delivering->getBuilding(), store);
  EXPECT_EQ(store->slotOf("titanium_ore")->getNumReservedContent(), 1);
  EXPECT_EQ(full->occupied("titanium_ore"), 0);

  // The walk to the mine, the take, and the carry to the warehouse; the picture on the way.
  bool pictured = false;
  while (frames < 30 * 60 && placed->at.empty()) {
    frame();
    if (!pictured && peep->getItem() && peep->isWalking()) {
      for (int i = 0; i < 15; ++i) frame();  // a few steps out of the mine
      auto cam = std::make_shared<kelmora::platform::gfx::Camera>();
      const auto mineAt = mine->building->getRootLocation(), storeAt = store->getRootLocation();
      cam->setLoc((mineAt.x + storeAt.x) / 2, (mineAt.y + storeAt.y) / 2);
      layer->setCamera(cam);
      kelmora::test::drawOnce({layer});
      EXPECT_TRUE(kelmora::test::keepScreenshot("peeps", "delivery.png"));
      pictured = true;
    }
  }
  EXPECT_TRUE(pictured) << "the worker never carried the item";
  ASSERT_EQ(placed->at.size(), 1u);
  EXPECT_EQ(placed->at[0], store);
  EXPECT_FALSE(peep->getItem());
  EXPECT_EQ(store->slotOf("titanium_ore")->getNumExistingContent(), 1);
  EXPECT_EQ(store->slotOf("titanium_ore")->getNumReservedContent(), 0);
  EXPECT_EQ(ledger.getNumItems("titanium_ore"), 1);
  const auto& left = colony->queue().getTasks();
  EXPECT_EQ(std::find(left.begin(), left.end(), delivering), left.end());  // the warehouse task is done
}

}  // namespace
}  // namespace korvane
