/*
 * Drives the game controller through its public calls and checks what reaches its collaborators:
 * the map registries, the HUDs, the sync, the popups and the platform bridges. Tests that depend
 * on a platform set the device facts and offer a bridge before the game starts, then read the
 * calls the bridge recorded. A ready start begins the sync and installs listeners, and the
 * matching stop ends the sync and the loops and schedules notifications. Config, services and the
 * list of shown popups are reached globally, so tests clear them before counting, and tests that
 * loop over platforms reset all services and set the config again in each round.
 */
#include "game/root/GameController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/AdsController.h"
#include "game/ui/story/CutsceneController.h"
#include "game/ui/story/DynamicDialogController.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/root/ParallaxController.h"
#include "game/core/ReengagementController.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/space/CampaignMissionController.h"
#include "game/workers/peeps/PeepController.h"
#include "game/core/player/TipController.h"
#include "game/core/space/PvpController.h"
#include "game/core/special/BuildingAnimationController.h"
#include "game/buildings/MapObjectHooks.h"
#include "game/core/Merchant.h"
#include "game/root/SyncController.h"
#include "game/core/Tapjoy.h"
#include "game/core/UiHooks.h"
#include "game/core/WonderBonusHelper.h"
#include "game/battle/BattleController.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/space/CombatController.h"
#include "game/space/SpaceMap.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Assert.h"
#include "platform/core/Switches.h"
#include "support/LogCapture.h"
#include "game/root/GameTestSupport.h"
#include "game/ui/hud/HudController.h"
#include "game/space/SpaceHud.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

using kelmora::config;

TEST_F(GameTest, ConstructionReadsNoEnvironmentSectionAndHandsTheSyncControllerTheGame) {
  // config.game is empty until the environment is picked: any read of it is a fault.
  std::vector<std::string> reads;
  // The fallback runs for keys the table lacks, and the table is empty, so every read gets
  // recorded. It must be in place before the first instance() below, which constructs the
  // controller.
  config()["game"].asTable()->setIndexFallback([&reads](const kelmora::Table&, const Value& key) {
    reads.push_back(key.toString());
    return Value();
  });
  auto& game = GameController::instance();
  // The message is only evaluated when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(reads.empty()) << reads.front();
  EXPECT_EQ(game.getSyncController()->getGameController(), &game);
  // Raw pointers to the common base let one loop check members of unrelated classes. They stay
  // valid because the game keeps owning the objects.
  for (const kelmora::Object* owned :
       std::initializer_list<const kelmora::Object*>{game.getGameVersioningWrapper().get(), game.getTapjoy().get(),
                                                     game.getAdsController().get(), game.getMainTaskQueue().get(),
                                                     game.getPeepController().get(), game.getBattleController().get(),
                                                     game.getCombatController().get(), game.getPvpController().get(),
                                                     game.getTipController().get(),
                                                     game.getCollectablesPackController().get(),
                                                     game.getSocialController().get(), game.getTutorialWrapper().get(),
                                                     game.getCampaignMissionController().get(),
                                                     game.getSpaceMap().get(), game.getParallaxController().get(),
                                                     game.getDynamicTipController().get(),
                                                     game.dynamicDialogController().get(),
                                                     game.getCutsceneController().get(),
                                                     game.reengagementController().get(),
                                                     game.getBuildingAnimationController().get(),
                                                     game.getBonusHelper().get(), game.getMerchant().get()}) {
    EXPECT_TRUE(owned);
  }
  EXPECT_FALSE(game.getPlayer()) << "the player comes from the start task and the loads";
  EXPECT_FALSE(game.getDailygoalsController()) << "every load builds the daily goals";
  EXPECT_FALSE(game.getShipDesigner()) << "built on its first show";
  EXPECT_FALSE(game.isShipDesignerShowing());
}

TEST_F(GameTest, MapObjectsAreListedAndIndexedByTheirType) {
  // The thing is placed between the two warehouses, so the full list and the type list differ and
  // each must keep its own order.
  auto a = place<Depot>("warehouse", {1, 1});
  auto t = place<Thing>("thing", {2, 2});
  auto b = place<MainDepot>("main_warehouse", {3, 3});
  EXPECT_EQ(game().getMapObjects(), (GameController::MapObjectList{a, t, b}));
  EXPECT_EQ(game().getMapObjectsOfType("warehouse"), (GameController::MapObjectList{a, b}))
      << "a subclass inherits its base's type";
  EXPECT_EQ(game().getMapObjectById("thing"), t);
  // This lookup goes by class, not by type string: the main depot matches because its class
  // derives from Warehouse.
  EXPECT_EQ(game().getMapObjectsOfInstance(Warehouse::staticClass()), (GameController::MapObjectList{a, b}));
  EXPECT_TRUE(colony()->getMap()->isOnMap(*t));

  const auto& none = game().getMapObjectsOfType("garage");
  EXPECT_TRUE(none.empty());
  // Comparing addresses shows that asking for an unknown type does not add a list for it.
  EXPECT_EQ(&none, &game().getMapObjectsOfType("alien_hive")) << "one shared empty list";

  // Removal takes the object out of the list, the type index and the map, but does not call
  // destroy. Whoever wants it gone must destroy it separately.
  game().removeMapObject(t);
  EXPECT_EQ(t->destroyed, 0) << "unregistering leaves the object alive";
  EXPECT_FALSE(colony()->getMap()->isOnMap(*t));
  EXPECT_TRUE(game().getMapObjectsOfType("thing").empty());
  EXPECT_EQ(game().getMapObjects(), (GameController::MapObjectList{a, b}));
}

