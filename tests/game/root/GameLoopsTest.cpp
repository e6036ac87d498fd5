// The game controller's update loops, controller tick, space-map switch, forced update and the
// sync controller's game start, stepped on manual clocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "game/core/ConfigMerger.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/root/GameController.h"
#include "game/root/GameTestSupport.h"
#include "game/buildings/MapObjectHooks.h"
#include "game/core/Merchant.h"
#include "game/root/SyncController.h"
#include "game/core/Tapjoy.h"
#include "fakes/FakeAdServices.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/core/Updatable.h"
#include "game/battle/BattleController.h"
#include "game/space/CampaignMissionController.h"
#include "game/workers/peeps/PeepController.h"
#include "game/colony/view/ExplorationFog.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/space/CombatController.h"
#include "game/core/special/BuildingAnimationController.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/GameLoop.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/KeyValueStore.h"
#include "platform/os/TempFolder.h"
#include "support/LogCapture.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/space/SpaceHud.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::Engine;

// Sixty of these frames make one second, so the frame counts expected below follow from this
// value: 20 s are 1200 frames, and the first frame of a start makes 1201.
constexpr double kFrame = 1.0 / 60;

// Moves only the engine's frames. Game time as the space-map tests read it goes by the fixture's
// wall clock, which they advance separately.
void seconds(double s) { Engine::get().stepSeconds(s, kFrame); }

// A map object or unit that notes every step it is given.
class Stepper : public Thing {
  KEL_CLASS(Stepper, "tests.game.Stepper", Thing)
 public:
  using Thing::Thing;
  // Writes one entry per step as id, colon, delta. Formatted, a whole delta has no fraction, so a
  // one-second step of "a" reads "a:1" and a first frame reads "u:0".
  void update(double deltaTime) override {
    if (steps) steps->push_back(getId().toString() + ":" + kelmora::formatNumber(deltaTime));
  }
  // Borrowed from the test, not owned, so no step may run once that vector is gone. While it is
  // null, steps go unrecorded. Several Steppers sharing one vector make the order between them
  // visible.
  std::vector<std::string>* steps = nullptr;
};

// Takes part as a plain Object that is also Updatable, the trait by which the UI loop picks out
// what it steps. It keeps each delta, so a test sees both how often it was stepped and with what
// length.
class UIThing : public kelmora::Object, public Updatable {
  KEL_CLASS(UIThing, "tests.game.UIThing", kelmora::Object)
 public:
  void update(double deltaTime) override { deltas.push_back(deltaTime); }
  std::vector<double> deltas;
};

// Counts the calls to fly away, so a test can tell a ship that was sent off from one that was
// passed over.
class Ship : public Thing, public FlyingAway {
  KEL_CLASS(Ship, "tests.game.Ship", Thing)
 public:
  using Thing::Thing;
  void flyAway() override { ++flights; }
  int flights = 0;
};

// Queues a further event from the handler of the first.
class Requeuer : public kelmora::EventHandler {
 public:
  // Adds to the queue while the queue is being fired. That is the delicate case: the new entry
  // must neither fire in the same tick nor be dropped when the fired ones are cleared.
  void handleEvent(const std::string& event, const kelmora::Args&) override {
    if (event == "first") GameController::instance().addEventToQueue("queued_by_handler");
  }
};

// Loops step on the frame gaps of the device clock: these tests take the engine's own clock
// back, which its frames advance, and keep the fixture's wall clock.
struct SteppedGameTest : GameTest {
  // The base fixture is already built here, so this replaces the clocks it set up. The wall clock
  // is put in after the reset, which keeps the fixture's wall object the one that tests advance.
  SteppedGameTest() {
    Engine::resetForTest();
    kelmora::Clocks::setWall(wall);
  }
};

struct LoopsTest : SteppedGameTest {
  // Starts the loops and runs their first frame, which measures no time yet.
  void start() {
    // The frame after this only gives the loops a starting point. With it spent here, a following
    // seconds(n) measures n full seconds, so one-second loops step exactly n times.
    game().startUpdates();
    Engine::get().step(kFrame);
  }
  // Reads the controller loop's steps off the tutorial wrapper, whose count rises by one per
  // one-second interval.
  int ticks() { return game().getTutorialWrapper()->getUpdateCount(); }
};

