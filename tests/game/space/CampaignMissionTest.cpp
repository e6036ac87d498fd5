// The campaign on the real combat: its progress record, the judgement of a battle's stars and
// victory, the rewards and unlocks, whole missions launched from the briefing, the briefing's
// launch paths and the damaged-ship warning. The campaign here is a test chapter of three
// missions against the test catalogue's scouts; no space map shows, so the fades pass at once and
// rewards go to the player.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMissionConfirmationWindow.h"
#include "game/space/CampaignMissionController.h"
#include "game/space/CampaignMissionFinishedPopup.h"
#include "game/space/CombatController.h"
#include "game/space/ShipDamagedPopup.h"
#include "game/space/SpaceMap.h"
#include "game/space/SpaceTestSupport.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// Mission 1: two scouts ("boss" and a wingman); stars for all enemies, no hull damage, 35 s.
// Mission 2: one scout spawned by a trigger besides one at the start; its first star has a
// first-play and a repeat reward. Mission 3: the chapter's last.
constexpr const char* CHAPTER = R"([[
  {"level": 1, "title": "Outpost",
   "missionCfg": {"time": 120, "player_pos": [0, 0], "player_no_anim": true,
     "enemies": [{"shipId": "scout", "pos": [3000, 0], "id": "boss"}, {"shipId": "scout", "pos": [3000, 900]}],
     "first_time_extra_enemies_display": [{"shipId": "scout"}]},
   "reward": [{"requirements": {"destroy_all_enemies": true}, "scraps": 18},
              {"requirements": {"ship_damage_taken": 0}, "scraps": 25, "crates": ["resources0"]},
              {"requirements": {"time_limit": 35}, "credits": 1, "crates": ["collectible"]}]},
  {"level": 2, "title": "Relay",
   "missionCfg": {"time": 90, "player_pos": [0, 0], "player_no_anim": true,
     "enemies": [{"shipId": "scout", "pos": [3000, 0]}],
     "triggers": [{"type": "ships_destroyed", "requirements": {"count": 1},
                   "consequences": {"spawn_enemies": [{"shipId": "outpost", "pos": [3500, 0]}]}}]},
   "reward": [{"requirements": {"ships_destroyed": 1}, "first_play": {"credits": 3}, "consecutive_plays": {"scraps": 1}},
              {"requirements": {"destroy_all_enemies": true}, "first_play": {"scraps": 10}},
              {"requirements": {"time_limit": 30}, "scraps": 7}]},
  {"level": 3,
   "missionCfg": {"time": 60, "player_pos": [0, 0], "player_no_anim": true,
     "enemies": [{"shipId": "scout", "pos": [3000, 0]}]},
   "reward": [{"requirements": {"destroy_all_enemies": true}, "scraps": 5},
              {"requirements": {"ship_damage_taken": 0}, "scraps": 5},
              {"requirements": {"time_limit": 10}, "scraps": 5}]}
]])";

// The battle world, with a space map to fade when a test asks for one.
class CampaignWorld : public BattleWorld {
 public:
  // Without this call the world has no space map and scene changes do not wait for a fade.
  void withSpaceMap() { _spaceMap = std::make_shared<SpaceMap>(); }
};

