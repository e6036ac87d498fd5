// The battle as a whole on manual clocks: set-up of campaign, PvP and replay battles, the
// countdown and the clock text, the steps a frame is cut into, pause inside and outside PvP,
// retreat, the 2 s hand-over, close, the counts and the middle-of-battle opening.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/space/CampaignMissionFinishedPopup.h"
#include "game/space/CombatController.h"
#include "game/space/ShipAI.h"
#include "game/space/SpaceTestSupport.h"
#include "game/space/Station.h"
#include "game/ui/popups/Popup.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::Value;
using Teams = CombatController::TEAMS;

// Fixture for the battle tests. It records the events its listener hears and gives helpers that
// load a campaign battle and move time forward by hand. No clock runs by itself, so a test decides
// whether the engine's timers, the battle or both advance.
struct Battle : SpaceTest {
  Battle() {
    // The handler captures this, so it must be removed before the fixture goes; the destructor
    // does that.
    listener = kelmora::SingleEventHandler::create(Value(), [this](const std::string& e, const kelmora::Args& args) {
      events.push_back(e);
      // An event without arguments leaves lastArgs alone, so it holds the arguments of the latest
      // event that had some.
      if (!args.empty()) lastArgs = args;
      return true;
    });
  }
  ~Battle() override {
    // Closing comes before the listener is removed, so events sent by the close still reach a
    // living fixture. A test that has closed its battle itself skips this.
    if (combat->isLoaded()) combat->close();
    kelmora::Events::instance().removeEventHandler(listener);
  }
  // A campaign battle of `time` seconds: the player's scout at the origin, shown at once, and the
  // enemies given (JSON list).
  void campaign(const char* enemies = R"([{"shipId": "scout", "pos": [2000, 0]}])", double time = 120,
                const char* more = "{}") {
    // The extra settings are decoded first and the fixed keys set on top, so a time, player_pos,
    // player_no_anim or enemies key inside `more` is overwritten by the values below.
    Value cfg = kelmora::json::decode(more);
    cfg.set("time", time);
    cfg.set("player_pos", Value::list({0, 0}));
    cfg.set("player_no_anim", true);
    cfg.set("enemies", kelmora::json::decode(enemies));
    combat->loadConfig(world->getPlayer()->getShip()->getConfig(), cfg, "Mission: test");
  }
  // Runs frames of dt through the tick, as the combat loop does, and the engine's timers.
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      // The engine steps before the battle, so a timer that the battle starts in this frame first
      // advances in the next one. Tests that call combat->update() directly move the battle
      // without the engine's timers, and those that step just the engine do the reverse.
      kelmora::Engine::get().step(dt);
      combat->update(dt);
    }
  }
  // Runs the whole 4 s countdown as 240 frames of 1/60 s. The battle clock has not moved when this
  // returns, so a campaign() battle still has its full 120 s. A failed ASSERT leaves this helper,
  // not the test that called it.
  void startBattle() {
    frames(4 * 60);
    ASSERT_TRUE(combat->isInCombat());
  }
  std::size_t count(const std::string& e) const { return static_cast<std::size_t>(std::count(events.begin(), events.end(), e)); }

  std::shared_ptr<BattleWorld> world = std::make_shared<BattleWorld>();
  std::shared_ptr<kelmora::SingleEventHandler> listener;
  std::vector<std::string> events;
  kelmora::Args lastArgs;
};