TEST_F(GameTest, TypeListsKeepEachTypesObjectsInPlacementOrderHoweverTheTypesTakeTurns) {
  // Runs of one type, types taking turns, objects the load's check has accepted already, a
  // removal, and every list emptied by destroying all objects: after each step a type's list
  // holds that type's registered objects in the order they were placed.
  std::vector<std::pair<std::string, GameController::MapObjectPtr>> registered;
  // Rebuilds the expected list from the test's own record, so each step is compared with a plain
  // model: filter by type, keep the placement order.
  auto expectLists = [&](const std::string& step) {
    for (const std::string type : {"warehouse", "thing"}) {
      GameController::MapObjectList want;
      for (const auto& [t, o] : registered) {
        if (t == type) want.push_back(o);
      }
      EXPECT_EQ(game().getMapObjectsOfType(type), want) << step << ": " << type;
    }
  };
  int next = 0;
  // Places one object by either route and records it. An ASSERT in here leaves only the lambda, so
  // a failed placement also shows later as a mismatch in the lists.
  auto add = [&](const std::string& type, bool accepted) {
    const MapPair cell{double(next), double(next)};  // the diagonal of the 20 x 20 grid's first row
    // Cells are never used twice, not even after a removal. The test places 15 objects in all,
    // which fits the 20 cells of the diagonal.
    ++next;
    GameController::MapObjectPtr o;
    if (type == "warehouse") o = std::make_shared<Depot>("warehouse", cell);
    else o = std::make_shared<Thing>("thing", cell);
    colony();
    if (accepted) {
      // The accepted route is meant for objects whose cell was checked beforehand, so the test
      // makes that check itself before using it.
      ASSERT_TRUE(colony()->getMap()->canPlaceObject(*o, o->getCellPos()));
      game().addAcceptedMapObject(o);
    } else {
      game().addMapObject(o);
    }
    ASSERT_TRUE(colony()->getMap()->isOnMap(*o));
    registered.emplace_back(type, o);
  };
  for (const char* type : {"warehouse", "warehouse", "thing", "warehouse", "thing", "thing", "warehouse"}) add(type, false);
  expectLists("placed");
  for (const char* type : {"thing", "thing", "warehouse", "thing"}) add(type, true);
  expectLists("accepted");
  // Index 3 is the third of the four warehouses placed in the first run. Taking it from the middle
  // shows that the later ones move up without changing order, and the warehouse added next must
  // come last.
  game().removeMapObject(registered[3].second);
  registered.erase(registered.begin() + 3);
  add("warehouse", false);
  expectLists("after a removal");
  game().destroyAllObjects();
  registered.clear();
  expectLists("destroyed");
  // After everything was destroyed the type lists are empty but may still exist, so both routes
  // are tried again on them.
  add("warehouse", true);
  add("thing", false);
  add("warehouse", false);
  expectLists("placed again");
  EXPECT_EQ(game().getMapObjects().size(), registered.size());
}

TEST_F(GameTest, TheSelectionPanelHookFindsTheControllerOfNowAndNeverMakesOne) {
  auto thing = place<Thing>("thing", {1, 1});
  // Taken as a copy, because the same function must still be callable after the services are
  // reset.
  const auto hook = UiHooks::get().refreshSelectionPanel;
  ASSERT_TRUE(hook);
  hook(*thing);  // a controller without a HUD: nothing to refresh
  // Drops the controller. The hook has to look the controller up at each call, for one that had
  // kept the old controller would now reach a destroyed object.
  kelmora::Services::get().resetAll();
  hook(*thing);
  EXPECT_FALSE(GameController::exists()) << "the hook must not build a controller";
  game();
  hook(*thing);
  EXPECT_TRUE(GameController::exists());
}

TEST_F(GameTest, AnObjectOnAnOccupiedCellIsDestroyedAndNotRegistered) {
  auto first = place<Depot>("warehouse", {4, 4});
  {
    // The switch holds for this block only. The failed placement must not register its object
    // either, since the lists at the end hold the first warehouse alone.
    kelmora::ScopedSwitch debug("_DEBUG");
    EXPECT_THROW(place<Depot>("warehouse", {4, 4}), std::exception) << "a debug build stops at the assertion";
  }
  kelmora::Assertions::installSwitch();  // a release build goes on
  auto second = place<Depot>("warehouse", {4, 4});
  // The caller still gets its pointer back, but the object has been destroyed once and is in no
  // list. The object that held the cell first keeps it.
  EXPECT_EQ(second->destroyed, 1);
  EXPECT_EQ(game().getMapObjects(), (GameController::MapObjectList{first}));
  EXPECT_EQ(game().getMapObjectsOfType("warehouse"), (GameController::MapObjectList{first}));
}

