// The economy ledger on fake warehouses on the colony map: the stock, storing, paying and removing
// materials, the building and worker counts of the events, and the productivity boost.
#include <gtest/gtest.h>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/core/ColonyStats.h"
#include "game/core/CoreClasses.h"
#include "game/core/EconomyData.h"
#include "game/core/ReengagementController.h"
#include "game/core/items/Slot.h"
#include "fakes/FakeSpaceScreens.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "game/core/items/ItemFixture.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "game/core/UiHooks.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using fakes::FakeLogisticsCenter;
using fakes::FakeMainWarehouse;
using fakes::FakeWarehouse;
using fakes::FakeWreckage;

// Puts warehouses on a colony map, delivers and reserves items or fires game events, and checks
// the figures the economy ledger then reports. The fixture makes the map and sets up the player
// before a test body runs, so place() and economy() work from its first line. Amounts go in as
// small records of type and count. Config values and UI hooks are set inside the tests that depend
// on them, ahead of the calls that read them. The save tests use a ledger built from JSON text
// instead of the world's own one, and compare the record it writes back.
struct EconomyTest : ItemWorldTest {
  EconomyTest() {
    colony();
    player()->setup();
  }
  static Value materials(std::initializer_list<std::pair<Value, Value>> entries) { return Value::record(entries); }
};

TEST_F(EconomyTest, TheStockIsWhatLiesUnreservedInTheWarehouses) {
  auto main = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  auto depot = place<FakeLogisticsCenter>("logistics_center", {5, 5});
  EXPECT_EQ(economy().getNumItems("dust"), 0) << "a type never seen";
  // The graphene goes in first and alone so that its stale 0 can be seen. The dust deliveries that
  // follow start the recount that picks it up as well.
  fakes::deliverItems(*main, "graphene", 1);
  EXPECT_EQ(economy().getNumItems("graphene"), 0) << "a collectable's placement fires nothing";
  fakes::deliverItems(*main, "dust", 2);
  fakes::deliverItems(*depot, "dust", 3);
  EXPECT_EQ(economy().getNumItems("dust"), 5) << "every placement recounts";
  EXPECT_EQ(economy().getNumItems("graphene"), 1) << "the main warehouse's collectables count too";
  // Without a type the call sums the whole stock: 5 dust and 1 graphene.
  EXPECT_EQ(economy().getNumItems(), 6);

  // The reserved item still lies in the depot, yet the stock drops from 5 to 4. Taking it
  // afterwards must not subtract it a second time.
  SlotPtr slot = depot->reserveOutputSlot("dust");
  EXPECT_EQ(economy().getNumItems("dust"), 4) << "reserved for taking: gone from the stock at once";
  depot->takeItem(slot);
  EXPECT_EQ(economy().getNumItems("dust"), 4);

  // The 4 dust lie in two places, 2 in the main warehouse and 2 in the depot, so the removal has
  // to draw on both.
  economy().removeMaterials(materials({{"dust", 4}}));
  EXPECT_EQ(economy().getNumItems("dust"), 0);
  EXPECT_TRUE(economy().getAllItemsCounts().tablePtr()->has(Value("dust"))) << "the type keeps its key at 0";
}