// The fixture runs the real controller and combat on the test chapter. A test launches a mission,
// damages ships directly with onHit, lets frames() carry the battle to its end, and reads the
// results window, the player's balances and the recorded events. The config, the popup list, the
// event service and the touch switch are shared by the whole process, so the destructor puts them
// back.
struct Campaign : SpaceTest {
  Campaign() {
    Value ships = kelmora::config()["ships"];
    // The crew of the player's hull is the launch price in space food, so a launch costs 20 in
    // these tests. The table is changed in place through the value read from the config, and needs
    // no set() back.
    ships["scout"].set("crew", 20);
    kelmora::config().set("space_map", Value::record({{"campaign_levels", kelmora::json::decode(CHAPTER)}}));
    // Both limits are inclusive: a ship at 0.6 counts as damaged, and one at 0.05 as wrecked.
    kelmora::config().set("low_ship_health_percentage", 0.6);
    kelmora::config().set("ship_wrecked", 0.05);
    world->setCombat(combat);
    world->useWindowStack();
    // Records the names that contain "mission", in the order they fire, so that a test can compare
    // the whole sequence and not just the presence of one event.
    listener = kelmora::SingleEventHandler::create(Value(), [this](const std::string& e, const kelmora::Args&) {
      if (e.find("mission") != std::string::npos) events.push_back(e);
      return true;
    });
    Popup::shown().clear();
  }
  ~Campaign() override {
    // The handler holds this fixture's pointer, so it has to leave the event service before the
    // fixture is destroyed. Removing it first also keeps the clean-up below from being recorded.
    kelmora::Events::instance().removeEventHandler(listener);
    controller->clean();
    // The loop runs over a copy, as a closing popup may leave the shown list.
    for (const auto& popup : std::vector<std::shared_ptr<Popup>>(Popup::shown())) popup->close();
    Popup::shown().clear();
    // A test may end during a warp-out, while touches are switched off.
    kelmora::TouchInputService::instance().setHandleTouches(true);
    for (const char* key : {"space_map", "low_ship_health_percentage", "ship_wrecked"}) kelmora::config().set(key, Value());
  }
  Player& player() { return *world->getPlayer(); }
  // Advances the engine and then the battle by the same time, as no scene here drives the combat.
  // The loaded check is repeated every frame because a step of the engine can load or close the
  // battle in the middle of the run.
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      kelmora::Engine::get().step(dt);
      if (combat->isLoaded()) combat->update(dt);
    }
  }
  // Launches a mission and runs it until its battle is under way.
  void launch(int mission) {
    controller->startMission(1, mission);
    // Waits out the warp, then four more seconds for the battle's opening, with two frames to
    // spare for rounding. Before that the combat is loaded at best but not yet fighting.
    frames(static_cast<int>(CampaignMissionController::WARP_IN_TIME * 60) + 4 * 60 + 2);
    ASSERT_TRUE(combat->isInCombat());
  }
  // Returns a new list of the living ships and stations of team 2, in the combat's order, which
  // puts "boss" first in mission 1. Being a copy, it can be walked while its ships are destroyed.
  std::vector<std::shared_ptr<Ship>> enemies() const {
    std::vector<std::shared_ptr<Ship>> out;
    for (const auto& s : combat->getObjects()) {
      if (s->getTeam() == 2 && s->isAlive()) out.push_back(s);
    }
    return out;
  }
  void kill(const std::shared_ptr<Ship>& ship) {
    // The damage is far beyond any shield and hull of the test catalogue, so one hit is enough.
    // The 90 frames after it give the destruction and the triggers that count it time to run.
    ship->onHit(1e6, nullptr, ship->getPosition().x, ship->getPosition().y);
    frames(90);
  }
  // Every enemy down, then the hand-over.
  void win() {
    // One round is not enough where a trigger answers a kill: in mission 2 the scout falls in the
    // first round and the outpost it brings in the second. The limit of four rounds ends the loop
    // even if an enemy does not die.
    for (int round = 0; round < 4 && !enemies().empty(); ++round) {
      for (const auto& e : enemies()) kill(e);
    }
    // Three seconds cover the time between the battle's end and the results window.
    frames(3 * 60);
  }
  template <typename T>
  static std::shared_ptr<T> shownPopup() {
    for (const auto& p : Popup::shown()) {
      if (auto t = std::dynamic_pointer_cast<T>(p)) return t;
    }
    return nullptr;
  }

  std::shared_ptr<CampaignWorld> world = std::make_shared<CampaignWorld>();
  // Points into the world, so world has to be declared above it: members are initialized in the
  // order of their declaration.
  CampaignMissionController* controller = &world->campaign();
  std::shared_ptr<kelmora::SingleEventHandler> listener;
  std::vector<std::string> events;
};

TEST_F(Campaign, ANewGameHasMissionOneOpenAndTheRecordRoundTripsAsArrays) {
  EXPECT_EQ(controller->getCurrentLevel(), 1);
  EXPECT_TRUE(controller->canStartMission(1, 1));
  EXPECT_FALSE(controller->canStartMission(1, 2));
  EXPECT_FALSE(controller->canStartMission(2, 1));
  EXPECT_EQ(controller->getMissionResult(1, 1), 0);
  // The start state is not written out as explicit zeros. Reading back an empty table or no value
  // at all gives the same start, with mission 1 open.
  EXPECT_EQ(kelmora::json::encode(controller->serialize()), "{}") << "a campaign not begun is the empty record";
  controller->deserialize(Value::table());
  EXPECT_TRUE(controller->canStartMission(1, 1));
  EXPECT_FALSE(controller->canStartMission(1, 2));

  controller->deserialize(Value());
  EXPECT_EQ(controller->getCurrentLevel(), 1) << "a save without the record keeps the start";
  // The text is compared as a whole, so both fields must be written as arrays and in this order.
  // The 3 is the highest open mission of chapter 1, and the inner array holds the best stars of
  // its missions from the first on.
  const std::string stored = R"({"unlockedMissionIDs":[3],"missionResults":[[3,1]]})";
  controller->deserialize(kelmora::json::decode(stored));
  EXPECT_EQ(kelmora::json::encode(controller->serialize()), stored);
  EXPECT_EQ(controller->getCurrentLevel(), 3);
  EXPECT_EQ(controller->getMissionResult(1, 1), 3);
  EXPECT_EQ(controller->getMissionResult(1, 2), 1);
  EXPECT_TRUE(controller->canStartMission(1, 3));
  EXPECT_FALSE(controller->canStartMission(1, 4));
  EXPECT_EQ(controller->getLevelFromIDs(1, 2), 2);
  EXPECT_EQ(CampaignMissionController::getMissionLevel(2, 4), 14);
}

