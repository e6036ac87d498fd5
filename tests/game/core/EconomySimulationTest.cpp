// The economy ledger's offline catch-up on fake production buildings, warehouses and workers on
// the colony map: batches over the span and the staff ratio, the order of a producer chain, lost
// output, the workers' meals and the report popup.
#include <gtest/gtest.h>

#include "fakes/FakeBuildings.h"
#include "fakes/FakeWorkers.h"
#include "game/core/EconomyData.h"
#include "game/core/items/ItemFixture.h"
#include "game/core/UiHooks.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using fakes::FakeMainWarehouse;
using fakes::FakeProductionBuilding;
using fakes::FakeWorker;

// Runs the ledger's offline catch-up for a given number of seconds and checks what is left in one
// main warehouse, what the workers ate and what the report tells. The fixture writes the
// catalogue, the time limits and the meals into the config, then makes the map, the player and the
// warehouse, and hooks the popup functions so that reports land in a list. A test adds producers
// and workers, stores their inputs, calls simulateEconomy() and reads stock, meals and report.
// Cases that run in a loop have to remove their buildings, workers and items again, since the
// world is shared between them.
Value recipe(double duration, Value input, Value output) {
  return Value::record({{"duration", duration}, {"input", std::move(input)}, {"output", std::move(output)}});
}

// The report as the UI shell's popup would hold it.
struct Report : kelmora::Object {
  // The parameters bear the members' names: inside the parentheses the parameter is meant, and it
  // is moved into the member.
  Report(Value produced, Value eaten) : produced(std::move(produced)), eaten(std::move(eaten)) {}
  const Value& getProduced() const { return produced; }
  const Value& getEaten() const { return eaten; }
  Value produced;
  Value eaten;
};

struct EconomySimulationTest : ItemWorldTest {
  std::shared_ptr<FakeMainWarehouse> warehouse;
  // The popups pushed, in order.
  std::vector<kelmora::ObjectPtr> popups;
  // Counts the producers placed so far and gives the next one its cell: 13 leads to {3, 11}. It
  // does not go back when a building is removed, so no cell is handed out twice.
  int cell = 0;

  EconomySimulationTest() {
    Value items = fixtureCatalogue();
    // The meals need these types in the catalogue. A type it lacks finds no room in a warehouse,
    // and store() would keep nothing.
    for (const char* food : {"fruit", "water", "bread"}) items.set(food, itemRecord("food"));
    kelmora::config().set("items", items);
    // The scale stretches recipe times and the hunger period alike. The limitation is the longest
    // span that counts, so 100000 s away give the same as 43200.
    kelmora::config().set("misc", Value::record({{"background_time_limitation", 43200}, {"background_time_scale", 40}}));
    kelmora::config().set("resident_hunger_period", 260);
    // Also the upper bound on the meals one worker takes in a catch-up.
    kelmora::config().set("resident_num_supply_levels", 3);
    kelmora::config().set("peeps", Value::record({{"worker", Value::record({{"food", Value::record({{"fruit", 1}, {"water", 1}})}})},
                                                  {"engineer", Value::record({{"food", Value::record({{"bread", 2}})}})}}));
    colony();
    player()->setup();
    warehouse = place<FakeMainWarehouse>("main_warehouse", {1, 1});
    // 1000 of a type is far above the 180 dust of the largest case, so the limit matters only
    // where a test lowers it.
    warehouse->maxItems = 10000;
    warehouse->maxItemsPerType = 1000;
    auto& hooks = UiHooks::get();
    // One hook makes the popup and the other shows it. report() searches only what was pushed, so
    // a popup that is made but not pushed counts as missing.
    hooks.newSimulationPopup = [](const Value& produced, const Value& eaten) {
      return std::make_shared<Report>(produced, eaten);
    };
    hooks.pushPopup = [this](const kelmora::ObjectPtr& popup) { popups.push_back(popup); };
  }

  // A working production building of the id with one recipe, the input types its recipe names,
  // and the operation staff given.
  std::shared_ptr<FakeProductionBuilding> producer(const std::string& id, Value input, Value output, double duration = 12,
                                                   double staff = 0) {
    // Free cells of the test map below its diagonal.
    auto building = place<FakeProductionBuilding>(id, {static_cast<double>(cell % 10), 10.0 + cell / 10});
    cell += 1;
    Value record = Value::record({{"buffers", Value::list({recipe(duration, input, output)})}});
    // With no staff the key is left out of the record altogether.
    if (staff > 0) record.set("operation_staff", Value::record({{"worker", staff}}));
    building->setCatalogueEntry(record);
    building->working = true;
    // The building has to accept each type its recipe uses. An input that is no table has no
    // entries to go through and adds none.
    if (const auto* t = input.tablePtr()) t->forEach([&](const Value& type, const Value&) { building->inputTypes.set(type, 10); });
    return building;
  }
  // Goes through the ledger, so its count and the warehouse agree. What finds no room is dropped
  // silently, so n has to stay within the limits.
  void store(const std::string& type, int n) { economy().addMaterials(Value::record({{type, n}})); }
  // Reads the warehouse itself, which lets a test hold it against the ledger's own count.
  double stock(const std::string& type) { return warehouse->getNumUnreservedContent(type); }
  std::shared_ptr<Report> report() const {
    for (const auto& popup : popups) {
      if (auto r = std::dynamic_pointer_cast<Report>(popup)) return r;
    }
    return nullptr;
  }
  // Needed between the cases of a loop: report() returns the first match and would find the one
  // from an earlier case.
  void freshPopups() { popups.clear(); }
  std::shared_ptr<FakeWorker> worker(const std::string& type) {
    auto unit = std::make_shared<FakeWorker>(type);
    game().addUnit(unit);
    return unit;
  }
};

