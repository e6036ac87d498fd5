// The expedition centre on the colony map with real workers: supplies delivered from a
// warehouse, expeditioners summoned and hidden, the expedition away for its duration, the
// welcome, the loot carried off; cancels at each stage; the save record across a load, with time
// away and restored expeditioners; and the return notification.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/config/ConfigFiles.h"
#include "fakes/Deliveries.h"
#include "fakes/FakeColony.h"
#include "game/core/CoreClasses.h"
#include "game/core/EconomyData.h"
#include "game/core/ReengagementController.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/items/StaffSlots.h"
#include "game/colony/ColonyClasses.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/workers/peeps/PeepController.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using colony::ExpeditionCenter;
using kelmora::MapPair;
using kelmora::Value;
using State = ExpeditionCenter::STATES;

Value configFile(const std::string& name) {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return configfiles::read(std::string(src ? src : ".") + "/bundle/config/", name);
}

// The world is a small fake colony with the bundle's real settings, one warehouse and the real
// dispatcher. A test makes its own centre with build(), or puts a reloaded one in its place, and
// the helpers and TearDown work on whichever centre is held at that moment.
class ExpeditionCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before anything is created. TearDown still runs afterwards, with a
    // null centre.
    if (!fakes::FakeColony::bundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    // A fixed seed makes the random draws, such as the loot, repeat from run to run.
    kelmora::Random::seed(7);
    colony = std::make_unique<fakes::FakeColony>(32);
    kelmora::config().set("buildings", configFile("buildings.json"));
    kelmora::config().set("expeditions", configFile("expeditions.json"));
    kelmora::config().set("peeps", configFile("settings/colony.json")["peeps"]);
    kelmora::config().set("reengagement", configFile("settings/advertising.json")["reengagement"]);
    kelmora::config().set("collectables", configFile("settings/collectables.json")["collectables"]["android"]);
    dispatcher = GameWorld::instance().getPeepController();
    dispatcher->initialize();
    store = colony->place<fakes::FakeMainWarehouse>("main_warehouse", cell(20, 20));
  }
  void TearDown() override { drop(centre); }
  // Accepts null, because a test may be skipped or may never build a centre. The object leaves the
  // map before it is destroyed.
  void drop(const std::shared_ptr<ExpeditionCenter>& c) {
    if (!c) return;
    GameWorld::instance().removeMapObject(c);
    c->destroy();
  }

  MapPair cell(double gx, double gy) const { return colony->map->getGridToCellCoords(gx, gy); }
  TaskQueue& queue() { return colony->queue(); }

  // A finished centre standing at the grid cell, every cell of its ring reachable.
  std::shared_ptr<ExpeditionCenter> build(MapPair grid = {12, 12}) {
    auto c = std::make_shared<ExpeditionCenter>(colony->map->getObjectLayer(), GameWorld::instance().getMainTaskQueue());
    c->loadConfig(Value("expedition_center"), kelmora::config()["buildings"]["expedition_center"]);
    GameWorld::instance().addMapObject(c, cell(grid.x, grid.y));
    // The centre is restored from its own building record with state 0, SelectingExpedition, so it
    // starts idle in the same way a loaded one does.
    c->deserialize(Value::record({{"building", c->BuildingOf::serialize()}, {"state", 0}}), {});
    Value ring = c->getSurroundingCells();
    // The ring keeps the cell keys the centre gave, and each value is overwritten with 1 to mark
    // the cell reachable.
    ring.tablePtr()->forEach([&](const Value& index, const Value&) { ring.set(index, 1); });
    c->initializeAfterConstruction({}, ring);
    return c;
  }

  // Fills the warehouse directly, without workers. Each item takes the two steps of a delivery, a
  // reserved place first and then the content.
  void stock(const std::string& type, int n) {
    ItemFactory factory;
    SlotPtr slot = store->slotOf(type);
    for (int i = 0; i < n; ++i) {
      slot->reservePlacing();
      slot->placeContent(factory.create(type));
    }
  }
  // Delivers n supplies straight into the centre, as an arriving worker does.
  void deliver(const std::string& type, int n) { fakes::deliverItems(*centre, type, n); }
  // A missing type and an empty slot both give 0. Content that is merely reserved is not what is
  // counted here.
  int held(const SlotMap& slots, const std::string& type) {
    auto it = slots.find(type);
    return it == slots.end() || !it->second ? 0 : it->second->getNumExistingContent();
  }
  // Gives -1 when there is no task for the type, so a test can tell a missing task from one whose
  // count is 0.
  double taskCount(const SlotUtil::TaskMap& tasks, const std::string& type) {
    auto it = tasks.find(type);
    return it == tasks.end() || !it->second ? -1 : it->second->getCount();
  }

  // Frames of the game's loops (units every frame, the dispatcher each 0.25 s, the centre each
  // second) until done or about ten minutes of game time.
  bool runUntil(const std::function<bool()>& done, int limit = 18000) {
    // The condition is checked before each frame, so one that already holds runs no frame at all.
    // 18000 frames for ten minutes is 30 frames a second.
    for (int i = 0; i < limit && !done(); ++i) {
      fakes::stepGameLoops(*dispatcher, frames, [this] {
        // The member is read at each step, so a centre replaced by a reloaded one is the one
        // updated.
        if (centre) centre->update(1);
      });
    }
    // Asked once more after the loop, so a condition first met on the last frame still counts.
    return done();
  }

  // The colony's head count, as births report it.
  void born(const std::string& type) { kelmora::Events::instance().fire("peep_born", Value(type)); }

  std::unique_ptr<fakes::FakeColony> colony;
  std::shared_ptr<PeepController> dispatcher;
  std::shared_ptr<fakes::FakeMainWarehouse> store;
  std::shared_ptr<ExpeditionCenter> centre;
  // Kept across runUntil calls, so the slower loops go on in step instead of starting over with
  // each wait.
  int frames = 0;
};