// A stored record is outside input: counts that are no counts of missions or stars read as 0 (a
// number beyond an int once turned into one undefined), and what reads is written back as read.
TEST_F(Campaign, CountsOfAStoredRecordThatAreNoCountsReadAsZero) {
  // stored is the record as read, written the text that serialize() gives back. Fractions are cut,
  // so 2.5 becomes 2 and 4.75 becomes 4. Negative numbers, strings, booleans, null and numbers
  // beyond an int become 0, while the largest int itself is kept.
  struct Case {
    const char* stored;
    const char* written;
  };
  const Case cases[] = {
      {R"({"unlockedMissionIDs":[1e300],"missionResults":[[1e20,-3,2]]})",
       R"({"unlockedMissionIDs":[0],"missionResults":[[0,0,2]]})"},
      {R"({"unlockedMissionIDs":[-7],"missionResults":[[-1e300]]})", R"({"unlockedMissionIDs":[0],"missionResults":[[0]]})"},
      {R"({"unlockedMissionIDs":[2.5,"3",true],"missionResults":[[4.75,null]]})",
       R"({"unlockedMissionIDs":[2,0,0],"missionResults":[[4]]})"},
      {R"({"unlockedMissionIDs":[2147483647],"missionResults":[[3]]})",
       R"({"unlockedMissionIDs":[2147483647],"missionResults":[[3]]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    controller->deserialize(kelmora::json::decode(c.stored));
    EXPECT_EQ(kelmora::json::encode(controller->serialize()), c.written);
    // Holds even where the unlocked count was read as 0: a damaged record must not lock the player
    // out of the first mission.
    EXPECT_TRUE(controller->canStartMission(1, 1)) << "mission 1 of an unlocked chapter always starts";
  }
}

TEST_F(Campaign, GoalTextsNameTheFirstKeyOfTheirRecord) {
  CampaignMissionRecord timed;
  // A time limit is worded as what the battle clock still shows, so the mission's own time is
  // needed: 120 - 35 = 85 s reads 01:25. A limit of 130 s would go below zero and stops at 00:00.
  // The mission without a time turns 40 into 01:00, which is counted from 100 s.
  timed.missionCfg.time = 120;
  CampaignMissionRecord untimed;
  struct Case {
    const char* requirements;
    const CampaignMissionRecord* mission;
    const char* text;
  };
  // Where a record has two requirements, the text follows the one written first: "ships_destroyed"
  // wins over "destroy_all_enemies", which in turn wins over "time_limit". A requirement without a
  // wording gives an empty text, not an error.
  const Case cases[] = {
      {R"({"ships_destroyed": 1})", &timed, "Destroy 1 ship"},
      {R"({"ships_destroyed": 4, "destroy_all_enemies": true})", &timed, "Destroy 4 ships"},
      {R"({"destroy_ships": ["boss"]})", &timed, "Destroy main enemy ship"},
      {R"({"destroy_all_enemies": true, "time_limit": 35})", &timed, "Destroy all enemy ships"},
      {R"({"space_station_damage_taken": 0})", &timed, "Space station at full health"},
      {R"({"space_station_damage_taken": 300})", &timed, "No more than 300 damage to space station"},
      {R"({"space_station_destroyed": true})", &timed, "Destroy the space station"},
      {R"({"ship_damage_taken": 0})", &timed, "Receive no damage"},
      {R"({"ship_damage_taken": 150})", &timed, "Receive less than 150 damage"},
      {R"({"time_limit": 35})", &timed, "Complete before 01:25"},
      {R"({"time_limit": 130})", &timed, "Complete before 00:00"},
      {R"({"time_limit": 40})", &untimed, "Complete before 01:00"},
      {R"({"space_station_not_destroyed": true})", &timed, ""},
  };
  for (const auto& c : cases) {
    CampaignMissionRecord probe;
    probe.level = 1;
    probe.missionCfg.record = Value::table();
    // The requirements go through the real decoder, which also has to preserve the order of their
    // keys. It is given three tiers, of which only the first is filled.
    Value record = Value::record({{"level", 1}, {"missionCfg", Value::table()},
                                  {"reward", Value::list({Value::record({{"requirements", kelmora::json::decode(c.requirements)}}),
                                                          Value::table(), Value::table()})}});
    auto decoded = campaignlevels::decodeMission(record, 1, 1);
    ASSERT_TRUE(decoded) << c.requirements;
    // The requirements come from the decoded record, but the time they are counted against comes
    // from the mission passed second.
    EXPECT_EQ(CampaignMissionController::getRewardGoalText(decoded->reward[0].requirements, *c.mission), c.text)
        << c.requirements;
  }
  EXPECT_EQ(CampaignMissionController::getRewardGoalText(std::nullopt, timed), "");
}

// A star counts as earned before when it is not above the previous best. An unearned star pays its
// first-play part, or the plain tier if it has no such part. An earned one pays its repeat part,
// or scrap equal to the mission's level for a plain tier. A tier with a first-play part and no
// repeat pays nothing the second time.
TEST_F(Campaign, AStarPaysItsFirstPlayRewardOnceAndItsRepeatRewardAfter) {
  const auto m1 = campaignlevels::mission(1, 1), m2 = campaignlevels::mission(1, 2);
  ASSERT_TRUE(m1 && m2);
  struct Case {
    // Points into m1 or m2 above, which therefore have to outlive the table.
    const CampaignMissionRecord* mission;
    int star, previous;
    // An empty optional means the reward does not mention that currency, which is not the same as
    // an amount of 0.
    std::optional<double> scraps, credits;
    bool none;
  };
  const Case cases[] = {
      {&*m1, 1, 0, 18, std::nullopt, false},  // the tier itself
      {&*m1, 2, 1, 25, std::nullopt, false},
      {&*m1, 2, 3, 1, std::nullopt, false},   // earned before: level scrap
      {&*m2, 1, 0, std::nullopt, 3, false},   // first play
      {&*m2, 1, 1, 1, std::nullopt, false},   // consecutive plays
      {&*m2, 2, 2, std::nullopt, std::nullopt, true},  // first play without a repeat: nothing
      {&*m2, 3, 3, 2, std::nullopt, false},
      {&*m1, 4, 0, std::nullopt, std::nullopt, true},  // no such tier
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mission->level) + " star " + std::to_string(c.star) + " after " + std::to_string(c.previous));
    // Mission 2's third star after a best of 3 shows the level rule: it pays 2 scraps, not the 7
    // of its tier. Star 4 has no tier and gives no reward at all.
    const auto reward = CampaignMissionController::getRewardType(c.mission->reward, c.star, c.previous, c.mission->level);
    ASSERT_EQ(!reward, c.none);
    if (!reward) continue;
    EXPECT_EQ(reward->scraps, c.scraps);
    EXPECT_EQ(reward->credits, c.credits);
  }
  EXPECT_TRUE(CampaignMissionController::getRewardType(m1->reward, 2, 0, 1)->crates == std::vector<std::string>{"resources0"});
  EXPECT_TRUE(CampaignMissionController::getRewardType(m1->reward, 2, 2, 1)->crates.empty()) << "no crate again";
}