TEST_F(Battle, TheCountdownShowsThreeTwoOneGoAndStartsTheBattleAfterFourSecondsOfTicks) {
  campaign();
  EXPECT_TRUE(combat->isLoaded());
  EXPECT_FALSE(combat->isInCombat());
  EXPECT_EQ(combat->getTimeLeft(), 120);
  std::vector<std::string> shown;
  for (int f = 0; f < 4 * 60; ++f) {
    frames(1);
    // A text is stored when it differs from the last one, so 240 frames shrink to the sequence of
    // distinct texts.
    if (shown.empty() || shown.back() != combat->getTimeText()) shown.push_back(combat->getTimeText());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO!"}));
  EXPECT_TRUE(combat->isInCombat());
  // Nothing in the battle moved during the countdown.
  EXPECT_EQ(combat->getObjects()[1]->getPosition(), (Ship::Point{2000, 0}));
  // The frame that starts the battle still shows "GO!"; the clock text appears one frame later. By
  // then 119.983 s are left, which round to 120 and read "02:00".
  frames(1);
  EXPECT_EQ(combat->getTimeText(), "02:00");
  EXPECT_EQ(count(CombatController::EVENTS::CombatBegins), 1u);
  EXPECT_NEAR(combat->getTimeLeft(), 120 - 1.0 / 60, 1e-9) << "the clock starts with the battle";
}

TEST_F(Battle, ALoadedBattleTakesTouchesInFrontOfTheColonyMapUntilItFinishes) {
  const kelmora::TouchReceiverPtr map = world->colonyTouches();
  auto& touches = kelmora::TouchInputService::instance();
  campaign();
  // Converted to the receiver type so that the expected lists below can hold it beside the map.
  // The list is compared in order, and the battle must come first.
  const kelmora::TouchReceiverPtr self = combat;
  EXPECT_EQ(touches.getTouchReceivers(), (std::vector<kelmora::TouchReceiverPtr>{self, map}));
  startBattle();
  // Finishing already takes the battle out of the chain, before any close. The close that follows
  // must then leave the map's entry as it is.
  combat->finishCombat();
  EXPECT_EQ(touches.getTouchReceivers(), (std::vector<kelmora::TouchReceiverPtr>{map}));
  combat->close();
  EXPECT_EQ(touches.getTouchReceivers(), (std::vector<kelmora::TouchReceiverPtr>{map}));
  // A second battle is closed without being finished, so here the close itself has to do the
  // removal.
  campaign();
  combat->close();
  EXPECT_EQ(touches.getTouchReceivers(), (std::vector<kelmora::TouchReceiverPtr>{map})) << "a close leaves the chain too";
}

TEST_F(Battle, APauseHoldsTheCountdownAndAReplayAtSpeedFourCountsDownOnFrameTime) {
  campaign();
  frames(60);
  // With true the pause is not held by the popup, so the plain unpause() below is enough to
  // resume. After pause() without an argument it would not be.
  combat->pause(true);
  EXPECT_EQ(stops, 1);
  // Ten seconds of frames, far more than the 3 s still to count, so a countdown that ran on during
  // the pause would be noticed.
  frames(600);
  EXPECT_FALSE(combat->isInCombat()) << "held";
  combat->unpause();
  EXPECT_EQ(starts, 1);
  // 60 frames were counted before the pause and 179 are counted here, 239 in all. The 240th frame
  // starts the battle, so the pause neither lost nor added a frame.
  frames(3 * 60 - 1);
  EXPECT_FALSE(combat->isInCombat());
  frames(1);
  EXPECT_TRUE(combat->isInCombat());
  combat->close();

  // The replay key makes this a replay even though its list is empty.
  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true, "replay": [],
    "ships": [{"shipId": "scout", "team": 1, "pos": [0, 0]}]})"));
  combat->setReplaySpeed(4);
  // If the speed applied to the countdown, 60 frames would be enough. After 239 the battle must
  // still be waiting.
  frames(4 * 60 - 1);
  EXPECT_FALSE(combat->isInCombat());
  frames(1);
  EXPECT_TRUE(combat->isInCombat());
  // 60 frames are 1 s of frame time, and times 4 that gives 4 s of battle time. The countdown
  // added nothing to getCombatTime().
  frames(60);
  EXPECT_NEAR(combat->getCombatTime(), 4, 1e-9) << "the battle itself runs four times as fast";
}

