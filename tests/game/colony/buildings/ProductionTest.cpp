// The production building on the real colony map with real workers: the work priority against
// its slots and the colony's stock, runs and their output, workers sent away and called back,
// mines' fast runs and turbo boosts, and the save record brought in line with the catalogue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Item.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Slot.h"
#include "game/workers/items/StaffSlots.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

namespace korvane {
namespace {

using colony::ProductionBuilding;
using kelmora::MapPair;
using kelmora::Value;
using test::rotation;

// The result is a list with one production line. An empty input table means that a run needs
// nothing, as for the farms and the mine.
Value recipe(Value input, Value output, double duration) {
  return Value::list({Value::record({{"duration", duration}, {"input", std::move(input)}, {"output", std::move(output)}})});
}

// The tests get a building in two ways: finished() builds one as if construction had just ended,
// and loaded() reads one from a save record. Both put it on the map and mark its access cells as
// reached. Workers, stock and ticks are then supplied by hand, so each test controls when a run
// can start.
class ProductionTest : public test::ColonyHomeTest {
 protected:
  void SetUp() override {
    ColonyHomeTest::SetUp();
    if (IsSkipped()) return;
    // With no multipliers set, a run lasts as long as its catalogue duration, and the tests can
    // count ticks of one second.
    kelmora::config().set("ftue_speed_multipliers", Value::table());
    kelmora::config().set(
        "buildings",
        Value::record({
            {"bakery", Value::record({{"type", "production"},
                                      {"rotations", rotation(2, 2)},
                                      {"operation_staff", Value::record({{"worker", 1}})},
                                      {"input", Value::record({{"water", 15}, {"wheat", 15}})},
                                      {"output_size", 20},
                                      {"buffers", recipe(Value::record({{"water", 2}, {"wheat", 2}}),
                                                         Value::record({{"bread", 1}}), 20)}})},
            {"farm", Value::record({{"type", "production"},
                                    {"rotations", rotation(2, 2)},
                                    {"operation_staff", Value::record({{"worker", 1}})},
                                    {"output_size", 15},
                                    {"buffers", recipe(Value::table(), Value::record({{"wheat", 1}}), 12)}})},
            // A capacity below two runs and an input the runs do not use up.
            {"press", Value::record({{"type", "production"},
                                     {"rotations", rotation(2, 2)},
                                     {"operation_staff", Value::record({{"worker", 1}})},
                                     {"input", Value::record({{"water", 3}, {"wheat", 4}})},
                                     {"output_size", 0},
                                     {"buffers", recipe(Value::record({{"water", 2}, {"wheat", 0}}),
                                                        Value::record({{"bread", 1}}), 5)}})},
            {"quick_farm", Value::record({{"type", "production"},
                                          {"rotations", rotation(2, 2)},
                                          {"operation_staff", Value::record({{"worker", 1}})},
                                          {"output_size", 2},
                                          {"buffers", recipe(Value::table(), Value::record({{"wheat", 1}}), 1)}})},
            {"mine", Value::record({{"type", "production"},
                                    {"rotations", rotation(2, 2)},
                                    {"mine", true},
                                    {"output_size", 100},
                                    {"buffers", recipe(Value::table(), Value::record({{"silicon", 1}}), 10)}})},
        }));
    mainWarehouse();  // the colony map
  }

  kelmora::platform::gfx::LayerPtr layer() { return GameWorld::instance().getColonyMap()->getObjectLayer(); }