// The stars are the length of the unbroken run of passed tiers from the first one. With every
// enemy down, 50 hull damage and a good time, tiers 1 and 3 hold but tier 2 fails, so the rating
// is 1 and not 2.
TEST_F(Campaign, TheRatingCountsTiersFromTheFirstUntilOneFails) {
  struct Case {
    const char* name;
    int kills;          // enemies destroyed, "boss" first
    double hullDamage;  // taken by the player's ship past its shield
    double seconds;     // fought before the judgement
    int stars;
  };
  const Case cases[] = {
      {"nothing done", 0, 0, 1, 0},
      {"one of two down", 1, 0, 1, 0},
      {"all down, untouched, in time", 2, 0, 1, 3},
      {"all down, hit: the third tier passes but the second fails", 2, 50, 1, 1},
      {"all down, untouched, late", 2, 0, 40, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    launch(1);
    // Moves the battle alone forward in one large step, one second short, as the 60 frames below
    // add the last second. For 40 s that is 39 + 1, past the third tier's limit of 35 s.
    if (c.seconds > 1) combat->update(c.seconds - 1);
    // The list is taken once before the kills, so that index 0 stays "boss" and index 1 the
    // wingman after the first one has fallen.
    auto foes = enemies();
    for (int i = 0; i < c.kills; ++i) foes[i]->onHit(1e6, nullptr, 0, 0);
    if (c.hullDamage > 0) combat->getPlayer()->onHit(c.hullDamage, nullptr, 0, 0);
    frames(60);
    // The judgement happens at the end; the rating is live.
    EXPECT_EQ(controller->getMissionRating(), c.stars);
    // The battle is broken off instead of played out, and the controller forgets the mission.
    // Three seconds then let a hand-over that was already under way finish, and a results window
    // it may have opened is closed, so that the next case launches from rest.
    combat->close();
    controller->resetMissionData();
    frames(3 * 60);
    controller->closeResultsWindow();
  }
}

TEST_F(Campaign, AWonMissionPaysItsStarsUnlocksTheNextAndFiresItsEventsInOrder) {
  const double scraps = player().getScraps(), credits = player().getCredits();
  player().addSpaceFood(100, true);
  // Read after the extra food is added, so the differences below show the launch price alone.
  const double food = player().getSpaceFood();
  launch(1);
  EXPECT_EQ(player().getSpaceFood(), food - 20) << "the crew of the player's hull";
  EXPECT_EQ(combat->getTitle(), Value("Mission: Outpost"));
  EXPECT_EQ(events, (std::vector<std::string>{"started_mission"}));
  // The controller is still busy with the first launch, so this call must neither charge another
  // 20 food nor fire a second started_mission.
  controller->startMission(1, 1);
  EXPECT_EQ(player().getSpaceFood(), food - 20) << "a second launch is ignored";

  win();
  ASSERT_TRUE(controller->getResultsWindow());
  EXPECT_TRUE(controller->getResultsWindow()->isVictory());
  EXPECT_EQ(controller->getResultsWindow()->getStars(), 3);
  EXPECT_EQ(controller->getResultsWindow()->getPreviousStars(), 0);
  // The first two tiers pay 18 and 25 scraps, the third pays 1 credit and no scraps.
  EXPECT_EQ(player().getScraps(), scraps + 18 + 25);
  EXPECT_EQ(player().getCredits(), credits + 1);
  EXPECT_EQ(controller->getMissionResult(1, 1), 3);
  EXPECT_EQ(controller->getCurrentLevel(), 2);
  // The outcome is announced before mission_over, so a listener to the latter can rely on the
  // former having fired.
  EXPECT_EQ(events, (std::vector<std::string>{"started_mission", "finished_mission", "mission_over"}));
  EXPECT_TRUE(controller->isDoingMission()) << "until the results window closes";

  // Claiming the results: the battle closes and the campaign is idle again.
  controller->getResultsWindow()->claim();
  // Closing the results leads to the closing of the battle within the next frames, not inside
  // claim() itself.
  frames(2);
  EXPECT_FALSE(controller->isDoingMission());
  EXPECT_FALSE(controller->getResultsWindow());
  EXPECT_FALSE(combat->isLoaded());

  // Again, hit this time: one star, paid again at level scrap, and the best stays 3.
  const double before = player().getScraps();
  launch(1);
  // The 50 damage breaks the second tier, which cuts the rating to 1 star although the time is
  // good. That star was earned before and pays level scrap, 1 for mission 1, and the lower result
  // does not replace the stored 3.
  combat->getPlayer()->onHit(50, nullptr, 0, 0);
  win();
  EXPECT_EQ(controller->getResultsWindow()->getStars(), 1);
  EXPECT_EQ(player().getScraps(), before + 1);
  EXPECT_EQ(controller->getMissionResult(1, 1), 3);
  EXPECT_EQ(controller->getCurrentLevel(), 2) << "winning an earlier mission unlocks nothing";
}

// Stars and victory are judged apart. The rating is still worked out and shown after a defeat, but
// neither rewards nor the record nor the unlocks follow from it.
TEST_F(Campaign, ADefeatStoresAndPaysNothingEvenWithStars) {
  player().addSpaceFood(100, true);
  // Past the first fight, whose health floor keeps the ship alive.
  player().setPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT);
  const double scraps = player().getScraps();
  // Mission 2 is made the highest open one, so that a wrongly granted unlock would show as level
  // 3.
  controller->deserialize(kelmora::json::decode(R"({"unlockedMissionIDs": [2], "missionResults": [[1]]})"));
  launch(2);
  // The first star holds (one ship down), then the player's ship is lost.
  enemies().front()->onHit(1e6, nullptr, 0, 0);
  frames(90);
  combat->getPlayer()->onHit(1e7, nullptr, 0, 0);
  // A lost ship needs longer than a won battle until the results appear, hence six seconds instead
  // of three.
  frames(6 * 60);
  ASSERT_TRUE(controller->getResultsWindow());
  EXPECT_FALSE(controller->getResultsWindow()->isVictory());
  EXPECT_EQ(controller->getResultsWindow()->getStars(), 1);
  EXPECT_EQ(player().getScraps(), scraps);
  EXPECT_EQ(controller->getMissionResult(1, 2), 0);
  EXPECT_EQ(controller->getCurrentLevel(), 2);
  // The order is the same as after a victory, with failed_mission in the place of
  // finished_mission.
  EXPECT_EQ(events, (std::vector<std::string>{"started_mission", "failed_mission", "mission_over"}));
}

