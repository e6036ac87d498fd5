// The colony and guidance quest task kinds: each as a table of event sequences through the real
// bus (the colony ledger counts before the quests hear an event, as in the game) with the progress
// and the saved record they end with, then what the records restore, the counted kinds' class names,
// and the kinds that read the stock, the ledger, the ground battles, the tech tree or the
// expedition centre.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/quests/GameFactories.h"
#include "game/quests/tasks/ColonyTasks.h"
#include "game/quests/tasks/CountedTasks.h"
#include "game/quests/tasks/GuidanceTasks.h"
#include "game/core/config/ConfigFiles.h"
#include "fakes/FakeBuildings.h"
#include "fakes/FakeColony.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/battle/BattleController.h"
#include "game/root/ItemTestSupport.h"
#include "game/core/items/Slot.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/Alien.h"
#include "game/core/player/TechTree.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Hands every event of the bus to one task, as the quest service does.
struct Feeder : kelmora::EventHandler {
  // Empty outside a run, so events fired while a test prepares its game reach no task.
  kelmora::AchievementTaskPtr task;
  void handleEvent(const std::string& event, const kelmora::Args& args) override {
    // A finished task gets no further events, so its tally stops there: of three touches on a task
    // for two, the third never arrives and the record says 2. A single event can still overshoot
    // the target, as a road of three cells does on a target of one.
    if (task && !task->isDone()) task->handleEvent(event, args);
  }
};

// One event to fire on the bus, with its arguments in the order the handlers read them.
struct Step {
  std::string event;
  kelmora::Args args;
};

// A road path of n cells in one row, in the shape "build_road" carries as its first argument. The
// expected counts follow its length: cells(12) is worth 12.
Value cells(int n) {
  Value path = Value::table();
  for (int i = 0; i < n; ++i) path.append(Value::list({i, 0}));
  return path;
}

// One player, one ledger and one feeder serve a whole test, while each row of a table makes a task
// of its own. Tasks come from the real factory, so the quest data's keys are under test together
// with the counting.
struct TaskKindsTest : ItemTest {
  AchievementTaskFactory factory;
  std::shared_ptr<Feeder> feeder = std::make_shared<Feeder>();

  TaskKindsTest() {
    // The colony and the player are set up before the feeder joins the bus. The ledger must hear
    // an event first, or a task that reads it would lag one event behind.
    colony();
    player()->setup();
    kelmora::Events::instance().addEventHandler(feeder);
  }
  // Builds a task from quest data. A record the factory refuses gives a failed expectation naming
  // that record, but the test runs on with a null task, so a caller that goes on to use it in a
  // table should assert it first.
  kelmora::AchievementTaskPtr make(const std::string& json) {
    auto task = factory.createTask(kelmora::json::decode(json));
    EXPECT_TRUE(task) << json;
    return task;
  }
  // Fires the steps in order with the task plugged in, then unplugs it, so the events of one row
  // can't move the task of another. The ledger hears them too and keeps its counts from row to row
  // within a test, which matters for kinds that read it. onStart is left to the caller.
  void run(const kelmora::AchievementTaskPtr& task, const std::vector<Step>& steps) {
    feeder->task = task;
    for (const auto& s : steps) kelmora::Events::instance().fire(s.event, s.args);
    feeder->task.reset();
  }
  // The saved record as JSON text. The expectations compare the whole string, so a renamed key or
  // an extra field fails as surely as a wrong number.
  static std::string saved(const kelmora::AchievementTaskPtr& task) { return kelmora::json::encode(task->serialize()); }
};