TEST_F(LoopsTest, EveryStartMakesTheFifteenLoopsAnewInTableOrder) {
  game().startUpdates();
  const auto& loops = game().getLoops();
  // Both sizes are asserted, not just expected, because the loop below indexes the two lists side
  // by side.
  ASSERT_EQ(loops.size(), 15u);
  ASSERT_EQ(GameController::LOOPS().size(), 15u);
  for (std::size_t i = 0; i < loops.size(); ++i) {
    EXPECT_EQ(loops[i]->getName(), GameController::LOOPS()[i].name);
    EXPECT_EQ(loops[i]->getInterval(), GameController::LOOPS()[i].interval);
    EXPECT_TRUE(loops[i]->isBusy());
  }
  EXPECT_EQ(loops[0]->getName(), "_gameControllerLoop");
  // An interval is in seconds; an empty one means that the loop steps on every frame.
  EXPECT_EQ(loops[12]->getInterval(), std::optional<double>(20));
  EXPECT_EQ(loops[4]->getInterval(), std::nullopt) << "units every frame";
  EXPECT_EQ(game().getMerchant()->getUpdateCount(), 1) << "the merchant once at once";

  // Holding the first loop keeps it alive after the list is emptied. It can then still be asked
  // whether it is busy, and a new loop cannot turn up at the same address and pass for the old
  // one.
  auto first = loops[0];
  game().startUpdates();
  EXPECT_EQ(game().getLoops()[0], first) << "a second start while running makes nothing";
  EXPECT_EQ(game().getMerchant()->getUpdateCount(), 1);
  game().stopUpdates();
  EXPECT_TRUE(game().getLoops().empty());
  EXPECT_FALSE(first->isBusy());
  // Stopping with nothing running must be harmless, and the start after it must still build a full
  // set.
  game().stopUpdates();
  start();
  EXPECT_EQ(game().getLoops().size(), 15u) << "exactly one loop of each kind";
  EXPECT_NE(game().getLoops()[0], first);
  // One second gives one tick from the new controller loop. Were the old one still running beside
  // it, the count would be 2.
  seconds(1);
  EXPECT_EQ(ticks(), 1) << "the stopped loop runs no more";
}

TEST_F(LoopsTest, APausedCampaignBattleStopsTheLoopsAndItsResumeStartsThemAgain) {
  auto& combat = *game().getCombatController();
  // Without the pvp entry this is a campaign battle, the kind whose pause stops the whole game's
  // loops and not just the battle.
  combat.loadConfig({}, Value::record({{"time", 60}}));
  start();
  // Five seconds get past the 4 s countdown, so the battle's own clock is already running when it
  // is paused.
  seconds(5);
  ASSERT_TRUE(combat.isInCombat());
  EXPECT_TRUE(game().getSpaceScreens()->isInCombat()) << "what the layers below are told";
  combat.pause(true);
  EXPECT_TRUE(game().getLoops().empty());
  const double left = combat.getTimeLeft();
  // The engine goes on stepping frames here; the battle stands still because no loop is left to
  // pass them on.
  seconds(3);
  EXPECT_EQ(combat.getTimeLeft(), left);
  combat.unpause();
  EXPECT_EQ(game().getLoops().size(), 15u);
  seconds(1);
  EXPECT_LT(combat.getTimeLeft(), left);
  combat.close();
}

TEST_F(LoopsTest, EachLoopStepsAtItsOwnRate) {
  auto goals = std::make_shared<UIThing>();
  game().setDailygoalsController(goals);
  player();
  // A battle without ships, ticked by the combat loop: 4 s of countdown, then its clock.
  auto& combat = *game().getCombatController();
  // A pvp battle with 100 s on its clock cannot run out within the 20 s stepped below.
  combat.loadConfig({}, Value::record({{"time", 100}, {"pvp", true}}));
  start();
  seconds(20);
  EXPECT_EQ(ticks(), 20);
  // A 5 s loop steps 20 / 5 = 4 times, and each step is handed the whole interval, not the length
  // of the frame it fell on.
  EXPECT_EQ(goals->deltas, (std::vector<double>{5, 5, 5, 5}));
  // One update comes at the start itself and 20 from the one-second loop, hence 21.
  EXPECT_EQ(game().getMerchant()->getUpdateCount(), 21);
  // 80 updates in 20 s are four a second, one every 0.25 s.
  EXPECT_EQ(game().getPeepController()->getUpdateCount(), 80);
  EXPECT_EQ(game().getBattleController()->getUpdateCount(), 1201) << "every frame, the first one included";
  // 20 s less the 4 s of countdown leave 16. The tolerance is needed because the time is summed
  // from frames of 1/60 s, which have no exact binary form.
  EXPECT_NEAR(combat.getCombatTime(), 16, 1e-6) << "the battle every frame";
  combat.close();
  // An exact comparison works here: whole-second steps add up without rounding error.
  EXPECT_EQ(game().getCollectablesPackController()->getTimeSincePackPickup(), 20);
  EXPECT_EQ(game().getDynamicTipController()->getUpdateCount(), 1);
  EXPECT_EQ(game().getBuildingAnimationController()->getTimeWindow(), 0) << "fast frames leave the throttle's window empty";
  EXPECT_EQ(game().getColonyAge(), 20);
}