TEST_F(EconomyTest, PayingTakesAllOrNothing) {
  auto main = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  fakes::deliverItems(*main, "dust", 5);
  fakes::deliverItems(*main, "titanium", 2);
  EXPECT_TRUE(economy().haveMaterials(Value::table()));
  // Dust is covered, 5 against 3, but titanium is one short, 2 against 3. The whole price has to
  // be checked before the first item is taken, or the dust would be gone after the refusal.
  EXPECT_FALSE(economy().payMaterials(materials({{"dust", 3}, {"titanium", 3}})));
  EXPECT_EQ(main->getNumUnreservedContent("dust"), 5) << "nothing is paid when anything is short";
  // Each asked type gets an entry, 0 where the stock covers it: titanium lacks 3 - 2 = 1. The
  // second value tells whether something is short; its name has an underscore because short is a
  // C++ keyword.
  auto [missing, short_] = economy().getMissingMaterials(materials({{"dust", 3}, {"titanium", 3}}));
  EXPECT_TRUE(short_);
  EXPECT_EQ(missing["dust"], Value(0));
  EXPECT_EQ(missing["titanium"], Value(1));
  // Only the address is kept for comparing. The next call clears and refills the same table, so a
  // caller who needs an answer for longer has to copy the figures out first.
  const void* shared = missing.identity();
  EXPECT_EQ(economy().getMissingMaterials(materials({{"dust", 1}})).first.identity(), shared) << "one shared map";
  EXPECT_FALSE(economy().getMissingMaterials(materials({{"dust", 1}})).first.tablePtr()->has(Value("titanium")));

  // Titanium is paid down to its last item: a stock equal to the price is enough.
  EXPECT_TRUE(economy().payMaterials(materials({{"dust", 3}, {"titanium", 2}})));
  EXPECT_EQ(economy().getNumItems("dust"), 2);
  EXPECT_EQ(economy().getNumItems("titanium"), 0);
  // 3 and not 6, so the refused payment above left no trace in the consumption either.
  EXPECT_EQ(economy().getConsumedToday("dust"), 3) << "paid items are used up";

  struct Case {
    const char* type;
    double amount;
    double credits;
  };
  // The two ore rows lie on different sides of a step: 25 give 1 credit and 31 give 2, with
  // nothing in between. An amount of 0 costs nothing.
  for (const Case& c : {Case{"battery", 25, 3}, Case{"titanium_ore", 25, 1}, Case{"titanium_ore", 31, 2},
                        Case{"sun", 10, 0}, Case{"dust", 0, 0}}) {
    EXPECT_EQ(economy().getCreditsForMaterials(materials({{c.type, c.amount}})), c.credits) << c.type << " " << c.amount;
  }
}

TEST_F(EconomyTest, WhileTheSpaceMapShowsPaymentsGoToItsInventory) {
  auto main = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  fakes::deliverItems(*main, "dust", 5);
  auto& inventory = *game().fakeSpaceScreens()->inventory;
  // Open but not (or no longer) showing: the start of opening and of closing. The colony is
  // loaded then, so the warehouses pay and the pending change does not count.
  game().setSpaceMapOpen(true);
  // Only the open flag is set at this point, the screen is not shown. The -1 would turn the count
  // of 5 into 4 if it were already included.
  inventory.addItemType("dust", -1);
  EXPECT_EQ(economy().getItemCount("dust"), 5) << "the pending change counts only while the map shows";
  EXPECT_TRUE(economy().payMaterials(materials({{"dust", 1}})));
  EXPECT_EQ(main->getNumUnreservedContent("dust"), 4);
  EXPECT_EQ(inventory.getItemCount("dust"), -1);
  // Both sides go back to their starting figures, 5 dust in the warehouse and a pending change of
  // 0, so the sums of the second half can be read on their own.
  fakes::deliverItems(*main, "dust", 1);
  inventory.addItemType("dust", 1);

  game().fakeSpaceScreens()->showSpaceMap();
  // From here a payment is booked as a negative change in the inventory: 0 - 3 = -3.
  EXPECT_TRUE(economy().payMaterials(materials({{"dust", 3}})));
  EXPECT_EQ(inventory.getItemCount("dust"), -3);
  EXPECT_EQ(main->getNumUnreservedContent("dust"), 5) << "the warehouses are not touched";
  // getItemCount includes the pending change, 5 - 3 = 2, while getNumItems stays with the 5 in the
  // warehouses. The refusal below follows the first figure: 3 asked, 2 there, 1 missing.
  EXPECT_EQ(economy().getItemCount("dust"), 2);
  EXPECT_EQ(economy().getNumItems("dust"), 5);
  EXPECT_FALSE(economy().payMaterials(materials({{"dust", 3}}))) << "the pending change counts against the stock";
  EXPECT_EQ(economy().getMissingMaterials(materials({{"dust", 3}})).first["dust"], Value(1));
  EXPECT_EQ(inventory.getItemCount("dust"), -3);
}