TEST_F(GameTest, TheClosestObjectOfATypeByManhattanDistanceFirstRegisteredOnTies) {
  // The third argument is the position used for distances, separate from the cell. From (0, 0) the
  // warehouses lie 100, 10 and 10 away, and the thing at distance 0 must not win because its type
  // differs.
  auto far = place<Depot>("far", {1, 1}, {100, 0});
  auto tieA = place<Depot>("tie_a", {2, 2}, {10, 0});
  auto tieB = place<Depot>("tie_b", {3, 3}, {0, 10});
  place<Thing>("near_but_other_type", {4, 4}, {0, 0});
  struct Case {
    const char* name;
    std::string_view type;
    GameController::ObjectFilter filter;
    GameController::MapObjectPtr expected;
  };
  // An empty filter accepts every object. With tie_a filtered out, tie_b at the same distance of
  // 10 is next.
  const Case cases[] = {
      {"equal distances: first registered", "warehouse", {}, tieA},
      {"filter skips the nearest", "warehouse", [&](const auto& o) { return o != tieA; }, tieB},
      {"filter rejects all", "warehouse", [](const auto&) { return false; }, nullptr},
      {"type without objects", "garage", {}, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game().getClosestObject(c.type, {0, 0}, c.filter), c.expected) << c.name;
  }
  // From (99, 0) the distances are 1 to far, 89 to tie_a and 99 + 10 = 109 to tie_b.
  EXPECT_EQ(game().getClosestObject<Depot>({99, 0}), far) << "by the class's TYPE";
}

TEST_F(GameTest, TheMainWarehouseIsCachedUntilForgottenOrGone) {
  // A search that finds nothing is not remembered: the warehouse placed afterwards is found
  // without a reset.
  EXPECT_FALSE(game().getMainWarehouse());
  place<Depot>("warehouse", {1, 1});
  auto main = place<MainDepot>("main_warehouse", {2, 2});
  EXPECT_EQ(game().getMainWarehouse(), main);
  game().removeMapObject(main);
  // Removing the object does not touch the cache, so code that removes the main warehouse must
  // also call resetMainWarehouse, or it keeps getting the removed one.
  EXPECT_EQ(game().getMainWarehouse(), main) << "the cache holds until reset";
  game().resetMainWarehouse();
  EXPECT_FALSE(game().getMainWarehouse());
}

TEST_F(GameTest, DestroyingAllObjectsEmptiesEveryRegistryButKeepsTheTypeLists) {
  auto main = place<MainDepot>("main_warehouse", {2, 2});
  auto unit = std::make_shared<Thing>("peep", MapPair{0, 0});
  // Units have a registry of their own and do not appear among the map objects, so
  // destroyAllObjects has to empty both.
  game().addUnit(unit);
  // Besides checking the lookup, this fills the cache. Without it the last check would pass even
  // if destroying left a stale entry behind.
  EXPECT_EQ(game().getMainWarehouse(), main);
  game().destroyAllObjects();
  EXPECT_EQ(main->destroyed, 1);
  EXPECT_EQ(unit->destroyed, 1);
  EXPECT_TRUE(game().getMapObjects().empty());
  EXPECT_TRUE(game().getUnits().empty());
  EXPECT_TRUE(game().getMapObjectsOfType("warehouse").empty());
  EXPECT_FALSE(colony()->getMap()->isOnMap(*main));
  EXPECT_FALSE(game().getMainWarehouse()) << "the destroyed warehouse is not handed out";
}

TEST_F(GameTest, ClearingTheMapDeselectsThenDestroysNewestFirst) {
  std::vector<std::string> order;
  // Notes each destruction, and whether a selection still stood at the time.
  struct Logged : Thing {
    using Thing::Thing;
    std::vector<std::string>* order = nullptr;
    void destroy() override {
      // Reads the selection at the moment of destruction, which a check after clearMap could not
      // tell apart from a selection dropped too late.
      const bool selection = static_cast<bool>(GameController::instance().getMapController()->getBuildingSelector()->getSelected());
      if (order) order->push_back(getId().asString() + (selection ? " while selected" : ""));
      Thing::destroy();
    }
  };
  // The oldest object, so destroyed last: selected, it stands until the selection is dropped.
  auto farm = place<fakes::FakeBuilding>("farm", {1, 6});
  const auto& selector = colony()->getBuildingSelector();
  selector->select(farm);
  ASSERT_EQ(selector->getSelected(), farm);
  // The pointer is set after placing, and it points to the local list, which outlives the clearMap
  // call that writes to it.
  place<Logged>("a", {1, 2})->order = &order;
  place<Logged>("b", {1, 4})->order = &order;
  for (const char* id : {"u1", "u2"}) {
    auto unit = std::make_shared<Logged>(id, MapPair{});
    unit->order = &order;
    game().addUnit(unit);
  }
  game().clearMap();
  // Both registries are walked backwards, map objects before units: a, b gives b, a, then u1, u2
  // gives u2, u1. A selection dropped too late would show as "b while selected".
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "u2", "u1"})) << "the selection went before anything was destroyed";
  EXPECT_FALSE(selector->getSelected());
  EXPECT_EQ(farm->destroyed, 1);
  EXPECT_TRUE(game().getMapObjects().empty());
  EXPECT_TRUE(game().getUnits().empty());
}

using Site = fakes::FakeSite;

TEST_F(GameTest, ConstructionResourcesAreSummedIntoOneSharedRecord) {
  colony();
  game().addMapObject(std::make_shared<Site>("a", MapPair{1, 1}, Value::record({{"steel", 3}, {"glass", 1}})));
  game().addMapObject(std::make_shared<Site>("b", MapPair{2, 2}, Value::record({{"steel", 2}})));
  place<Depot>("warehouse", {3, 3});
  // The two sites ask for 3 and 2 steel, which makes 5, and only the first asks for glass. The
  // warehouse adds nothing.
  const Value& first = game().getResourcesForConstruction();
  EXPECT_EQ(first["steel"], Value(5));
  EXPECT_EQ(first["glass"], Value(1));
  const Value& again = game().getResourcesForConstruction();
  // Since the record is shared, a caller that keeps the reference sees it change on the next call.
  // If it were not cleared first, the steel would read 10 here.
  EXPECT_EQ(again.identity(), first.identity()) << "the same record, refilled";
  EXPECT_EQ(again["steel"], Value(5)) << "cleared before it is refilled";
}

