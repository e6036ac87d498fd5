// The car factory and the garages on the real colony map: where a finished vehicle goes, how
// garages collect the vehicles waiting in factories, and what the factory unlocks and leaves.
#include "game/colony/buildings/CarFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Vehicle.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/buildings/Garage.h"
#include "game/colony/ColonyTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// The factory's delivery of a finished vehicle, as its production step makes it.
class Factory : public colony::CarFactory {
 public:
  using CarFactory::CarFactory;
  // Hands a new car straight to the delivery step, so no materials, workers or production time are
  // needed. Each call delivers exactly one car.
  void finish() {
    auto vehicle = std::make_shared<Vehicle>();
    vehicle->initialize("car");
    _moveToOutput(vehicle);
  }
};

// Puts factories and garages on the colony map with a reduced building config, and reads back
// where the cars are: in a factory's output, in a garage's slot, or counted against the ledger's
// free spots.
class CarFactoryTest : public test::ColonyHomeTest {
 protected:
  void SetUp() override {
    ColonyHomeTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so without this check the
    // setup would run on without its base.
    if (IsSkipped()) return;
    const Value shipped = test::bundleConfig("buildings");
    // A deep copy keeps the new rotations out of the shipped config.
    Value garage = kelmora::_::deepcopy(shipped["garage"]);
    garage.set("rotations", test::rotation(2, 2));
    Value factory = kelmora::_::deepcopy(shipped["car_factory"]);
    factory.set("rotations", test::rotation(2, 2));
    // This replaces the whole buildings section, so a test that needs another building type must
    // add it here first. garage() and factory() read their entries from it.
    kelmora::config().set("buildings", Value::record({{"garage", garage}, {"car_factory", factory}}));
    mainWarehouse();  // the colony map
  }
  double spots() { return ledger().getFreeVehicleSpots(); }
  // Returns a garage that is already in service: a car waiting in a factory has been collected by
  // then if a spot was free, so create the factory and its cars first to test collection.
  std::shared_ptr<colony::Garage> garage(MapPair cell) {
    auto g = std::make_shared<colony::Garage>(game().getColonyMap()->getObjectLayer(), game().getMainTaskQueue());
    g->loadConfig(Value("garage"), kelmora::config()["buildings"]["garage"]);
    game().addMapObject(g, cell);
    g->initializeAfterConstruction({}, {});
    return g;
  }
  std::shared_ptr<Factory> factory(MapPair cell) {
    auto f = std::make_shared<Factory>(game().getColonyMap()->getObjectLayer(), game().getMainTaskQueue());
    f->loadConfig(Value("car_factory"), kelmora::config()["buildings"]["car_factory"]);
    game().addMapObject(f, cell);
    f->initializeAfterConstruction({}, {});
    return f;
  }
  // The output may have no car entry at all, which counts as zero waiting.
  static int waiting(colony::CarFactory& f) {
    const auto& out = f.getOutput();
    auto found = out.find("car");
    return found == out.end() ? 0 : found->second->getNumExistingContent();
  }
  static int parked(colony::Garage& g) { return g.getVehicleSlot()->getNumExistingContent(); }
};

TEST_F(CarFactoryTest, AFinishedCarGoesToTheFirstGarageInTheRegistryWithRoomWhileASpotIsFree) {
  struct Case {
    const char* name;
    int garages;          // 0 to 2, the far one registered first
    bool spotTakenElsewhere;  // a car of the first garage is out with a worker
    // The three counts add up to one in every row, since the single car must be in exactly one
    // place.
    int toFirst, toSecond, inFactory;
  };
  const Case cases[] = {
      {"no garage: it waits in the factory", 0, false, 0, 0, 1},
      {"the first garage registered, not the nearest", 2, false, 1, 0, 0},
      {"a garage with room but no free spot", 1, true, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    mainWarehouse();
    // Taking away the current number brings the free spots to zero, so only the garages built
    // below provide any.
    ledger().decreaseVehicleSpots(spots());
    std::shared_ptr<colony::Garage> first, second;
    // The first garage is farther from the factory at 6,6 than the second at 9,9, so a choice by
    // distance would fail the second case.
    if (c.garages >= 1) first = garage({16, 16});
    if (c.garages >= 2) second = garage({9, 9});
    auto f = factory({6, 6});
    // Uses up the garage's spot without parking anything: its slot stays empty, yet the free spots
    // drop from 1 to 0 and the car has to wait.
    if (c.spotTakenElsewhere) ledger().decreaseVehicleSpots(1);
    f->finish();
    EXPECT_EQ(first ? parked(*first) : 0, c.toFirst);
    EXPECT_EQ(second ? parked(*second) : 0, c.toSecond);
    EXPECT_EQ(waiting(*f), c.inFactory);
    EXPECT_EQ(f->getNumProducedItems(), 1);
    EXPECT_TRUE(game().getMainTaskQueue()->_getTasksOfBuilding(f).empty() ||
                f->getOutputTasks().empty()) << "nobody is sent to carry a car";
  }
}

TEST_F(CarFactoryTest, GaragesFinishedLaterCollectTheWaitingCarsWhileSpotsAreFree) {
  auto f = factory({6, 6});
  for (int i = 0; i < 3; ++i) f->finish();
  ASSERT_EQ(waiting(*f), 3);
  // Each new garage brings one spot and takes one car, so the waiting cars go from 3 to 2 here and
  // to 1 with the second garage.
  auto first = garage({12, 12});
  EXPECT_EQ(parked(*first), 1);
  EXPECT_EQ(spots(), 0);
  auto second = garage({16, 16});
  EXPECT_EQ(parked(*second), 1);
  EXPECT_EQ(waiting(*f), 1) << "the third waits";

  // A worker drives off with the first garage's car: the place is free, the spot is not.
  const int driver = 0;
  auto car = std::dynamic_pointer_cast<Item>(first->getVehicleSlot()->getContent().front());
  // The address of driver identifies who holds the reservation, so both calls must be given the
  // same pointer.
  first->takeItem(first->reserveOutputSlotUnique(&driver, car), &driver);
  EXPECT_EQ(waiting(*f), 1) << "no waiting car is collected";
  EXPECT_EQ(parked(*first), 0);
}

TEST_F(CarFactoryTest, OnlyTheFinishedFactoryUnlocksItsTechAndItsRemainsHoldNoCars) {
  auto f = factory({6, 6});
  EXPECT_TRUE(f->canUnlockTech("building_built", {}));
  EXPECT_FALSE(f->canUnlockTech("item_produced", {}));
  // With no garage on the map this car stays in the output, so the remains are checked while the
  // factory really holds one.
  f->finish();
  for (const auto& [type, slot] : f->getRemains(1)) EXPECT_NE(type, "car");
  EXPECT_EQ(std::string(f->getType()), "car_factory");
}

}  // namespace
}  // namespace korvane