TEST_F(EconomyTest, StoringFillsTheMainWarehouseFirstAndReportsWhatFoundNoRoom) {
  auto main = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  auto depot = place<FakeLogisticsCenter>("logistics_center", {5, 5});
  // The wreckage stands on the map like the other two, but must stay empty even though some dust
  // finds no room elsewhere.
  auto wreck = place<FakeWreckage>("wreckage", {8, 8});
  main->maxItemsPerType = 4;
  depot->maxItemsPerType = 3;
  // Of the 10 dust the main warehouse takes 4 up to its limit, the depot 3, and 10 - 4 - 3 = 3
  // come back.
  Value leftOver = economy().addMaterials(materials({{"dust", 10}}));
  EXPECT_EQ(main->getNumUnreservedContent("dust"), 4);
  EXPECT_EQ(depot->getNumUnreservedContent("dust"), 3);
  EXPECT_EQ(wreck->getNumUnreservedContent("dust"), 0);
  EXPECT_EQ(leftOver["dust"], Value(3));
  EXPECT_EQ(economy().getNumItems("dust"), 7);
  // After this call leftOver and again are the same table, so the dust entry is gone from both.
  // This is why leftOver is read before it.
  Value again = economy().addMaterials(materials({{"titanium", 1}}));
  EXPECT_EQ(again.identity(), leftOver.identity()) << "one shared map, cleared by the next call";
  EXPECT_FALSE(again.tablePtr()->has(Value("dust")));
  EXPECT_EQ(again["titanium"], Value(0)) << "all fitted";
  // Nil comes back as nil and not as the shared map.
  EXPECT_TRUE(economy().addMaterials(Value()).isNil());
}

TEST_F(EconomyTest, SpaceFoodAndFusionCellsGoToThePlayerAlone) {
  auto main = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  // Both ceilings lie far above the 5 and 2 added below, so the player has room for the full
  // amounts.
  kelmora::config().set("max_space_food", 1000);
  kelmora::config().set("max_fusion_cells", 1000);
  // One such key hands the whole call to the player. The titanium is neither stored nor returned
  // as left over, so a caller who mixes the two kinds loses it without being told.
  Value leftOver = economy().addMaterials(materials({{"space_food", 5}, {"titanium", 3}}));
  EXPECT_EQ(player()->getSpaceFood(), 5);
  EXPECT_EQ(main->getNumUnreservedContent("titanium"), 0) << "the other entries of such a map are not stored";
  EXPECT_TRUE(leftOver.tablePtr()->empty());
  // Here the titanium is listed ahead of the special key, and its place in the map must not get it
  // stored.
  economy().addMaterials(materials({{"titanium", 1}, {"fusion_cell", 2}}));
  EXPECT_EQ(player()->getFusionCells(), 2);
  EXPECT_EQ(main->getNumUnreservedContent("titanium"), 0);
}

TEST_F(EconomyTest, WithoutAMainWarehouseTheOtherWarehousesTakeTheMaterials) {
  auto depot = place<FakeLogisticsCenter>("logistics_center", {5, 5});
  depot->maxItemsPerType = 3;
  Value leftOver = economy().addMaterials(materials({{"dust", 5}}));
  EXPECT_EQ(depot->getNumUnreservedContent("dust"), 3);
  EXPECT_EQ(leftOver["dust"], Value(2));
  // The full amount comes back, 2 of 2, so the caller can tell that nothing was stored.
  Value unknown = economy().addMaterials(materials({{"unobtainium", 2}}));
  EXPECT_EQ(unknown["unobtainium"], Value(2)) << "a type the catalogue lacks finds no room";
}

TEST_F(EconomyTest, BuildingEventsKeepTheCountsAndAskForTheRatingFromTheThirtieth) {
  auto& events = kelmora::Events::instance();
  // Places a building, fires the built event with it and takes it off the map at once, which frees
  // the cell for the next call. The counts follow the events, so the removal does not lower them.
  // back() relies on the newest object standing last in the list.
  auto built = [&](const std::string& id) {
    events.fire(Building::EVENT_BUILDING_BUILT, Value(place<FakeWarehouse>(id, {1, 1})));
    game().removeMapObject(game().getMapObjects().back());
  };
  events.fire("placed_on_map", Value("house_1"));
  events.fire("placed_on_map", Value("house_1"));
  EXPECT_EQ(economy().getNumTotalOnMapBuildings("house_1"), 2);
  // Completion moves one building from the construction count to the current one: 2 + 0 becomes 1
  // + 1, and the total on the map stays 2.
  built("house_1");
  EXPECT_EQ(economy().getNumInConstructionBuildings("house_1"), 1);
  EXPECT_EQ(economy().getNumCurrentBuildings("house_1"), 1);
  EXPECT_EQ(economy().getNumTotalOnMapBuildings("house_1"), 2);
  built("farm");
  EXPECT_EQ(economy().getNumInConstructionBuildings("farm"), 0) << "never placed: 0, not -1";
  // The event carries another object than the one that was built, with the same id. The counts go
  // by id, so this still brings house_1 from 1 to 0.
  events.fire(Building::EVENT_BUILDING_DEMOLISHED, Value(place<FakeWarehouse>("house_1", {3, 3})));
  EXPECT_EQ(economy().getNumCurrentBuildings("house_1"), 0);

  // The rating is asked at every step: the 30th, the 45th, ... (the root's popup shows while the
  // player has not answered).
  int asks = 0;
  UiHooks::get().rateApp = [&asks] { ++asks; };
  std::vector<int> askedAt;
  // house_1 and farm were constructions 1 and 2, so n equals the total, which the demolition did
  // not lower. The loop runs one past 45 to show that the hook rests again after a step.
  for (int n = 3; n <= 46; ++n) {
    built("block_" + std::to_string(n));
    if (asks > 0) askedAt.push_back(n);
    // Cleared each round, or every later n would be listed after the first ask.
    asks = 0;
  }
  EXPECT_EQ(economy().getTotalNumConstructedBuildings(), 46);
  EXPECT_EQ(askedAt, (std::vector<int>{30, 45}));
}