TEST_F(Battle, TheClockRoundsHalfUpStopsWhenFrozenAndEndsTheBattleAtZero) {
  campaign();
  startBattle();
  struct Case {
    double step;
    const char* text;
  };
  // From 120 s left.
  const Case cases[] = {{0.5, "02:00"}, {0.1, "01:59"}, {58.4, "01:01"}, {0.6, "01:00"}, {59.6, "00:01"}, {0.4, "00:00"}};
  for (const auto& c : cases) {
    combat->update(c.step);
    EXPECT_EQ(combat->getTimeText(), c.text) << combat->getTimeLeft();
  }
  combat->setFrozenTimeLeft(true);
  EXPECT_EQ(combat->getTimeText(), "");
  const double left = combat->getTimeLeft(), duration = combat->getCombatDuration(), time = combat->getCombatTime();
  // With 0.4 s left, a step of 30 s would end the battle if the frozen clock still ran.
  combat->update(30);
  EXPECT_EQ(combat->getTimeLeft(), left);
  EXPECT_EQ(combat->getCombatDuration(), duration);
  EXPECT_EQ(combat->getCombatTime(), time);
  combat->setFrozenTimeLeft(false);
  EXPECT_EQ(combat->getTimeText(), "") << "blank until the next step";
  // The step is longer than the 0.4 s left, and the text stops at "00:00" instead of going below
  // zero.
  combat->update(5);
  EXPECT_FALSE(combat->isInCombat()) << "time is up";
  EXPECT_EQ(combat->getTimeText(), "00:00");
  EXPECT_TRUE(combat->isPaused());
  EXPECT_EQ(stops, 1) << "a finished battle stands still";
  // The capture begins after the battle has ended by time, so the message checked for comes from
  // the extra finishCombat() call, which is made outside combat.
  kelmora::test::LogCapture logs;
  combat->finishCombat();
  EXPECT_TRUE(logs.contains("Finishing combat when not in combat!"));
}

// A playback whose events fall at the given battle times; it counts the steps it is asked about.
struct ScriptedReplay : ReplayController {
  std::vector<double> times;
  // A plain pointer that does not own the battle. It must be set before the battle asks for the
  // next event, since getTimeToNextEvent() reads the battle time through it.
  const CombatController* combat = nullptr;
  bool isPlaying() const override { return true; }
  std::optional<double> getTimeToNextEvent() const override {
    // The first time later than now wins, so the list must be in ascending order. The 1e-12 margin
    // passes over an event the battle has just reached; without it, rounding could return a step
    // of almost nothing. When no event is left the result is empty.
    for (double t : times) {
      if (t > combat->getCombatTime() + 1e-12) return t - combat->getCombatTime();
    }
    return std::nullopt;
  }
};

// Records the step of every update.
struct StepLog : Updatable {
  std::vector<double> steps;
  void update(double dt) override { steps.push_back(dt); }
};

TEST_F(Battle, AReplayFrameIsCutIntoStepsAtItsEvents) {
  auto replay = std::make_shared<ScriptedReplay>();
  replay->combat = combat.get();
  combat->setReplayControllerForTest(replay);
  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true, "replay": [],
    "ships": [{"shipId": "scout", "team": 1, "pos": [0, 0]}]})"));
  // One 4 s step completes the countdown and leaves the battle time at 0, so the event times below
  // count from the start of the next update.
  combat->update(4);
  ASSERT_TRUE(combat->isInCombat());
  auto log = std::make_shared<StepLog>();
  combat->addMiscObject(log);
  // The 1 s frame runs 0.25 to the first event and 0.05 to the second. The third lies 1e-9 further
  // on, too close for a cut of its own, so the remaining 0.7 runs in one step. The event at 5 is
  // outside the frame.
  replay->times = {0.25, 0.3, 0.3 + 1e-9, 5};
  combat->update(1);
  ASSERT_EQ(log->steps.size(), 3u);
  EXPECT_NEAR(log->steps[0], 0.25, 1e-12);
  EXPECT_NEAR(log->steps[1], 0.05, 1e-12);
  EXPECT_NEAR(log->steps[2], 0.7, 1e-9) << "an event within 1e-8 is not cut at";
  // Cleared so that the next size check counts the steps of the second frame alone.
  log->steps.clear();
  combat->setReplaySpeed(4);
  // The battle stands at 1 s and a 0.5 s frame at speed 4 covers 2 s, up to 3. The event at 2 cuts
  // that into 1 + 1, and the one at 3.5 is not reached.
  replay->times = {2, 3.5};
  combat->update(0.5);
  ASSERT_EQ(log->steps.size(), 2u) << "one step more than the events inside the frame";
  EXPECT_NEAR(log->steps[0], 1, 1e-12);
  EXPECT_NEAR(log->steps[1], 1, 1e-12);
}