// Keeps the first argument of each event it receives, so a test can count the launches.
struct Launches : kelmora::EventHandler {
  void handleEvent(const std::string&, const kelmora::Args& args) override { centres.push_back(args.at(0)); }
  std::vector<Value> centres;
};

// Follows one expedition through its whole cycle and back to the idle state. One worker does all
// the carrying and is then the expeditioner, so each stage has to release him before the next can
// go on.
TEST_F(ExpeditionCenterTest, AnEasyExpeditionRunsFromSuppliesToLootWithRealWorkers) {
  // The easy expedition asks for 5 of each, so stocking 8 leaves a remainder of 3 that shows
  // nothing extra was fetched.
  stock("veggie", 8);
  stock("water", 8);
  auto peep = colony->addPeep(cell(16, 16), 4);
  auto launches = std::make_shared<Launches>();
  // The handler is registered before the centre exists, so no launch can be missed.
  kelmora::Events::instance().addEventHandler(launches, {ExpeditionCenter::LAUNCH_EVENT});
  centre = build();
  ASSERT_EQ(centre->getState(), State::SelectingExpedition);
  ASSERT_TRUE(centre->isWorking()) << "works while switched on, whatever the colony's energy";

  centre->selectExpedition("easy");
  EXPECT_EQ(centre->getState(), State::StockingSupplies);
  EXPECT_EQ(centre->getMaxItemOfType("veggie"), 5);
  EXPECT_DOUBLE_EQ(taskCount(centre->getInputTasks(), "water"), 5);
  EXPECT_DOUBLE_EQ(centre->getInputTasks().at("water")->getPriority(), 60);

  // The worker may take his place soon after the supplies are complete, so either sign ends the
  // wait.
  ASSERT_TRUE(runUntil([&] { return centre->getState() == State::WaitingForExpeditioners || peep->isWorking(); }));
  // The supplies are used up: nothing waits in the centre, the warehouse gave exactly ten.
  EXPECT_TRUE(centre->getInput().empty());
  EXPECT_EQ(store->occupied("veggie"), 3);
  EXPECT_EQ(store->occupied("water"), 3);

  ASSERT_TRUE(runUntil([&] { return centre->getState() == State::OnExpedition; }));
  EXPECT_TRUE(peep->isWorking());
  EXPECT_FALSE(peep->isVisible());
  EXPECT_EQ(peep->getStatusText(), "On a salvaging expedition");
  ASSERT_EQ(launches->centres.size(), 1u);
  EXPECT_TRUE(centre->getProgressBar()) << "the timer shows";
  EXPECT_DOUBLE_EQ(centre->getExpeditionTasks().at("worker")->getNumWork(), 0) << "no one else is called";

  // The expedition lasts 1800 seconds. After 1790 it is still away, and the next 20 carry it past
  // the end.
  centre->update(1790);
  EXPECT_EQ(centre->getState(), State::OnExpedition);
  centre->update(20);
  EXPECT_EQ(centre->getState(), State::ExpeditionFinished);
  EXPECT_FALSE(centre->getProgressBar());
  EXPECT_FALSE(peep->isVisible()) << "stays in until welcomed";

  // Finishing does not release anyone by itself: the worker becomes visible and free for work when
  // the completion is confirmed, and that is when the loot is laid out.
  centre->confirmCompletion();
  EXPECT_EQ(centre->getState(), State::ClaimingLoot);
  EXPECT_TRUE(peep->isVisible());
  EXPECT_FALSE(peep->isWorking());
  int loot = 0;
  centre->getLootList().tablePtr()->forEach([&](const Value& type, const Value& n) {
    loot += n.asInt();
    EXPECT_TRUE(Warehouse::isItemTypeCollectable(type.asString())) << type.asString();
    // While loot is claimed, the limit for a type is the number found, no longer the number of
    // supplies asked for.
    EXPECT_EQ(centre->getMaxItemOfType(type.asString()), n.asInt());
  });
  EXPECT_GE(loot, 1);
  EXPECT_LE(loot, 2);

  // The centre can be idle again as soon as the last find is picked up, while the worker is still
  // on his way. Waiting for empty hands as well makes the warehouse count below complete.
  ASSERT_TRUE(runUntil([&] { return centre->getState() == State::SelectingExpedition && !peep->isCarryingItem(); }));
  int stored = 0;
  for (const auto& [type, slot] : store->getCollectablesSlots()) stored += slot->getNumExistingContent();
  EXPECT_EQ(stored, loot) << "the workers carried every find to the warehouse";
  EXPECT_TRUE(centre->getSlotDisplays().empty());
  EXPECT_EQ(centre->getStocksIds()["easy"], Value(1)) << "drawn anew among the one list";
}