// Each row gives quest data, the events to fire, and then the progress, the done flag and the
// record expected. Progress and record can differ: a road of three cells against the default
// target of one reads 1 of 1, yet saves 3.
TEST_F(TaskKindsTest, EachKindCountsItsEventsIntoProgressAndRecord) {
  const auto built = [](const char* id) { return Step{"building_built", {Value(id)}}; };
  // The producing building comes first and the item type second. The resource tasks go by the
  // second, so "farm" never shows up in their tallies.
  const auto produced = [](const char* type) { return Step{"item_produced", {Value("farm"), Value(type)}}; };
  // The count is a Value and not a number so that a row can also pass it as text: 25 and "5" of
  // beer make 30, while the 10 of water are left out.
  const auto sold = [](const char* item, Value count) {
    return Step{"market_sold", {Value::record({{"item", item}, {"count", std::move(count)}})}};
  };
  struct Case {
    const char* record;
    std::vector<Step> steps;
    double done, total;
    bool isDone;
    const char* saved;
  };
  // Two sums worth following: in the peeps row two workers and a scientist make 3, the soldier
  // isn't named, and a worker's death brings it to 2; in the silo and dome row 1 + 1 - 1 leaves 1.
  // A record without a count has a target of 1, and "any" without resources has a target of 0, so
  // it is done before any event.
  const Case cases[] = {
      // A site finished and a residence upgraded both fire "building_built" with the new id.
      {R"({"id":"building","buildings":["house_1"],"count":2})", {built("house_1"), built("farm"), built("house_1")}, 2, 2, true,
       R"({"count":2})"},
            // Both ids count together, and a demolition takes one off.
      {R"({"id":"have_building","buildings":["silo","dome"],"count":3})",
       {built("silo"), built("dome"), built("farm"), {"building_demolished", {Value("silo")}}}, 1, 3, false, R"({"count":1})"},
      {R"({"id":"destroy_building","count":2})", {{"destroyed_building", {}}, {"building_demolished", {Value("farm")}}}, 1, 2,
       false, R"({"count":1})"},
      // Tallies are not capped per type: water beyond its amount counts toward the total.
      {R"({"id":"resource_production","resources":{"water":2,"fruit":2}})",
       {produced("water"), produced("water"), produced("water"), produced("rock")}, 3, 4, false, R"({"produced":{"water":3}})"},
      {R"({"id":"resource_production","any":true})", {}, 0, 0, true, R"({"produced":{}})"},
      {R"({"id":"resource_production","any":true,"resources":{"water":2}})", {produced("fruit"), produced("rock")}, 2, 2, true,
       R"({"produced":{"any":2}})"},
      {R"({"id":"have_peeps","peeps":["worker","scientist"],"count":4})",
       {{"peep_born", {Value("worker")}}, {"peep_born", {Value("soldier")}}, {"peep_born", {Value("scientist")}},
        {"peep_born", {Value("worker")}}, {"peep_died", {Value("worker")}}},
       2, 4, false, R"({"count":2})"},
      // A path counts every one of its cells.
      {R"({"id":"build_roads","road_type":"cement_road","count":20})",
       {{"build_road", {cells(12), Value(), Value("cement_road")}}, {"build_road", {cells(5), Value(), Value("sand_road")}}}, 12,
       20, false, R"({"roadsBuilt":12})"},
      {R"({"id":"build_roads"})", {{"build_road", {cells(3), Value(), Value("sand_road")}}}, 1, 1, true, R"({"roadsBuilt":3})"},
      {R"({"id":"defeat_hive","hives":["hive_2"]})",
       {{"hive_exterminated", {Value("hive_1")}}, {"hive_exterminated", {Value("hive_2")}}}, 1, 1, true, R"({"defeats":1})"},
      {R"({"id":"victory_battle","count":2})", {{"victory_battle", {}}}, 1, 2, false, R"({"count":1})"},
      {R"({"id":"box_opened","types":[],"count":3})", {{"open_chest", {Value("gold")}}, {"open_chest", {Value("hive_reward")}}},
       2, 3, false, R"({"count":2})"},
      {R"({"id":"box_opened","types":["gold"]})", {{"open_chest", {Value("silver")}}}, 0, 1, false, R"({"count":0})"},
      {R"({"id":"open_collectables_pack"})", {}, 0, 1, false, R"({"openCount":1,"opened":0})"},
      {R"({"id":"open_collectables_pack"})", {{"opened_ship_parts_pack", {}}}, 1, 1, true, R"({"openCount":1,"opened":1})"},
      {R"({"id":"touch","touches":2})", {{"touch", {}}, {"touch", {}}, {"touch", {}}}, 2, 2, true, R"({"touches":2})"},
      {R"({"id":"send_gift","count":2})", {{"sent_gift", {Value("beer")}}, {"sent_gift", {Value("water")}}}, 2, 2, true,
       R"({"count":2})"},
      {R"({"id":"send_gift","items":["beer"]})", {{"sent_gift", {Value("water")}}}, 0, 1, false, R"({"count":0})"},
      // An empty list admits none here, unlike the chest types; a building task without a list counts none.
      {R"({"id":"send_gift","items":[]})", {{"sent_gift", {Value("beer")}}}, 0, 1, false, R"({"count":0})"},
      {R"({"id":"building"})", {built("farm")}, 0, 1, false, R"({"count":0})"},
      // The goods of the offer, its count read as a number.
      {R"({"id":"item_sold","type":"beer","count":100})", {sold("beer", 25), sold("water", 10), sold("beer", "5")}, 30, 100,
       false, R"({"count":30})"},
      {R"({"id":"item_sold"})", {sold("water", 3)}, 1, 1, true, R"({"count":3})"},
      {R"({"id":"watch_cutscene","cutscene":"none"})", {{"cutscene_started", {}}}, 0, 1, false, R"({"event_fired":false})"},
      {R"({"id":"watch_cutscene","cutscene":"none"})", {{"cutscene_ended", {}}}, 1, 1, true, R"({"event_fired":true})"},
      {R"({"id":"speech_popup","data":[]})", {{"SPEECH_POPUP_TASK_COMPLETE", {}}}, 0, 0, true, R"({"complete":true})"},
      {R"({"id":"confirm_popup","data":{}})", {{"closed_tutorial_popup", {}}}, 0, 0, false, R"({"complete":false})"},
      {R"({"id":"confirm_popup","data":{}})", {{"confirm_popup_task_complete", {}}}, 0, 0, true, R"({"complete":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // The task is made but not started, so a row rests on construction and its own events alone.
    auto task = make(c.record);
    ASSERT_TRUE(task);
    run(task, c.steps);
    EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{c.done, c.total}));
    EXPECT_EQ(task->isDone(), c.isDone);
    EXPECT_EQ(saved(task), c.saved);
  }
}