TEST_F(Battle, APauseOutsidePvpStopsTheLoopsUntilContinueAndInPvpTheBattleGoesOn) {
  campaign();
  startBattle();
  // Without an argument the pause opens the popup and is held by it, so resuming has to go through
  // the popup.
  combat->pause();
  EXPECT_TRUE(combat->isPaused());
  EXPECT_EQ(stops, 1);
  ASSERT_TRUE(combat->getPausePopup());
  EXPECT_TRUE(combat->getPausePopup()->isOpen());
  EXPECT_FALSE(combat->getPausePopup()->hasCancelButton());
  const double left = combat->getTimeLeft();
  combat->update(1);
  EXPECT_EQ(combat->getTimeLeft(), left) << "frozen";
  combat->unpause();
  EXPECT_TRUE(combat->isPaused()) << "a resume not from the popup leaves the popup's pause";
  ASSERT_TRUE(combat->getPausePopup()->press("continue"));
  EXPECT_FALSE(combat->isPaused());
  EXPECT_FALSE(combat->getPausePopup()->isOpen());
  // Exactly one start: the refused unpause() above did not restart the loops, the popup's button
  // did.
  EXPECT_EQ(starts, 1);

  combat->setCanPause(false);
  combat->pause();
  EXPECT_FALSE(combat->isPaused()) << "the tutorial forbids it";
  combat->setCanPause(true);
  combat->getPlayer()->warpOut();
  combat->pause();
  EXPECT_FALSE(combat->isPaused()) << "refused while the player's ship warps out";
  combat->close();

  // Reset so that the check below sees just the PvP battle, which must not stop the loops when
  // paused.
  stops = 0;
  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true,
    "ships": [{"shipId": "scout", "team": 1, "userId": "me", "pos": [0, 0]}]})"));
  combat->update(4);
  combat->pause();
  EXPECT_TRUE(combat->getPausePopup()->isOpen());
  // The 4 s countdown used none of the 200 s, so one step of 1 s leaves 199.
  combat->update(1);
  EXPECT_EQ(combat->getTimeLeft(), 199) << "PvP goes on behind the popup";
  EXPECT_EQ(stops, 0);
  // The back key closes the popup and resumes.
  combat->handleBackButton();
  EXPECT_FALSE(combat->isPaused());
  combat->handleBackButton();
  EXPECT_TRUE(combat->isPausedByPopup()) << "and opens it again";
}

TEST_F(Battle, RetreatWarpsThePlayerOutAndTheHandOverComesTwoSecondsLaterOnAPauseProofTimer) {
  // A posed mission gives the campaign something to judge when the battle is handed over.
  world->campaign().poseMissionForTest(CampaignMissionRecord{});
  campaign();
  startBattle();
  // Paused first to show that retreat() resumes by itself; the warp-out needs a running battle to
  // reach its end.
  combat->pause(true);
  combat->retreat();
  EXPECT_FALSE(combat->isPaused()) << "the retreat resumes";
  EXPECT_TRUE(combat->getPlayer()->isWarpingOut());
  EXPECT_TRUE(combat->isInCombat()) << "until the warp-out ends";
  // Counts the frames until the battle ends by itself. The limit of 60 keeps a warp-out that never
  // ends from hanging the test; n would then be 61 and fail the check below, which accepts about
  // 27 to 33 frames.
  int n = 0;
  while (combat->isInCombat() && n++ < 60) frames(1);
  EXPECT_NEAR(n / 60.0, 0.5, 0.05) << "warp_out lasts 0.5 s";
  EXPECT_FALSE(combat->isInCombat());
  EXPECT_FALSE(combat->isPaused()) << "the finish's pause is refused while the ship warps out";
  EXPECT_FALSE(world->campaign().getResultsWindow());
  // Only the engine runs, as when the loops are stopped.
  kelmora::Engine::get().stepSeconds(1.9, 1.0 / 60);
  EXPECT_FALSE(world->campaign().getResultsWindow()) << "the campaign has not judged yet";
  // 1.9 + 0.2 = 2.1 s since the finish, so the 2 s hand-over falls between the two checks. The
  // battle itself is not updated here, which shows that the timer belongs to the engine.
  kelmora::Engine::get().stepSeconds(0.2, 1.0 / 60);
  ASSERT_TRUE(world->campaign().getResultsWindow()) << "judged once the hand-over came";
  EXPECT_FALSE(world->campaign().isForcedVictory());
  EXPECT_FALSE(world->campaign().getResultsWindow()->isVictory()) << "a retreat with no goal met";
  EXPECT_FALSE(world->pvp().called("onCombatFinished"));
  world->campaign().closeResultsWindow();
  combat->close();

  // A forced victory goes to the campaign with its flag.
  campaign();
  startBattle();
  combat->retreat(true);
  // 40 frames are about 0.67 s, enough for the 0.5 s warp-out to end and the battle to finish. The
  // engine time below then passes the 2 s hand-over.
  frames(40);
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  EXPECT_TRUE(world->campaign().isForcedVictory());
  ASSERT_TRUE(world->campaign().getResultsWindow());
  EXPECT_TRUE(world->campaign().getResultsWindow()->isVictory());
  EXPECT_EQ(world->campaign().getResultsWindow()->getStars(), 1);
  world->campaign().closeResultsWindow();
  combat->close();

  // A replay ends at once and goes to PvP's replay end.
  world->campaign().poseMissionForTest(std::nullopt);
  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true, "replay": [],
    "ships": [{"shipId": "scout", "team": 1, "pos": [0, 0]}]})"));
  combat->update(4);
  combat->retreat();
  EXPECT_FALSE(combat->isInCombat());
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  EXPECT_EQ(world->pvp().count("onReplayFinished"), 1u);
  combat->close();

  // An attack goes to PvP's end; a battle without a player's ship only resumes on retreat.
  world->pvp().setInPvpBattleForTest(true);
  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true,
    "ships": [{"shipId": "scout", "team": 1, "userId": "someone", "pos": [0, 0]}]})"));
  combat->update(4);
  EXPECT_FALSE(combat->getPlayer());
  combat->pause(true);
  combat->retreat();
  EXPECT_FALSE(combat->isPaused());
  EXPECT_TRUE(combat->isInCombat());
  combat->finishCombat();
  kelmora::Engine::get().stepSeconds(2.1, 1.0 / 60);
  EXPECT_EQ(world->pvp().count("onCombatFinished"), 1u);
}