TEST_F(EconomyTest, WorkerAndRoadEventsAndTheSimulationsSingleSteps) {
  auto& events = kelmora::Events::instance();
  events.fire("peep_born", Value("worker"));
  events.fire("peep_born", Value("worker"));
  events.fire("peep_died", Value("worker"));
  EXPECT_EQ(economy().getPeeps()["worker"], Value(1));
  // The length of the path is what counts: three entries add 3, whatever numbers they hold.
  events.fire("build_road", Value::list({1, 2, 3}), Value::table(), Value("road"));
  events.fire("build_road", Value::list({4}), Value::table());
  EXPECT_EQ(economy().getNumTotalOnMapRoads("road"), 3) << "a path without a road type counts for none";
  economy().setPopulationDelta(2);
  EXPECT_EQ(economy().getPopulation(), 2);

  auto main = place<FakeMainWarehouse>("main_warehouse", {2, 2});
  fakes::deliverItems(*main, "dust", 3);
  // With the flag on, a placement or reservation moves the count by one instead of counting the
  // warehouses. The stock is set to a false 10 to tell the two apart: a step gives 11, a recount
  // would give 4.
  economy().setSimulatingEconomy(true);
  economy().getAllItemsCounts().set("dust", 10);
  fakes::deliverItems(*main, "dust", 1);
  EXPECT_EQ(economy().getNumItems("dust"), 11) << "one step, no recount";
  main->reserveOutputSlot("dust");
  EXPECT_EQ(economy().getNumItems("dust"), 10);
  // Once the flag is off, the event brings the real figure back: 4 dust in the warehouse less the
  // 1 still reserved make 3.
  economy().setSimulatingEconomy(false);
  events.fire(GameWorld::EVENT_ALL_OBJECTS_DESERIALIZED);
  EXPECT_EQ(economy().getNumItems("dust"), 3);
}

TEST_F(EconomyTest, LoadedBuildingCountsReplaceTheSavedOnes) {
  auto& events = kelmora::Events::instance();
  events.fire("placed_on_map", Value("farm"));
  events.fire(Building::EVENT_BUILDING_BUILT, Value(place<FakeWarehouse>("farm", {1, 1})));
  kelmora::test::LogCapture capture;
  // Compares the counts kept by events with those tallied through addCurrentBuilding during a
  // load. An empty tally must not be taken over, or the one farm would drop to 0.
  economy().validateCurrentBuildings();
  EXPECT_EQ(economy().getNumCurrentBuildings("farm"), 1) << "nothing counted at load: nothing changes";
  // Two farms are tallied against the one known from events. The difference is logged and the
  // tally wins.
  economy().addCurrentBuilding("farm");
  economy().addCurrentBuilding("farm");
  economy().validateCurrentBuildings();
  // The search matches the logged text letter by letter, so a change of wording has to be made in
  // the ledger and here together.
  EXPECT_TRUE(capture.contains("mismach!"));
  EXPECT_EQ(economy().getNumCurrentBuildings("farm"), 2);
}