// No event is fired here, so each number comes from the saved record or the quest data. A field
// that is missing, misnamed or of the wrong type counts as zero and doesn't fail the load:
// "counted" in place of "count" gives 0 of 3, and text where the tallies belong gives 0 of 5.
TEST_F(TaskKindsTest, SavedRecordsRestoreTheirStateAndMissingFieldsStartFresh) {
  struct Case {
    const char* record;
    const char* savedRecord;
    double done, total;
    bool isDone;
  };
  const Case cases[] = {
      {R"({"id":"building","buildings":["farm"],"count":3})", R"({"count":2})", 2, 3, false},
      {R"({"id":"building","buildings":["farm"],"count":3})", R"({"counted":2})", 0, 3, false},
      {R"({"id":"build_roads","count":10})", R"({"roadsBuilt":10})", 10, 10, true},
      {R"({"id":"launch_expedition","launches":2})", R"({"launches":1})", 1, 2, false},
      {R"({"id":"resource_production","resources":{"water":5}})", R"({"produced":{"water":4}})", 4, 5, false},
      {R"({"id":"resource_production","resources":{"water":5}})", R"({"produced":"lots"})", 0, 5, false},
      // The saved required number replaces the configured one.
      {R"({"id":"open_collectables_pack","open_amount":3})", R"({"openCount":2,"opened":2})", 2, 2, true},
      {R"({"id":"open_collectables_pack","open_amount":3})", R"({"opened":1})", 1, 3, false},
      {R"({"id":"touch","touches":5})", R"({"touches":4})", 4, 5, false},
      {R"({"id":"watch_cutscene","cutscene":"x"})", R"({"event_fired":true})", 1, 1, true},
      {R"({"id":"item_sold","count":1000})", "[]", 0, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " <- " + c.savedRecord);
    auto task = make(c.record);
    ASSERT_TRUE(task);
    // Restoring goes over a task already made from its quest data, which is why a target absent
    // from the record keeps its configured value.
    task->deserialize(kelmora::json::decode(c.savedRecord), {});
    EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{c.done, c.total}));
    EXPECT_EQ(task->isDone(), c.isDone);
  }
  // A speech task restored complete, or skipped, is done; a bare record leaves it open.
  for (const auto& [savedRecord, done] : std::vector<std::pair<const char*, bool>>{
           {R"({"complete":true})", true}, {R"({"complete":false,"skip":true})", true}, {"{}", false}}) {
    auto task = make(R"({"id":"speech_popup","data":[]})");
    task->deserialize(kelmora::json::decode(savedRecord), {});
    EXPECT_EQ(task->isDone(), done) << savedRecord;
    // A skipped task is done although it isn't complete, so its record has to carry both flags.
    // The skip flag is written only when it is set.
    EXPECT_EQ(saved(task), task->isSkipped() ? R"({"complete":false,"skip":true})" : (done ? R"({"complete":true})" : R"({"complete":false})"));
  }
}

