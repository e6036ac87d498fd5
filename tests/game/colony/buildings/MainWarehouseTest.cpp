// The main warehouse on the real colony map with real workers: the starting stock, collectables
// and exoskeletons beyond the capacity, the exoskeleton registry of every load, the charging bays'
// tracks, the first-time workers, the recharge hint and the debug grant.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/core/CoreClasses.h"
#include "game/core/EconomyData.h"
#include "game/core/items/Exoskeleton.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/WarehouseTestSupport.h"
#include "game/workers/peeps/Peep.h"
#include "game/colony/special/ReachController.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Json.h"
#include "platform/core/Switches.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using colony::MainWarehouse;
using kelmora::MapPair;
using kelmora::Value;

// Builds a main warehouse with finishedMain() and checks its stock, exoskeletons, charging bays,
// workers, hint and debug grant. Finishing the building puts in the starting stock, but the
// exoskeleton registry is filled by a load, so tests of bays and charges pass the building through
// reload() first. From there charge() sets the power of the registered exoskeletons, an update
// carries it to the bays, and track() reads the result from the spine. Tests that run a table of
// cases in this fixture call SetUp() again for each row.
class MainWarehouseTest : public test::StorageTest {
 protected:
  // The reach value is passed on to the fixture for the access cells. The default of 1 marks them
  // reached, and 0 builds a warehouse none of whose access cells can be reached.
  std::shared_ptr<MainWarehouse> finishedMain(int reach = 1) {
    return finished<MainWarehouse>("main_warehouse", {30, 50}, reach);
  }

  // The registered exoskeletons at these charges (fractions of their maximum), in number order.
  void charge(MainWarehouse& main, const std::vector<double>& fractions) {
    // Walks the registry, so it does nothing before the first reload. There must be a fraction for
    // each registered exoskeleton, as at() throws when the list is too short; extra fractions are
    // ignored.
    int k = 0;
    for (const auto& [number, exoskeleton] : main.getExoskeletons()) {
      exoskeleton->deserialize(Value::record({{"power", fractions.at(k++) * exoskeleton->getMaxPower()}}), {});
    }
  }

  // Null when the warehouse has no main spine, so callers assert the pointer before reading it. As
  // the tests use them, bay n has its progress on track 1 + n and its empty sign on track 1 + 4n:
  // for bay 2 these are tracks 3 and 9.
  static const kelmora::spine::NativeSkeleton::Track* track(const MainWarehouse& main, int n) {
    auto spine = main.getMainSpine();
    return spine ? spine->track(n) : nullptr;
  }

};

TEST_F(MainWarehouseTest, TheStartingStockGoesInAndOnlyItsMaterialsFireEvents) {
  auto main = finishedMain();
  ASSERT_TRUE(main);
  const Value resources = kelmora::config()["starting_resources"];
  // Sums the configured materials while checking them one by one. The sum must then equal both the
  // stored total and the number of placed events, which shows that collectables enter neither.
  int materials = 0;
  resources.tablePtr()->forEach([&](const Value& type, const Value& amount) {
    SCOPED_TRACE(type.asString());
    materials += amount.asInt();
    EXPECT_EQ(main->getNumUnreservedContent(type.asString()), amount.asInt());
  });
  kelmora::config()["starting_collectables"].tablePtr()->forEach([&](const Value& type, const Value& amount) {
    SCOPED_TRACE(type.asString());
    EXPECT_EQ(main->getCollectablesSlots().at(type.asString())->getNumExistingContent(), amount.asInt());
    // A collectable type must not show up among the ordinary slots, or it would use up capacity.
    EXPECT_EQ(main->getSlots().count(type.asString()), 0u);
  });
  EXPECT_EQ(main->getNumExistingContent(), materials);
  EXPECT_EQ(events->count(korvane::Warehouse::EVENT_ITEM_PLACED), materials);
  for (const auto& fired : events->fired) EXPECT_FALSE(korvane::Warehouse::isItemTypeCollectable(fired.type)) << fired.type;
  // The starting exoskeletons lie in their slot, registered only at the next load.
  EXPECT_EQ(main->getSlots().at(Exoskeleton::TYPE)->getNumExistingContent(), 3);
  EXPECT_TRUE(main->getExoskeletons().empty());
  EXPECT_EQ(main->getSlotDisplays().size(), 2u);
}