// The loaded counts come in the order each id was first counted, whether its buildings come in a
// run or between others, and a second load starts from nothing.
TEST_F(EconomyTest, LoadedBuildingCountsKeepTheOrderOfFirstCounting) {
  struct Case {
    const char* what;
    std::vector<const char*> counted;
    const char* expected;  // the current counts as JSON, in their order
  };
  const std::vector<Case> cases{
      {"one run", {"water", "water", "water"}, R"({"water":3})"},
      {"runs one after another", {"farm", "water", "water", "water", "house"}, R"({"farm":1,"water":3,"house":1})"},
      {"an id coming back", {"water", "water", "farm", "water", "farm", "farm"}, R"({"water":3,"farm":3})"},
      {"alternating", {"a", "b", "a", "b"}, R"({"a":2,"b":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int load = 1; load <= 2; ++load) {
      // The whole case is tallied before it is taken over. In the case of an id coming back, water
      // stands at places 1, 2 and 4 and farm at 3, 5 and 6: 3 each, with water first because it
      // was met first.
      for (const char* id : c.counted) economy().addCurrentBuilding(id);
      economy().validateCurrentBuildings();
      // Comparing text checks the order of the keys along with the numbers. If the tally were not
      // emptied after the first load, the single run of water would show 6 on the second.
      EXPECT_EQ(kelmora::json::encode(economy().getCurrentBuildings()), c.expected) << "load " << load;
    }
  }
}

TEST_F(EconomyTest, TheBoostRunsItsTimeAndTellsWhenItEnds) {
  kelmora::config().set("tapjoy", Value::record({{"productivity_boost", 2}, {"default_boost_productivity_time", 3600}}));
  recordEvents();
  EXPECT_EQ(economy().getProductivityBoost(), 1);
  economy().update(1);
  EXPECT_EQ(events->count(EconomyData::BOOST_PRODUCTIVITY_CHANGED), 0u) << "never set: over, and no news";
  economy().setBoostProductivity();
  EXPECT_TRUE(economy().isProductivityBoosted());
  EXPECT_EQ(economy().getProductivityBoost(), 2);
  EXPECT_EQ(economy().getRemainingBoostTime(), 3600);
  // The end follows the clock, not the seconds handed to update(), and the boost is over exactly
  // at 3600. Of the two updates one tells so and the other stays silent. A single event in the
  // whole test also means that starting the boost fires none.
  wall->advance(3600);
  economy().update(1);
  economy().update(1);
  EXPECT_EQ(events->count(EconomyData::BOOST_PRODUCTIVITY_CHANGED), 1u);
  EXPECT_EQ(economy().getProductivityBoost(), 1);
  EXPECT_LE(economy().getRemainingBoostTime(), 0);
}

TEST_F(EconomyTest, EnergyUsersAndParkedCars) {
  auto user = place<fakes::FakeWarehouse>("lab", {1, 1});
  user->energy = -2;
  user->working = true;
  auto idle = place<fakes::FakeWarehouse>("lab", {3, 3});
  idle->energy = -1;
  idle->reachable = false;
  auto off = place<fakes::FakeWarehouse>("lab", {5, 5});
  off->energy = -1;
  off->enabled = false;
  place<fakes::FakeWarehouse>("plant", {7, 7})->energy = 5;
  // Three labs draw energy, but only two are counted as users and one as active; the plant, with
  // its positive value, is no user. Buildings are counted and not energy, so the lab that draws 2
  // adds 1.
  economy().updateEnergyUserCount();
  EXPECT_EQ(economy().getEnergyUsers(), 2);
  EXPECT_EQ(economy().getActiveEnergyUsers(), 1);
  economy().setEnergyDelta(5, EconomyData::EnergyType::Producer);
  // A delta without a type goes to consumption and keeps its sign, so the balance is 5 + (-3) = 2.
  economy().setEnergyDelta(-3);
  EXPECT_EQ(economy().getEnergy(), 2);
  EXPECT_EQ(economy().getConsumedEnergy(), -3);

  auto garage = place<fakes::FakeGarage>("garage", {9, 9});
  // The slot has to be reserved before the car is placed. ASSERT ends the test here if the garage
  // gives none, since the count below would then mean nothing.
  ASSERT_TRUE(garage->reserveVehicleSlot());
  garage->placeVehicle(make<Vehicle>("car"));
  EXPECT_EQ(economy().getNumParkedVehicles(), 1);
}

// --- production statistics ------------------------------------------------------------------------------