// Making the task is enough: it is neither started nor sent an event, and the test drops it at
// once. The unlocked techs stay in the player's tree.
TEST_F(TaskKindsTest, ABuildingTaskMakesItsBuildingsBuildable) {
  // Must be in place before the task is made, since construction looks up what the drill requires.
  kelmora::config().set("buildings", Value::record({{"drill", Value::record({{"required_tech", Value::list({"mining", "drills"})}})}}));
  // Recording starts before the task is made, or its two unlock events would be missed.
  recordEvents();
  make(R"({"id":"building","buildings":["drill"]})");
  EXPECT_TRUE(player()->getTechTree()->isUnlocked("mining"));
  EXPECT_TRUE(player()->getTechTree()->isUnlocked("drills"));
  EXPECT_EQ(events->count("UNLOCKED_TECH"), 2u);
}

// These tasks keep no tally of their own. They work their progress out from the warehouse's stock,
// so the test changes the stock and fires no event itself.
TEST_F(TaskKindsTest, StockpileModesCountTheStockWhenAsked) {
  auto warehouse = place<fakes::FakeMainWarehouse>("main_warehouse", {2, 2});
  // Stores n items by reserving an input slot and then placing a new item in it. A refused slot
  // ends only this lambda; the test itself goes on and fails at the counts that follow.
  auto store = [&](const std::string& type, int n) {
    for (int i = 0; i < n; ++i) {
      SlotPtr slot = warehouse->reserveInputSlot(type);
      ASSERT_TRUE(slot);
      warehouse->placeItem(slot, ItemFactory().create(type));
    }
  };
  // In "each" mode the total is the number of listed types, not of items. One type that needs
  // three blasters therefore reads 0 of 1 until the third is stored.
  auto each = make(R"({"id":"num_items_stockpiled","numItems":3,"items":["blaster"],"type":"each"})");
  each->onStart();
  EXPECT_EQ(each->getProgress(), (kelmora::AchievementTask::Progress{0, 1}));
  store("blaster", 2);
  EXPECT_FALSE(each->isDone());
  store("blaster", 1);
  // The order of these checks matters. The third blaster is in the warehouse, but isDone doesn't
  // count again; getProgress does, and stores the pair that the next isDone reads. Asking for
  // progress first would hide this.
  EXPECT_FALSE(each->isDone()) << "done reads the last computed pair";
  EXPECT_EQ(each->getProgress(), (kelmora::AchievementTask::Progress{1, 1}));
  EXPECT_TRUE(each->isDone());
  // The record is empty because the stock itself holds the state, and progress can be worked out
  // from it again.
  EXPECT_EQ(saved(each), "{}");

  // From here the stock is three blasters and two cars, five items in all, and the rows below
  // depend on it.
  store("car", 2);
  struct Case {
    const char* record;
    double done, total;
  };
  // "sum" adds both types and isn't capped, so it reads 5 of 4. "less_each" with a limit of 2
  // reads 1 of 2, with the cars at the limit and the blasters above it. Without an item list it
  // sets the whole stock of 5 against numItems. "most" stays at 0 with three blasters in stock.
  const Case cases[] = {
      {R"({"id":"num_items_stockpiled","numItems":4,"items":["blaster","car"],"type":"sum"})", 5, 4},
      {R"({"id":"num_items_stockpiled","numItems":2,"items":["blaster","car"],"type":"less_each"})", 1, 2},
      {R"({"id":"num_items_stockpiled","numItems":10,"type":"less_each"})", 5, 10},
      {R"({"id":"num_items_stockpiled","numItems":1,"items":["blaster"],"type":"most"})", 0, 1},
  };
  for (const auto& c : cases) {
    // Each task is made after the stock is in place and never started: asking for its progress is
    // what makes it count.
    auto task = make(c.record);
    EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{c.done, c.total})) << c.record;
  }
}