  // The cells are changed through the table the building hands out, and nothing is passed back, so
  // checkIsReachable() has to come after the loop to take the marks into account. The loop
  // overwrites keys that exist and adds none while iterating.
  void markReachable(ProductionBuilding& b) {
    Value cells = b.getSurroundingCells();
    cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 1); });
    b.checkIsReachable();
  }

  // Finished on the cell with every access cell reached.
  std::shared_ptr<ProductionBuilding> finished(const std::string& id, Value data = {}, MapPair cell = {8, 8}) {
    auto b = std::make_shared<ProductionBuilding>(layer(), GameWorld::instance().getMainTaskQueue());
    b->loadConfig(Value(id), kelmora::config()["buildings"][id]);
    GameWorld::instance().addMapObject(b, cell);
    b->deserialize(b->serialize(), {});
    Value cells = b->getSurroundingCells();
    cells.tablePtr()->forEach([&](const Value& key, const Value&) { cells.set(key, 1); });
    // The construction data is what gives a mine its fastMiningCount; the other kinds are built
    // with empty data.
    b->initializeAfterConstruction(data, cells);
    return b;
  }

  // Loaded from its saved record through the colony's creation table, standing on the map, with
  // every access cell reached.
  std::shared_ptr<ProductionBuilding> loaded(const std::string& record, MapPair cell = {8, 8}) {
    auto b = test::readRecord(R"({"o":)" + record + "}")["o"].as<ProductionBuilding>();
    // A record that yields no building, or one already destroyed, gives null here, so callers
    // check the result before using it.
    if (!b || b->isDestroyed()) return nullptr;
    // The building stands on the map before onDeserialized() finishes it, and reachability is
    // marked last, on the finished building.
    GameWorld::instance().addMapObject(b, cell);
    b->onDeserialized();
    markReachable(*b);
    return b;
  }

  // The result is a key with its value and no outer braces, so several slots are joined with a
  // comma to fill an input or output table.
  static std::string slot(const std::string& type, int count) {
    return "\"" + type + "\":" + R"({"__id":"class korvane.game.items.Slot","contentType":")" + type + R"(","numContent":)" +
           std::to_string(count) + "}";
  }
  // Input and output are texts made by slot(), and may be empty. Further keys go in before the
  // last brace and must therefore begin with a comma.
  static std::string record(const std::string& id, const std::string& input, const std::string& output,
                            const std::string& more = "") {
    return R"({"__id":"class korvane.game.map.buildings.ProductionBuilding","extendableBuilding":{"building":{"id":")" +
           id + R"(","pos":[8,8]}},"input":{)" + input + R"(},"output":{)" + output + "}" + more + "}";
  }

  // The count is written straight into the ledger's table, which does not tell the buildings; a
  // test has to call recalculateWorkPriority() afterwards.
  void setStock(const std::string& type, double count) {
    Value counts = ledger().getAllItemsCounts();
    counts.set(type, count);
  }

  static double workPriority(const ProductionBuilding& b) {
    const auto& tasks = b.getWorkTasks();
    // A building without work tasks gives -1, which lies outside the range from 1 to 30 and so
    // cannot be mistaken for a priority.
    return tasks.empty() ? -1 : tasks.begin()->second->getPriority();
  }

  // A worker seated in the building's worker place.
  std::shared_ptr<Peep> seat(ProductionBuilding& b) {
    auto peep = worker();
    auto place = b.reserveStaffSlot("worker");
    if (!place) return nullptr;
    // The building may send the worker away during this call, so a returned worker is no proof
    // that the place is still taken. Tests that depend on it check staff() as well.
    b.placeStaff(place, peep);
    return peep;
  }
  static int staff(const ProductionBuilding& b) { return b.getStaff()->getNumOccupiedSlots(); }
};