TEST_F(GameTest, HudButtonStateReachesTheBuildMenuAndTheSpaceHudOnceTheyExist) {
  auto hud = std::make_shared<HudController>();
  game().setHudController(hud);
  // The state is set before the space HUD exists, so the controller has to keep it and hand it
  // over on the later refresh.
  game().setUIState(Value::record({{"space_button", true}, {"home_button", false}}));

  auto menu = hud->getMainBottomHud()->getBuildMenuController();
  game().getSpaceMap()->setSpaceHud(std::make_shared<SpaceHud>());
  game().getSpaceMap()->getSpaceHud()->show(false);
  game().refreshUIState();
  EXPECT_TRUE(menu->getSpaceMapButton()->isShowing());
  EXPECT_TRUE(game().getSpaceMap()->getSpaceHud()->isButtonHidden("home"));

  kelmora::test::LogCapture capture;
  // warp_button is a key the controller does not know. It logs an error for it and carries on with
  // space_button, which now hides the button shown before.
  game().setUIState(Value::record({{"warp_button", true}, {"space_button", false}}));
  EXPECT_TRUE(capture.containsFrom("korvane.game.GameController", "FTUE set ui state to errorneous or unimplemented state"));
  EXPECT_FALSE(menu->getSpaceMapButton()->isShowing()) << "the other keys still apply";
  EXPECT_EQ(game().getUIState()["warp_button"], Value(true)) << "the unknown key stays in the state";

  // The state still says space_button is false; the switch overrides it on refresh without
  // changing it.
  kelmora::ScopedSwitch unlocked("_UNLOCKED");
  game().refreshUIState();
  EXPECT_TRUE(menu->getSpaceMapButton()->isShowing()) << "_UNLOCKED shows every button";
}

TEST_F(GameTest, TheSpaceMapsOwnHudTakesTheHudFlagsWhenItIsFirstBuilt) {
  game().setHudController(std::make_shared<HudController>());
  game().setUIState(Value::record({{"home_button", false}, {"spacecraft_button", false}, {"spacestation_button", true}}));
  // The first request builds the HUD, and it takes the flags set earlier without a refreshUIState
  // call, unlike a HUD handed in with setSpaceHud. The state key home_button becomes the HUD's
  // button name home.
  auto spaceHud = game().getSpaceMap()->getSpaceHud();
  spaceHud->show(false);
  EXPECT_TRUE(spaceHud->isButtonHidden("home"));
  EXPECT_TRUE(spaceHud->isButtonHidden("spacecraft"));
  EXPECT_TRUE(spaceHud->isButtonShown("spacestation"));
}

TEST_F(GameTest, StartWithoutReadinessOnlyLeavesItsBreadcrumb) {
  kelmora::platform::ScopedDeviceFacts phone(kelmora::platform::FakeDeviceFacts::asIPhone());
  auto facebook = offer("FacebookBridge.ios");
  SyncWatch watch;
  // Without the argument a start does not make the game ready, so the stop that follows has no
  // sync to end and saves nothing.
  game().start();
  EXPECT_FALSE(game().isGameReady());
  EXPECT_FALSE(game().getSyncController()->hasSaveTimer()) << "the sync does not start";
  game().stop();
  EXPECT_EQ(watch.saves(), 0u);

  game().start(true);
  // A later start without the argument does not take readiness back.
  game().start();
  EXPECT_TRUE(game().isGameReady()) << "readiness stays";
  EXPECT_TRUE(game().getSyncController()->hasSaveTimer()) << "the sync runs";
  // There have been three starts by now but only two activations, because the first, unready one
  // sent none.
  EXPECT_EQ(std::count_if(facebook->calls.begin(), facebook->calls.end(),
                          [](const auto& c) { return c.operation == "activateApp"; }),
            2) << "the social network hears of every start";
  game().reengagementController()->addToQueue(600, "DAILY", 2, "x");
  game().start();
  EXPECT_TRUE(game().reengagementController()->getQueue().empty()) << "pending notifications are cancelled";
}

TEST_F(GameTest, StartAndStopLeaveBreadcrumbsReadyOrNot) {
  kelmora::platform::ScopedDeviceFacts phone(kelmora::platform::FakeDeviceFacts::asIPhone());
  auto crash = offer("CrashlyticsBridge.ios");
  // Breadcrumbs reach the crash bridge only through this logging, so it is enabled before the
  // first start.
  kelmora::Analytics::instance().enableCrashlyticsLogging(true);
  game().start();
  game().stop();
  game().start(true);
  game().stop();
  std::vector<std::string> lines;
  // A call without arguments becomes an empty line instead of being skipped, so an unexpected call
  // would still break the comparison.
  for (const auto& c : crash->calls) lines.push_back(c.args.empty() ? "" : c.args[0].toString());
  EXPECT_EQ(lines, (std::vector<std::string>{"starting game", "stopping game", "starting game", "stopping game"}));
}