TEST_F(EconomyTest, TheGameDayRollsOnTheTickAfterItsThreeHundredthSecond) {
  // 5 real minutes make a day of 5 x 60 = 300 s. Only this key is set, which leaves the rest of
  // the misc record in place.
  kelmora::config()["misc"].set("real_minutes_per_day", 5);
  // These go into the running day's counts. The per-day getters read the last finished day, so
  // they have nothing to give until the day rolls.
  economy().producedItem("dust");
  economy().producedItem("dust");
  economy().destroyedItem("titanium");
  EXPECT_FALSE(economy().getProducedPerDay("dust")) << "today's counts are not the day's yet";
  EXPECT_FALSE(economy().hasAnyItemsProducedPerDay());
  for (int i = 0; i < 300; ++i) economy().update(1);
  EXPECT_EQ(economy().getDayTimer(), 300) << "exactly a day long: no roll yet";
  EXPECT_FALSE(economy().getProducedPerDay("dust"));
  // The roll needs more than a day's length: 300 is not enough, 301 is. The timer then starts at 0
  // and not at the 1 s left over.
  economy().update(1);
  EXPECT_EQ(economy().getDayTimer(), 0) << "the excess is dropped";
  EXPECT_EQ(economy().getProducedPerDay("dust"), 2);
  EXPECT_EQ(economy().getConsumptionPerDay("titanium"), 1);
  // The answer is absent rather than 0, so a caller has to test it before using it as a number.
  EXPECT_FALSE(economy().getProducedPerDay("titanium")) << "no value for what the day did not produce";
  EXPECT_FALSE(economy().getConsumptionPerDay("dust"));
  EXPECT_EQ(economy().getProducedTotalPerDay(), 2);
  EXPECT_TRUE(economy().hasAnyItemsProducedPerDay());
  EXPECT_EQ(economy().getConsumedToday("titanium"), 0) << "the new day starts empty";

  // 400 s exceed the day by 100 s, which are dropped as well. Nothing was produced in the day that
  // ends here, so the 2 dust of the day before must give way to nothing.
  economy().update(400);
  EXPECT_EQ(economy().getDayTimer(), 0) << "one long tick rolls once";
  EXPECT_FALSE(economy().getProducedPerDay("dust")) << "an empty day replaces the one before";
  EXPECT_FALSE(economy().hasAnyItemsProducedPerDay());
  EXPECT_EQ(economy().getProducedTotalPerDay(), 0);
  EXPECT_EQ(economy().getNumProducedItems("dust"), 2) << "the totals stay";
  EXPECT_EQ(economy().getNumProducedItems(), 2);
  EXPECT_EQ(economy().getNumProducedItems("titanium"), 0);
}

// --- save record ---------------------------------------------------------------------------------------

// A ledger read from the record's JSON text by the save's own deserializer, and its record written
// back as JSON text.
std::shared_ptr<EconomyData> loadLedger(const std::string& text) {
  // The registry maps the class name in the record's __id to a type that can be created, so it has
  // to be filled and handed over before deserialize() runs.
  kelmora::ClassRegistry registry;
  registerCoreClasses(registry);
  kelmora::Deserializer deserializer;
  deserializer.setCreationTable(registry);
  // The ledger is wrapped under a key because it is read as one object of a larger record, and is
  // picked out again by that key. Callers assert the pointer before they use it.
  return deserializer.deserialize(Value::record({{"economy", kelmora::json::decode(text)}}))["economy"].as<EconomyData>();
}
std::string saveLedger(EconomyData& ledger) {
  kelmora::Serializer serializer;
  // shared_from_this() needs a ledger owned by a shared_ptr, as loadLedger returns it; one on the
  // stack would throw here.
  return kelmora::json::encode(serializer._serializeObjects(Value::record({{"economy", ledger.shared_from_this()}}))["economy"]);
}
// The world's time as the encoder writes it, to be pasted into a record and compared as text. This
// relies on the manual clocks: the time must not move between building the text and checking it.
std::string now(double offset = 0) { return kelmora::json::encode(Value(GameWorld::instance().getTime() + offset)); }