TEST_F(LoopsTest, ObjectsAreSteppedInRegistrationOrderAndTheUILoopSkipsThoseWithoutUpdate) {
  std::vector<std::string> steps;
  auto a = place<Stepper>("a", {1, 1});
  auto b = place<Stepper>("b", {3, 3});
  auto unit = std::make_shared<Stepper>("u", MapPair{5, 5});
  // All three write to one list, so the list shows their order across buildings and units.
  for (auto* s : {a.get(), b.get(), unit.get()}) s->steps = &steps;
  // Added as a unit, this one is stepped every frame, while the two placed objects are stepped
  // once a second.
  game().addUnit(unit);
  auto ui = std::make_shared<UIThing>();
  // A plain Object has no update to call. It is registered ahead of the updatable one, so the loop
  // has to pass over it and carry on.
  game().addUIObject(std::make_shared<kelmora::Object>());
  game().addUIObject(ui);
  // Called by hand, outside any loop, the UI step hands on a delta of 0. That entry stays in the
  // list and leads the later expectation.
  game().updateUI();
  EXPECT_EQ(ui->deltas, (std::vector<double>{0}));
  game().startUpdates();
  // Two frames are too short for a one-second step, so only the unit reports: 0 for the first
  // frame, then 1/60.
  Engine::get().stepFrames(2, kFrame);
  EXPECT_EQ(steps, (std::vector<std::string>{"u:0", "u:" + kelmora::formatNumber(kFrame)}))
      << "units every frame with the previous frame's length";
  steps.clear();
  // With the one measured frame before it this makes 1 s and 1/60, enough for exactly one step of
  // each one-second loop.
  seconds(1);
  // The unit adds an entry every frame, so its entries are sifted out by the first letter of the
  // id to leave the buildings' order readable.
  std::vector<std::string> buildings;
  for (const auto& s : steps) {
    if (s[0] != 'u') buildings.push_back(s);
  }
  EXPECT_EQ(buildings, (std::vector<std::string>{"a:1", "b:1"}));
  EXPECT_EQ(ui->deltas, (std::vector<double>{0, 1}));
}

TEST_F(LoopsTest, ARestartCountsAfreshAndABacklogGoesOneIntervalPerFrame) {
  start();
  // Half an interval builds up here and must be lost with the stop.
  seconds(0.5);
  game().stopUpdates();
  start();
  // Had the earlier half second been kept, 0.5 + 0.6 = 1.1 s would already have produced a tick.
  // Counted afresh, the tick is due after another 0.4 s.
  seconds(0.6);
  EXPECT_EQ(ticks(), 0) << "the first step comes one interval after the restart";
  seconds(0.4);
  EXPECT_EQ(ticks(), 1);

  // Loops see a frame's length only on the following frame, so the 3 s come into account with the
  // short step after this one. That step takes one interval, giving 1 + 1 = 2.
  Engine::get().step(3.0);
  Engine::get().step(kFrame);
  EXPECT_EQ(ticks(), 2) << "at most one step per frame";
  // Two intervals of the 3 s are left for three frames: the first two frames take one each, for a
  // total of 4, and the third finds less than an interval.
  Engine::get().stepFrames(3, kFrame);
  EXPECT_EQ(ticks(), 4) << "the backlog is worked off one interval per frame";
}