// Where the tech goes depends on what shows when the task starts: into the player's tree on the
// colony, into the space map's temporary inventory in space. The task is complete either way.
TEST_F(TaskKindsTest, AnUnlockTechTaskGrantsAtStartIntoTheSpaceInventoryWhileSpaceShows) {
  // The colony round has to come first, because the second round enables the space map and nothing
  // turns it off again.
  for (bool inSpace : {false, true}) {
    SCOPED_TRACE(inSpace ? "space map showing" : "on the colony");
    // Each round has its own tech, so one unlocked in the tree by the first round can't blur the
    // check in the second.
    const std::string tech = inSpace ? "warp" : "lasers";
    if (inSpace) game().getSpaceMap()->enable();
    auto task = make(R"({"id":"unlock_tech","tech":")" + tech + R"("})");
    EXPECT_FALSE(task->isDone());
    task->onStart();
    EXPECT_TRUE(task->isDone()) << "before any event";
    EXPECT_EQ(player()->getTechTree()->isUnlocked(tech), !inSpace);
    EXPECT_EQ(saved(task), R"({"complete":true})");
  }
  // Only "warp" is here: "lasers" went to the tree and must not turn up in both places.
  EXPECT_EQ(game().getSpaceMap()->getTemporaryInventory()->getTechs(), std::vector<std::string>{"warp"});
}

TEST_F(TaskKindsTest, ALaunchTaskWithDifficultiesCountsOnlyTheirExpeditions) {
  kelmora::config().set("expeditions", Value::record({{"easy", Value::table()}, {"hard", Value::table()}}));
  const char* src = std::getenv("KEL_SOURCE_DIR");
  // The centre loads the bundle's own building record. Without KEL_SOURCE_DIR the path starts at
  // the working directory, so the test then has to run from the source root.
  const Value record = configfiles::read(std::string(src ? src : ".") + "/bundle/config/", "buildings.json")["expedition_center"];
  kelmora::config().set("buildings", Value::record({{"expedition_center", record}}));
  // Gives a centre its difficulty by restoring a save instead of playing up to a launch. The
  // building part is the centre's own fresh record, so only the state and the difficulty are made
  // up. The check inside proves the difficulty survived the restore before a task relies on it.
  auto centre = [&](const char* difficulty) {
    auto c = std::make_shared<colony::ExpeditionCenter>(nullptr, game().getMainTaskQueue());
    c->loadConfig(Value("expedition_center"), record);
    c->deserialize(Value::record({{"building", c->BuildingOf::serialize()}, {"state", 6}, {"difficulty", difficulty}}), {});
    EXPECT_EQ(c->getDifficulty(), std::optional<std::string>(difficulty));
    return c;
  };
  auto hard = make(R"({"id":"launch_expedition","difficulties":["hard"],"launches":2})");
  auto any = make(R"({"id":"launch_expedition"})");
  // Each task gets its own pair of launches, the easy one first. The task for "hard" lets that
  // pass and counts the second, 1 of 2; the task without difficulties is done at the first.
  for (const auto& task : {hard, any}) {
    run(task, {{"expedition_launched", {Value(centre("easy"))}}, {"expedition_launched", {Value(centre("hard"))}}});
  }
  EXPECT_EQ(hard->getProgress(), (kelmora::AchievementTask::Progress{1, 2}));
  EXPECT_EQ(saved(hard), R"({"launches":1})");
  EXPECT_EQ(any->getProgress(), (kelmora::AchievementTask::Progress{1, 1})) << "done at the first; no more events";
}