TEST_F(ProductionTest, TheWorkPriorityFollowsTheInputsTheOutputAndTheColonysStock) {
  struct Case {
    const char* name;
    std::string record;
    double stock;  // of the product
    double priority;
  };
  // The values fit 30 scaled by the free share of the output and by a factor for the stock. The
  // farm has 12 of 15 places free, and 30 * 0.8 = 24 is halved to 12 at a stock of 250. The bakery
  // has 15 of 20 free, and 30 * 0.75 * 0.875 = 19.6875 at a stock of 50. Its 6 water is three full
  // runs, as many as fit in half of 15, and costs nothing. Where no run is possible the priority
  // is 1.
  const std::vector<Case> cases = {
      {"the bakery of the worked example",
       record("bakery", slot("water", 6) + "," + slot("wheat", 15), slot("bread", 5)), 50, 19.6875},
      {"a farm without inputs and its product in plenty", record("farm", "", slot("wheat", 3)), 250, 12},
      {"inputs half full, the output empty, the product scarce",
       record("bakery", slot("water", 7) + "," + slot("wheat", 8), ""), 0, 30},
      {"an input short of a run", record("bakery", slot("water", 1) + "," + slot("wheat", 15), ""), 0, 1},
      {"a full output", record("farm", "", slot("wheat", 15)), 0, 1},
      // Half the capacity holds no full run: one run counts as the half. The unused input and the
      // output of no places leave the priority in range.
      {"a capacity below two runs holding one run", record("press", slot("water", 2), ""), 0, 30},
      {"a capacity below two runs holding less", record("press", slot("water", 1), ""), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().clearMap();
    auto b = loaded(c.record);
    ASSERT_TRUE(b);
    ASSERT_FALSE(b->getWorkTasks().empty());
    // The product is taken from the building's first line, so the same loop serves bread and
    // wheat.
    setStock(b->getBuffers().front()->getOutput().begin()->first, c.stock);
    b->recalculateWorkPriority();
    EXPECT_DOUBLE_EQ(workPriority(*b), c.priority);
    EXPECT_GE(workPriority(*b), 1);
    EXPECT_LE(workPriority(*b), 30);
  }
}

TEST_F(ProductionTest, ARunConsumesItsInputsAndItsItemsGoToTheOutputWithAnEvent) {
  auto bakery = finished("bakery");
  // The handler collects the second event argument, the type of the item produced, so the test can
  // check both the number of events and their content.
  struct Produced : kelmora::EventHandler {
    std::vector<std::string> types;
    void handleEvent(const std::string&, const kelmora::Args& args) override { types.push_back(args[1].asString()); }
  };
  auto produced = std::make_shared<Produced>();
  kelmora::Events::instance().addEventHandler(produced, {korvane::ProductionBuilding::EVENT_ITEM_PRODUCED});
  ItemFactory items;
  for (const char* type : {"water", "wheat"}) {
    // Three of each input are enough for one run of two and leave one over, so no second run can
    // start and the counts below stay fixed.
    for (int i = 0; i < 3; ++i) bakery->placeItem(bakery->reserveInputSlot(type), items.create(type));
  }
  EXPECT_TRUE(bakery->getInputTasks().size() == 2u) << "deliveries asked for both inputs";
  ASSERT_TRUE(seat(*bakery));
  ASSERT_EQ(staff(*bakery), 1) << "a run could start: the worker stays";
  // This tick only starts the run and takes its inputs; the 20 ticks further down are its 20
  // seconds.
  bakery->update(1);
  ASSERT_TRUE(bakery->getBuffers()[0]->isProducing());
  EXPECT_EQ(bakery->getInput().at("water")->getNumExistingContent(), 1) << "one run's two taken";
  for (int s = 0; s < 20; ++s) bakery->update(1);
  EXPECT_EQ(bakery->getNumProducedItems(), 1);
  EXPECT_EQ(produced->types, std::vector<std::string>{"bread"});
  // The event hub is shared, so the handler is removed before it can hear events from later tests.
  kelmora::Events::instance().removeEventHandler(produced);
  ASSERT_TRUE(bakery->getOutput().count("bread"));
  EXPECT_TRUE(bakery->hasItem("bread"));
  EXPECT_EQ(bakery->getOutputTasks().size(), 1u) << "a worker is asked to carry it away";
  EXPECT_EQ(bakery->getOutputTasks().at("bread")->getCount(), 1);
  // Items go only where they belong.
  EXPECT_FALSE(bakery->acceptsItem("bread"));
  // Bread is what the bakery makes, not what it needs, so no place is given for it among the
  // inputs.
  EXPECT_EQ(bakery->reserveInputSlot("bread"), nullptr);
  // The slot does hold an item, yet takeItem() refuses it because it is an input slot; goods leave
  // through the output.
  EXPECT_EQ(bakery->takeItem(bakery->getInput().at("water")), nullptr);
}

TEST_F(ProductionTest, AFullOutputSendsTheWorkersAwayUntilTheCountdownCallsThemBack) {
  // The countdown has a random length, and the fixed seed makes it the same on each run.
  kelmora::Random::seed(7);
  auto farm = finished("quick_farm");
  ASSERT_TRUE(seat(*farm));
  // With two output places and runs of one second, one tick to start and two to produce are
  // enough. The loop stops as soon as the output is full, so that no tick is taken off the
  // countdown beforehand.
  for (int s = 0; s < 3 && farm->getFreeOutputPlaces() > 0; ++s) farm->update(1);
  ASSERT_EQ(farm->getFreeOutputPlaces(), 0);
  EXPECT_EQ(staff(*farm), 0) << "sent away once the output is full";
  EXPECT_TRUE(farm->getWorkTasks().empty());
  ASSERT_TRUE(farm->getTimeToRecreateWorkTasks());
  // The countdown that has just been set is below 10 seconds, which also keeps the waiting loop
  // below short.
  EXPECT_LT(*farm->getTimeToRecreateWorkTasks(), 10);
  EXPECT_TRUE(farm->isIndicatorFullStorage());

  // A worker arriving meanwhile is sent away at once.
  auto slot = farm->getStaff()->reservePlacing("worker");
  // The place was reserved on the staff slots themselves, so the test reaches placeStaff()
  // whatever the building would answer to a reservation.
  farm->placeStaff(slot, worker());
  EXPECT_EQ(staff(*farm), 0);

  // Taking an item out makes room but does not call them back before the countdown ends.
  auto out = farm->reserveOutputSlot("wheat");
  ASSERT_TRUE(out);
  EXPECT_TRUE(farm->takeItem(out));
  EXPECT_TRUE(farm->getWorkTasks().empty());
  const double wait = *farm->getTimeToRecreateWorkTasks();
  // The loop stops one tick short of the end. For a wait of 4.3 it runs four ticks and leaves 0.3;
  // for a wait of exactly 4 it runs three and leaves 1. In both cases the next single tick ends
  // the countdown.
  for (double t = 1; t < wait; t += 1) farm->update(1);
  EXPECT_TRUE(farm->getWorkTasks().empty());
  farm->update(1);
  EXPECT_FALSE(farm->getWorkTasks().empty()) << "called back after " << wait << " s";
  EXPECT_FALSE(farm->getTimeToRecreateWorkTasks());
}

TEST_F(ProductionTest, AMineRunsFastForItsChargesThenAtAFifthUntilATurboBoost) {
  auto mine = finished("mine", Value::record({{"fastMiningCount", 2}}));
  ASSERT_TRUE(mine->isMine());
  EXPECT_EQ(mine->getMaxFastMiningCount(), 2);
  // One tick starts a run; a fast run takes 10 s, a slow one 50 s.
  struct Step {
    int ticks;
    int produced;
  };
  int ticks = 0;
  // The ticks are totals since the start, not per step. The first tick starts run one, which ends
  // at 11, and the second ends at 21. Both charges are then spent, so the third needs 50 seconds:
  // at 70 it is still going, and by 73 it is done.
  for (const Step& step : std::vector<Step>{{11, 1}, {21, 2}, {70, 2}, {73, 3}}) {
    while (ticks < step.ticks) {
      mine->update(1);
      ++ticks;
    }
    EXPECT_EQ(mine->getNumProducedItems(), step.produced) << "after " << ticks << " s";
  }
  EXPECT_EQ(mine->getFastMiningCount(), 0);
  // The fourth run started slow as the third ended; the boost makes it and the next fast.
  mine->injectTurboBoost(1);
  // Ten ticks would be far too few for a slow run of 50 seconds, so the fourth item shows that the
  // boost also speeds up a run already under way.
  for (int s = 0; s < 10; ++s) mine->update(1);
  EXPECT_EQ(mine->getNumProducedItems(), 4);

  // Not a mine: construction data without the count, or a kind without "mine".
  auto spent = finished("mine", Value::record({{"other", 1}}), {12, 12});
  // The kind is marked as a mine in the catalogue, but that is not enough: the construction data
  // must carry the count too.
  EXPECT_FALSE(spent->isMine());
  // With no charges to spend the answer is still yes, so a caller must not read it as proof that
  // charges are left.
  EXPECT_TRUE(spent->tryMineFast());
  auto farm = finished("farm", {}, {14, 14});
  farm->injectTurboBoost(3);
  EXPECT_FALSE(farm->isMine());
  // A boost given to a building that is not a mine leaves it without a count rather than starting
  // one at 3.
  EXPECT_FALSE(farm->getFastMiningCount());
}

TEST_F(ProductionTest, ASaveIsBroughtInLineWithTheCatalogue) {
  // 25 wheat in a slot of capacity 15, a type no longer an input, and two saved buffers of which
  // only the first line still exists.
  auto b = loaded(record("bakery", slot("wheat", 25) + "," + slot("sugar", 4), slot("bread", 2),
                         R"(,"numProducedItems":9,"buffers":[)"
                         R"({"__id":"class korvane.game.items.ProductionBuffer","index":1,"state":1,"progress":7},)"
                         R"({"__id":"class korvane.game.items.ProductionBuffer","index":2,"state":1,"progress":3}])"));
  ASSERT_TRUE(b);
  // The slot is cut to its capacity of 15, and the 10 wheat above it are lost.
  EXPECT_EQ(b->getInput().at("wheat")->getNumExistingContent(), 15);
  EXPECT_FALSE(b->getInput().count("sugar"));
  EXPECT_EQ(b->getInput().at("water")->getNumExistingContent(), 0) << "a missing input gets an empty slot";
  // Saved buffers are matched to catalogue lines by an index that starts at 1. Index 2 has no line
  // here, so that buffer is dropped together with its progress.
  ASSERT_EQ(b->getBuffers().size(), 1u);
  EXPECT_TRUE(b->getBuffers()[0]->isProducing());
  EXPECT_EQ(b->getNumProducedItems(), 9);
  EXPECT_FALSE(b->isMine());
  // The carrying task is rebuilt from what lies in the output, two bread, since the record holds
  // no tasks.
  EXPECT_EQ(b->getOutputTasks().at("bread")->getCount(), 2);

  // A catalogue with a new second line gives the loaded building a new idle buffer.
  Value lines = kelmora::config()["buildings"]["bakery"]["buffers"];
  // The bakery now has two lines while the building loaded above still has one buffer, so the
  // record written next is older than the catalogue it will be read with.
  lines.append(Value::record({{"duration", 5}, {"input", Value::record({{"water", 1}})}, {"output", Value::record({{"bread", 1}})}}));
  const std::string saved = test::writeRecord(Value::record({{"o", Value(b)}}));
  // The written text is {"o":...}. Skipping 5 characters drops the opening {"o": and a length of
  // size - 6 leaves out the last brace, so just the building's own record remains. The first
  // bakery still stands at {8, 8}, hence the other cell.
  auto grown = loaded(saved.substr(5, saved.size() - 6), {12, 12});
  ASSERT_TRUE(grown);
  ASSERT_EQ(grown->getBuffers().size(), 2u);
  // The saved run goes on in the first buffer; the added line does not disturb it.
  EXPECT_TRUE(grown->getBuffers()[0]->isProducing());
  EXPECT_TRUE(grown->getBuffers()[1]->isIdle());
}

TEST_F(ProductionTest, DisablingStopsDeliveriesButKeepsTheFinishedGoodsFetchable) {
  auto b = loaded(record("bakery", "", slot("bread", 3)));
  ASSERT_TRUE(b);
  // Both inputs are empty, so a delivery is asked for each of them before the switch is used.
  ASSERT_EQ(b->getInputTasks().size(), 2u);
  auto queue = GameWorld::instance().getMainTaskQueue();
  b->toggleEnable();
  EXPECT_TRUE(b->getInputTasks().empty());
  // The building's own list being empty is not enough: a delivery task still in the shared queue
  // could be picked up by a worker. Tasks of other kinds or for other buildings may stay.
  for (const auto& task : queue->getTasks()) EXPECT_FALSE(isTaskOf<InputTask>(task) && task->getBuilding() == b);
  // The task for the three finished bread outlives the switch, so the goods can still be carried
  // away.
  ASSERT_EQ(b->getOutputTasks().size(), 1u);
  EXPECT_TRUE(b->hasItem("bread"));
  // The remains hold what lay in the slots.
  SlotMap remains = b->getRemains(0);
  ASSERT_TRUE(remains.count("bread"));
  EXPECT_EQ(remains.at("bread")->getNumExistingContent(), 3);
}

}  // namespace
}  // namespace korvane