TEST_F(Campaign, ATriggerSpawnedEnemyMustFallForAllEnemiesAndTheLastMissionOpensNothing) {
  player().addSpaceFood(100, true);
  controller->deserialize(kelmora::json::decode(R"({"unlockedMissionIDs": [3], "missionResults": [[1, 1]]})"));
  launch(2);
  kill(enemies().front());
  ASSERT_EQ(enemies().size(), 1u) << "the trigger brought the outpost";
  EXPECT_TRUE(combat->isInCombat()) << "not over while the spawned station lives";
  // With the scout down the first tier holds, as it asks for one ship. The second asks for all
  // enemies and fails while the spawned outpost lives, so counting stops at 1.
  EXPECT_EQ(controller->getMissionRating(), 1);
  win();
  EXPECT_EQ(controller->getResultsWindow()->getStars(), 3);
  // A win opens the next mission only when the won one was the highest open. Here mission 3 was
  // open already, so winning mission 2 leaves the level where it was.
  EXPECT_EQ(controller->getCurrentLevel(), 3) << "mission 2 was not the highest unlocked";
  controller->getResultsWindow()->claim();
  frames(2);

  launch(3);
  win();
  EXPECT_EQ(controller->getMissionResult(1, 3), 3);
  // Mission 3 was the highest open, so the unlock rule would apply, but the chapter has no fourth
  // mission to open.
  EXPECT_EQ(controller->getCurrentLevel(), 3) << "the chapter's last mission opens no other";
}