TEST_F(Battle, TheFinishStoresThePlayersHealthAndCloseTearsEverythingDown) {
  campaign(R"([{"shipId": "scout", "pos": [2000, 0]}, {"shipId": "outpost", "pos": [-3000, 0]}])");
  startBattle();
  auto player = combat->getPlayer();
  // The state handed in contains -50, yet the health stored after the finish is 0, so no negative
  // value reaches the player's ship.
  player->setReplayState({0, 0, 0, -50, 0, 0});
  combat->finishCombat();
  EXPECT_EQ(world->getPlayer()->getShip()->getShipHealth(), 0) << "lost by destruction: health 0";
  EXPECT_FALSE(player->getStatusDisplay()->isShowing()) << "the bars fade out";

  // A copy of the list, not a reference: the close empties the controller's own list, and the
  // objects have to outlive it to be checked.
  auto objects = combat->getObjects();
  combat->close();
  EXPECT_FALSE(combat->isLoaded());
  EXPECT_TRUE(combat->getObjects().empty());
  EXPECT_FALSE(combat->getPlayer());
  for (const auto& o : objects) EXPECT_FALSE(o->prop) << "destroyed";
  EXPECT_EQ(combat->getTotalAmountOfShips(Teams::ENEMY), 0);
  EXPECT_EQ(count(CombatController::EVENTS::ClosedCombat), 1u);
  EXPECT_FALSE(combat->isPaused()) << "resumed";

  campaign();
  // Paused through the popup while the countdown still runs. Closing the battle lifts its own
  // pause, as checked above, but not one the popup holds.
  combat->pause();
  combat->close();
  EXPECT_TRUE(combat->isPausedByPopup()) << "a pause held by the popup stays";
}