TEST_F(MainWarehouseTest, AStartingEntryThatDoesNotFitStopsAtTheCapacityWithAWarning) {
  // Both settings must be in place before finishedMain(), which inserts the stock.
  kelmora::config().set("starting_resources", Value::record({{"building_block", 250}, {"glass", 5}}));
  kelmora::config().set("starting_collectables", Value::record({{"graphene", 2}}));
  kelmora::test::LogCapture logs;
  auto main = finishedMain();
  // Of the 250 configured, 200 go in and the rest is dropped. Only this entry stops: the 5 glass
  // and the 2 graphene still arrive.
  EXPECT_EQ(main->getNumUnreservedContent("building_block"), 200);
  EXPECT_EQ(main->getNumUnreservedContent("glass"), 5);
  EXPECT_EQ(main->getCollectablesSlots().at("graphene")->getNumExistingContent(), 2);
  EXPECT_TRUE(logs.contains(
      "could not finish inserting preset amount of building_block MATERIAL into main warehouse, check the config",
      kelmora::LogLevel::Warn));
}

TEST_F(MainWarehouseTest, CollectablesAndExoskeletonsGoInBeyondTheCapacity) {
  Value record = catalogue["main_warehouse"];
  // Set before the building is made, so that it starts with this limit.
  record.set("max_items", 400);
  auto main = finishedMain();
  // 393 from the starting stock, 7 more fill it.
  store(*main, "glass", 7);
  EXPECT_TRUE(main->isStorageFilled());
  EXPECT_FALSE(main->acceptsItem("glass"));
  EXPECT_EQ(main->getFreeSpaceCount("glass"), 0);
  EXPECT_TRUE(main->acceptsItem(Exoskeleton::TYPE));
  // The storage is full at 400, yet the reservation succeeds, because exoskeletons are not held to
  // the limit.
  ASSERT_TRUE(main->reserveInputSlot(Exoskeleton::TYPE));

  // Forgets the events of the stock and the glass, so the empty check below speaks for the
  // graphene moves alone.
  events->fired.clear();
  EXPECT_TRUE(main->acceptsItem("graphene"));
  EXPECT_EQ(main->getFreeSpaceCount("graphene"), 100);
  store(*main, "graphene", 5);
  SlotPtr reserved = main->reserveOutputSlot("graphene");
  ASSERT_TRUE(reserved);
  EXPECT_TRUE(main->takeItem(reserved));
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(events->fired.empty()) << events->fired.front().event;
  EXPECT_EQ(main->getNumExistingCollectables(), 69 + 5 - 1);
  // Five graphene came in and one left, which moves the collectables from 69 to 73 while the
  // material count stays at 400.
  EXPECT_EQ(main->getNumExistingContent(), 400);
  // The collectables' badges are a row of their own.
  auto badges = std::dynamic_pointer_cast<SlotDisplay>(main->getSlotDisplays().back());
  ASSERT_TRUE(badges);
  EXPECT_EQ(badges->getItemBoxes().at("graphene")->getCount(), 15 + 5 - 1);
}

TEST_F(MainWarehouseTest, EveryLoadNumbersTheExoskeletonsAfreshAndPairsThemWithTheBays) {
  auto main = reload(finishedMain());
  ASSERT_TRUE(main);
  // The second pass checks the building after one more load: the numbers must start at 1 again and
  // not go on from 4.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    // Refers into the current building's slot, so it is bound anew in each pass after main has
    // been replaced.
    const auto& held = main->getSlots().at(Exoskeleton::TYPE)->getContent();
    ASSERT_EQ(main->getExoskeletons().size(), 3u);
    int k = 0;
    for (const auto& [number, exoskeleton] : main->getExoskeletons()) {
      EXPECT_EQ(number, k + 1);
      // Registry order must equal slot order: number 1 belongs to the first item held, number 2 to
      // the second. The index moves on here, after the number check has used it.
      EXPECT_EQ(exoskeleton, held.at(k++));
      const std::string bay = "bot_" + std::to_string(number);
      ASSERT_TRUE(main->getLayerSpine(bay));
      EXPECT_EQ(main->getExoskeletonSpine(exoskeleton), main->getLayerSpine(bay));
    }
    EXPECT_EQ(main->getUsableExoskeletonCount(), 3);
    main = reload(main);
    ASSERT_TRUE(main);
  }
  // An exoskeleton that was never registered has no bay, so the lookup gives null.
  EXPECT_FALSE(main->getExoskeletonSpine(std::dynamic_pointer_cast<Exoskeleton>(ItemFactory().create("exoskeleton"))));
}