TEST_F(Campaign, AForcedVictoryRatesOneStarAndPaysTierOneAsAFirstPlay) {
  player().addSpaceFood(100, true);
  controller->deserialize(kelmora::json::decode(R"({"unlockedMissionIDs": [2], "missionResults": [[3]]})"));
  const double credits = player().getCredits();
  launch(2);
  // The argument makes the retreat a victory with the enemy still standing. By its tiers the
  // battle would rate 0 stars; a victory is lifted to at least 1, and as mission 2 has no stored
  // result that star pays its first-play 3 credits and opens mission 3.
  combat->retreat(true);
  frames(3 * 60);
  ASSERT_TRUE(controller->getResultsWindow());
  EXPECT_TRUE(controller->getResultsWindow()->isVictory());
  EXPECT_EQ(controller->getResultsWindow()->getStars(), 1);
  EXPECT_EQ(player().getCredits(), credits + 3) << "tier 1's first play";
  EXPECT_EQ(controller->getCurrentLevel(), 3);
}

TEST_F(Campaign, ARestartPlaysTheSameMissionAgainAndChargesTheFoodAgain) {
  player().addSpaceFood(100, true);
  launch(1);
  // Without an argument the retreat is a defeat, which is enough to reach the results window and
  // its replay button.
  combat->retreat();
  frames(3 * 60);
  ASSERT_TRUE(controller->getResultsWindow());
  // Read after the first launch was paid, so the second charge of 20 shows by itself. The events
  // are cleared for the same reason, leaving those of the replay.
  const double food = player().getSpaceFood();
  events.clear();
  controller->getResultsWindow()->replay();
  frames(2 * 60 + 4 * 60);
  EXPECT_TRUE(combat->isInCombat());
  EXPECT_EQ(player().getSpaceFood(), food - 20);
  EXPECT_EQ(events, (std::vector<std::string>{"started_mission"}));
  EXPECT_EQ(controller->getCurrentMissionID(), 1);
}

// The overlay serves one fade at a time. A scene change that finds it busy has to try again later:
// if its fade were simply refused, the battle would not load, or the finished battle would not
// close.
TEST_F(Campaign, ABusyFadeHoldsEachSceneChangeUntilTheOverlayTakesIt) {
  world->withSpaceMap();
  auto& map = *world->getSpaceMap();
  player().addSpaceFood(100, true);
  auto& touches = kelmora::TouchInputService::instance();
  controller->startMission(1, 1);
  EXPECT_FALSE(touches.getHandleTouches()) << "off for the warp-out";
  // Stops five frames before the warp-out ends, so that the other fade below already holds the
  // overlay when the launch wants it.
  frames(static_cast<int>(CampaignMissionController::WARP_IN_TIME * 60) - 5);
  // Another fade holds the overlay when the warp-out ends.
  ASSERT_TRUE(map.setTargetAlpha(0.5, [] {}));
  // Runs until the battle is loaded, for 20 s at most. The wait depends on how long the other fade
  // takes, and the limit turns a launch that was dropped into a failed check instead of an endless
  // loop.
  for (int i = 0; i < 20 * 60 && !combat->isLoaded(); ++i) frames(1);
  EXPECT_TRUE(combat->isLoaded()) << "the launch waited for the overlay instead of dropping";
  EXPECT_TRUE(touches.getHandleTouches());
  for (int i = 0; i < 10 * 60 && !combat->isInCombat(); ++i) frames(1);
  combat->retreat();
  frames(3 * 60);
  ASSERT_TRUE(controller->getResultsWindow());

  // The return to the map waits for a busy overlay too.
  map.setTargetAlpha(0.2, [] {});
  controller->getResultsWindow()->returnToMap();
  for (int i = 0; i < 20 * 60 && combat->isLoaded(); ++i) frames(1);
  EXPECT_FALSE(combat->isLoaded()) << "the battle closed once the overlay took the fade";
  EXPECT_FALSE(controller->isDoingMission());
}