TEST_F(Battle, DestructionsAreCountedPerTeamAndIdAndARemovedObjectLeavesAtTheNextStep) {
  campaign(R"([{"shipId": "scout", "id": "boss", "pos": [2000, 0]}, {"shipId": "scout", "id": "boss", "pos": [2500, 0]},
              {"shipId": "outpost", "pos": [-3000, 0]}])");
  // A copy, so the indices used below keep their meaning after the controller's own list has
  // changed. The player's ship comes first, then the enemies in the order given.
  const auto objects = combat->getObjects();
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(combat->getTotalAmountOfShips(Teams::PLAYER), 1);
  EXPECT_EQ(combat->getTotalAmountOfShips(Teams::ENEMY), 3);
  EXPECT_TRUE(objects[1]->isEnemyTargetShip());
  // Reporting a destruction moves the counters and sends the event but removes nothing, so all
  // four objects still count as alive afterwards.
  combat->onShipDestroyed(objects[1]);
  EXPECT_EQ(lastArgs[1], Value(false)) << "not a replay";
  combat->onShipDestroyed(objects[2]);
  combat->onShipDestroyed(objects[3]);
  // Both ships share the id "boss" and add up to 2 under one key. The station is counted
  // separately and does not appear here.
  EXPECT_EQ(combat->getDestroyedShipIds(Teams::ENEMY), (std::map<std::string, int>{{"boss", 2}}));
  EXPECT_EQ(combat->getAmountOfShipsDestroyed(Teams::ENEMY), 2);
  EXPECT_EQ(combat->getAmountOfSpaceStationsDestroyed(Teams::ENEMY), 1);
  EXPECT_EQ(count(CombatController::EVENTS::ShipDestroyed), 2u);
  EXPECT_EQ(count(CombatController::EVENTS::SpaceStationDestroyed), 1u);
  EXPECT_EQ(combat->getNumAliveShips(), 4) << "alive until their death animations end";
  EXPECT_EQ(combat->getNumAliveShips(Teams::PLAYER), 1);

  startBattle();
  objects[0]->destroy();
  EXPECT_EQ(combat->getObjects().size(), 4u) << "marked, not yet gone";
  frames(1);
  ASSERT_EQ(combat->getObjects().size(), 3u);
  // With the player's ship gone from slot 0, the station in slot 3 moves into it: [player, boss,
  // boss, station] becomes [station, boss, boss]. The order of the list is therefore not stable
  // across a removal, and code must not keep indices into it.
  EXPECT_EQ(combat->getObjects()[0], objects[3]) << "the last one takes the gap";
  EXPECT_EQ(combat->getObjects()[1], objects[1]);
  EXPECT_EQ(combat->getObjects()[2], objects[2]);
}

TEST_F(Battle, AMiddleOfBattleOpeningStartsAtOnceWithHalfTheEnemiesOnThePlayersSide) {
  // The first enemy asks for warp_in, which this kind of opening overrides: it must be shown at
  // once like the others.
  campaign(R"([{"shipId": "scout", "pos": [1000, 0], "warp_in": true}, {"shipId": "scout", "pos": [1500, 0]},
              {"shipId": "scout", "pos": [2000, 0]}])",
           120, R"({"middle_of_battle": true})");
  const auto& objects = combat->getObjects();
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_TRUE(objects[1]->hasWarpedIn()) << "every enemy is shown at once";
  EXPECT_EQ(objects[1]->getTeam(), Teams::PLAYER);
  // Half of three enemies is rounded up, so the first two change sides and the third stays.
  EXPECT_EQ(objects[2]->getTeam(), Teams::PLAYER);
  EXPECT_EQ(objects[3]->getTeam(), Teams::ENEMY);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(objects[i]->isImmune());
  frames(1);
  EXPECT_TRUE(combat->isInCombat()) << "no countdown";
  const auto pilot = objects[1]->getAI();
  // Closing the dialog ends the staged opening: the borrowed ships go back to the enemy side and
  // the immunity is lifted from all three.
  combat->dialogClosed();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(objects[i]->getTeam(), Teams::ENEMY);
    EXPECT_FALSE(objects[i]->isImmune());
  }
  EXPECT_NE(objects[1]->getAI(), pilot) << "a new pilot for the new side";
  combat->close();

  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true,
    "ships": [{"shipId": "scout", "team": 1, "pos": [0, 0]}]})"));
  // One second of frames was plenty for the opening above but is too short for a 4 s countdown, so
  // the flag has not carried over to this battle.
  frames(60);
  EXPECT_FALSE(combat->isInCombat()) << "a later PvP battle has its full countdown";
}