TEST_F(MainWarehouseTest, EachBaysTrackShowsItsExoskeletonsCharge) {
  auto main = reload(finishedMain());
  charge(*main, {0.1, 0.5, 1});
  // The first step sets the bays charging; the one after shows the charge on the tracks.
  main->_updateExoskeletons(0);
  main->_updateExoskeletons(0);
  // One row for each bay. heldAsFraction tells how the held value is meant: as a fraction of the
  // animation when true, as a plain track time when false.
  struct Case {
    int bay;
    double endTime, timeScale;
    std::optional<double> held;
    bool heldAsFraction;
  };
  const std::vector<Case> cases = {
      // Low charges show at least 0.15; the bay is held where the first step put it.
      {1, 0.15, 0.15, 0.1, false},
      {2, 0.5, 0.5, 0.5, false},
      // Full: played to its end, held just short of it.
      {3, 1, 1, 0.99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bay);
    // Bays count from 1, so bays 1 to 3 are read from tracks 2 to 4.
    const auto* t = track(*main, 1 + c.bay);
    ASSERT_TRUE(t && t->animation);
    EXPECT_EQ(t->animation->name, "charging_station_" + std::to_string(c.bay) + "_progress");
    ASSERT_TRUE(t->endTime);
    // For bay 1 at a charge of 0.1 the end time is raised to 0.15, while the held time stays at
    // 0.1. Bay 2 at 0.5 is above that floor and uses 0.5 for both.
    EXPECT_DOUBLE_EQ(*t->endTime, c.endTime);
    EXPECT_DOUBLE_EQ(t->timeScale, c.timeScale);
    ASSERT_TRUE(t->forcedTime);
    EXPECT_DOUBLE_EQ(*t->forcedTime, *c.held);
    EXPECT_EQ(t->forcedFraction, c.heldAsFraction);
    EXPECT_EQ(main->getBayMark(c.bay), MainWarehouse::BayMark::Charging);
    EXPECT_EQ(main->getLayerSpine("bot_" + std::to_string(c.bay))->getCurrentAnimation(1), "charging");
  }
}

TEST_F(MainWarehouseTest, ACarriedExoskeletonDoesNotChargeAndItsBayShowsEmpty) {
  auto main = reload(finishedMain());
  charge(*main, {0.5, 0.5, 0.5});
  // Sets the bays charging first, so that bay 2 has a state to leave when its exoskeleton is
  // carried off.
  main->_updateExoskeletons(0);
  // The key is the exoskeleton's number, not a position, so this is the one of bay 2.
  auto carried = main->getExoskeletons().at(2);
  auto worker = colony->addPeep({20, 40});
  worker->setItem(carried);
  const double before = carried->getPower();
  const double perHour = 3600 * kelmora::config()["exoskeleton_power_recharge_per_sec"].asNumber();
  // One hour in a single step. The carried exoskeleton keeps its power, and number 1, which
  // started from the same half charge, gains 3600 times the rate per second.
  main->update(3600);
  EXPECT_DOUBLE_EQ(carried->getPower(), before);
  EXPECT_DOUBLE_EQ(main->getExoskeletons().at(1)->getPower(), before + perHour);
  EXPECT_EQ(main->getBayMark(2), MainWarehouse::BayMark::NotCharging);
  const auto* empty = track(*main, 1 + 4 * 2);
  ASSERT_TRUE(empty && empty->animation);
  EXPECT_EQ(empty->animation->name, "charging_station_2_void");
  const auto* progress = track(*main, 3);
  ASSERT_TRUE(progress && progress->forcedTime);
  // The empty bay's progress is frozen at half of its animation, now as a fraction and no longer
  // as a time.
  EXPECT_DOUBLE_EQ(*progress->forcedTime, 0.5);
  EXPECT_TRUE(progress->forcedFraction);
}

