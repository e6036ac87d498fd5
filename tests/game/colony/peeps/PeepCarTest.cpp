// Workers and cars on the colony map: fetching a car for a warehouse route (which garage, how many
// crates), driving it (charge, speed and easing of each step, the figure), bringing it back or to
// charge, what a cancelled or aborted route leaves, the record of a driver with its load, and a
// destroyed driver's car. Headless, frames stepped on the engine's manual clock.
#include <gtest/gtest.h>

#include <functional>

#include "game/core/CoreClasses.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/peeps/PeepItemIndicator.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "game/workers/peeps/ColonyPeepTest.h"

namespace korvane {
namespace {

using fakes::FakeGarage;
using fakes::FakeProductionBuilding;
using fakes::FakeWarehouse;
using kelmora::MapPair;
using kelmora::Value;

class PeepCarTest : public test::ColonyPeepTest {};

constexpr const char* kUse = "korvane.game.tasks.UseVehicle";
constexpr const char* kOut = "korvane.game.tasks.OutputTask";
constexpr const char* kIn = "korvane.game.tasks.InputTask";
constexpr const char* kReturn = "korvane.game.tasks.ReturnVehicle";
constexpr const char* kCharge = "korvane.game.tasks.ChargeVehicle";

TEST_F(PeepCarTest, AWarehouseRouteFetchesACarFromTheNearestGarageWithOneReadyAndCarriesUpToTwo) {
  struct Case {
    const char* name;
    int work, stock;
    bool nearGarageHasReadyCar;
    bool farGarage;
    std::vector<std::string> route;
  };
  const Case cases[] = {
      {"two to fetch", 3, 5, true, true, {kUse, kOut, kOut, kIn, kIn}},
      {"work for one", 1, 5, true, true, {kUse, kOut, kIn}},
      {"one in stock", 3, 1, true, true, {kUse, kOut, kIn}},
      {"the near car needs charging: the far one", 3, 5, false, true, {kUse, kOut, kOut, kIn, kIn}},
      {"no ready car anywhere: on foot", 3, 5, false, false, {kOut, kIn}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto factory = building("factory", {20, 20});
    auto input = std::make_shared<InputTask>(factory, factory->slotOf("dust"), c.work, 5);
    queue().addTask(input);
    auto store = building<FakeWarehouse>("store", {24, 20}, "dust", c.stock);
    auto nearCar = car(c.nearGarageHasReadyCar ? 500 : 50);
    auto near = garage({20, 24}, {nearCar});
    auto farCar = car();
    auto far = c.farGarage ? garage({30, 30}, {farCar}) : nullptr;
    auto p = peep();

    const auto route = take(input, p);
    EXPECT_EQ(kinds(route), c.route);
    if (route.empty()) continue;
    const std::size_t n = (route.size() - (route[0]->className() == std::string(kUse) ? 1 : 0)) / 2;
    EXPECT_EQ(store->slotOf("dust")->getNumReservedTaking(), int(n));
    EXPECT_EQ(factory->slotOf("dust")->getNumReservedContent(), int(n));
    if (route[0]->className() != std::string(kUse)) continue;
    const TaskPtr& use = route[0];
    EXPECT_TRUE(use->isSinglePeepTask());
    const auto& expected = c.nearGarageHasReadyCar ? near : far;
    EXPECT_EQ(use->getBuilding(), expected);
    // The car is held for this worker alone: no other worker finds one there.
    EXPECT_EQ(expected->getVehicleSlot()->getNumReservedTaking(), 1);
    // A second worker is sent to the other garage, or goes on foot.
    TaskPtr second = peep()->getVehicleTask(input, queue());
    EXPECT_EQ(second ? second->getBuilding() : nullptr, expected == near ? far : nullptr);
  }
}

TEST_F(PeepCarTest, AFetchedCarIsDrivenWithItsLoadAndLetGoOfAtTheEnd) {
  auto factory = building("factory", {20, 20});
  auto input = std::make_shared<InputTask>(factory, factory->slotOf("dust"), 2, 5);
  queue().addTask(input);
  auto store = building<FakeWarehouse>("store", {24, 20}, "dust", 2);
  auto v = car();
  auto g = garage({20, 24}, {v});
  auto p = peep();
  auto route = take(input, p);
  ASSERT_EQ(kinds(route), (std::vector<std::string>{kUse, kOut, kOut, kIn, kIn}));

  route[0]->fulfill(p);
  EXPECT_TRUE(p->isDriving());
  EXPECT_EQ(p->getCarriedItem(), v);
  EXPECT_TRUE(g->getVehicleSlot()->isEmpty());
  EXPECT_FALSE(bodyShown(*p));
  EXPECT_FALSE(p->getShadowProp()->getVisible());
  EXPECT_TRUE(p->getFrameAnimation(Value(Vehicle::ANIM_CONTROLLER)));
  EXPECT_EQ(p->getItemCount(), 0);
  EXPECT_FALSE(p->getItem());

  route[1]->fulfill(p);
  route[2]->fulfill(p);
  EXPECT_EQ(p->getItemCount(), 2);
  EXPECT_EQ(p->getItem(), v->getItem(1));
  EXPECT_FALSE(p->isCarryingItem());
  EXPECT_EQ(p->getItemIndicator()->getNumBoxes(), 2);
  // The save record names the car, not its load.
  EXPECT_EQ(p->serialize()["itemType"], Value("car"));

  route[3]->fulfill(p);
  EXPECT_TRUE(p->isDriving());
  EXPECT_EQ(p->getItemCount(), 1);
  EXPECT_EQ(p->getItemIndicator()->getNumBoxes(), 1);
  route[4]->fulfill(p);
  EXPECT_EQ(factory->slotOf("dust")->getNumExistingContent(), 2);
  EXPECT_EQ(p->getItemCount(), 0);

  p->removeItem(v, true);
  EXPECT_FALSE(p->isDriving());
  EXPECT_FALSE(p->getFrameAnimation(Value(Vehicle::ANIM_CONTROLLER)));
  EXPECT_TRUE(bodyShown(*p));
  EXPECT_TRUE(p->getShadowProp()->getVisible());
}

TEST_F(PeepCarTest, EachCarStepSpendsChargeAndTheFirstAndLastMovesGoAtHalfSpeedEased) {
  // Per step after the first (the worker's own cell): the share of the full speed, and the share
  // of the step's way covered at half its time (0.5 linear, 0.25 speeding up, 0.75 slowing down).
  struct Case {
    int cells;
    std::vector<double> speedShare;
    std::vector<double> halfWay;
  };
  const Case cases[] = {
      {2, {0.5}, {0.75}},  // both rules: the slowing wins
      {3, {0.5, 0.5}, {0.25, 0.75}},
      {4, {0.5, 1, 0.5}, {0.25, 0.5, 0.75}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells);
    fresh();
    auto p = peep({10, 10});
    auto v = drive(p);
    const double before = v->getCharge();
    const double speed = p->getSpeed() + v->getSpeedIncrease();
    // A building whose one reachable cell lies c.cells - 1 cells away in a straight line.
    const MapPair start = p->getCellPos();
    auto goal = put<fakes::FakeBuilding>("workshop", {20, 30});
    goal->surroundingCells = Value::table();
    goal->surroundingCells.set(double(colony->map->getObjectMapIndexFromCell({start.x + c.cells - 1, start.y})), 1);
    auto task = std::make_shared<GoHomeTask>(goal);
    p->setTasks({task});
    frame(*p, 0);  // starts the walk
    ASSERT_TRUE(p->getPath());
    ASSERT_EQ(p->getPath()->size(), std::size_t(c.cells));
    const kelmora::MapPath path = *p->getPath();
    frame(*p, 0);  // the own cell: no way to go
    for (std::size_t i = 0; i < c.speedShare.size(); ++i) {
      SCOPED_TRACE(i);
      kelmora::Engine::get().step(0);
      frame(*p, 0);
      auto move = std::dynamic_pointer_cast<kelmora::platform::gfx::Tween>(p->getWalkAction());
      ASSERT_TRUE(move);
      const auto from = p->prop->getLoc();
      const MapPair to = colony->map->getWorldPosFromCell(colony->map->getCellFromObjectMapIndex(path[i + 1]));
      const double distance = std::hypot(to.x - from.x, to.y - from.y);
      EXPECT_NEAR(move->duration(), distance / (speed * c.speedShare[i] * 100), 1e-9);
      kelmora::Engine::get().step(move->duration() / 2);
      const auto mid = p->prop->getLoc();
      EXPECT_NEAR(std::hypot(mid.x - from.x, mid.y - from.y) / distance, c.halfWay[i], 1e-6);
      kelmora::Engine::get().step(move->duration());
    }
    EXPECT_EQ(v->getCharge(), before - double(c.cells));  // one a step, the own cell's too
  }
}

TEST_F(PeepCarTest, ACarGoesBackToTheNearestGarageWithRoomElseIsScrapped) {
  struct Case {
    const char* name;
    bool nearWithRoom, farGarage;
    bool charge;  // through the charge task
    const char* kind;  // none when the car is scrapped at once
    bool withPlace;
  };
  const Case cases[] = {
      {"room near", true, true, false, kReturn, true},
      {"near full: the far one has room", false, true, false, kReturn, true},
      {"every garage full: scrapped on arrival", false, false, false, kReturn, false},
      {"charge with room", true, true, true, kCharge, true},
      {"charge, every garage full", false, false, true, kReturn, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto near = garage({8, 8}, {car(), car()}, c.nearWithRoom ? 3 : 2);
    auto far = garage({30, 30}, {}, c.farGarage ? 2 : 0);
    auto p = peep();
    drive(p, car(c.charge ? 50 : 500));
    const double spots = ledger().getFreeVehicleSpots();
    const TaskPtr task = c.charge ? p->chargeVehicleTask() : p->returnVehicleTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->className(), std::string(c.kind));
    EXPECT_TRUE(task->isSinglePeepTask());
    EXPECT_EQ(task->getSlot() != nullptr, c.withPlace);
    const auto& chosen = c.nearWithRoom || !c.farGarage ? near : far;
    EXPECT_EQ(task->getBuilding(), chosen);
    if (c.withPlace) {
      EXPECT_EQ(chosen->getVehicleSlot()->getNumReservedContent(), 1);
    }
    const auto& tasks = queue().getTasks();
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), task), tasks.end());