// Two separate rules meet here: whether an expedition may start looks at which types of people the
// colony has, and a worker's place can be taken by an engineer.
TEST_F(ExpeditionCenterTest, AnEngineerFillsAWorkersPlaceAndTheCountOfPeopleIsNotCompared) {
  centre = build();
  EXPECT_FALSE(centre->canStartExpedition("medium"));
  // born() only reports a head count by event and puts no one on the map, so these checks involve
  // no walking people.
  born("engineer");
  EXPECT_FALSE(centre->canStartExpedition("medium")) << "no worker yet";
  born("worker");
  EXPECT_TRUE(centre->canStartExpedition("medium")) << "one of each type is enough, though three workers are asked";
  EXPECT_FALSE(centre->canStartExpedition("no_such_difficulty"));

  auto engineer = colony->addPeep(cell(16, 16), 4, "engineer");
  centre->selectExpedition("easy");
  // One complete type is not enough. The state moves on within the delivery that completes the
  // last type, with no update in between.
  deliver("veggie", 5);
  EXPECT_EQ(centre->getState(), State::StockingSupplies);
  EXPECT_EQ(centre->getMaxItemOfType("veggie"), 5);
  deliver("water", 5);
  ASSERT_EQ(centre->getState(), State::WaitingForExpeditioners);
  EXPECT_TRUE(centre->isIndicatorNoStaff());
  // The task asks for a worker, and the engineer, the one person added to the map, takes it.
  EXPECT_DOUBLE_EQ(taskCount(centre->getExpeditionTasks(), "worker"), 1);
  ASSERT_TRUE(runUntil([&] { return centre->getState() == State::OnExpedition; }));
  EXPECT_EQ(engineer->getWorkplace(), centre);
}