TEST_F(GameTest, StopSavesStopsTheSyncAndTheLoopsThenSchedulesNotifications) {
  kelmora::platform::ScopedDeviceFacts android(kelmora::platform::FakeDeviceFacts::asAndroid());
  auto notifications = offer("NotificationsBridge.android");
  player();
  game().start(true);
  game().startUpdates();
  ASSERT_TRUE(game().getSyncController()->hasSaveTimer());
  // Forgets what the start sent, so that the list below holds the calls of the stop alone.
  notifications->calls.clear();
  game().stop();
  EXPECT_FALSE(game().getSyncController()->hasSaveTimer()) << "the sync stops";
  EXPECT_FALSE(game().isRunning());
  // Daily, weekly and monthly: one notification each.
  EXPECT_EQ(operations(*notifications),
            (std::vector<std::string>{"cancelAllLocalNotifications", "scheduleLocalNotification",
                                      "scheduleLocalNotification", "scheduleLocalNotification"}));
}

TEST_F(GameTest, AndroidBackAndExitListenersAreInstalledOnceByAReadyStart) {
  kelmora::platform::ScopedDeviceFacts android(kelmora::platform::FakeDeviceFacts::asAndroid());
  auto app = offer("MobileAppBridge.android");
  auto dialogs = offer("DialogBridge.android");
  game().start(true);
  game().start();
  game().start(true);
  // The order matters below: call 0 carries the back handler and call 1 the exit handler. Three
  // starts, two of them with the ready argument, must give one pair.
  ASSERT_EQ(operations(*app), (std::vector<std::string>{"setBackButtonListener", "setExitListener"}));
  // Both handlers are copied out as values, so they can still be called after the recorded calls
  // are cleared.
  Value back = app->calls[0].args[0];
  Value exit = app->calls[1].args[0];

  EXPECT_EQ(back.call(), Value(true)) << "the press counts as handled";
  ASSERT_EQ(operations(*dialogs), (std::vector<std::string>{"showExitConfirmation"}));
  EXPECT_EQ(dialogs->calls[0].args[0].toString(), "Leave");
  EXPECT_EQ(dialogs->calls[0].args[1].toString(), "Are you sure you want to leave?");

  auto& combat = *game().getCombatController();
  // Updating by exactly COUNTDOWN runs off the opening countdown, after which the controller
  // counts as in combat and the back button changes its meaning.
  combat.loadConfig({}, Value::record({{"time", 60}, {"pvp", true}}));
  combat.update(CombatController::COUNTDOWN);
  ASSERT_TRUE(combat.isInCombat());
  EXPECT_EQ(back.call(), Value(true));
  EXPECT_TRUE(combat.isPausedByPopup()) << "the combat's pause popup";
  EXPECT_EQ(dialogs->calls.size(), 1u) << "in a battle the back button goes to the combat";
  // Ends the battle so that the exit handler is tried in the normal state.
  combat.close();

  app->calls.clear();
  ASSERT_TRUE(game().getSyncController()->hasSaveTimer());
  // Leaving by the exit handler stops the sync itself and then asks the platform to exit.
  exit.call();
  EXPECT_FALSE(game().getSyncController()->hasSaveTimer()) << "the sync stops";
  EXPECT_EQ(operations(*app), (std::vector<std::string>{"exitApp"}));
}

TEST_F(GameTest, TheDesktopInstallsNoAndroidListeners) {
  auto app = offer("MobileAppBridge.ios");
  // A ready start, so readiness is not what holds the listeners back.
  game().start(true);
  EXPECT_TRUE(app->calls.empty());
}

TEST_F(GameTest, UpdatesStartAndStopOnceEach) {
  game().stopUpdates();
  EXPECT_FALSE(game().isRunning());
  game().startUpdates();
  // Starts are not counted: after two of them a single stop ends the loops. A stop before any
  // start, or a second one, does nothing.
  game().startUpdates();
  EXPECT_TRUE(game().isRunning());
  game().stopUpdates();
  game().stopUpdates();
  EXPECT_FALSE(game().isRunning());
}

TEST_F(GameTest, ResumingAfterMoreThanTwoMinutesOutsideTheSpaceMapReloadsTheSave) {
  kelmora::platform::ScopedDeviceFacts android(kelmora::platform::FakeDeviceFacts::asAndroid());
  config().set("background_time_before_reload", 120);
  struct Case {
    const char* name;
    double away;
    bool spaceMap;
    bool reload;
  };
  const Case cases[] = {
      {"119 s", 119, false, false},
      {"121 s", 121, false, true},
      {"121 s on the space map", 121, true, false},
  };
  for (const auto& c : cases) {
    // Fetched anew in every round, because the reset at the end of the loop drops the controller
    // this reference points to.
    auto& game = GameController::instance();
    game.start(true);
    if (c.spaceMap) game.getSpaceMap()->enable();
    // Raised by hand as a marker. A reload on resume lowers it, so it must still be up exactly in
    // the cases without a reload.
    game.getSyncController()->_lockReload = true;
    kelmora::platform::device().notifyPause();
    EXPECT_FALSE(game.getSyncController()->hasSaveTimer()) << c.name << ": the sync stops";
    // The time away is measured on the device clock. With the limit at 120 s, 119 stays below it
    // and 121 passes it; on the space map even 121 does not reload.
    deviceClock->advance(c.away);
    kelmora::platform::device().notifyResume();
    EXPECT_EQ(game.getSyncController()->_lockReload, !c.reload) << c.name;
    EXPECT_TRUE(game.getSyncController()->hasSaveTimer()) << c.name << ": the login runs again";
    kelmora::Services::get().resetAll();
    // The reset also drops the config, so the limit has to be set again for the next round.
    config().set("background_time_before_reload", 120);
  }
}