    task->start(p);
    p->setTasks({task});
    task->fulfill(p);
    EXPECT_FALSE(p->isDriving());
    EXPECT_TRUE(bodyShown(*p));
    const int parked = c.withPlace ? 3 : 2;
    EXPECT_EQ(chosen->getVehicleSlot()->getNumExistingContent(), chosen == near ? parked : 1);
    EXPECT_EQ(ledger().getFreeVehicleSpots(), spots + (c.withPlace ? 0 : 1));
    EXPECT_EQ(chosen->animation, "charging");
  }

  // No garage at all: the car goes at once and its place is free again.
  fresh();
  auto p = peep();
  auto v = drive(p);
  v->addItem(ItemFactory().create("dust"));
  const double spots = ledger().getFreeVehicleSpots();
  const double consumed = ledger().getConsumedToday("dust");
  EXPECT_FALSE(p->returnVehicleTask());
  EXPECT_FALSE(p->isDriving());
  EXPECT_EQ(ledger().getFreeVehicleSpots(), spots + 1);
  EXPECT_EQ(ledger().getConsumedToday("dust"), consumed);  // the load goes uncounted
}

TEST_F(PeepCarTest, AtTheGarageACarIsChargedOnTheSpotOnlyForAWorkerWhoIsNotHungry) {
  struct Case {
    const char* name;
    bool hungry;
    int batteries;
    bool keepsDriving;
  };
  const Case cases[] = {
      {"charged on the spot", false, 1, true},
      {"hungry: parked even with a battery", true, 1, false},
      {"no battery: parked", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    auto g = garage({8, 8}, {}, 2);
    for (int i = 0; i < c.batteries; ++i) {
      g->slotOf("battery")->reservePlacing();
      g->slotOf("battery")->placeContent(ItemFactory().create("battery"));
    }
    auto p = peep();
    auto v = drive(p, car(50));
    if (c.hungry) {
      Value record = p->serialize();
      record.set("timeSinceLastConsumption", 10000);
      p->deserialize(record, Value());
      drive(p, v);
    }
    ASSERT_EQ(p->isHungry(), c.hungry);
    TaskPtr task = p->chargeVehicleTask();
    ASSERT_TRUE(task);
    task->start(p);
    p->setTasks({task});
    task->fulfill(p);
    EXPECT_EQ(p->isDriving(), c.keepsDriving);
    // A parked car is charged by the garage while its chargers last.
    EXPECT_EQ(v->getCharge() == v->getMaxCharge(), c.batteries > 0);
    // The place is given back when the car drives on, used when it is parked.
    EXPECT_EQ(g->getVehicleSlot()->getNumReservedContent(), 0);
    EXPECT_EQ(g->getVehicleSlot()->getNumExistingContent(), c.keepsDriving ? 0 : 1);
  }
}

TEST_F(PeepCarTest, AnIdleDriverWhoseCarNeedsChargingTakesItToAGarage) {
  auto g = garage({20, 20}, {}, 2);
  auto p = peep();
  auto v = drive(p, car(51));
  frame(*p);
  EXPECT_TRUE(p->getTasks().empty());  // above the threshold
  v->useCharge();
  frame(*p);
  ASSERT_EQ(p->getTasks().size(), 1u);
  EXPECT_TRUE(isTaskOf<ChargeVehicle>(p->getTasks()[0]));
  EXPECT_EQ(p->getTasks()[0]->getReserved(), 1);
  EXPECT_EQ(p->getTasks()[0]->getBuilding(), g);

  // With no garage at all the car disappears and its place is free again.
  fresh();
  auto lone = peep();
  drive(lone, car(50));
  const double spots = ledger().getFreeVehicleSpots();
  frame(*lone);
  EXPECT_FALSE(lone->isDriving());
  EXPECT_TRUE(lone->getTasks().empty());
  EXPECT_EQ(ledger().getFreeVehicleSpots(), spots + 1);
}

TEST_F(PeepCarTest, WorkThatNeedsNoCarAndStoppingBothSendTheCarBackFirst) {
  auto g = garage({20, 20}, {}, 2);
  auto site = building("workshop", {10, 20});
  auto staff = std::make_shared<WorkTask>(site, nullptr, 1, 1);
  queue().addTask(staff);
  auto p = peep();
  drive(p);
  const auto route = take(staff, p);
  EXPECT_EQ(kinds(route), (std::vector<std::string>{kReturn, "korvane.game.tasks.WorkTask"}));
  EXPECT_EQ(route[0]->getBuilding(), g);
  // A builder too, with no exoskeleton to fetch.
  auto builder = peep({7, 7});
  drive(builder);
  auto build = std::make_shared<ConstructionTask>(site, nullptr, 1, 1);
  queue().addTask(build);
  EXPECT_EQ(kinds(take(build, builder)), (std::vector<std::string>{kReturn, "korvane.game.tasks.ConstructionTask"}));

  // Stopping a driver puts a return first and gives the position below it.
  auto driver = peep({8, 8});
  drive(driver);
  auto errand = std::make_shared<WorkTask>(site, nullptr, 1, 1);
  driver->setTasks({errand});
  errand->start(driver);
  const std::size_t at = driver->stopTasks(true);
  ASSERT_EQ(driver->getTasks().size(), 1u);
  EXPECT_TRUE(isTaskOf<ReturnVehicle>(driver->getTasks()[0]));
  EXPECT_EQ(at, 1u);
  auto next = std::make_shared<GoHomeTask>(site);
  driver->getTasks().insert(driver->getTasks().begin() + static_cast<std::ptrdiff_t>(at - 1), next);
  EXPECT_EQ(driver->getTasks().back()->className(), std::string(kReturn));  // the return runs first
}

TEST_F(PeepCarTest, CancelledCarTasksLeaveTheCarWhereItBelongs) {
  // A fetched car whose route is cancelled before the garage stays there, no longer reserved.
  auto factory = building("factory", {20, 20});
  auto input = std::make_shared<InputTask>(factory, factory->slotOf("dust"), 2, 5);
  queue().addTask(input);
  building<FakeWarehouse>("store", {24, 20}, "dust", 2);
  auto v = car();
  auto g = garage({20, 24}, {v}, 1);
  auto p = peep();
  auto route = take(input, p);
  ASSERT_EQ(route[0]->className(), std::string(kUse));
  queue().removeTask(input, true);
  EXPECT_FALSE(p->isDriving());
  EXPECT_EQ(g->getVehicleSlot()->getNumExistingContent(), 1);
  EXPECT_EQ(g->getVehicleSlot()->getNumReservedTaking(), 0);
  EXPECT_TRUE(p->getVehicleTask(input, queue()));  // free for the next worker

  // A return to a full garage cancelled on the way ends as on arrival: no car, one more spot.
  auto full = garage({30, 30}, {car(), car()}, 2);
  auto driver = peep({28, 28});
  drive(driver);
  const double spots = ledger().getFreeVehicleSpots();
  TaskPtr back = driver->returnVehicleTask();
  ASSERT_TRUE(back);
  ASSERT_FALSE(back->getSlot());
  back->start(driver);
  driver->setTasks({back});
  queue().removeTask(back, true);
  EXPECT_FALSE(driver->isDriving());
  EXPECT_EQ(ledger().getFreeVehicleSpots(), spots + 1);
  EXPECT_EQ(full->getVehicleSlot()->getNumExistingContent(), 2);
}

TEST_F(PeepCarTest, ADestroyedDriverTakesItsCarWithItLoadedOrEmptyAndFreesItsPlace) {
  for (int crates : {0, 2}) {
    SCOPED_TRACE(crates);
    auto p = peep();
    auto v = drive(p);
    for (int i = 0; i < crates; ++i) v->addItem(ItemFactory().create("dust"));
    const double spots = ledger().getFreeVehicleSpots();
    const double cars = ledger().getConsumedToday("car");
    const double dust = ledger().getConsumedToday("dust");
    p->destroy();
    EXPECT_EQ(ledger().getFreeVehicleSpots(), spots + 1);
    EXPECT_EQ(ledger().getConsumedToday("car"), cars + 1);
    EXPECT_EQ(ledger().getConsumedToday("dust"), dust + crates);
    EXPECT_EQ(v->getItemCount(), 0);
  }
}

TEST_F(PeepCarTest, ADriverIsSavedWithItsCarAndLoadAndTakesACarPlaceWhenRestored) {
  auto p = peep();
  auto v = drive(p, car(321));
  v->addItem(ItemFactory().create("dust"));
  v->addItem(ItemFactory().create("titanium"));

  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"driver", Value(std::static_pointer_cast<kelmora::Object>(p))}}));
  const std::string text = kelmora::json::encode(writer.serialize());
  ASSERT_EQ(p->serialize()["itemType"], Value("car"));
  // The record written straight into the save is the record serialize() gives.
  EXPECT_EQ(writer.serializeToJson(), text);

  kelmora::ClassRegistry classes;
  registerCoreClasses(classes);
  classes.add<Peep>([this](const Value&) -> kelmora::ObjectPtr { return std::make_shared<Peep>(colony->ground, nullptr); });
  kelmora::Deserializer reader;
  reader.setCreationTable(std::move(classes));
  const Value back = reader.deserialize(kelmora::json::decode(text));
  auto restored = back["driver"].as<Peep>();
  ASSERT_TRUE(restored);
  const double spots = ledger().getFreeVehicleSpots();
  restored->onDeserialized();
  ASSERT_TRUE(restored->isDriving());
  EXPECT_EQ(restored->getVehicle()->getCharge(), 321);
  EXPECT_EQ(restored->getItemCount(), 2);
  EXPECT_EQ(restored->getItem()->getType(), "dust");
  EXPECT_FALSE(restored->isCarryingItem());
  EXPECT_EQ(restored->getItemIndicator()->getNumBoxes(), 2);
  EXPECT_FALSE(bodyShown(*restored));
  EXPECT_EQ(ledger().getFreeVehicleSpots(), spots - 1);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The colony run: the dispatcher hands the mine's two items to the idle worker, who fetches the