// What a cancel returns depends on the stage. Supplies still in stock come back as delivered, and
// supplies already used up come back as the full list. With nothing to return, the centre skips
// Canceled and is idle at once.
TEST_F(ExpeditionCenterTest, CancelsGiveBackWhatTheStageHadTaken) {
  struct Case {
    const char* name;
    int veggie, water;          // delivered before the cancel
    State after;
    int outVeggie, outWater;    // what waits to be carried away
  };
  // In the last case 5 and 5 complete the stocking, so the input is already empty when the cancel
  // comes, and the 5 and 5 in the output are made from the list.
  const std::vector<Case> cases = {
      {"stocking, nothing delivered", 0, 0, State::SelectingExpedition, 0, 0},
      {"stocking, 3 of 5 veggie", 3, 0, State::Canceled, 3, 0},
      {"waiting for expeditioners: the full list, though it was used up", 5, 5, State::Canceled, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    centre = build();
    centre->selectExpedition("easy");
    // Taken after the selection and before the cancel, to compare with the ids at the end of the
    // case.
    const Value ids = centre->getStocksIds();
    deliver("veggie", c.veggie);
    deliver("water", c.water);
    centre->cancelExpedition();
    EXPECT_EQ(centre->getState(), c.after);
    EXPECT_EQ(held(centre->getOutput(), "veggie"), c.outVeggie);
    EXPECT_EQ(held(centre->getOutput(), "water"), c.outWater);
    EXPECT_TRUE(centre->getInput().empty());
    EXPECT_TRUE(centre->getExpeditionTasks().empty());
    EXPECT_FALSE(centre->getStaff()) << "the expeditioner places are dropped";
    if (c.after == State::Canceled) {
      EXPECT_DOUBLE_EQ(taskCount(centre->getOutputTasks(), "veggie"), c.outVeggie);
      // There is one display even when both veggie and water wait in the output.
      EXPECT_EQ(centre->getSlotDisplays().size(), 1u);
      EXPECT_TRUE(centre->hasItem("veggie"));
      // Workers take it all away, then the centre is idle with the same stock ids.
      for (const std::string type : {"veggie", "water"}) {
        while (centre->hasItem(type)) centre->takeItem(centre->reserveOutputSlot(type));
      }
      // Taking the last item ends the Canceled state by itself; no update is called here.
      EXPECT_EQ(centre->getState(), State::SelectingExpedition);
      EXPECT_TRUE(centre->getSlotDisplays().empty());
    }
    EXPECT_EQ(centre->getStocksIds(), ids) << "a cancel keeps the stock ids";
    EXPECT_FALSE(centre->acceptsItem("veggie"));
    // Each case builds on the same default cell, so the centre has to leave the map before the
    // next one is built.
    drop(centre);
  }
}

// Switching off removes the delivery tasks but neither the state nor the stock. Switching on
// creates tasks for what is still missing: 5 - 2 = 3 veggie and all 5 water.
TEST_F(ExpeditionCenterTest, ADisabledCentreDropsItsDeliveriesAndTakesThemUpAgain) {
  centre = build();
  centre->selectExpedition("easy");
  deliver("veggie", 2);
  centre->toggleEnable();
  EXPECT_FALSE(centre->isWorking());
  EXPECT_TRUE(centre->getInputTasks().empty());
  EXPECT_EQ(centre->getState(), State::StockingSupplies) << "keeps what was delivered";
  centre->toggleEnable();
  EXPECT_TRUE(centre->isWorking());
  EXPECT_DOUBLE_EQ(taskCount(centre->getInputTasks(), "veggie"), 3);
  EXPECT_DOUBLE_EQ(taskCount(centre->getInputTasks(), "water"), 5);
}

// --- The save record.

kelmora::ClassRegistry classes() {
  kelmora::ClassRegistry table;
  registerCoreClasses(table);
  registerColonyClasses(table);
  return table;
}

// Saves and loads through JSON text, so nothing but what the record holds can reach the new
// centre. The result is not ready yet: the caller puts it on the map and then calls
// onDeserialized.
std::shared_ptr<ExpeditionCenter> reload(const std::shared_ptr<ExpeditionCenter>& saved) {
  kelmora::Serializer writer;
  writer.setSerializationTable(Value::record({{"o", Value(saved)}}));
  const std::string text = kelmora::json::encode(writer.serialize());
  kelmora::Deserializer reader;
  reader.setCreationTable(classes());
  return reader.deserialize(kelmora::json::decode(text))["o"].as<ExpeditionCenter>();
}

// The reading half of reload, for records written by hand. The object has to stand under the key
// "o".
std::shared_ptr<ExpeditionCenter> readRecord(const std::string& json) {
  kelmora::Deserializer reader;
  reader.setCreationTable(classes());
  return reader.deserialize(kelmora::json::decode(json))["o"].as<ExpeditionCenter>();
}

// The centre's record keeps the progress but not who was away. The places come back empty, and the
// people claim them one by one through returningToWork.
TEST_F(ExpeditionCenterTest, AnExpeditionAwayDuringTheLoadReturnsAndItsPeopleTakeTheirPlacesAgain) {
  centre = build();
  auto peep = colony->addPeep(cell(16, 16), 4);
  centre->selectExpedition("easy");
  deliver("veggie", 5);
  deliver("water", 5);
  ASSERT_TRUE(runUntil([&] { return centre->getState() == State::OnExpedition; }));
  centre->update(1000);

  // The old centre is saved while it still stands, then dropped before the loaded one is added,
  // because both belong on the same cell.
  auto loaded = reload(centre);
  drop(centre);
  ASSERT_TRUE(loaded);
  centre = loaded;
  // No cell is given, since the position comes from the record.
  GameWorld::instance().addMapObject(centre);
  centre->onDeserialized();
  EXPECT_EQ(centre->getState(), State::OnExpedition);
  EXPECT_DOUBLE_EQ(centre->getProgress(), 1000);
  ASSERT_TRUE(centre->getStaff());
  EXPECT_EQ(centre->getStaff()->getNumOccupiedSlots(), 0) << "empty places wait for the restored people";

  // 1000 seconds before the save and 900 offline make 1900, past the 1800 the expedition takes.
  centre->passedTimeOffline(900);
  EXPECT_EQ(centre->getState(), State::ExpeditionFinished);
  // The worker as the load restores it: no workplace, its last one noted.
  peep->stopWorking(peep->getWorkplace());
  peep->setVisible(true);
  centre->returningToWork(peep);
  EXPECT_EQ(peep->getWorkplace(), centre);
  // The expedition is over but not yet confirmed, so the returning worker is hidden again.
  EXPECT_FALSE(peep->isVisible());
  EXPECT_EQ(centre->getStaff()->getNumOccupiedSlots(), 1);
  const MapPair at = colony->map->getCellPosFromWorld({peep->prop->getLoc().x, peep->prop->getLoc().y});
  // He is placed one cell along x from the centre's own cell.
  EXPECT_EQ(at, (MapPair{centre->getCellPos().x + 1, centre->getCellPos().y}));

  // A second one finds no place and is free.
  auto extra = colony->addPeep(cell(17, 16), 4);
  // The easy expedition has a single place, now occupied. The second worker is turned away and his
  // last workplace is cleared too.
  centre->returningToWork(extra);
  EXPECT_FALSE(extra->getWorkplace());
  EXPECT_FALSE(extra->getLastWorkplacePos());
}

// Records written by hand put the centre straight into a stage, so each restore is checked without
// playing the stages before it.
TEST_F(ExpeditionCenterTest, RestoredStatesTakeUpTheirWork) {
  struct Case {
    const char* name;
    const char* stateData;
    // A plain number, not a State, so that a case can hold values outside the enum.
    int state;
    State expected;
    std::function<void(ExpeditionCenter&)> check;
  };
  // The checks take the centre as their argument but still need the fixture's held and taskCount.
  auto self = this;
  const std::vector<Case> cases = {
      {"waiting: every expeditioner is summoned again", R"({"stocksIds":{"easy":1},"stocksList":{"veggie":5,"water":5}})", 4,
       State::WaitingForExpeditioners,
       [self](ExpeditionCenter& c) {
         EXPECT_DOUBLE_EQ(self->taskCount(c.getExpeditionTasks(), "worker"), 1);
         EXPECT_TRUE(c.getInput().empty());
       }},
      {"stocking: the delivered items stay and the rest is called",
       R"({"stocksIds":{"easy":1},"stocksList":{"veggie":5,"water":5},"input":{"veggie":{"__id":"class korvane.game.items.Slot","contentType":"veggie","numContent":3}}})",
       2, State::StockingSupplies,
       [self](ExpeditionCenter& c) {
         EXPECT_EQ(self->held(c.getInput(), "veggie"), 3);
         // The list asks for 5 and 3 are in the restored slot, so 2 are called for.
         EXPECT_DOUBLE_EQ(self->taskCount(c.getInputTasks(), "veggie"), 2);
         EXPECT_DOUBLE_EQ(self->taskCount(c.getInputTasks(), "water"), 5);
         EXPECT_EQ(c.getSlotDisplays().size(), 1u);
       }},
      {"claiming: the loot waits to be carried",
       R"({"stocksIds":{"easy":1},"loot":{"graphene":{"__id":"class korvane.game.items.Slot","contentType":"graphene","numContent":2}},"numLootItemsOfType":{"graphene":2}})",
       8, State::ClaimingLoot,
       [self](ExpeditionCenter& c) {
         EXPECT_DOUBLE_EQ(self->taskCount(c.getOutputTasks(), "graphene"), 2);
         EXPECT_EQ(c.getMaxItemOfType("graphene"), 2);
       }},
      {"a state beyond the table starts idle", R"({"stocksIds":{"easy":1}})", 12, State::SelectingExpedition,
       [](ExpeditionCenter& c) { EXPECT_FALSE(c.getDifficulty()); }},
      {"a negative state starts idle", R"({})", -1, State::SelectingExpedition, [](ExpeditionCenter&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case keeps one case's messages out of the next.
    kelmora::test::LogCapture sink;
    const std::string json = std::string(R"({"o":{"__id":"class korvane.game.map.buildings.ExpeditionCenter",)") +
                             R"("building":{"id":"expedition_center","pos":[)" + std::to_string(cell(12, 12).x) + "," +
                             std::to_string(cell(12, 12).y) + R"(]},"state":)" + std::to_string(c.state) +
                             R"(,"difficulty":"easy","stateData":)" + c.stateData + "}}";
    auto loaded = readRecord(json);
    ASSERT_TRUE(loaded);
    GameWorld::instance().addMapObject(loaded);
    loaded->onDeserialized();
    EXPECT_EQ(loaded->getState(), c.expected);
    c.check(*loaded);
    // Compares both ways: a number outside 0 to 9 has to log an error, and a valid state must not.
    EXPECT_EQ(sink.contains("unknown", kelmora::LogLevel::Error), c.state > 9 || c.state < 0);
    // This centre is a local that TearDown does not know of, so the loop takes it off the map
    // itself, which also frees the cell for the next case.
    drop(loaded);
  }
}

// The state number 6 is a valid one here; the unknown difficulty alone sends the centre back to
// idle, with its progress of 10 given up and the name logged.
TEST_F(ExpeditionCenterTest, AnUnknownDifficultyRestoresAnIdleCentre) {
  kelmora::test::LogCapture sink;
  auto loaded = readRecord(
      R"({"o":{"__id":"class korvane.game.map.buildings.ExpeditionCenter","building":{"id":"expedition_center"},)"
      R"("state":6,"difficulty":"legendary","stateData":{"stocksIds":{},"progress":10}}})");
  ASSERT_TRUE(loaded);
  loaded->onDeserialized();
  EXPECT_EQ(loaded->getState(), State::SelectingExpedition);
  EXPECT_FALSE(loaded->getProgressBar());
  EXPECT_TRUE(sink.contains("legendary", kelmora::LogLevel::Error));
  // Idle, it offers every difficulty's supply list again.
  EXPECT_EQ(loaded->_getStocksFromStockId("easy")["veggie"], Value(5));
  // It was never added to the map, so it is destroyed directly instead of through drop.
  loaded->destroy();
}

TEST_F(ExpeditionCenterTest, OnlyAnExpeditionUnderWayQueuesItsReturn) {
  centre = build();
  ReengagementController notices;
  // An idle centre has no return to announce and adds nothing to the queue.
  centre->attemptAddLocalNotification(notices);
  EXPECT_TRUE(notices.getQueue().empty());
  auto peep = colony->addPeep(cell(16, 16), 4);
  centre->selectExpedition("easy");
  deliver("veggie", 5);
  deliver("water", 5);
  ASSERT_TRUE(runUntil([&] { return centre->getState() == State::OnExpedition; }));
  // Advances by the difference, so the progress is 1200 whatever the frames before have added. The
  // notice is then due in 1800 - 1200 = 600 seconds.
  centre->update(1200 - centre->getProgress());
  centre->attemptAddLocalNotification(notices);
  ASSERT_EQ(notices.getQueue().size(), 1u);
  EXPECT_DOUBLE_EQ(notices.getQueue()[0].time, 600);
  EXPECT_EQ(notices.getQueue()[0].category, "EXPEDITION");
  EXPECT_EQ(notices.getQueue()[0].priority, 1);
  EXPECT_FALSE(notices.getQueue()[0].singularMessage.isNil());
}

}  // namespace
}  // namespace korvane