// One window serves the whole test up to its closing: it is shown for mission 1, then pointed at
// mission 2. Group counts, prices and rewards are read as the texts the player would see.
TEST_F(Campaign, TheBriefingGroupsTheEnemiesByHullAndFillsItsStars) {
  controller->createConfirmationWindow(1, 1);
  auto briefing = controller->getConfirmationWindow();
  ASSERT_TRUE(briefing);
  briefing->show(layer);
  EXPECT_EQ(briefing->getText("TITLE"), "Outpost");
  EXPECT_EQ(briefing->getText("FUSION_COST"), "20");
  EXPECT_EQ(briefing->getText("REWARD_01"), "x 18");
  // The second tier pays scraps and a crate, so it has two texts; this one is the crate's count.
  EXPECT_EQ(briefing->getText("REWARD_02B"), "x 1");
  EXPECT_EQ(briefing->getText("REWARD_03"), "x 1");
  EXPECT_EQ(briefing->getText("REQUIREMENTS_03"), "Complete before 01:25");
  EXPECT_EQ(briefing->getAnimation(33), "reward_stars_3_double_crate_collectible");
  ASSERT_EQ(briefing->getEnemyGroups().size(), 1u);
  EXPECT_EQ(briefing->getEnemyGroups()[0].count, 3) << "two in the battle and the first-time extra";
  EXPECT_EQ(briefing->getText("ATTACK_ENABLED"), "Attack");

  // Retargeted at a locked mission: new texts; a tap on attack does nothing.
  controller->createConfirmationWindow(1, 2);
  // The call reuses the open window, so the pointer held from the start now shows mission 2.
  EXPECT_EQ(controller->getConfirmationWindow(), briefing) << "at most one";
  EXPECT_EQ(briefing->getText("TITLE"), "Relay");
  EXPECT_EQ(briefing->getText("REWARD_01"), "x 3");
  // Mission 2 is still locked, as mission 1 has not been won in this record. The briefing may be
  // looked at, but its attack must not launch.
  briefing->attack();
  EXPECT_FALSE(controller->isDoingMission());

  const auto m2 = campaignlevels::mission(1, 2);
  // The second argument says whether the mission is played for the first time. Groups are gathered
  // from the start entries and from those a trigger spawns, so the outpost counts although it is
  // absent when the battle begins.
  const auto groups = CampaignMissionConfirmationWindow::enemyGroups(*m2, true);
  ASSERT_EQ(groups.size(), 2u) << "the trigger's station counts";
  EXPECT_EQ(groups[1].shipId, "outpost");
  const auto won = CampaignMissionConfirmationWindow::enemyGroups(*campaignlevels::mission(1, 1), false);
  EXPECT_EQ(won[0].count, 2) << "no extras once won";

  // A mission won with 3 stars shows level scrap on every star and no crate.
  controller->closeConfirmationWindow();
  controller->deserialize(kelmora::json::decode(R"({"unlockedMissionIDs": [2], "missionResults": [[3]]})"));
  controller->createConfirmationWindow(1, 1);
  // All three stars were earned before, so each shows scrap equal to the level, 1 for mission 1.
  // The crate text is empty because crates belong to the first play.
  for (const char* tag : {"REWARD_01", "REWARD_02", "REWARD_03"}) EXPECT_EQ(controller->getConfirmationWindow()->getText(tag), "x 1");
  EXPECT_EQ(controller->getConfirmationWindow()->getText("REWARD_02B"), "");
}

