// One event's road through the colony, headless with the real buildings and workers: a vegetable
// farm runs its recipe while two workers staff it, its output task hands the vegetable to an idle
// worker, the route holds a place in the main warehouse (the only warehouse), the worker walks,
// takes and places, the main warehouse fires "item_placed", and the ledger recounts the stock.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/EconomyData.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/WarehouseTestSupport.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/tasks/Task.h"
#include "platform/core/Engine.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

class StockRoadTest : public test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    if (IsSkipped()) return;
    dispatcher = GameWorld::instance().getPeepController();
    dispatcher->initialize();
  }

  // One frame as the game's loops run it: the engine, every unit, the dispatcher each 0.25 s and
  // the map objects each second.
  void frame() {
    fakes::stepGameLoops(*dispatcher, frames, [] {
      for (const auto& object : std::vector(GameWorld::instance().getMapObjects())) {
        if (!object->isDestroyed()) object->update(1);
      }
    });
  }

  std::shared_ptr<PeepController> dispatcher;
  int frames = 0;
};

TEST_F(StockRoadTest, AFarmsVegetableIsCarriedToTheMainWarehouseAndCounted) {
  EconomyData& ledger = *GameWorld::instance().getEconomy();
  // Power for the farm.
  ledger.setEnergyDelta(100, EconomyData::EnergyType::Producer);
  auto main = finished<colony::MainWarehouse>("main_warehouse", {30, 50});
  auto farm = finished<colony::ProductionBuilding>("veggie_farm", {20, 50});
  ASSERT_TRUE(main && farm);
  for (const MapPair cell : {MapPair{24, 58}, MapPair{25, 58}, MapPair{24, 59}}) colony->addPeep(cell);
  ledger.recalculateItems();
  ASSERT_EQ(ledger.getNumItems("veggie"), 0);
  events->fired.clear();

  // The farm starts on its first tick, its workers come, and its first vegetable follows its run.
  auto placedAtMain = [&] {
    for (const auto& fired : events->fired) {
      if (fired.event == korvane::Warehouse::EVENT_ITEM_PLACED && fired.warehouse == main) return true;
    }
    return false;
  };
  while (frames < 30 * 120 && !placedAtMain()) frame();
  ASSERT_TRUE(placedAtMain()) << "no vegetable reached the main warehouse in two minutes";
  EXPECT_GT(farm->getNumProducedItems(), 0);
  EXPECT_EQ(events->fired.back().type, "veggie");
  EXPECT_EQ(main->getNumUnreservedContent("veggie"), 1);
  // The stock was recounted on the event: the warehouses hold the colony's stock.
  EXPECT_EQ(ledger.getNumItems("veggie"), 1);
}

}  // namespace
}  // namespace korvane