TEST_F(EconomyTest, TheSavedLedgerComesBackInItsKeyOrderWithZerosKept) {
  // The input and the expected record share head and tail, so only the keys between them can
  // differ: the stock of 12 wheat and the farm count of -2 both come back as 0. The end time lies
  // 100 s ahead, so the boost is running after the load.
  const std::string head = R"({"__id":"class korvane.game.EconomyData","boostProductivityEndTime":)" + now(100);
  const std::string tail = R"(,"numInConstructionBuildings":{"mine":0},"producedLastDay":{"wheat":4},)"
                           R"("consumedLastDay":{"wheat":2},"producedPerDay":{"wheat":1},"consumedPerDay":{"bread":0},)"
                           R"("dayTimer":120,"producedItems":{"wheat":40},"peeps":{"worker":5},"roads":{"dirt":7},)"
                           R"("colonyStats":{"weekData":{"11":3},"monthData":{"3":3}}})";
  // The recorder has to listen before the load, because the event is fired while the ledger is
  // being read.
  recordEvents();
  auto ledger = loadLedger(head + R"(,"numProducedItems":0,"discoveredItems":{"wheat":12},)"
                                  R"("numConstructedBuildings":{"farm":3},"numCurrentBuildings":{"farm":-2,"mine":1})" + tail);
  ASSERT_TRUE(ledger);
  EXPECT_EQ(events->count(EconomyData::BOOST_PRODUCTIVITY_CHANGED), 1u);
  EXPECT_TRUE(ledger->isProductivityBoosted());
  EXPECT_EQ(ledger->getAllItemsCounts()["wheat"], Value(0)) << "the stock keeps the key until the recount";
  EXPECT_EQ(ledger->getNumCurrentBuildings("farm"), 0) << "a count below 0";
  EXPECT_EQ(ledger->getNumConstructedBuildings("farm"), 3);
  EXPECT_EQ(ledger->getNumTotalOnMapRoads("dirt"), 7);
  // The 2 wheat belong to the day before. Today's record holds only bread, so wheat reads 0.
  EXPECT_EQ(ledger->getConsumedToday("wheat"), 0);
  EXPECT_EQ(ledger->getColonyStats()->getWeekData().at(11), 3);

  const std::string expected = head + R"(,"numProducedItems":0,"discoveredItems":{"wheat":0},)"
                                      R"("numConstructedBuildings":{"farm":3},"numCurrentBuildings":{"farm":0,"mine":1})" + tail;
  EXPECT_EQ(saveLedger(*ledger), expected);
  // The first save has already put the odd values right, so loading and saving its result must
  // change nothing more.
  auto again = loadLedger(expected);
  ASSERT_TRUE(again);
  EXPECT_EQ(saveLedger(*again), expected) << "a second save writes the same record";
}

TEST_F(EconomyTest, MissingOrDamagedKeysOfTheSavedLedgerTakeTheirFallbacks) {
  recordEvents();
  kelmora::test::LogCapture capture;
  // Two kinds of damage: peeps is text instead of a table and falls back to an empty one, while in
  // roads only the entry with text is dropped and stone keeps its 2.
  auto ledger = loadLedger(R"({"__id":"class korvane.game.EconomyData","peeps":"many","roads":{"dirt":"long","stone":2}})");
  ASSERT_TRUE(ledger);
  EXPECT_EQ(events->count(EconomyData::BOOST_PRODUCTIVITY_CHANGED), 1u) << "told even when no boost runs";
  EXPECT_FALSE(ledger->isProductivityBoosted());
  EXPECT_TRUE(capture.contains("peeps"));
  EXPECT_TRUE(capture.contains("roads"));
  // Without a saved end time the ledger takes the time of the load, which makes the boost over at
  // once. The other missing keys become 0 or empty tables.
  EXPECT_EQ(saveLedger(*ledger),
            R"({"__id":"class korvane.game.EconomyData","boostProductivityEndTime":)" + now() +
                R"(,"numProducedItems":0,"discoveredItems":{},"numConstructedBuildings":{},"numCurrentBuildings":{},)"
                R"("numInConstructionBuildings":{},"producedLastDay":{},"consumedLastDay":{},"producedPerDay":{},)"
                R"("consumedPerDay":{},"dayTimer":0,"producedItems":{},"peeps":{},"roads":{"stone":2},)"
                R"("colonyStats":{"weekData":{},"monthData":{}}})");

  // A key that is present with 0 differs from a missing one and must not be replaced by the
  // current time.
  auto ended = loadLedger(R"({"__id":"class korvane.game.EconomyData","boostProductivityEndTime":0})");
  ASSERT_TRUE(ended);
  EXPECT_EQ(kelmora::json::decode(saveLedger(*ended))["boostProductivityEndTime"], Value(0)) << "a saved 0 stays 0";
}

}  // namespace
}  // namespace korvane::test