TEST_F(EconomySimulationTest, BatchesFollowTheCappedSpanAndTheStaffRatio) {
  // A 12 s recipe runs 480 s a batch offline.
  struct Case {
    const char* name;
    double seconds;
    double population;
    double staff;  // per building
    int buildings;
    double made;
  };
  // 43200 / 480 = 90 batches with full staff. One worker for two places gives 45, and two mines
  // sharing two workers give 2 x 45 = 90. A stay of 10000 s is 20.8 batches, of which 20 count.
  for (const Case& c : {Case{"12 h, full staff", 43200, 2, 2, 1, 90}, Case{"beyond the cap", 100000, 2, 2, 1, 90},
                        Case{"half the staff", 43200, 1, 2, 1, 45}, Case{"staff shared by two", 43200, 2, 2, 2, 90},
                        Case{"no staff needed", 43200, 0, 0, 1, 90}, Case{"two of the id", 43200, 4, 2, 2, 180},
                        Case{"a short stay", 10000, 2, 2, 1, 20}, Case{"below one batch", 479, 2, 2, 1, 0}}) {
    SCOPED_TRACE(c.name);
    freshPopups();
    // The ledger adds what it is given, so the difference to the present population is passed to
    // arrive at the case's figure.
    economy().setPopulationDelta(c.population - economy().getPopulation());
    std::vector<std::shared_ptr<FakeProductionBuilding>> mines;
    for (int i = 0; i < c.buildings; ++i) mines.push_back(producer("dust_mine", Value::table(), Value::record({{"dust", 1}}), 12, c.staff));
    economy().simulateEconomy(c.seconds);
    EXPECT_EQ(stock("dust"), c.made);
    EXPECT_EQ(economy().getNumItems("dust"), c.made) << "the stock moved with every step";
    EXPECT_FALSE(economy().isSimulatingEconomy());
    auto popup = report();
    if (c.made > 0) {
      ASSERT_TRUE(popup);
      EXPECT_EQ(popup->getProduced()["dust"], Value(c.made));
    } else {
      EXPECT_FALSE(popup) << "nothing to tell";
    }
    for (const auto& mine : mines) game().removeMapObject(mine);
    // Asks for more than is there: unlike a payment, a removal takes what it finds and does not
    // refuse.
    economy().removeMaterials(Value::record({{"dust", 1000}}));
  }
  EXPECT_EQ(economy().getNumProducedItems(), 0) << "offline production is not counted as produced";
}

TEST_F(EconomySimulationTest, WorkersNeededButNoneThereMeansNothingHappens) {
  producer("dust_mine", Value::table(), Value::record({{"dust", 1}}), 12, 2);
  store("fruit", 5);
  store("water", 5);
  // A unit that could eat stands on the map, but the ledger's population is still 0. Staffing goes
  // by that figure, and without staff the run ends before the meals.
  auto hungry = worker("worker");
  economy().simulateEconomy(43200);
  EXPECT_EQ(stock("dust"), 0);
  EXPECT_EQ(stock("fruit"), 5) << "no meals either";
  EXPECT_TRUE(hungry->meals.empty());
  EXPECT_FALSE(report());
}

TEST_F(EconomySimulationTest, AChainFeedsLaterPrioritiesAndReportsOnlyTheNetGain) {
  // Registered consumer first: priorities, not registration, put the mine first.
  auto smelter = producer("smelter", Value::record({{"dust", 2}}), Value::record({{"titanium", 1}}));
  producer("dust_mine", Value::table(), Value::record({{"dust", 1}}));
  producer("dust_mine", Value::table(), Value::record({{"dust", 1}}));
  economy().simulateEconomy(43200);
  // 180 dust, of which the smelter's 90 batches use all.
  EXPECT_EQ(stock("dust"), 0);
  EXPECT_EQ(stock("titanium"), 90);
  EXPECT_EQ(economy().getConsumedToday("dust"), 180) << "the inputs the simulation used up are consumed";
  auto popup = report();
  ASSERT_TRUE(popup);
  // Compared as text, so an extra entry such as dust at 0 would fail too.
  EXPECT_EQ(kelmora::json::encode(popup->getProduced()), R"({"titanium":90})") << "dust made and used: no entry";
  EXPECT_EQ(kelmora::json::encode(popup->getEaten()), "{}");
  EXPECT_EQ(popups.front(), popup) << "the report is pushed";
  EXPECT_EQ(popups.size(), 1u);
}