// Attack checks the food and the ship's health and ends on one of three paths: launch, damage
// warning or not-enough dialog. Exactly 20 food is enough, while health has to be above 0.6, so
// 0.6 itself brings the warning.
TEST_F(Campaign, TheBriefingsAttackGoesByFoodCreditsAndHealth) {
  struct Case {
    const char* name;
    double food, credits, health;
    bool started, warning, notEnough;
  };
  const Case cases[] = {
      {"exactly the price", 20, 0, 1, true, false, false},
      {"health 0.61", 20, 0, 0.61, true, false, false},
      {"health exactly 0.6", 20, 0, 0.6, false, true, false},
      {"one food short", 19, 0, 1, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Adding the difference sets the balance to the case's amount whatever the case before left
    // behind.
    player().addSpaceFood(c.food - player().getSpaceFood(), true);
    player().getShip()->setShipHealth(c.health, true);
    controller->createConfirmationWindow(1, 1);
    controller->getConfirmationWindow()->attack();
    EXPECT_FALSE(controller->getConfirmationWindow()) << "the briefing closes on every path";
    EXPECT_EQ(controller->isDoingMission(), c.started);
    EXPECT_EQ(shownPopup<ShipDamagedPopup>() != nullptr, c.warning);
    EXPECT_EQ(shownPopup<NotEnoughPopup>() != nullptr, c.notEnough);
    for (const auto& popup : std::vector<std::shared_ptr<Popup>>(Popup::shown())) popup->close();
    // A started mission is carried past its warp, so that the battle is loaded and can be closed
    // here instead of appearing during the next case. On the other paths nothing loads and the
    // check skips the close.
    frames(static_cast<int>(CampaignMissionController::WARP_IN_TIME * 60) + 2);
    if (combat->isLoaded()) combat->close();
    controller->resetMissionData();
  }
}

// The missing 20 food cost 5 credits. With 4 the dialog takes nothing and stays usable, so the
// same one is pressed again after one more credit and then takes all 5.
TEST_F(Campaign, BuyingTheMissingFoodLaunchesWhenTheCreditsCoverIt) {
  player().getShip()->setShipHealth(1, true);
  player().addSpaceFood(-player().getSpaceFood(), true);
  controller->createConfirmationWindow(1, 1);
  controller->getConfirmationWindow()->attack();
  auto dialog = shownPopup<NotEnoughPopup>();
  ASSERT_TRUE(dialog);
  player().addCredits(4 - player().getCredits());
  dialog->pressBuy();
  EXPECT_FALSE(controller->isDoingMission()) << "4 credits buy nothing";
  player().addCredits(1);
  dialog->pressBuy();
  EXPECT_TRUE(controller->isDoingMission());
  EXPECT_EQ(player().getCredits(), 0);
}

// Fixing sets the health to 1 and launches in one step, which is also the way out for a wrecked
// ship. A press that cannot be carried out, for want of credits or because the ship is wrecked,
// leaves the warning open with health and launch count unchanged.
TEST_F(Campaign, TheWarningRepairsForCreditsLaunchesOrCloses) {
  struct Case {
    const char* name;
    double health;
    double credits;
    const char* button;
    bool launched, repaired, open;
  };
  // Without the repair trigger a repair costs 3 credits.
  const Case cases[] = {
      {"fix with exactly the cost", 0.3, 3, "fix", true, true, false},
      {"fix with too few credits", 0.3, 2, "fix", false, false, true},
      {"launch as damaged", 0.3, 0, "launch", true, false, false},
      {"launch as wrecked starts nothing", 0.05, 0, "launch", false, false, true},
      {"wrecked fixes and launches", 0.05, 3, "fix", true, true, false},
      {"close", 0.6, 10, "close", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().getShip()->setShipHealth(c.health, true);
    player().addCredits(c.credits - player().getCredits());
    int launches = 0;
    // The popup knows nothing of missions: it calls the function it is given, and the counter
    // shows that it does so at most once.
    auto warning = ShipDamagedPopup::open([&launches] { ++launches; });
    EXPECT_EQ(warning->isWrecked(), c.health <= 0.05);
    EXPECT_EQ(warning->getText("COST"), "3");
    // Held as a string so that the comparisons below compare text and not the addresses of
    // literals.
    std::string button = c.button;
    if (button == "fix") warning->fix();
    if (button == "launch") warning->launch();
    if (button == "close") warning->dismiss();
    EXPECT_EQ(launches, c.launched ? 1 : 0);
    EXPECT_EQ(player().getShip()->getShipHealth(), c.repaired ? 1 : c.health);
    EXPECT_EQ(warning->isOpen(), c.open);
    for (const auto& popup : std::vector<std::shared_ptr<Popup>>(Popup::shown())) popup->close();
  }
}

TEST_F(Campaign, TheWarningsTextsFollowTheShipsState) {
  struct Case {
    double health;
    const char* title;
    const char* percent;
  };
  // The percentage is cut, not rounded: 0.299 shows as 29%. At 0.05 the ship is still wrecked, at
  // 0.06 merely damaged.
  const Case cases[] = {{0.05, "Your ship is wrecked!", "5%"}, {0.06, "Your ship is damaged!", "6%"},
                        {0.6, "Your ship is damaged!", "60%"}, {0.299, "Your ship is damaged!", "29%"}};
  for (const auto& c : cases) {
    player().getShip()->setShipHealth(c.health, true);
    auto warning = std::make_shared<ShipDamagedPopup>();
    warning->initialize({});
    EXPECT_EQ(warning->getText("TITLE"), c.title) << c.health;
    EXPECT_EQ(warning->getText("HEALTH_PERCENTAGE"), c.percent) << c.health;
  }
  // With this trigger the cost follows the repair time instead of the fixed 3 credits. 200 s at
  // 150 s a credit is 1.33, and a started credit is charged in full, which makes 2.
  player().setPermanentTrigger("can_repair_ship");
  player().getShip()->setShipHealth(0.6, true);
  auto warning = std::make_shared<ShipDamagedPopup>();
  warning->initialize({});
  EXPECT_EQ(warning->getText("COST"), "2") << "200 s of repair at 150 s a credit";
  // The limit itself counts as damaged, in line with the briefing, which warns at exactly 0.6 and
  // launches at 0.61.
  EXPECT_TRUE(ShipDamagedPopup::isShipDamaged());
  player().getShip()->setShipHealth(0.61, true);
  EXPECT_FALSE(ShipDamagedPopup::isShipDamaged());
}

// The results window loops the first-mission hint only after a won campaign mission, and only
// while the opening's space battle quest is not completed.
TEST_F(Campaign, TheResultsWindowLoopsTheFirstMissionHintUntilTheBattleQuestIsDone) {
  struct Case {
    bool victory, pvp, questDone, hint;
  };
  const Case cases[] = {{true, false, false, true}, {true, false, true, false}, {false, false, false, false},
                        {true, true, false, false}};
  auto& quests = kelmora::AchievementService::instance();
  for (const auto& c : cases) {
    // Each case starts with no completed quests, otherwise the one registered in the second case
    // would suppress the hint in those after it.
    quests.reset();
    if (c.questDone) quests._registerCompletedQuest(CampaignMissionFinishedPopup::HINT_QUEST);
    auto window = std::make_shared<CampaignMissionFinishedPopup>();
    // The two kinds of battle hand over their rewards differently: a PvP battle as one finished
    // record, a campaign mission as its list of tiers. An empty list is enough here, since the
    // hint depends on the outcome, the kind of battle and the quest.
    if (c.pvp) {
      window->initialize(c.victory, true, 0, 0, Value::record({{"scraps", 5}}));
    } else {
      window->initialize(c.victory, false, 1, 0, std::vector<MissionRewardTier>{});
    }
    EXPECT_EQ(window->playsMissionHint(), c.hint)
        << "victory " << c.victory << ", PvP " << c.pvp << ", quest done " << c.questDone;
    window->hide();
  }
  // The achievement service is a single shared instance, so it is left empty for the tests that
  // follow.
  quests.reset();
}

}  // namespace
}  // namespace korvane::test