TEST_F(GameTest, GameTimeFollowsThePlayersAdjustment) {
  EXPECT_EQ(game().getTime(), game().getUTCTime()) << "no player: no adjustment";
  // The call takes the wanted time, not the difference. Now + 3600 is stored as an adjustment of
  // 3600, which is then added to the UTC time.
  player()->setTimeAdjustment(game().getUTCTime() + 3600);
  EXPECT_EQ(player()->getTimeAdjustment(), 3600);
  EXPECT_EQ(game().getTime(), game().getUTCTime() + 3600);
  // The stored difference stays fixed while the clock moves, so 10 s on the wall clock are 10 s of
  // game time.
  wall->advance(10);
  EXPECT_EQ(game().getTime(), 1'700'000'010 + 3600);

  // Empty until a server time is known, so callers must check it before using it.
  EXPECT_FALSE(game().getServerTimestamp());
  game().getSyncController()->_lastServerTimestamp = 1'700'000'100;
  EXPECT_EQ(game().getServerTimestamp(), 1'700'000'100);

  kelmora::Clocks::setTimeZoneOffset(7200);
  EXPECT_EQ(GameController::getTimezone(), 7200);
}

TEST_F(GameTest, RedeemedCodesPayCreditsAndScraps) {
  struct Case {
    Value payload;
    double credits;
    double scraps;
  };
  // At most one reward is paid per code. Coins come before credits, so 5 is paid and not 9 or 14,
  // and scraps are paid only when no other reward key is there. A stamina entry blocks the scraps
  // even at 0, since its presence counts and not its amount.
  const Case cases[] = {
      {Value::record({{"coins", 5}, {"credits", 9}}), 5, 0},
      {Value::record({{"credits", 9}}), 9, 0},
      {Value::record({{"stamina", 0}, {"scraps", 7}}), 0, 0},
      {Value::record({{"scraps", 7}}), 0, 7},
      {Value::table(), 0, 0},
  };
  game().codeRedeemed(Value::record({{"coins", 5}}));  // no player: nothing
  for (const auto& c : cases) {
    // A new player per case starts with empty balances, so no case sees the payment of the one
    // before.
    game().setPlayer(std::make_shared<Player>());
    game().codeRedeemed(c.payload);
    EXPECT_EQ(game().getPlayer()->getCredits(), c.credits) << c.payload.toString();
    EXPECT_EQ(game().getPlayer()->getScraps(), c.scraps) << c.payload.toString();
  }
}

// Presses a button of the newest popup.
void press(const std::string& button) {
  // A failed ASSERT leaves this helper only, and the calling test goes on. The newest popup is the
  // one pressed, which matters once one popup opens another.
  ASSERT_FALSE(Popup::shown().empty());
  Popup::shown().back()->press(button);
}

TEST_F(GameTest, TheRatePopupComesUntilThePlayerAnswers) {
  Popup::shown().clear();
  player();
  game().rateApp();
  ASSERT_EQ(Popup::shown().size(), 1u);
  EXPECT_EQ(Popup::shown()[0]->getTitle()->get(), "Hey!");
  EXPECT_EQ(Popup::shown()[0]->getLayer(), "system");
  EXPECT_FALSE(Popup::shown()[0]->hasCancelButton());
  press("no");
  EXPECT_TRUE(Popup::shown().empty());
  // The answer is stored on the player, which is why the new player set below is asked again.
  EXPECT_EQ(player()->getRateState(), Player::RATE_STATE::Ignore);
  game().rateApp();
  EXPECT_TRUE(Popup::shown().empty()) << "after Nah never again";

  game().setPlayer(std::make_shared<Player>());
  game().rateApp();
  // The first popup closes and the manual rating popup takes its place, so there is still one. The
  // player counts as rated from this press on, whatever the second popup is answered with.
  press("yes");
  ASSERT_EQ(Popup::shown().size(), 1u) << "the desktop asks for a manual rating";
  EXPECT_EQ(Popup::shown()[0]->getTitle()->get(), "Rate us!");
  EXPECT_EQ(player()->getRateState(), Player::RATE_STATE::Rated) << "rated at once";
  press("no");
  game().rateApp();
  EXPECT_TRUE(Popup::shown().empty()) << "after Yeah! and Not now never again";
}

TEST_F(GameTest, RatingOnAPhoneUsesTheStore) {
  Popup::shown().clear();
  config().set("android_package_id", "com.example.korvane");
  config().set("itunes_app_id", "123");
  struct Case {
    const char* name;
    std::shared_ptr<kelmora::platform::FakeDeviceFacts> device;
    const char* bridge;
    Value canReview;
    std::vector<std::string> calls;
    Value arg;
  };
  const Case cases[] = {
      {"Android: the rating page", kelmora::platform::FakeDeviceFacts::asAndroid(), "MobileAppBridge.android", false,
       {"openRatingPage"}, "com.example.korvane"},
      {"new iOS: the in-app review", kelmora::platform::FakeDeviceFacts::asIPhone(), "MobileAppBridge.ios", true,
       {"canRequestReview", "requestReview"}, Value()},
      {"old iOS: the review for the app id", kelmora::platform::FakeDeviceFacts::asIPhone(), "MobileAppBridge.ios",
       false, {"canRequestReview", "requestReview"}, "123"},
  };
  // The three cases lead to different bridge calls: Android opens the rating page by package id,
  // while iOS asks first whether a review is possible and passes the app id only when the answer
  // is no.
  for (const auto& c : cases) {
    kelmora::platform::ScopedDeviceFacts device(c.device);
    auto app = offer(c.bridge);
    // The fake gives this result to any call, and the iOS branch reads it as the answer to
    // canRequestReview.
    app->result = c.canReview;
    game().setPlayer(std::make_shared<Player>());
    game().rateApp();
    press("yes");
    // Pressed only if the first answer opened a second popup; the helper would fail on an empty
    // list.
    if (!Popup::shown().empty()) press("yes");
    EXPECT_EQ(operations(*app), c.calls) << c.name;
    // The in-app review may come without arguments, so the last argument is compared only when
    // there is one.
    if (!app->calls.empty() && !app->calls.back().args.empty()) {
      EXPECT_EQ(app->calls.back().args[0], c.arg) << c.name;
    }
    EXPECT_TRUE(Popup::shown().empty()) << c.name;
    kelmora::Services::get().resetAll();
    config().set("android_package_id", "com.example.korvane");
    config().set("itunes_app_id", "123");
  }
}

TEST_F(GameTest, HapticFeedbackOnlyOnPhonesWhileAllowed) {
  {
    auto app = offer("MobileAppBridge.ios");
    game().performHapticFeedback(2);
    EXPECT_TRUE(app->calls.empty()) << "the desktop has none";
  }
  // The reset discards the controller used on the desktop, so the phone part begins with a new one
  // and a bridge without calls.
  kelmora::Services::get().resetAll();
  kelmora::platform::ScopedDeviceFacts phone(kelmora::platform::FakeDeviceFacts::asIPhone());
  auto app = offer("MobileAppBridge.ios");
  game().performHapticFeedback(2);
  ASSERT_EQ(operations(*app), (std::vector<std::string>{"performHapticFeedback"}));
  EXPECT_EQ(app->calls[0].args[0], Value(2));
  // After this the call with 3 must not reach the bridge, so the count stays at the one call made
  // with 2.
  game().enableVibration(false);
  game().performHapticFeedback(3);
  EXPECT_EQ(app->calls.size(), 1u);
}

TEST_F(GameTest, TheLocationIsNeverKnownAndItsPopupShowsOncePerView) {
  bool answered = false;
  game().queryLocation([&](bool success, const Value&, const Value&) {
    answered = true;
    EXPECT_FALSE(success);
  });
  // The callback has already run when queryLocation returns, so callers must be ready for the
  // answer within the call.
  EXPECT_TRUE(answered);

  Popup::shown().clear();
  // Without a view there is nothing to attach the popup to, and the call does nothing.
  game().showLocationPermissionsPopup(nullptr);
  EXPECT_TRUE(Popup::shown().empty());
  PopupView view;
  game().showLocationPermissionsPopup(&view);
  // The popup is kept in the view under loc_popup. While it is open there, a second call for the
  // same view adds nothing.
  game().showLocationPermissionsPopup(&view);
  ASSERT_EQ(Popup::shown().size(), 1u);
  auto popup = view.find("loc_popup");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getTitle()->get(), "We were unable to locate you");
  ASSERT_EQ(popup->getButtons().size(), 1u);
  EXPECT_EQ(popup->getButtons()[0].id, "location_ok");
  popup->press("location_ok");
  game().showLocationPermissionsPopup(&view);
  // One popup means that the closed one left the list and a new one came. Without the new one the
  // count would be 0.
  EXPECT_EQ(Popup::shown().size(), 1u) << "a closed popup no longer blocks a new one";
  Popup::shown().clear();
}

// A map object that also reports exoskeleton powers, so the notice can be tested without real
// items. It serves as a building on the map and as a unit, and an empty list stands for no
// exoskeleton.
struct ExoHolder : Thing, ExoskeletonPowerSource {
  ExoHolder(const std::string& id, MapPair cell, std::vector<double> powers) : Thing(id, cell), powers(std::move(powers)) {}
  // Visits one value per exoskeleton, in the order given.
  void forEachExoskeletonPower(const std::function<void(double)>& visit) const override {
    for (double p : powers) visit(p);
  }
  std::vector<double> powers;
};

// Puts the game on Android with known rates and messages. The device facts are a member, so they
// are in force before the constructor body offers the bridge and until the fixture goes away.
struct ReengagementTest : GameTest {
  std::shared_ptr<kelmora::RecordingBridge> notifications;
  kelmora::platform::ScopedDeviceFacts android{kelmora::platform::FakeDeviceFacts::asAndroid()};
  ReengagementTest() {
    config().set("exoskeleton_power_recharge_per_sec", 0.002361111111111111);
    // With a maximum of 17 and this rate, a power of 16 is full again after 1 / 0.00236, or about
    // 423.5 s.
    config().set("items", Value::record({{"exoskeleton", Value::record({{"data", Value::record({{"max_power", 17}})}})}}));
    Value buckets = Value::table();
    // Every bucket has two messages, and either may be picked, so the tests check only the start
    // of the text.
    for (const char* b : {"exoskeletons_ready", "daily", "weekly", "monthly"}) {
      buckets.set(b, Value::record({{"msgs", Value::list({std::string(b) + " 1", std::string(b) + " 2"})}}));
    }
    config().set("reengagement", buckets);
    notifications = offer("NotificationsBridge.android");
  }
  std::vector<std::string> categories() {
    std::vector<std::string> out;
    for (const auto& e : game().reengagementController()->getQueue()) out.push_back(e.category);
    return out;
  }
  // One full start and stop. The start empties the queue, so repeated calls within a test do not
  // pile up entries.
  void schedule() {
    game().start(true);
    game().stop();
  }
};

TEST_F(ReengagementTest, DailyWeeklyAndMonthlyAreAlwaysQueuedTheExoskeletonsOnlyWhenWorthIt) {
  player();
  struct Case {
    const char* name;
    std::vector<double> powers;
    bool exoskeleton;
  };
  const Case cases[] = {{"no exoskeleton", {}, false}, {"all full", {17, 17}, false}, {"one at 16", {17, 16}, true}};
  for (const auto& c : cases) {
    // Removes the holder of the last case, which frees cell (1, 1) and keeps its powers from
    // counting again.
    game().destroyAllObjects();
    colony();
    game().addMapObject(std::make_shared<ExoHolder>("garage", MapPair{1, 1}, c.powers));
    schedule();
    std::vector<std::string> expected{"DAILY", "WEEKLY", "MONTHLY"};
    // The exoskeleton entry stands at the front of the queue, ahead of the three that are always
    // there.
    if (c.exoskeleton) expected.insert(expected.begin(), "EXOSKELETON_FULL");
    EXPECT_EQ(categories(), expected) << c.name;
  }
  // The last case left four entries, so the indexes are 0 for the exoskeletons, then daily, weekly
  // and monthly. Daily is 86400 s, and monthly is 28 of those days, 28 * 86400 = 2419200.
  const auto& queue = game().reengagementController()->getQueue();
  EXPECT_NEAR(queue[0].time, 423.5, 0.5) << "one power at the shipped rate";
  EXPECT_EQ(queue[0].priority, 1);
  EXPECT_EQ(queue[1].time, 86400);
  EXPECT_EQ(queue[2].priority, 3);
  EXPECT_EQ(queue[3].time, 2419200);
  EXPECT_EQ(queue[3].singularMessage.asString().rfind("monthly ", 0), 0u) << queue[3].singularMessage.toString();
  EXPECT_EQ(game().reengagementController()->getScheduled().size(), 4u) << "each in a bucket of its own";
}

TEST_F(ReengagementTest, CarriedExoskeletonsCountToo) {
  player();
  // Registered as a unit and not on the map, so the search for powers has to cover units as well.
  // A power of 10 is below the maximum of 17.
  game().addUnit(std::make_shared<ExoHolder>("peep", MapPair{}, std::vector<double>{10}));
  schedule();
  ASSERT_FALSE(categories().empty());
  EXPECT_EQ(categories()[0], "EXOSKELETON_FULL");
}

TEST_F(GameTest, TheDesktopOnlyClearsTheReengagementQueue) {
  player();
  // Left over from before the start, so an empty queue at the end shows that the desktop clears
  // entries and adds none.
  game().reengagementController()->addToQueue(5, "DAILY", 2, "x");
  game().start(true);
  game().stop();
  EXPECT_TRUE(game().reengagementController()->getQueue().empty());
  EXPECT_TRUE(game().reengagementController()->getScheduled().empty());
}

TEST_F(GameTest, ResidentsComeWithoutWaitWhileThePopulationIsSmall) {
  config().set("resident_creation_time", 30);
  config().set("initial_residents", 4);
  // No update has run, so the timer is at 0 and far from the 30 s wait. The small population alone
  // allows these residents.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(game().canCreateResident());
  EXPECT_EQ(game().getTimeSinceLastResidentCreation(), 0);
  kelmora::ScopedSwitch debug("_DEBUG");
  kelmora::ScopedSwitch instant("_INSTANT_RESIDENT_CREATION");
  // Moves the timer to 5. Creating a resident under the instant switch must leave it there and not
  // set it back to 0.
  game().update(5);
  EXPECT_TRUE(game().canCreateResident());
  EXPECT_EQ(game().getTimeSinceLastResidentCreation(), 5) << "the instant switch leaves the timer alone";
}

TEST_F(GameTest, SettingAPlayerReplacesTheOldOne) {
  auto first = std::make_shared<Player>();
  game().setPlayer(first);
  EXPECT_TRUE(first->isSetUp());
  auto second = std::make_shared<Player>();
  game().setPlayer(second);
  // The old player is taken down when the new one comes, so a player that was replaced must not be
  // used as the current one.
  EXPECT_FALSE(first->isSetUp());
  EXPECT_TRUE(second->isSetUp());
  // Setting the same player must not end with its own teardown, as it would if the old player were
  // taken down after the new one was set up.
  game().setPlayer(second);
  EXPECT_TRUE(second->isSetUp()) << "taking the same player again keeps it";
}

TEST_F(GameTest, TheMapControllerReachesTheSpaceMap) {
  // The space map must be given the same controller object that the colony uses, not one of its
  // own.
  auto controller = colony();
  EXPECT_EQ(game().getSpaceMap()->getMapController(), controller);
}

}  // namespace
}  // namespace korvane::test