TEST_F(EconomySimulationTest, WithinAPriorityTheLastRegisteredIdIsServedFirstAndAShortInputStopsAnId) {
  // 30 dust feed 15 batches of 2, while the span has time for 90, so the input and not the time
  // decides who produces.
  store("dust", 30);
  producer("battery_works", Value::record({{"dust", 2}}), Value::record({{"battery", 1}}));
  producer("smelter", Value::record({{"dust", 2}}), Value::record({{"titanium", 1}}));
  producer("smelter", Value::record({{"dust", 2}}), Value::record({{"titanium", 1}}));
  economy().simulateEconomy(43200);
  EXPECT_EQ(stock("titanium"), 15) << "the last id met takes the dust first; its second building finds none";
  EXPECT_EQ(stock("battery"), 0);
  EXPECT_EQ(stock("dust"), 0);
  auto popup = report();
  ASSERT_TRUE(popup);
  EXPECT_EQ(kelmora::json::encode(popup->getProduced()), R"({"titanium":15})") << "used stock shows as no loss";
}

TEST_F(EconomySimulationTest, OutputWithoutRoomIsLostButItsInputIsPaid) {
  warehouse->maxItemsPerType = 10;
  store("dust", 10);
  producer("smelter", Value::record({{"dust", 1}}), Value::record({{"titanium", 1}}));
  economy().simulateEconomy(43200);
  EXPECT_EQ(stock("titanium"), 10);
  EXPECT_EQ(stock("dust"), 0);
  auto popup = report();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getProduced()["titanium"], Value(10));
  // Dust went from 10 to 0. A change of -10 gets no entry in this tally, which holds gains only.
  EXPECT_FALSE(popup->getProduced()["dust"]) << "a loss of stock is not reported as production";
}

TEST_F(EconomySimulationTest, MealsComeInWholeNumbersUpToTheSupplyLevels) {
  // One meal every 260 x 40 = 10400 s.
  struct Case {
    double seconds;
    std::size_t meals;
  };
  // The meals are the whole part of seconds / 10400, held at 3: 10399 s give none, and 43200 s
  // would give 4.
  for (const Case& c : {Case{10000, 0}, Case{10399, 0}, Case{10400, 1}, Case{20800, 2}, Case{43200, 3}, Case{100000, 3}}) {
    SCOPED_TRACE(c.seconds);
    freshPopups();
    store("fruit", 3);
    store("water", 3);
    auto eater = worker("worker");
    economy().simulateEconomy(c.seconds);
    // A full meal is noted as 1. With no meal due the list is empty, not filled with zeros.
    EXPECT_EQ(eater->meals, std::vector<double>(c.meals, 1.0));
    EXPECT_EQ(stock("fruit"), 3.0 - static_cast<double>(c.meals));
    if (c.meals > 0) {
      ASSERT_TRUE(report());
      EXPECT_EQ(report()->getEaten()["fruit"], Value(-static_cast<double>(c.meals)));
    } else {
      EXPECT_FALSE(report()) << "neither tally has an entry";
    }
    // The eater and the leftovers go, so that the next case again has 3 of each food and one mouth
    // to feed.
    game().removeUnit(eater);
    economy().removeMaterials(Value::record({{"fruit", 10}, {"water", 10}}));
  }
}

TEST_F(EconomySimulationTest, EachWorkerEatsWhatTheOnesBeforeItLeft) {
  store("fruit", 4);
  store("bread", 3);
  auto first = worker("worker");
  auto second = worker("worker");
  auto engineer = worker("engineer");
  economy().simulateEconomy(43200);
  // One worker takes its three meals before the next one starts. The first uses 3 of the 4 fruits
  // and leaves 1; had they taken turns, each would have had 2. A meal with nothing to eat is still
  // noted, as 0.
  EXPECT_EQ(first->meals, (std::vector<double>{0.5, 0.5, 0.5})) << "fruit but no water: half a meal";
  EXPECT_EQ(second->meals, (std::vector<double>{0.5, 0, 0})) << "one fruit left after the first";
  // Of the 3 breads the first meal takes 2. The last one is too little for another meal and stays
  // in the warehouse.
  EXPECT_EQ(engineer->meals, (std::vector<double>{1, 0, 0})) << "a meal of two breads, then one left over";
  EXPECT_EQ(stock("fruit"), 0);
  EXPECT_EQ(stock("bread"), 1);
  EXPECT_EQ(economy().getConsumedToday("fruit"), 4);
  auto popup = report();
  ASSERT_TRUE(popup);
  EXPECT_EQ(kelmora::json::encode(popup->getEaten()), R"({"fruit":-4,"bread":-2})");
  EXPECT_EQ(kelmora::json::encode(popup->getProduced()), "{}");
}

}  // namespace
}  // namespace korvane::test