// The ground-battle controller counts a death in its own handler, which the bus serves after the
// quests: the task counts the death just reported in, so the level completes with its last kill.
TEST_F(TaskKindsTest, AnAliensKilledTaskCompletesWithTheKillThatReachesItsCount) {
  auto& battles = *game().getBattleController();
  // Starts the battle total at 40, so the test can tell a task that reads the total from one that
  // counts from zero.
  battles.deserialize(Value::record({{"aliens_killed", 40}}), {});
  auto task = make(R"({"id":"aliens_killed","count":42})");
  // Starting the task is what brings in the 40 earlier kills.
  task->onStart();
  EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{40, 42})) << "kills before the task count";
  auto alien = std::make_shared<Alien>(nullptr);
  auto worker = std::make_shared<Peep>(nullptr, game().getMainTaskQueue());
  // Plugged in by hand and not through run, because the deaths are fired by the controller's own
  // fireWith and progress is checked between them.
  feeder->task = task;
  BattleController::fireWith(BattleController::EVENTS::Death, worker);
  EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{40, 42})) << "a worker's death is no kill";
  BattleController::fireWith(BattleController::EVENTS::Death, alien);
  // Both stand at 41 once the event is over. The task heard it while the controller still said 40,
  // so it had to add this death itself; reading the total alone would leave it one kill behind.
  EXPECT_EQ(battles.getTotalKilledAliens(), 41);
  EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{41, 42}));
  // The same alien again: the task counts reported deaths, not different aliens.
  BattleController::fireWith(BattleController::EVENTS::Death, alien);
  EXPECT_TRUE(task->isDone()) << "done with the 42nd kill, not one later";
  EXPECT_EQ(saved(task), R"({"count":42})");
  feeder->task.reset();
}