TEST_F(Battle, PvpEntriesFindThePlayersShipAndAnUnknownShipIsLeftOut) {
  kelmora::test::LogCapture logs;
  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true, "ships": [
    {"shipId": "outpost", "team": 1, "userId": "me", "pos": [-500, 0]},
    {"shipId": "scout", "team": 1, "userId": "me", "pos": [0, 0]},
    {"shipId": "no_such_ship", "team": 2, "userId": "them"},
    {"shipId": "scout", "team": 2, "userId": "them", "defender": true, "pos": [3000, 0]}]})"));
  const auto& objects = combat->getObjects();
  // The four entries make objects 0, 1 and 2: outpost, own scout and defender. The defender is the
  // fourth entry but gets shipIndex 2, because the unknown ship uses up no index.
  ASSERT_EQ(objects.size(), 3u) << "the unknown entry makes nothing";
  EXPECT_TRUE(logs.contains("no_such_ship"));
  EXPECT_TRUE(logs.contains("Found player ship, attaching!"));
  // The outpost carries the same userId and comes first in the list, so matching the user alone
  // would pick the wrong object.
  EXPECT_EQ(combat->getPlayer(), objects[1]) << "the station is never the player's ship";
  EXPECT_TRUE(objects[0]->getAI());
  EXPECT_FALSE(objects[1]->getAI());
  EXPECT_TRUE(objects[2]->hasWarpedIn()) << "the defender is shown at once";
  EXPECT_FALSE(objects[1]->hasWarpedIn());
  EXPECT_EQ(objects[2]->shipIndex, 2) << "indices count the ships made";
  combat->close();

  // The same userId as before, but the replay key keeps the ship from being attached as the
  // player's.
  combat->loadConfig({}, kelmora::json::decode(R"({"time": 200, "pvp": true, "replay": [], "ships": [
    {"shipId": "scout", "team": 1, "userId": "me", "pos": [0, 0]}]})"));
  EXPECT_FALSE(combat->getPlayer()) << "a replay has no player's ship";
  EXPECT_FALSE(combat->getObjects()[0]->getAI()) << "and no pilots";
}

TEST_F(Battle, TheCampaignSetsUpStationFriendsTintsAndPlaces) {
  // The player's own station is given a ship type before loading, so that the battle has one to
  // place at player_space_station.
  world->getPlayer()->getSpaceStation()->initialize(Value::record({{"shipId", "outpost"}}), 1);
  // The enemy has no pos, so its place is drawn from the bounds. The point is random, and the
  // checks below therefore test its range and whole numbers rather than exact values.
  campaign(R"([{"shipId": "scout"}])", 120,
           R"({"player_space_station": [-800, 100], "friends": [{"shipId": "scout", "pos": [100, 900]}],
               "bounds": [-1000, -500, 1000, 500],
               "triggers": [{"type": "ships_destroyed", "requirements": {"count": 1}}]})");
  const auto& objects = combat->getObjects();
  // Player's ship at 0, the enemy at 1 and the friend at 3, which leaves slot 2 for the station.
  ASSERT_EQ(objects.size(), 4u);
  const auto& enemy = objects[1];
  EXPECT_TRUE(combat->isInBounds(enemy->getPosition().x, enemy->getPosition().y)) << "a random point of the area";
  EXPECT_EQ(enemy->getPosition().x, std::floor(enemy->getPosition().x)) << "whole numbers";
  auto station = std::dynamic_pointer_cast<Station>(combat->getPlayerSpaceStation());
  ASSERT_TRUE(station);
  EXPECT_EQ(station->getPosition(), (Ship::Point{-800, 100}));
  EXPECT_EQ(station->getTeam(), Teams::PLAYER);
  EXPECT_TRUE(station->getAI());
  EXPECT_EQ(objects[3]->getTeam(), Teams::PLAYER) << "friends default to the player's side";
  EXPECT_TRUE(objects[3]->getAI());
  EXPECT_EQ(combat->getTriggers().size(), 1u);
  EXPECT_EQ(enemy->getPriority(), CombatController::PRIORITIES::Ship);
  // Reads the colour from the ship's "ship_colour" slot, so the checks cover what is set on the
  // spine and not just the team stored in the ship.
  auto tint = [](const std::shared_ptr<Ship>& s) {
    return s->getSpine()->getSlotActionTransform("ship_colour").color;
  };
  EXPECT_EQ(tint(objects[0]), CombatController::teamTint(Teams::PLAYER));
  EXPECT_EQ(tint(enemy), CombatController::teamTint(Teams::ENEMY));
}

}  // namespace
}  // namespace korvane::test