// garage's car, loads both at the mine and unloads them into the warehouse in one trip.
// A worker's record written straight into the save is what encoding serialize() writes, for a
// worker as made, a driver and a hungry one; a worker of a subclass with a record of its own is
// written from that record.
class OwnRecordPeep : public Peep {
 public:
  using Peep::Peep;
  Value serialize() override { return Value::record({{"own", 1}}); }
};

TEST_F(PeepCarTest, AWorkersDirectRecordIsItsSerializedRecord) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<Peep>()> make;
  };
  const Case cases[] = {
      {"as made", [&] { return peep(); }},
      {"driving a loaded car",
       [&] {
         auto p = peep();
         auto v = drive(p, car(123));
         v->addItem(ItemFactory().create("dust"));
         return p;
       }},
      {"hungry",
       [&] {
         auto p = peep();
         Value record = p->serialize();
         record.set("timeSinceLastConsumption", 10000);
         record.set("eating", true);
         p->deserialize(record, Value());
         return p;
       }},
      {"of a subclass with its own record",
       [&] { return std::make_shared<OwnRecordPeep>(colony->ground, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    auto p = c.make();
    kelmora::Serializer writer;
    writer.setSerializationTable(Value::record({{"worker", Value(std::static_pointer_cast<kelmora::Object>(p))}}));
    const std::string text = kelmora::json::encode(writer.serialize());
    EXPECT_EQ(writer.serializeToJson(), text);
    EXPECT_EQ(kelmora::json::decode(text)["worker"]["own"].isNil(), dynamic_cast<OwnRecordPeep*>(p.get()) == nullptr);
  }
}

TEST_F(PeepCarTest, AGarageCarCarriesTwoMinedItemsIntoTheWarehouseInOneTrip) {
  auto dispatcher = GameWorld::instance().getPeepController();
  dispatcher->initialize();
  dispatcher->pause();
  fakes::Producer* mine = colony->producer("titanium_mine", cell(10, 16), Value::table(),
                                           Value::record({{"titanium_ore", 1}}), 1);
  ASSERT_TRUE(mine);
  const MapPair mineAt = colony->map->getWorldPosFromCell(cell(10, 16));
  mine->building->prop->setLoc(mineAt.x, mineAt.y);
  auto store = put<FakeWarehouse>("logistics_center", {16, 16});
  auto v = car();
  auto g = garage({10, 22}, {v});
  auto p = peep({14, 20});
  for (int s = 0; s < 3; ++s) colony->stepBuildings();
  ASSERT_GE(mine->building->output["titanium_ore"]->getNumExistingContent(), 2);
  dispatcher->resume();

  auto& game = GameWorld::instance();
  bool drove = false;
  std::size_t longest = 0;
  for (int f = 0; f < 30 * 60 && store->slotOf("titanium_ore")->getNumExistingContent() < 2; ++f) {
    kelmora::Engine::get().step(1.0 / 30);
    for (const auto& unit : std::vector<GameWorld::UnitPtr>(game.getUnits())) unit->update(1.0 / 30);
    if (f % 8 == 0) dispatcher->update(game.getUnits(), game.getMapObjects());
    drove = drove || p->isDriving();
    longest = std::max(longest, p->getTasks().size());
  }
  EXPECT_TRUE(drove);
  EXPECT_EQ(longest, 5u);  // the car, two takings, two deliveries
  EXPECT_EQ(store->slotOf("titanium_ore")->getNumExistingContent(), 2);
  EXPECT_EQ(store->slotOf("titanium_ore")->getNumReservedContent(), 0);
  EXPECT_TRUE(p->isDriving());  // still at the wheel, empty
  EXPECT_EQ(p->getItemCount(), 0);
  EXPECT_LT(v->getCharge(), v->getMaxCharge());
  EXPECT_TRUE(g->getVehicleSlot()->isEmpty());
}

}  // namespace
}  // namespace korvane
