// The colony's garage on the real colony map: the economy's free vehicle spots through every
// change a garage makes, charging with the batteries in stock, its animation, the charger
// deliveries, and its save record across a load.
#include "game/colony/buildings/Garage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/CoreClasses.h"
#include "game/core/GameWorld.h"
#include "game/colony/ColonyClasses.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "platform/core/Json.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Vehicle.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

// Runs garages on the colony map and compares the ledger's free vehicle spots, the parked cars,
// the batteries and the animation after each step. SetUp puts a garage-only building catalogue
// into the config, garage() builds from it, and car() and stock() supply vehicles and batteries.
// The ledger outlives a garage, so tests that count spots set it back to zero before the part they
// measure. Leaving always takes two steps, a reservation under a driver key and then the take with
// the same key.
class GarageTest : public test::ColonyHomeTest {
 public:
  void SetUp() override {
    ColonyHomeTest::SetUp();
    // A skip in the base SetUp only returns from that function, so this one has to stop by itself
    // before it touches the bundle.
    if (IsSkipped()) return;
    // The shipped garage without its drawing.
    Value garage = kelmora::_::deepcopy(test::bundleConfig("buildings")["garage"]);
    // Changes the deep copy only, so the bundle's own record keeps its rotations.
    garage.set("rotations", test::rotation(3, 3));
    // Replaces the whole catalogue: garage is the one building id this config knows from here on.
    kelmora::config().set("buildings", Value::record({{"garage", garage}}));
    mainWarehouse();  // the colony map
  }

  double spots() { return ledger().getFreeVehicleSpots(); }
  // With finish false the garage stands on the map but skips initializeAfterConstruction, the
  // state of a building still under construction. Config is read here, so a test that changes the
  // garage record must do so before this call.
  std::shared_ptr<colony::Garage> garage(MapPair cell = {8, 8}, bool finish = true) {
    auto g = std::make_shared<colony::Garage>(GameWorld::instance().getColonyMap()->getObjectLayer(),
                                              GameWorld::instance().getMainTaskQueue());
    g->loadConfig(Value("garage"), kelmora::config()["buildings"]["garage"]);
    GameWorld::instance().addMapObject(g, cell);
    if (finish) g->initializeAfterConstruction({}, {});
    return g;
  }
  // The charge goes in through deserialize, after initialize has set the type. The default of 500
  // is also the charge a battery brings a low car to in the charging test.
  static VehiclePtr car(double charge = 500) {
    auto v = std::make_shared<Vehicle>();
    v->initialize("car");
    v->deserialize(Value::record({{"type", "car"}, {"charge", charge}}), {});
    return v;
  }
  // Each battery is reserved first and then placed in the slot it got. Placing one can charge a
  // waiting car at once, so fewer may remain than were stocked. The return type is void because
  // ASSERT_TRUE needs it.
  static void stock(colony::Garage& g, int batteries) {
    ItemFactory factory;
    for (int i = 0; i < batteries; ++i) {
      auto slot = g.reserveInputSlot("battery");
      ASSERT_TRUE(slot);
      g.placeItem(slot, factory.create("battery"));
    }
  }
  static int parked(colony::Garage& g) { return g.getVehicleSlot()->getNumExistingContent(); }
};