TEST_F(LoopsTest, QueuedEventsFireInOrderAtTheNextTick) {
  recordEvents();
  auto requeuer = std::make_shared<Requeuer>();
  kelmora::Events::instance().addEventHandler(requeuer);
  game().addEventToQueue("first", Value(1));
  game().addEventToQueue("second", Value("two"));
  game().addEventToQueue("third");
  seconds(5);
  EXPECT_EQ(events->count("first"), 0u) << "stopped loops fire nothing";
  start();
  // The controller ticks once a second, so at 0.9 s nothing may have fired yet; the next 0.1 s
  // completes the interval.
  seconds(0.9);
  EXPECT_EQ(events->count("first"), 0u);
  seconds(0.1);
  std::vector<std::string> order;
  // The merchant's own loop fires its events too.
  for (const auto& f : events->fired) {
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    if (f.event.rfind("merchant_", 0) != 0) order.push_back(f.event);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"})) << "one tick, in the order queued";
  EXPECT_EQ(events->argsOf("second")[0], Value("two"));
  EXPECT_EQ(events->count("queued_by_handler"), 0u) << "an event queued while firing waits";
  // The one entry left is the one added by the handler of "first"; the three fired entries are
  // gone.
  EXPECT_EQ(game().getEventQueue().len(), 1u);
  // The second tick fires the leftover entry, and the count of "first" staying at 1 shows that
  // nothing is fired twice.
  seconds(1);
  EXPECT_EQ(events->count("queued_by_handler"), 1u) << "and is not lost";
  EXPECT_EQ(events->count("first"), 1u);
  EXPECT_EQ(game().getEventQueue().len(), 0u);
}

// --- colony and space map ------------------------------------------------------------------------

struct SpaceMapTest : SteppedGameTest {
  std::shared_ptr<HudController> hud = std::make_shared<HudController>();
  std::shared_ptr<SpaceHud> spaceHud = std::make_shared<SpaceHud>();
  SpaceMapTest() {
    recordEvents();
    colony();
    game().setHudController(hud);
    game().getSpaceMap()->setSpaceHud(spaceHud);
    // Keys are the names the game asks by, values the placement names that reach the offer wall.
    // The tests compare the values.
    config().set("tapjoy", kelmora::json::decode(
                               R"({"placements": {"show_pve_campaign_map": "Show PVE map", "enter_asteroid": "Enter asteroid"}})"));
    tapjoy = fakes::readyOfferWall();
  }
  SpaceMap& space() { return *game().getSpaceMap(); }
  std::shared_ptr<fakes::AdServiceBridge> tapjoy;
  bool touches() { return kelmora::TouchInputService::instance().getHandleTouches(); }
  // Frames until the fade to black has covered the screen.
  static void fade() { Engine::get().stepFrames(61, kFrame); }
};

TEST_F(SpaceMapTest, OpeningFadesAtOnceWithoutAHoveringShipAndSwapsTheColonyWhenCovered) {
  // A game that loaded a save, so that leaving the colony may save it.
  LoadedSave save;
  ASSERT_TRUE(save.loaded());
  // The depot and the unit stand for the two kinds of colony object that must be destroyed when
  // the map takes over.
  auto depot = place<Depot>("depot", {2, 2});
  auto unit = std::make_shared<Thing>("unit", MapPair{4, 4});
  game().addUnit(unit);
  auto& tips = *game().getDynamicTipController();
  // A one-time tip would normally be remembered once it counts as shown, so taking it off the
  // screen early must not enter it among the shown hints.
  tips.showTipElement(Value::record({{"id", "a_tip"}, {"one_time_display", true}, {"text", Value::list({"Advice."})}}));
  ASSERT_EQ(tips.getShownTipId(), "a_tip");
  const auto& menu = hud->getMainBottomHud()->getBuildMenuController();
  menu->rolloutAppear();
  ASSERT_TRUE(menu->isRolledOut());
  spaceHud->show(false);
  // Unannounced: only a refresh of the top bar shows it.
  player()->addCredits(7, true);
  // Created just before the switch, so that the single save counted is the one made on leaving.
  SyncWatch watch;
  game().toggleSpaceMap();
  EXPECT_EQ(watch.saves(), 1u) << "the colony is saved on the way out";
  EXPECT_TRUE(tips.getShownTip().isNil()) << "the tip on screen goes";
  EXPECT_TRUE(tips.getShownHints()["a_tip"].isNil()) << "without counting as shown";
  EXPECT_FALSE(touches());
  EXPECT_TRUE(game().isSpaceMapOpen());
  // A new target alpha is refused while a fade is running, so false here means that the fade is
  // under way.
  EXPECT_FALSE(space().canSetTargetAlpha()) << "the fade starts at once";
  // Thirty frames are half of the one-second fade, too few to cover the screen.
  Engine::get().stepFrames(30, kFrame);
  EXPECT_FALSE(space().isShowing()) << "nothing changes before the screen is covered";
  EXPECT_EQ(depot->destroyed, 0);
  // Moves game time between the toggle and the swap. The time noted for the stay can then be told
  // apart: it must be that of the swap, not of the toggle.
  wall->advance(100);
  fade();
  EXPECT_TRUE(space().isShowing());
  EXPECT_EQ(depot->destroyed, 1);
  EXPECT_EQ(unit->destroyed, 1);
  EXPECT_TRUE(game().getMapObjectsOfType("warehouse").empty());
  EXPECT_FALSE(game().getMainWarehouse());
  EXPECT_FALSE(game().getMapController()->isLoaded());
  const auto& fog = game().getMapController()->getMap()->getFog();
  EXPECT_TRUE(!fog || !fog->isEnabled());
  EXPECT_FALSE(menu->isRolledOut()) << "the build shop's rollout closes";
  EXPECT_FALSE(hud->isShown());
  EXPECT_EQ(events->count(GameController::EVENT_OPENED_SPACE_MAP), 1u);
  EXPECT_EQ(spaceHud->getTopTexts()["RESOURCE_CREDITS"], Value(Value(player()->getCredits()).toString()))
      << "the top bar is refreshed once the map shows";
  ASSERT_FALSE(tapjoy->placements().empty());
  EXPECT_EQ(tapjoy->placements().back(), "Show PVE map");
  // While the map is open this value holds the moment of opening; closing turns it into the length
  // of the stay.
  EXPECT_EQ(game().getTimeSpentInSpaceMap(), game().getTime());
  EXPECT_TRUE(touches()) << "back on once the fade is done";
  fade();
  EXPECT_EQ(space().getAlpha(), 0) << "the cover fades out";
}

TEST_F(SpaceMapTest, AHoveringShipOnTheMapFliesAwayFirst) {
  auto ship = place<Ship>("hovering_ship", {6, 6});
  game().setHoveringShip(ship);
  game().openSpaceMap();
  EXPECT_EQ(ship->flights, 1);
  EXPECT_TRUE(space().canSetTargetAlpha());
  // The checks at 0.55 s and 0.65 s bracket the 0.6 s delay, so the fade can start neither clearly
  // early nor clearly late.
  seconds(0.55);
  EXPECT_TRUE(space().canSetTargetAlpha());
  seconds(0.1);
  EXPECT_FALSE(space().canSetTargetAlpha()) << "the fade starts 0.6 s later";

  // A ship that left the map no longer delays the fade.
  kelmora::Services::get().resetAll();
  colony();
  // Built directly and never placed, so the game still holds it as the hovering ship although the
  // map does not know it. It is not asked to fly, and the fade starts without delay.
  auto gone = std::make_shared<Ship>("hovering_ship", MapPair{6, 6});
  game().setHoveringShip(gone);
  game().openSpaceMap();
  EXPECT_EQ(gone->flights, 0);
  EXPECT_FALSE(game().getSpaceMap()->canSetTargetAlpha());
}

TEST_F(SpaceMapTest, ClosingPutsTheColonyBackFromTheSaveAndCountsTheStay) {
  game().openSpaceMap();
  // The first run covers the screen and swaps in the map, the second clears the cover again. Both
  // must be over, because closing during a fade takes a different course.
  fade();
  fade();
  // The wall clock has not moved since the map opened, so this equals the moment of opening that
  // the game noted.
  double opened = game().getTime();
  wall->advance(300);
  SyncWatch watch;
  // Drops what opening the map requested, so the placement checked at the end can only come from
  // closing.
  tapjoy->requests.clear();
  // The reach controller pauses the dispatcher while it floods.
  game().getPeepController()->pause();
  game().getCampaignMissionController()->createConfirmationWindow(1, 1);
  ASSERT_TRUE(game().getCampaignMissionController()->getConfirmationWindow());
  game().toggleSpaceMap();
  EXPECT_FALSE(game().isSpaceMapOpen());
  EXPECT_EQ(events->count(GameController::EVENT_CLOSING_SPACE_MAP), 1u);
  EXPECT_TRUE(game().getBuildingAnimationController()->canPlayAnimation());
  EXPECT_FALSE(game().getCampaignMissionController()->getConfirmationWindow()) << "the campaign's windows close";
  EXPECT_FALSE(game().getPeepController()->isPaused()) << "the workers are dispatched again";
  EXPECT_TRUE(space().isShowing()) << "until the screen is covered";
  fade();
  EXPECT_FALSE(space().isShowing());
  // The wall clock moved by 300 in between and frames do not add to it, so the stay is exactly
  // 300.
  EXPECT_EQ(game().getTimeSpentInSpaceMap(), game().getTime() - opened);
  EXPECT_EQ(game().getTimeSpentInSpaceMap(), 300);
  EXPECT_TRUE(game().getMapController()->isLoaded());
  EXPECT_EQ(watch.loads(), 1u) << "the colony is loaded again";
  EXPECT_TRUE(hud->isShown());
  EXPECT_EQ(events->count(GameController::EVENT_CLOSED_SPACE_MAP), 1u);
  ASSERT_FALSE(tapjoy->placements().empty());
  EXPECT_EQ(tapjoy->placements().back(), "Enter asteroid");
}

TEST_F(SpaceMapTest, ClosingWhileAFadeRunsLeavesTheSpaceMapShowing) {
  game().openSpaceMap();
  fade();
  ASSERT_TRUE(space().isShowing());
  // Starts a fade by hand with an empty callback. Closing then finds the fade busy and cannot
  // start its own, which is the one that would bring the colony back.
  space().setTargetAlpha(1, [] {});
  ASSERT_FALSE(space().canSetTargetAlpha());
  game().getPeepController()->pause();
  game().getCampaignMissionController()->createConfirmationWindow(1, 1);
  SyncWatch watch;
  game().closeSpaceMap();
  // The game counts the map as closed although it keeps showing, so the two states differ in this
  // case.
  EXPECT_FALSE(game().isSpaceMapOpen());
  EXPECT_EQ(events->count(GameController::EVENT_CLOSING_SPACE_MAP), 1u);
  EXPECT_TRUE(game().getBuildingAnimationController()->canPlayAnimation());
  EXPECT_FALSE(game().getPeepController()->isPaused()) << "the workers are dispatched again all the same";
  EXPECT_TRUE(game().getCampaignMissionController()->getConfirmationWindow()) << "nothing closes";
  // Lets the running fade finish. Only its empty callback belongs to it, so no swap and no load
  // may follow.
  fade();
  EXPECT_TRUE(space().isShowing());
  EXPECT_EQ(watch.loads(), 0u);
}

// --- forced update ---------------------------------------------------------------------------------

TEST_F(GameTest, TheForcedUpdateGoesByTheVersionCodeOfThePlatform) {
  // A code without a value means that the platform could not tell its version.
  struct Case {
    const char* name;
    bool android;
    std::optional<std::string> code;
    bool enabled;
    bool outdated;
  };
  const Case cases[] = {
      {"android below", true, "119", true, true},
      {"android at the minimum", true, "120", true, false},
      {"unknown code", true, std::nullopt, true, false},
      {"not a number", true, "1.2.3", true, false},
      {"switched off", true, "5", false, false},
      {"desktop takes the iOS minimum", false, "49", true, true},
      {"desktop at the iOS minimum", false, "50", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = c.android ? kelmora::platform::FakeDeviceFacts::asAndroid() : std::make_shared<kelmora::platform::FakeDeviceFacts>();
    device->versionCode = c.code;
    kelmora::platform::ScopedDeviceFacts scoped(device);
    // Both minimums are present in every case, so the rows also prove which one is used: Android's
    // 119 is outdated though it is above 50, and the desktop's 50 is current though it is below
    // 120.
    config().set("update", Value::record({{"enabled", c.enabled}, {"min_version_ios", 50}, {"min_version_android", 120}}));
    // The list of shown popups outlives a pass, so it is emptied first for the count to cover this
    // case alone.
    Popup::shown().clear();
    EXPECT_EQ(game().tryToUpdate(), c.outdated);
    EXPECT_EQ(Popup::shown().size(), c.outdated ? 1u : 0u);
  }
  config().set("update", Value());
  EXPECT_FALSE(game().tryToUpdate()) << "no update section before the first merge";
  Popup::shown().clear();
}

TEST_F(GameTest, TheUpdatePopupSendsThePlayerToTheStoreAndStays) {
  auto device = kelmora::platform::FakeDeviceFacts::asAndroid();
  device->versionCode = "10";
  kelmora::platform::ScopedDeviceFacts scoped(device);
  auto app = offer("MobileAppBridge.android");
  // The bridge gives this answer to the question whether the link can be opened, which is asked
  // before any attempt to open it.
  app->result = true;
  config().set("update", Value::record({{"enabled", true}, {"min_version_android", 11}, {"store_url_android", "market://korvane"}}));
  Popup::shown().clear();
  ASSERT_TRUE(game().tryToUpdate());
  ASSERT_EQ(Popup::shown().size(), 1u);
  auto popup = Popup::shown().back();
  EXPECT_EQ(popup->getLayer(), "system");
  // The player gets no way round the update: no cancel button here, and pressing the only button
  // leaves the popup open.
  EXPECT_FALSE(popup->hasCancelButton());
  EXPECT_EQ(popup->getTitle()->get(), "Version Update Required");
  EXPECT_EQ(popup->getTitle()->getKey(), "POPUP_FORCE_UPDATE_TITLE");
  EXPECT_EQ(popup->getContent()->get(), "A new version of Korvane is available. Please update to continue playing.");
  EXPECT_EQ(popup->getContent()->getKey(), "POPUP_FORCE_UPDATE_DESC");
  ASSERT_EQ(popup->getButtons().size(), 1u);
  EXPECT_EQ(popup->getButtons()[0].skin, Popup::Style::GREEN);
  EXPECT_EQ(popup->getButtons()[0].title->get(), "Update");
  EXPECT_EQ(popup->getButtons()[0].title->getKey(), "POPUP_FORCE_UPDATE_OK");
  app->calls.clear();
  EXPECT_TRUE(popup->press(popup->getButtons()[0].id));
  EXPECT_TRUE(popup->isOpen()) << "the game cannot go on";
  EXPECT_EQ(operations(*app), (std::vector<std::string>{"canOpenURL", "openURL"}));
  EXPECT_EQ(app->calls.back().args[0], Value("market://korvane"));

  // With the answer turned to no, pressing the same button must stop after the question.
  app->result = false;
  app->calls.clear();
  popup->press(popup->getButtons()[0].id);
  EXPECT_EQ(operations(*app), (std::vector<std::string>{"canOpenURL"})) << "a link the platform cannot open stays shut";
  Popup::shown().clear();
}

// --- the sync controller's game start -------------------------------------------------------------

struct GameStartTest : GameTest {
  kelmora::test::TempFolder root;
  std::shared_ptr<kelmora::platform::FakeAudioDevice> speaker = std::make_shared<kelmora::platform::FakeAudioDevice>();
  // Must stay declared after the speaker it is built from, since members are initialised in order
  // of declaration.
  kelmora::platform::ScopedAudioDevice scopedSpeaker{speaker};
  GameStartTest() {
    config()["game"].set("documents_path", root.path() + "/documents");
    // A default save to load: without one a game start loads nothing and resumes nothing.
    std::filesystem::create_directories(root.path() + "/bundle/default");
    // An empty record is enough to count as a save. The unnamed stream closes at the end of the
    // statement, so the file is complete before anything reads it.
    std::ofstream(root.path() + "/bundle/default/user_data.json") << "{}";
    config()["game"].set("bundle_path", root.path() + "/bundle/");
    config()["game"].set("default_path", "default/");
    // Names the document under which the stored server configuration is looked up; store() writes
    // to the same name.
    config().set("data", Value::record({{"config", "config.json"}}));
    config().set("misc", Value::record({{"crashlytics_logging", true}, {"default_group", 0}}));
    // Gives the playlist's one entry a track, so a completed game start can be recognised by the
    // music key it sets.
    config()["audio"]["music"].set("main_music", Value::record({{"filename", "sfx/music/theme.ogg"}, {"loop", true}}));
    kelmora::AudioService::instance().setBGMPlaylist(std::vector<std::string>{"main_music"});
  }
  // Writes the document Base64-encoded into the documents folder, the form and place in which the
  // game start reads it.
  void store(const char* json) {
    kelmora::FileHandler::instance().writeFile("config.json", json, kelmora::FileHandler::PATH_TYPE::Documents,
                                               kelmora::FileHandler::ARGS::Base64);
  }
  SyncController& sync() { return *game().getSyncController(); }
};

TEST_F(GameStartTest, TheStoredServerConfigurationIsMergedBeforeTheUpdateCheck) {
  for (const char* code : {"249", "250"}) {
    SCOPED_TRACE(code);
    auto device = kelmora::platform::FakeDeviceFacts::asAndroid();
    device->versionCode = code;
    kelmora::platform::ScopedDeviceFacts scoped(device);
    // The minimum arrives as text and must come out of the merge as a number. No update section
    // exists beforehand, so the popup for code 249 can only result from merging before the check.
    store(R"({"custom": {"force_update": "true", "min_version_android": "250", "crashlytics_logging": false}})");
    kelmora::test::LogCapture logs;
    SyncWatch watch;
    Popup::shown().clear();
    sync()._loadGame();
    EXPECT_TRUE(logs.contains("Merging config with online config"));
    EXPECT_EQ(config()["update"]["min_version_android"], Value(250));
    bool outdated = std::string(code) == "249";
    EXPECT_EQ(Popup::shown().size(), outdated ? 1u : 0u);
    EXPECT_EQ(watch.loads(), outdated ? 0u : 1u) << "an outdated app does not load the save";
    EXPECT_EQ(game().isRunning(), !outdated);
    // The lock is set only when the start goes through; an outdated app stops before that.
    EXPECT_EQ(sync()._lockReload, !outdated);
    if (!outdated) {
      EXPECT_FALSE(kelmora::Analytics::instance().isCrashlyticsLoggingEnabled()) << "switched by the merged setting";
      EXPECT_EQ(kelmora::AudioService::instance().getCurrentBGMKey(), "main_music");
    }
    Popup::shown().clear();
    game().stopUpdates();
    // Undoes what the pass left behind. With the lock still on, the next start would merely
    // restart the loops, and a leftover update section would hide a merge that did not happen.
    sync()._lockReload = false;
    config().set("update", Value());
  }
}

TEST_F(GameStartTest, WithoutAGoodStoredDocumentOrWithTheLockNothingIsMerged) {
  kelmora::test::LogCapture logs;
  SyncWatch watch;
  sync()._loadGame();
  EXPECT_FALSE(logs.contains("Merging config"));
  EXPECT_EQ(watch.loads(), 1u) << "no document: the game runs on its own configuration";
  EXPECT_TRUE(config()["update"].isNil());
  game().stopUpdates();

  // Valid JSON but a list, so it can be read and still has to be turned down.
  store("[1, 2]");
  // The start above set the lock. Without releasing it the document would not be looked at, and
  // the check below would prove nothing.
  sync()._lockReload = false;
  sync()._loadGame();
  EXPECT_FALSE(logs.contains("Merging config")) << "a document that is no record";

  // Coming back from the background without a reload only restarts the loops.
  game().stopUpdates();
  // This document is a good one, so if nothing is merged now, the lock is the reason.
  store(R"({"custom": {"starting_credits": 900}})");
  watch.clear();
  ASSERT_TRUE(sync()._lockReload);
  sync()._loadGame();
  EXPECT_TRUE(game().isRunning());
  EXPECT_EQ(watch.loads(), 0u);
  EXPECT_FALSE(logs.contains("Merging config"));
}

TEST_F(GameStartTest, AResumeReloadsOnlyAfterTwoMinutesAwayFromTheColony) {
  config().set("background_time_before_reload", 120);
  struct Case {
    double away;
    bool spaceMap;
    bool reload;
  };
  // 119 s falls short of the 120 s limit and 121 s passes it. The third case passes it too but has
  // the space map enabled, which must prevent the reload.
  for (const Case& c : {Case{119, false, false}, Case{121, false, true}, Case{121, true, false}}) {
    SCOPED_TRACE(c.away);
    game().start(true);
    // The first start loads the save and sets the lock, the state in which a running game goes to
    // the background.
    sync()._loadGame();
    ASSERT_TRUE(sync()._lockReload);
    if (c.spaceMap) game().getSpaceMap()->enable();
    kelmora::platform::device().notifyPause();
    EXPECT_FALSE(game().isRunning());
    // The time away is measured on the device clock, so that is the one moved between pause and
    // resume.
    deviceClock->advance(c.away);
    kelmora::platform::device().notifyResume();
    // Created only after the first load, so it counts just the loads that follow the resume.
    SyncWatch watch;
    sync()._loadGame();
    EXPECT_TRUE(game().isRunning());
    EXPECT_EQ(watch.loads(), c.reload ? 1u : 0u);
    game().getSpaceMap()->disable();
    game().stopUpdates();
  }
}

TEST(ConfigMerger, LogsTheChosenVersion) {
  // The forced version differs from the default group, so a result of 1 cannot be mistaken for the
  // fallback to 0.
  config().set("misc", Value::record({{"default_group", 0}, {"config_merge_force_version", 1}}));
  kelmora::test::LogCapture logs;
  ConfigMerger::instance().mergeConfigsByGroup();
  EXPECT_TRUE(logs.containsFrom("korvane.game.ConfigMerger", "+========= forcing config version ==============+"));
  EXPECT_TRUE(logs.containsFrom("korvane.game.ConfigMerger", "+===============================================+"));
  EXPECT_EQ(ConfigMerger::configVersionFor(Value()), Value(1)) << "the forced version wins";
  EXPECT_EQ(ConfigMerger::configVersionFor(Value(3)), Value(1));
  // Setting nil takes the force away, and the group decides again: 3 gives version 3, and no group
  // gives the default.
  config()["misc"].set("config_merge_force_version", Value());
  EXPECT_EQ(ConfigMerger::configVersionFor(Value()), Value(0)) << "no group: the default group";
  EXPECT_EQ(ConfigMerger::configVersionFor(Value(3)), Value(3));
}

}  // namespace
}  // namespace korvane::test