TEST_F(MainWarehouseTest, AnExoskeletonBackInItsBayTeleportsInAndCharges) {
  auto main = reload(finishedMain());
  SlotPtr slot = main->reserveOutputSlot(Exoskeleton::TYPE);
  ASSERT_TRUE(slot);
  auto exoskeleton = std::dynamic_pointer_cast<Exoskeleton>(main->takeItem(slot));
  ASSERT_TRUE(exoskeleton);
  // Looked up after the exoskeleton was taken out: the pairing with the bay outlasts the removal,
  // which is how it finds its way back to the same spine.
  auto bay = main->getExoskeletonSpine(exoskeleton);
  ASSERT_TRUE(bay);
  EXPECT_EQ(bay->getCurrentAnimation(1), "teleport_out");
  main->placeItem(main->reserveInputSlot(Exoskeleton::TYPE), exoskeleton);
  EXPECT_EQ(bay->getCurrentAnimation(1), "teleport_in");
  // Charging follows only when the teleport has ended, so the test ends that animation by hand.
  bay->finishAnimation(1);
  EXPECT_EQ(bay->getCurrentAnimation(1), "charging");
}

TEST_F(MainWarehouseTest, AYoungColonyGetsItsFirstTimeWorkersOnceAndKeepsTheList) {
  struct Case {
    const char* name;
    int housesBuilt;
    std::size_t workers;
    bool listSaved;
  };
  const std::vector<Case> cases = {
      {"no houses", 0, 10, true},
      {"seven houses", 7, 10, true},
      {"eight houses", 8, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the row from a new setup, so that houses and workers of the row before do not count.
    SetUp();
    // The events stand in for real houses and must fire before the load, where the number built
    // decides: 7 still bring ten workers, 8 bring none.
    for (int i = 0; i < c.housesBuilt; ++i) kelmora::Events::instance().fire(Building::EVENT_BUILDING_BUILT, Value("house_1"));
    auto main = reload(finishedMain());
    ASSERT_TRUE(main);
    // The list is null when no workers were made, which counts as 0 here.
    const std::size_t made = main->getFtuePeeps() ? main->getFtuePeeps()->size() : 0;
    ASSERT_EQ(made, c.workers);
    if (made > 0) {
      // Each stands on a reachable access cell of the main warehouse and is one of the colony's units.
      std::set<double> ring;
      // Collects the map indices of the access cells, so that each worker's cell can be looked up
      // among them.
      main->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value&) { ring.insert(key.asNumber()); });
      for (const auto& peep : *main->getFtuePeeps()) {
        EXPECT_TRUE(peep->_isFtuePeep);
        EXPECT_TRUE(ring.count(colony->map->getObjectMapIndexFromCell(peep->getCellPos())));
        const auto& units = GameWorld::instance().getUnits();
        EXPECT_NE(std::find(units.begin(), units.end(), peep), units.end());
      }
    }
    // The next load restores the same list and makes none anew, even once it is empty.
    if (made > 0) main->removeFtuePeep(main->getFtuePeeps()->front());
    main = reload(main);
    EXPECT_EQ(lastRecord.tablePtr()->has(Value("ftuePeeps")), c.listSaved);
    EXPECT_EQ(main->getFtuePeeps() ? main->getFtuePeeps()->size() : 0, made > 0 ? made - 1 : 0);
    // Loops over a copy, since removeUnit changes the list that getUnits() returns.
    for (const auto& unit : std::vector(GameWorld::instance().getUnits())) GameWorld::instance().removeUnit(unit);
  }
}

