// The ship, campaign and PvP task kinds: event sequences with small fakes of the ships, parts and
// mission results they read, the progress and record they end with, and what a record restores.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/quests/GameFactories.h"
#include "game/quests/tasks/SpaceTasks.h"
#include "game/root/GameTestSupport.h"
#include "game/core/Player.h"
#include "kelmora/render/system/RenderService.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMission.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CombatController.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/ShipNamingPopup.h"
#include "game/space/Ship.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// One event as the task under test receives it. Rows list several of them, and run() delivers them
// in order; an event that carries nothing has an empty argument list.
struct Step {
  std::string event;
  kelmora::Args args;
};

// A ship of a bare hull of that maximum health, at that health.
Value ship(int team, double health = 1, double maxHealth = 1, bool players = false) {
  // The record's health is the hull's maximum, so ship(2, 81, 100) is a team 2 ship at 0.81 of
  // full health, just above a mark of 0.8.
  auto s = Ship::create(nullptr, Value::record({{"health", maxHealth}, {"mass", 100}}), team, true);
  if (players) s->setIsPlayerShip();
  auto state = s->getReplayState();
  // Current health is written through index 3 of the replay state, so this helper depends on that
  // state's order. If the health moves to another index, the ship_reached_health rows stop testing
  // what they say.
  state[3] = health;
  s->setReplayState(state);
  return Value(std::static_pointer_cast<kelmora::Object>(s));
}

// The mission object the campaign fires its events with: its record's level is what the tasks read.
Value mission(int level) {
  CampaignMissionRecord record;
  record.level = level;
  return Value(std::static_pointer_cast<kelmora::Object>(std::make_shared<CampaignMission>(record, 1, level)));
}

struct SpaceTasksTest : GameTest {
  AchievementTaskFactory factory;
  SpaceTasksTest() { player()->setup(); }
  // Builds a task from its JSON record, starts it and delivers the steps. An unknown record fails
  // the test and gives a null pointer, so a caller that goes through many records must check the
  // result before using it.
  kelmora::AchievementTaskPtr run(const char* record, const std::vector<Step>& steps) {
    auto task = factory.createTask(kelmora::json::decode(record));
    EXPECT_TRUE(task) << record;
    if (!task) return nullptr;
    task->onStart();
    for (const auto& s : steps) {
      // A task that is done gets no more events from here: steps listed after the completing one
      // are dropped silently. A check of what a finished task does with an event has to call
      // handleEvent itself.
      if (!task->isDone()) task->handleEvent(s.event, s.args);
    }
    return task;
  }
  // Replaces the whole parts table of the player's ship, numbering the slots from 1 in list order.
  // After equip({"rare"}) slot 1 holds the only part, whatever was fitted before.
  void equip(const std::vector<const char*>& qualities) {
    Value items = Value::table();
    int slot = 1;
    for (const char* q : qualities) items.set(slot++, Value::record({{"id", "laser"}, {"level", 1}, {"quality", q}}));
    Value config = player()->getShip()->getConfig();
    // A ship with no configuration yet gets a new table; otherwise the other fields of the
    // existing one are kept.
    if (!config.isTable()) config = Value::table();
    config.set("items", items);
    player()->getShip()->setConfig(config);
  }
};