// Quest data names the kinds' ids and target keys, players' saves hold their saved keys and log
// lines name their classes: none of them may change.
TEST_F(TaskKindsTest, CountedKindsKeepTheirClassNamesAndTheirSavedRecordsComeBackUnchanged) {
  struct Case {
    const char* record;
    const char* className;
    const char* savedRecord;
    double done, total;
  };
  // Each row restores 2 against a target of 3 unless it says otherwise, so a key that isn't read
  // shows up as 0. The second "campaign_stars" row has no levels and falls back to its default of
  // 50.
  const Case cases[] = {
      {R"({"id":"building","buildings":["farm"],"count":3})", "BuildingAchievementTask", R"({"count":2})", 2, 3},
      {R"({"id":"have_building","buildings":["farm"],"count":3})", "HaveBuildingAchievementTask", R"({"count":2})", 2, 3},
      {R"({"id":"destroy_building","count":3})", "DestroyBuildingAchievementTask", R"({"count":2})", 2, 3},
      {R"({"id":"have_peeps","peeps":["worker"],"count":3})", "PeepsAchievementTask", R"({"count":2})", 2, 3},
      {R"({"id":"build_roads","count":3})", "BuildRoadTask", R"({"roadsBuilt":2})", 2, 3},
      {R"({"id":"launch_expedition","launches":3})", "LaunchExpeditionTask", R"({"launches":2})", 2, 3},
      {R"({"id":"defeat_hive","defeats":3})", "DefeatAlienHiveTask", R"({"defeats":2})", 2, 3},
      {R"({"id":"aliens_killed","count":3})", "AliensKilledTask", R"({"count":2})", 2, 3},
      {R"({"id":"victory_battle","count":3})", "PvpWinTask", R"({"count":2})", 2, 3},
      {R"({"id":"box_opened","count":3})", "ItemBoxOpenedTask", R"({"count":2})", 2, 3},
      // The saved target replaces the configured one.
      {R"({"id":"open_collectables_pack","open_amount":5})", "OpenCollectablesPackTask", R"({"openCount":3,"opened":2})",
       2, 3},
      {R"({"id":"touch","touches":3})", "TouchAchievementTask", R"({"touches":2})", 2, 3},
      {R"({"id":"send_gift","count":3})", "SendGiftTask", R"({"count":2})", 2, 3},
      {R"({"id":"item_sold","count":3})", "SellItemTask", R"({"count":2})", 2, 3},
      {R"({"id":"pvp_battle","count":3})", "PvpBattlesTask", R"({"count":2})", 2, 3},
      {R"({"id":"ships_destroyed","count":3})", "DestroyShipTask", R"({"count":2})", 2, 3},
      {R"({"id":"campaign_stars","levels":3})", "CampaignStarsTask", R"({"count":2})", 2, 3},
      {R"({"id":"campaign_stars"})", "CampaignStarsTask", R"({"count":2})", 2, 50},
      {R"({"id":"win_in_row","count":3})", "WinInRowTask", R"({"count":2,"in_battle":false})", 2, 3},
  };
  // The tasks are restored but not started: a kind that reads the ledger would replace the
  // restored 2 at its start, and the comparison with the saved text would no longer test the
  // record.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    auto task = make(c.record);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->getClass().name, std::string("korvane.achievements.tasks.") + c.className);
    EXPECT_TRUE(task->isInstanceOf(CountedTask::staticClass()));
    task->deserialize(kelmora::json::decode(c.savedRecord), {});
    EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{c.done, c.total}));
    // What was loaded must be written back letter for letter, or a save would change merely by
    // being opened.
    EXPECT_EQ(saved(task), c.savedRecord);
  }
  // Every row of the table is made by the factory, under the row's class.
  for (const CountedKind& kind : countedKinds()) {
    // Only the id is given, so each kind has to manage on its defaults. A row added to
    // countedKinds() is covered here without a change, and fails if the factory can't make it.
    auto task = make(std::string(R"({"id":")") + kind.id + R"("})");
    ASSERT_TRUE(task) << kind.id;
    // The kind's own row holds the full class name, prefix included, while the table above lists
    // only the last part.
    EXPECT_STREQ(task->getClass().name, kind.className);
  }
}

// The ledger has counted what the bus reported before a reader reads it.
TEST_F(TaskKindsTest, ABuildingReaderReadsWhenMadeAPeepsReaderFirstWhenStarted) {
  auto& bus = kelmora::Events::instance();
  // No task is plugged into the feeder, so the ledger is the one place these two silos and two
  // workers can be read from later.
  for (int i = 0; i < 2; ++i) bus.fire("building_built", {Value("silo")});
  for (int i = 0; i < 2; ++i) bus.fire("peep_born", {Value("worker")});
  auto buildings = make(R"({"id":"have_building","buildings":["silo"],"count":3})");
  auto peeps = make(R"({"id":"have_peeps","peeps":["worker"],"count":3})");
  EXPECT_EQ(buildings->getProgress(), (kelmora::AchievementTask::Progress{2, 3}));
  // Still 0 although the ledger already holds two workers: this kind doesn't look until it is
  // started.
  EXPECT_EQ(peeps->getProgress(), (kelmora::AchievementTask::Progress{0, 3}));
  peeps->onStart();
  EXPECT_EQ(peeps->getProgress(), (kelmora::AchievementTask::Progress{2, 3}));
  // A restored number stands until the next reading.
  peeps->deserialize(kelmora::json::decode(R"({"count":1})"), {});
  // The restored 1 differs from the ledger's 2 on purpose, so it is clear which of them the task
  // shows.
  EXPECT_EQ(peeps->getProgress(), (kelmora::AchievementTask::Progress{1, 3}));
  // Loading the game reads the ledger again, and its 2 replaces the restored 1.
  peeps->onGameLoaded();
  EXPECT_EQ(peeps->getProgress(), (kelmora::AchievementTask::Progress{2, 3}));
}

}  // namespace
}  // namespace korvane::test