TEST_F(MainWarehouseTest, WithNoReachableAccessCellFirstTimeWorkersStandOnTheRingsFirstCell) {
  // Reach 0 goes to both the building and the reload, so no access cell is marked reached when the
  // workers are placed.
  auto main = reload(finishedMain(0), 0);
  ASSERT_TRUE(main && main->getFtuePeeps());
  ASSERT_EQ(main->getFtuePeeps()->size(), 10u);
  std::optional<double> first;
  main->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value&) {
    if (!first) first = key.asNumber();
  });
  ASSERT_TRUE(first);
  for (const auto& peep : *main->getFtuePeeps()) {
    EXPECT_EQ(colony->map->getObjectMapIndexFromCell(peep->getCellPos()), *first);
  }
  // A later flood reaches another access cell only: each worker's stuck check moves it there.
  std::optional<double> reached;
  // Picks the next access cell after the first in the table's order, so the workers have to move
  // to pass the check.
  main->getSurroundingCells().tablePtr()->forEach([&](const Value& key, const Value&) {
    if (key.asNumber() != *first && !reached) reached = key.asNumber();
  });
  ASSERT_TRUE(reached);
  auto& reach = *colony->map->getReachController();
  // The controller and the building's access cells each keep their own marks, so both are changed:
  // the controller ends up with this one cell filled, and the building has the same cell set to 1.
  reach.clear();
  const MapPair reachedCell = colony->map->getCellFromObjectMapIndex(static_cast<kelmora::MapIndex>(*reached));
  reach.markFilled(reachedCell);
  main->getSurroundingCells().set(*reached, 1);
  for (const auto& peep : *main->getFtuePeeps()) {
    peep->checkStuck();
    EXPECT_EQ(colony->map->getObjectMapIndexFromCell(peep->getCellPos()), *reached);
  }
}

TEST_F(MainWarehouseTest, TheRechargeHintShowsForALowExoskeletonUntilThePlayerLooks) {
  struct Case {
    const char* name;
    bool ranOutBefore, paidBefore;
    double charge;
    bool arrow;
  };
  const std::vector<Case> cases = {
      {"an exoskeleton ran low before and none was paid", true, false, 0, true},
      {"the player paid for a recharge", true, true, 0, false},
      {"none ran low before", false, false, 0, false},
      {"every exoskeleton is usable", true, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto& player = *GameWorld::instance().getPlayer();
    if (c.ranOutBefore) player.setPermanentTrigger(Exoskeleton::PERMANENT_TRIGGER_RAN_OUT_OF_POWER);
    if (c.paidBefore) player.setPermanentTrigger(MainWarehouse::PAID_RECHARGES_TRIGGER);
    auto main = reload(finishedMain());
    // Only exoskeleton 1 gets the charge of the row; the other two are full, so a single low one
    // is enough to bring up the arrow. This has to follow the reload, which fills the registry.
    charge(*main, {c.charge, 1, 1});
    main->onDeselected();
    EXPECT_EQ(main->getArrowPointer() != nullptr, c.arrow);
    // The steps below need an arrow to start from, so rows without one end here.
    if (!c.arrow) continue;
    main->onSelected();
    EXPECT_FALSE(main->getArrowPointer());
    // Back when deselected while one is still low; gone when the last one charges up.
    main->onDeselected();
    ASSERT_TRUE(main->getArrowPointer());
    charge(*main, {1, 1, 1});
    // No time passes, so nothing recharges; the update only looks at the charges again and drops
    // the arrow.
    main->update(0);
    EXPECT_FALSE(main->getArrowPointer());
  }
}

TEST_F(MainWarehouseTest, TheDebugSwitchGrantsMaterialsAtEveryRestore) {
  struct Case {
    const char* name;
    bool debug;
    const char* materials;
    int glass;
  };
  const std::vector<Case> cases = {
      {"debug with materials", true, R"({"glass": 7})", 25 + 7},
      {"materials without debug", false, R"({"glass": 7})", 25},
      {"materials that do not read", true, "glass", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Optional, so the switch is set only in rows that ask for it. Both switches last until the
    // end of the row and therefore cover the reload.
    std::optional<kelmora::ScopedSwitch> debug;
    if (c.debug) debug.emplace("_DEBUG");
    kelmora::ScopedSwitch materials(MainWarehouse::MATERIALS_ON_LOAD_SWITCH, c.materials);
    kelmora::test::LogCapture logs;
    auto main = reload(finishedMain());
    // The starting stock holds 25 glass. With debug on, the restore adds 7 and makes 32; without
    // debug, or with text that is not JSON, it stays at 25.
    EXPECT_EQ(main->getNumUnreservedContent("glass"), c.glass);
  }
}

}  // namespace
}  // namespace korvane