TEST_F(SpaceTasksTest, EachKindCountsItsEventsIntoProgressAndRecord) {
  const Step started{"battleStarted", {}};
  const Step won{"battleFinished", {Value(1)}};
  const Step lost{"battleFinished", {Value(0)}};
  const Step attached{"attached_ship_part", {}};
  // Nine wins with no battleStarted between them, then a defeat. The wins build a streak without
  // the start event, and the one loss takes it back to 0, not to 8.
  std::vector<Step> nineAndADefeat(9, Step{"battleFinished", {Value(1)}});
  nineAndADefeat.push_back(lost);
  // Each win is preceded by its start, so in_battle goes true and then false ten times and the
  // saved record ends with it false.
  std::vector<Step> tenWins;
  for (int i = 0; i < 10; ++i) {
    tenWins.push_back(started);
    tenWins.push_back(won);
  }
  // done and total are the pair getProgress() returns, and saved is the exact JSON text of the
  // record. isDone is listed apart because the two can differ: select_ship_name is done at 0 of 0.
  struct Case {
    const char* record;
    std::vector<Step> steps;
    double done, total;
    bool isDone;
    const char* saved;
  };
  // Some rows turn on small differences. Of the four ships_destroyed events two count: the
  // station, and the ship whose event has no second argument. A health_level of 0 is not met at 1
  // of 100. start_campaign_mission wants the exact level from a mission object, so mission 4 and
  // the string "3" both leave it open.
  const Case cases[] = {
      {R"({"id":"win_in_row","count":10})", nineAndADefeat, 0, 10, false, R"({"count":0,"in_battle":false})"},
      {R"({"id":"win_in_row","count":10})", tenWins, 10, 10, true, R"({"count":10,"in_battle":false})"},
      {R"({"id":"win_in_row","count":3})", {started, won, started}, 1, 3, false, R"({"count":1,"in_battle":true})"},
      {R"({"id":"pvp_battle","count":2})", {started, lost, {"battleFinished", {Value(1)}}}, 1, 2, false, R"({"count":1})"},
      // Replays and the player's own losses do not count; an enemy station does.
      {R"({"id":"ships_destroyed","count":3})",
       {{"ship_destroyed", {ship(2), Value(true)}}, {"ship_destroyed", {ship(1), Value(false)}},
        {"space_station_destroyed", {ship(2), Value(false)}}, {"ship_destroyed", {ship(2)}}},
       2, 3, false, R"({"count":2})"},
      {R"({"id":"upgrade_ship","upgrade_to":"space_station_10"})",
       {{"ship_upgraded", {Value("ship_10"), Value(10)}}}, 0, 1, false, R"({"completed":false})"},
      {R"({"id":"upgrade_ship","upgrade_to":"space_station_10"})",
       {{"ship_upgraded", {Value("space_station_10"), Value(10)}}}, 1, 1, true, R"({"completed":true})"},
      {R"({"id":"equip_items","count":2,"quality":"rare"})", {attached}, 0, 2, false, R"({"completed":false})"},
      // The player's own main ship never counts; the first enemy hit to 80 per cent does.
      {R"({"id":"ship_reached_health","health_level":0.8})",
       {{"ship_took_damage", {ship(1, 10, 100, true)}}, {"ship_took_damage", {ship(2, 81, 100)}}}, 0, 1, false,
       R"({"started":false})"},
      {R"({"id":"ship_reached_health","health_level":0.8})", {{"ship_took_damage", {ship(2, 80, 100)}}}, 1, 1, true,
       R"({"started":true})"},
      {R"({"id":"ship_reached_health","health_level":0})", {{"ship_took_damage", {ship(2, 1, 100)}}}, 0, 1, false,
       R"({"started":false})"},
      // Mission 6 reaches level 5; a mission only started does not.
      {R"({"id":"reach_campaign_level","level":5})", {{"started_mission", {mission(5)}}}, 0, 1, false,
       R"({"reached_level":false})"},
      {R"({"id":"reach_campaign_level","level":5})", {{"finished_mission", {mission(6)}}}, 1, 1, true,
       R"({"reached_level":true})"},
      {R"({"id":"start_campaign_mission","mission_level":3})",
       {{"started_mission", {mission(4)}}, {"started_mission", {Value("3")}}}, 0, 1, false, R"({"started":false})"},
      {R"({"id":"start_campaign_mission","mission_level":3})", {{"started_mission", {mission(3)}}}, 1, 1, true,
       R"({"started":true})"},
      {R"({"id":"select_ship_name"})", {{"name_applied", {}}}, 0, 0, true, R"({"completed":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    auto task = run(c.record, c.steps);
    // run() returns null for a record the factory does not accept, and the next lines would
    // dereference it. A failure here ends the whole table, not just this row.
    ASSERT_TRUE(task);
    EXPECT_EQ(task->getProgress(), (kelmora::AchievementTask::Progress{c.done, c.total}));
    EXPECT_EQ(task->isDone(), c.isDone);
    // Compared as text, so the names, the order and the number of the saved fields are all fixed
    // by these rows.
    EXPECT_EQ(kelmora::json::encode(task->serialize()), c.saved);
  }
}

TEST_F(SpaceTasksTest, ARestoredStreakInMidBattleIsLostAndMissingFieldsStartFresh) {
  struct Case {
    const char* record;
    const char* savedRecord;
    double done;
    bool isDone;
  };
  // The flags in the record win over progress. equip_items with completed true is done although it
  // shows 0 parts, and skip does the same for ship_reached_health. A count that is not a number
  // reads as 0, and ships_destroyed without a count in its record is done after one.
  const Case cases[] = {
      {R"({"id":"win_in_row","count":5})", R"({"count":4,"in_battle":true})", 0, false},
      {R"({"id":"win_in_row","count":5})", R"({"count":4})", 4, false},
      {R"({"id":"pvp_battle","count":5})", R"({"count":"many"})", 0, false},
      {R"({"id":"ships_destroyed"})", R"({"count":1})", 1, true},
      {R"({"id":"upgrade_ship","upgrade_to":"x"})", R"({"completed":true})", 1, true},
      {R"({"id":"equip_items","count":5,"quality":"rare"})", R"({"completed":true})", 0, true},
      {R"({"id":"ship_reached_health","health_level":0.5})", R"({"started":false,"skip":true})", 0, true},
      {R"({"id":"warp_in_enemy","config":{}})", R"({"is_done":false})", 0, false},
      {R"({"id":"warp_in_enemy","config":{}})", "{}", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " <- " + c.savedRecord);
    auto task = factory.createTask(kelmora::json::decode(c.record));
    ASSERT_TRUE(task);
    // The task is not started, so what is checked next comes from the two records alone and not
    // from anything onStart reads.
    task->deserialize(kelmora::json::decode(c.savedRecord), {});
    EXPECT_EQ(task->getProgress().first, c.done);
    EXPECT_EQ(task->isDone(), c.isDone);
  }
}

TEST_F(SpaceTasksTest, PartsStarsAndLevelsAreReadFromThePlayerAndTheCampaign) {
  // Equipped parts: done at the fifth rare part, and it stays done when one comes off.
  equip({"rare", "common", "rare", "rare", "rare"});
  // No events are sent: the start itself reads the ship and finds four rare parts, passing over
  // the common one in slot 2.
  auto parts = run(R"({"id":"equip_items","count":5,"quality":"rare"})", {});
  EXPECT_EQ(parts->getProgress(), (kelmora::AchievementTask::Progress{4, 5}));
  equip({"rare", "rare", "rare", "rare", "rare"});
  parts->handleEvent("attached_ship_part", {});
  EXPECT_TRUE(parts->isDone());
  equip({"rare"});
  // Sent straight to the task, since run() holds back events once a task is done. One rare part is
  // fitted now, so a fresh count would give 1 of 5.
  parts->handleEvent("attached_ship_part", {});
  EXPECT_TRUE(parts->isDone());

  // Campaign results: chapter -> mission -> best stars; 49 of 50 with three stars while one has two.
  Value results = Value::table();
  // Five chapters of ten missions make 50 results. Chapter 5, mission 10 has two stars and the
  // rest have three, which gives the 49 expected below.
  for (int chapter = 1; chapter <= 5; ++chapter) {
    Value missions = Value::table();
    for (int m = 1; m <= 10; ++m) missions.set(m, chapter == 5 && m == 10 ? 2 : 3);
    results.set(chapter, missions);
  }
  game().getCampaignMissionController()->deserialize(Value::record({{"missionResults", results}}));
  auto three = run(R"({"id":"campaign_stars","stars":3,"levels":50})", {});
  EXPECT_EQ(three->getProgress(), (kelmora::AchievementTask::Progress{49, 50}));
  results[5].set(10, 3);
  // Loading again hands over the changed result whether or not the controller shares this table.
  // The task learns of it at the mission_over event that follows.
  game().getCampaignMissionController()->deserialize(Value::record({{"missionResults", results}}));
  three->handleEvent("mission_over", {});
  EXPECT_TRUE(three->isDone());
  // Without stars or levels in the record the total is 50. Every mission has three stars by now,
  // so this check would also pass with any lower star default.
  auto one = run(R"({"id":"campaign_stars"})", {});
  EXPECT_EQ(one->getProgress(), (kelmora::AchievementTask::Progress{50, 50}));

  // The station's level shows how far it is; only the exact upgrade sets the flag.
  Value station = player()->getSpaceStation()->getConfig();
  if (!station.isTable()) station = Value::table();
  // Level 12 is past the goal of 10, and the progress expected below is 10 of 10: it is capped at
  // the goal.
  station.set("level", 12);
  player()->getSpaceStation()->setConfig(station);
  auto fortress = run(R"({"id":"upgrade_ship","type":"station","level":10,"upgrade_to":"space_station_10"})",
                      {{"ship_upgraded", {Value("ship_10")}}});
  EXPECT_EQ(fortress->getProgress(), (kelmora::AchievementTask::Progress{10, 10}));
  // Progress is already full here while the task is open, so completion must not be worked out
  // from progress for this kind.
  EXPECT_FALSE(fortress->isDone()) << "an upgrade of the ship does not count";
  fortress->handleEvent("ship_upgraded", {Value("space_station_10")});
  EXPECT_TRUE(fortress->isDone());
}

TEST_F(SpaceTasksTest, StartsWarpAnEnemyIntoARunningBattleAndAskForTheShipsName) {
  auto combat = game().getCombatController();
  ASSERT_TRUE(combat);
  // Both the battle's own ship and the warped one name "drone", so the catalogue entry has to be
  // in place before either is created.
  kelmora::config().set("ships", Value::record({{"drone", Value::record({{"mass", 50}, {"health", 10}})}}));
  combat->setLayer(kelmora::RenderService::instance().createLayer());
  // No battle: nothing is made, and the step is passed.
  auto idle = run(R"({"id":"warp_in_enemy","config":{"shipId":"drone"}})", {});
  EXPECT_TRUE(idle->isDone());
  EXPECT_TRUE(combat->getObjects().empty());
  combat->loadConfig(Value::record({{"shipId", "drone"}}), kelmora::json::decode(R"({"time": 60, "player_pos": [0, 0]})"));
  // One update as long as the countdown takes the battle into combat, the state in which a warp
  // makes a ship.
  combat->update(CombatController::COUNTDOWN);
  ASSERT_TRUE(combat->isInCombat());
  auto warp = run(R"({"id":"warp_in_enemy","config":{"shipId":"drone","team":3}})", {});
  EXPECT_TRUE(warp->isDone());
  // The battle was loaded with the player's ship and no enemies, so the second object, at index 1,
  // is the warped one.
  ASSERT_EQ(combat->getObjects().size(), 2u);
  const auto& warped = combat->getObjects()[1];
  EXPECT_EQ(warped->getTeam(), 3);
  EXPECT_TRUE(warped->getAI()) << "with a pilot";
  combat->close();
  EXPECT_EQ(kelmora::json::encode(warp->serialize()), R"({"is_done":true})");
  // A skipped step is done without a start and keeps its mark.
  auto skipped = factory.createTask(kelmora::json::decode(R"({"id":"warp_in_enemy","config":{}})"));
  skipped->skip();
  EXPECT_TRUE(skipped->isDone());
  // is_done and skip are separate marks: isDone() is true through the skip while is_done stays
  // false in the record.
  EXPECT_EQ(kelmora::json::encode(skipped->serialize()), R"({"is_done":false,"skip":true})");

  // Every start asks for a name, done or not.
  const auto shown = [&] {
    // Counts the naming popups among the controller's windows; a window of another type adds 0.
    int n = 0;
    for (const auto& w : game().getPopupController()->getWindows()) n += std::dynamic_pointer_cast<ShipNamingPopup>(w) ? 1 : 0;
    return n;
  };
  game().setPopupController(std::make_shared<WindowController>("DIALOG"));
  auto naming = run(R"({"id":"select_ship_name"})", {});
  // run() has started the task once already, so this second start brings the count to 2.
  naming->onStart();
  EXPECT_EQ(shown(), 2);

  // Slots filled already at the start count only at the next part dropped.
  equip({"common", "rare"});
  auto slots = run(R"({"id":"fill_ship_slots","slots":[1,2]})", {});
  EXPECT_FALSE(slots->isDone());
  slots->handleEvent("attached_ship_part", {});
  EXPECT_TRUE(slots->isDone());
  // equip() filled slots 1 and 2, so slot 3 is empty and even a dropped part leaves this task
  // open.
  auto three = run(R"({"id":"fill_ship_slots","slots":[1,3]})", {{"attached_ship_part", {}}});
  EXPECT_FALSE(three->isDone());
}

}  // namespace
}  // namespace korvane::test