TEST_F(GarageTest, TheFreeVehicleSpotsFollowEveryChangeAGarageMakes) {
  struct Case {
    const char* name;
    std::function<void(GarageTest&)> steps;
    double spots;
  };
  const Case cases[] = {
      {"a finished garage adds its one place", [](GarageTest& t) { t.garage(); }, 1},
      {"a garage still being built adds none", [](GarageTest& t) { t.garage({8, 8}, false); }, 0},
      {"a new car takes the spot", [](GarageTest& t) { t.garage()->addNewCar(car()); }, 0},
      {"a car driven off still counts",
       [](GarageTest& t) {
         auto g = t.garage();
         g->addNewCar(car());
         auto vehicle = g->getVehicleSlot()->getContent().front();
         // Only the address matters: the same pointer reserves the car and later takes it.
         const int driver = 0;
         auto slot = g->reserveOutputSlotUnique(&driver, std::dynamic_pointer_cast<Item>(vehicle));
         ASSERT_TRUE(slot);
         EXPECT_TRUE(g->takeItem(slot, &driver));
         EXPECT_TRUE(g->acceptsVehicle()) << "the place is free again";
       },
       0},
      {"demolishing a garage with its car gives back what it took", [](GarageTest& t) {
         // The place added 1 and the car took 1, so the ledger stands at 0 before the demolition
         // and must still be 0 after it.
         auto g = t.garage();
         g->addNewCar(car());
         g->destroy();
       },
       0},
      {"demolishing an empty garage takes its place away", [](GarageTest& t) {
         // Two garages make 2 spots, and destroying the second leaves the 1 of the first.
         t.garage();
         t.garage({12, 12})->destroy();
       },
       1},
      {"two garages", [](GarageTest& t) {
         t.garage();
         t.garage({12, 12});
       },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    mainWarehouse();
    // Taking away the current count brings the ledger to 0, so each expected number is the effect
    // of its own steps alone.
    ledger().decreaseVehicleSpots(spots());
    c.steps(*this);
    EXPECT_EQ(spots(), c.spots);
  }
}

TEST_F(GarageTest, ARestoredGarageCountsItsPlacesLessItsParkedCars) {
  auto g = garage();
  // The car is parked before any battery exists, so the stocking feeds it: 3 go in, 1 is used, 2
  // remain.
  g->addNewCar(car(40));
  stock(*g, 3);
  EXPECT_EQ(g->getInput().at("battery")->getNumExistingContent(), 2) << "the low car took one battery as it came";
  const std::string saved = test::writeRecord(Value::record({{"garage", Value(std::static_pointer_cast<kelmora::Object>(g))}}));
  EXPECT_NE(saved.find("\"building\":{"), std::string::npos);
  EXPECT_NE(saved.find("\"vehicle_slot\":{\"car\""), std::string::npos);
  game().clearMap();
  mainWarehouse();
  // Clears what the first garage left in the ledger, so the count below comes from the restored
  // one: 1 place less 1 car is 0.
  ledger().decreaseVehicleSpots(spots());

  kelmora::ClassRegistry classes;
  registerCoreClasses(classes);
  registerColonyClasses(classes);
  kelmora::Deserializer reader;
  // The reader needs the class table before it decodes, since it creates the garage and its
  // contents from it.
  reader.setCreationTable(classes);
  auto restored = reader.deserialize(kelmora::json::decode(saved))["garage"].as<colony::Garage>();
  ASSERT_TRUE(restored);
  GameWorld::instance().addMapObject(restored);
  restored->onDeserialized();
  EXPECT_EQ(spots(), 0) << "one place, one parked car";
  EXPECT_EQ(parked(*restored), 1);
  EXPECT_EQ(restored->getInput().at("battery")->getNumExistingContent(), 2);
  EXPECT_EQ(restored->getAnimation(), "charging");
  // Writing the restored garage again must give the same text, so a load neither loses nor adds
  // saved state.
  EXPECT_EQ(test::writeRecord(Value::record({{"garage", Value(std::static_pointer_cast<kelmora::Object>(restored))}})), saved);
}

TEST_F(GarageTest, ParkedCarsChargeInTheOrderTheyCameWhileBatteriesLast) {
  // Has to come before garage(), which loads this record.
  kelmora::config()["buildings"]["garage"].set("output_size", 2);
  auto g = garage();
  auto first = car(30), second = car(20), full = car(400);
  // Parked first but at 400, it is passed over; the battery then goes to the car at 30 before the
  // one at 20, which shows that arrival order decides and not the lowest charge.
  g->addNewCar(full);
  g->addNewCar(first);
  g->addNewCar(second);  // over the places: addNewCar does not ask
  EXPECT_EQ(first->getCharge(), 30) << "no battery yet";
  EXPECT_TRUE(g->isIndicatorNoInput());
  EXPECT_EQ(g->getMissingInputType(), Value("battery"));
  stock(*g, 1);
  EXPECT_EQ(first->getCharge(), 500) << "the one parked first";
  EXPECT_EQ(second->getCharge(), 20);
  EXPECT_EQ(full->getCharge(), 400) << "above its threshold: not charged";
  EXPECT_EQ(g->getInput().at("battery")->getNumExistingContent(), 0);
  stock(*g, 1);
  EXPECT_EQ(second->getCharge(), 500);
  EXPECT_FALSE(g->tryToCharge(full)) << "no battery left";
}

TEST_F(GarageTest, ItChargesWhileParkedAndAsksForBatteriesOnlyWhileEnabled) {
  auto g = garage();
  EXPECT_EQ(g->getAnimation(), "idle");
  g->addNewCar(car());
  EXPECT_EQ(g->getAnimation(), "charging");
  auto& queue = *GameWorld::instance().getMainTaskQueue();
  // Asks the queue anew at each call, so every check sees the tasks as they are after the latest
  // toggle.
  auto ofGarage = [&] { return queue._getTasksOfBuilding(g).size(); };
  EXPECT_EQ(ofGarage(), 1u) << "one battery delivery";
  g->toggleEnable();
  EXPECT_EQ(ofGarage(), 0u);
  g->toggleEnable();
  EXPECT_EQ(ofGarage(), 1u);

  const int driver = 0;
  auto vehicle = std::dynamic_pointer_cast<Item>(g->getVehicleSlot()->getContent().front());
  EXPECT_FALSE(g->takeItem(g->getVehicleSlot(), nullptr)) << "never without a key";
  g->takeItem(g->reserveOutputSlotUnique(&driver, vehicle), &driver);
  EXPECT_EQ(g->getAnimation(), "idle") << "the last car left";
}

}  // namespace
}  // namespace korvane
