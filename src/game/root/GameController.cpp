/*
 * Builds the game's controllers in a fixed order, steps them through timed loops, and moves the
 * player between the colony and the space map. start() and stop() frame a session: the first hands
 * over to the sync controller, the second saves, ends the loops and queues the local
 * notifications; app pause and resume lead to the same pair. Work that finishes later, such as
 * fades, delays and hooks, mostly captures a weak copy of _alive and does nothing once the
 * destructor has reset it. HUD button flags are kept in _uiState and applied again whenever a HUD
 * is ready to take them.
 */
#include "game/root/GameController.h"

#include "kelmora/achievements/AchievementService.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "game/core/AdsController.h"
#include "game/ui/story/CutsceneController.h"
#include "game/ui/story/DynamicDialogController.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/buildings/MapObjectHooks.h"
#include "game/buildings/MapObjectType.h"
#include "game/core/Merchant.h"
#include "game/root/ParallaxController.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/ReengagementController.h"
#include "game/root/PvpSync.h"
#include "game/root/SyncController.h"
#include "game/core/Tapjoy.h"
#include "game/ui/story/TutorialWrapper.h"
#include "game/core/UiHooks.h"
#include "game/core/Updatable.h"
#include "game/core/WonderBonusHelper.h"
#include "game/battle/BattleController.h"
#include "game/core/special/BuildingAnimationController.h"
#include "game/space/CampaignMissionController.h"
#include "game/core/dailygoals/GameVersioningWrapper.h"
#include "game/colony/MapController.h"
#include "game/buildings/Building.h"
#include "game/buildings/Foundation.h"
#include "game/buildings/Warehouse.h"
#include "game/colony/roads/RoadController.h"
#include "game/colony/special/ReachController.h"
#include "game/colony/view/ExplorationFog.h"
#include "game/workers/peeps/PeepController.h"
#include "game/colony/objects/StoryShips.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/core/player/TipController.h"
#include "game/core/space/PvpController.h"
#include "game/space/PvpBattles.h"
#include "game/space/CombatController.h"
#include "game/space/ReplayController.h"
#include "game/space/SpaceGame.h"
#include "game/space/SpaceMap.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/tools/FormatHelpers.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "platform/core/Cast.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/foundation/tools/GameLoop.h"
#include "platform/core/Assert.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"
#include "game/ui/ShellHooks.h"
#include "game/space/ShipDesigner.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildingSelectionInfo.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/RoadDesignerHud.h"
#include "game/ui/hud/SelectionController.h"
#include "game/space/SpaceHud.h"
#include "game/ui/hud/marketplace/MarketplaceHud.h"
#include "game/ui/notifications/NotificationController.h"
#include "game/ui/popups/ChestClaimPopup.h"
#include "game/ui/popups/MerchantPopup.h"
#include "game/ui/popups/NotEnoughPopup.h"
#include "game/ui/popups/Popup.h"
#include "game/ui/popups/SimulationPopup.h"

namespace korvane {

using kelmora::config;
using kelmora::PlatformBridges;
using kelmora::Value;

namespace {
kelmora::LoggerHandle& log() {
  static kelmora::LoggerHandle l("korvane.game.GameController");
  return l;
}

void breadcrumb(const std::string& text) { kelmora::Analytics::instance().crashlyticsLog(text); }

// Null while there is no HUD or it has no bottom part, which happens in normal play, so callers
// test the result before they use it.
std::shared_ptr<BuildMenuController> buildMenuOf(const GameController& game) {
  const auto& hud = game.getHudController();
  if (!hud || !hud->getMainBottomHud()) return nullptr;
  return hud->getMainBottomHud()->getBuildMenuController();
}

std::shared_ptr<SpaceHud> spaceHudOf(const GameController& game) {
  return game.getSpaceMap() ? game.getSpaceMap()->getSpaceHud() : nullptr;
}

// A HUD button action on the build menu or the space map's HUD.
template <typename Target, typename Getter>
GameController::UIStateAction buttonAction(Getter target, void (Target::*show)(), void (Target::*hide)()) {
  // The target is looked up on each call and not captured, so one static table serves whichever
  // HUD exists at that moment. Without a HUD the action does nothing; the flag stays in _uiState
  // and takes effect at the next refresh.
  return [target, show, hide](GameController& game, bool flag) {
    auto t = target(game);
    if (!t) return;
    ((*t).*(flag ? show : hide))();
  };
}

bool onIOS() { return kelmora::System::instance().getPlatform() == kelmora::System::PLATFORM::IOS; }
bool onAndroid() { return kelmora::System::instance().getPlatform() == kelmora::System::PLATFORM::ANDROID; }
}  // namespace

const std::vector<std::pair<std::string, GameController::UIStateAction>>& GameController::UI_STATE_ACTIONS() {
  // Built once, on the first call, and never changed afterwards, which is why findUIStateAction()
  // may hand out pointers into it. A new button needs only a new row here, on the getter of the
  // HUD that holds it.
  static const std::vector<std::pair<std::string, UIStateAction>> actions = {
      {"merchant_button", buttonAction(buildMenuOf, &BuildMenuController::showMerchantButton, &BuildMenuController::hideMerchantButton)},
      {"leaderboards_button", buttonAction(spaceHudOf, &SpaceHud::showLeaderboardsButton, &SpaceHud::hideLeaderboardsButton)},
      {"dailygoals_button", buttonAction(buildMenuOf, &BuildMenuController::showDailygoalsButton, &BuildMenuController::hideDailygoalsButton)},
      {"marketplace_button", buttonAction(buildMenuOf, &BuildMenuController::showMarketplaceButton, &BuildMenuController::hideMarketplaceButton)},
      {"space_button", buttonAction(buildMenuOf, &BuildMenuController::showSpaceButton, &BuildMenuController::hideSpaceButton)},
      {"build_button", buttonAction(buildMenuOf, &BuildMenuController::showBuildButton, &BuildMenuController::hideBuildButton)},
      {"boost_button", buttonAction(buildMenuOf, &BuildMenuController::showBoostButton, &BuildMenuController::hideBoostButton)},
      {"missions_button", buttonAction(buildMenuOf, &BuildMenuController::showMissionsButton, &BuildMenuController::hideMissionsButton)},
      {"social_button", buttonAction(buildMenuOf, &BuildMenuController::showSocialButton, &BuildMenuController::hideSocialButton)},
      {"home_button", buttonAction(spaceHudOf, &SpaceHud::showHomeButton, &SpaceHud::hideHomeButton)},
      {"spacecraft_button", buttonAction(spaceHudOf, &SpaceHud::showSpacecraftButton, &SpaceHud::hideSpacecraftButton)},
      {"spacestation_button", buttonAction(spaceHudOf, &SpaceHud::showSpacestationButton, &SpaceHud::hideSpacestationButton)},
  };
  return actions;
}

// An exact, case-sensitive match over a short list. The pointer goes into the static table and
// stays valid; null means an unknown name, which refreshUIState() logs.
const GameController::UIStateAction* GameController::findUIStateAction(std::string_view key) {
  for (const auto& [name, action] : UI_STATE_ACTIONS()) {
    if (name == key) return &action;
  }
  return nullptr;
}

// The construction order is part of the design: each controller may use only what was built
// before it, none reads config.game, and none reaches GameController::instance().
namespace {
// The lower layers' reach into the UI shell, the colony map and the root (see UiHooks): the
// shell's own entries, then the root's; each hook finds the current game controller when it runs.
void installUiHooks() {
  installShellHooks();
  auto& hooks = UiHooks::get();
  hooks.deselectBuilding = [] {
    // The controller's destructor does not take these hooks back, so a hook that needs the game
    // asks exists() first and falls through quietly when there is none.
    if (!GameController::exists()) return;
    if (const auto& map = GameController::instance().getMapController()) map->getBuildingSelector()->deselect();
  };
  hooks.newMerchantShip = []() -> std::shared_ptr<kelmora::MapObject> {
    return std::make_shared<MerchantShip>(MerchantShip::mapLayer());
  };
  hooks.rateApp = [] {
    if (GameController::exists()) GameController::instance().rateApp();
  };
  hooks.removeWreckedShip = [] {
    if (GameController::exists()) GameController::instance().removeWreckedShip();
  };
  hooks.openedShipPartPacks = [] {
    if (!GameController::exists()) return 0;
    // A missing game or a missing pack controller both count as 0 opened packs, so the caller
    // needs no case of its own for them.
    const auto& crates = GameController::instance().getCollectablesPackController();
    return crates ? crates->getOpenedShipPartPacks() : 0;
  };
}
}  // namespace

GameController::GameController() {
  // The controllers in their fixed order (the registries, the UI state and the event queue are the
  // members' own defaults).
  _gameVersioningWrapper = std::make_shared<GameVersioningWrapper>();
  _tapjoy = std::make_shared<Tapjoy>();
  _adsController = std::make_shared<AdsController>();
  _mainTaskQueue = std::make_shared<TaskQueue>();
  _peepController = std::make_shared<PeepController>();
  _battleController = std::make_shared<BattleController>();
  _combatController = std::make_shared<CombatController>();
  _pvpController = std::make_shared<PvpBattles>();
  _tipController = std::make_shared<TipController>();
  _collectablesPackController = std::make_shared<CollectablesPackController>();
  _socialController = std::make_shared<KorvaneSocialController>();
  _tutorialWrapper = std::make_shared<TutorialWrapper>();
  _campaignMissionController = std::make_shared<CampaignMissionController>();
  _spaceMap = std::make_shared<SpaceMap>();
  // The space map's HUD takes the HUD flags when it is first built, as the colony's HUD does;
  // without them its first show would offer the buttons that a tutorial step hides.
  {
    std::weak_ptr<bool> alive = _alive;
    // The refresher captures `this` plainly, which is valid only together with the `alive` test:
    // the destructor resets _alive, and from then on lock() gives null.
    _spaceMap->getSpaceHud()->setUIStateRefresher([this, alive] {
      if (alive.lock()) refreshUIState();
    });
  }
  _parallaxController = std::make_shared<ParallaxController>();
  _dynamicTipController = std::make_shared<DynamicTipController>();
  _dynamicDialogController = std::make_shared<DynamicDialogController>();
  _cutsceneController = std::make_shared<CutsceneController>();
  _reengagementController = std::make_shared<ReengagementController>();
  // Receives a reference to a controller that is still being built: whatever is assigned further
  // down, _syncController for one, is not set yet when this constructor runs.
  _buildingAnimationController = std::make_shared<BuildingAnimationController>(*this);
  _bonusHelper = std::make_shared<WonderBonusHelper>();
  _bonusHelper->initialize();
  _syncController = std::make_shared<SyncController>(*this);
  std::weak_ptr<bool> alive = _alive;
  auto& system = kelmora::System::instance();
  // Both callbacks stay registered with the System singleton after this controller is destroyed,
  // so each must test `alive` before it touches `this`.
  system.addOnPauseCallback([this, alive] {
    if (alive.lock()) onPause();
  });
  system.addOnResumeCallback([this, alive] {
    if (alive.lock()) onResume();
  });
  _merchant = Merchant::create();
  kelmora::Events::instance().addEventHandler(_socialController, {kelmora::AchievementService::EVENTS::CompletedAchievement, "startup_event"});
  kelmora::Events::instance().addEventHandler(_adsController);
  _battleController->initialize();
  _dynamicDialogController->initialize();
  installUiHooks();
  // What the lower layers ask of the higher ones.
  _syncRequests = _syncController;
  _dialogRequests = _tutorialWrapper;
  _tipRequests = _dynamicTipController;
  _groundBattle = _battleController;
  // The space game: its battle pauses by stopping the loops, and the layers below ask it through
  // its screens.
  _combatController->setHost({[this] { stopUpdates(); }, [this] { startUpdates(); }});
  _spaceScreens = std::make_shared<SpaceGame>(_combatController);
  // What the space map asks of the root: the parallax layers, the UI state and the PvP queries.
  {
    std::weak_ptr<bool> alive = _alive;
    // One guard for all the hooks below: it yields the controller while it lives and null
    // afterwards, so a hook that runs late does nothing, or answers with an empty Value in the
    // case of uiState.
    auto live = [this, alive] { return alive.lock() ? this : nullptr; };
    SpaceMap::RootHooks hooks;
    hooks.setParallaxConfig = [live](const Value& list, bool create) {
      if (auto* game = live()) game->_parallaxController->setParallaxConfig(list, create);
    };
    hooks.createParallaxObjects = [live] {
      if (auto* game = live()) game->_parallaxController->createParallaxObjects();
    };
    hooks.destroyParallaxObjects = [live] {
      if (auto* game = live()) game->_parallaxController->destroyParallaxObjects();
    };
    hooks.uiState = [live] {
      auto* game = live();
      return game ? game->getUIState() : Value();
    };
    hooks.queryBattles = [live] {
      if (auto* game = live()) game->_syncController->getPvpSync().getBattles(true);
    };
    hooks.fetchPlayerShips = [live](const Value& ids, std::function<void(const Value&)> answer) {
      // Once the controller is gone `answer` is dropped without being called, so a caller must not
      // count on getting a reply.
      if (auto* game = live()) game->_syncController->getPvpSync().getPlayerShips(ids, std::move(answer));
    };
    _spaceMap->setRootHooks(std::move(hooks));
  }
  _timeSinceLastResidentCreation = 0;
}

GameController::~GameController() {
  // Goes first, so that a callback set off while the loops are being stopped already finds the
  // controller gone. The loops themselves hold `this` without a guard and must therefore be
  // stopped here.
  _alive.reset();
  for (auto& loop : _loops) loop->stop();
}

// --- start and stop -----------------------------------------------------------------------------

void GameController::start(bool gameIsReady) {
  // The flag only ever goes from false to true here. A start with false that comes before the
  // first start with true, as a resume during loading may be, leaves at the check below; after
  // that, a start with false runs in full.
  _gameIsReady = _gameIsReady || gameIsReady;
  breadcrumb("starting game");
  if (!_gameIsReady) return;
  _syncController->start();
  _socialController->handleStart();
  cancelLocalNotifications();
  // Tests the argument and not the member, so a plain resume does not come this way. A second
  // start with true is caught by the flag inside installAndroidListeners().
  if (gameIsReady && onAndroid()) installAndroidListeners();
}

void GameController::installAndroidListeners() {
  if (_androidListenersInstalled) return;
  _androidListenersInstalled = true;
  std::weak_ptr<bool> alive = _alive;
  Value back = Value::function(
      [this, alive](const kelmora::Args&) -> Value {
        if (!alive.lock()) return true;
        // During a battle the button belongs to the combat controller. Elsewhere it only asks for
        // a confirmation dialog and changes nothing in the game; the stop itself comes from the
        // exit listener below.
        if (_combatController->isInCombat()) {
          _combatController->handleBackButton();
          breadcrumb("clicked back: in combat");
        } else {
          breadcrumb("clicked back: exiting");
          PlatformBridges::call(PlatformBridges::DIALOGS, "showExitConfirmation",
                                {Value(kelmora::_T("ANDROID_EXIT_TITLE", "Leave")),
                                 Value(kelmora::_T("ANDROID_EXIT_MESSAGE", "Are you sure you want to leave?"))});
        }
        return true;
      },
      "backButton");
  Value exit = Value::function(
      [this, alive](const kelmora::Args&) -> Value {
        breadcrumb("exiting app naturally");
        // Must come before exitApp: stop() saves the game and schedules the notifications, and
        // there is no later chance once the app has closed.
        if (alive.lock()) stop();
        PlatformBridges::call(PlatformBridges::MOBILE_APP, "exitApp");
        return {};
      },
      "exit");
  PlatformBridges::call(PlatformBridges::MOBILE_APP, "setBackButtonListener", {back});
  PlatformBridges::call(PlatformBridges::MOBILE_APP, "setExitListener", {exit});
}

void GameController::stop() {
  breadcrumb("stopping game");
  // A stop that comes before the game was ready must not write anything: it would save a player
  // and a colony that were not loaded yet.
  if (!_gameIsReady) return;
  // Save while the sync controller is still running, then stop it. The notifications come last
  // because they are worked out from the objects and units still registered, which stopping the
  // loops leaves in place.
  _syncController->save();
  _syncController->stop();
  stopUpdates();
  scheduleLocalNotifications();
}

// --- update loops -------------------------------------------------------------------------------

const std::vector<GameController::LoopSpec>& GameController::LOOPS() {
  // Each row is paired by its index with a step in createLoops(): the sixth row,
  // "_peepControllerLoop" at 0.25, runs the sixth step. Insert, move or remove a row in both lists
  // together, since the loop over this table reads steps[i] without checking that it exists.
  static const std::vector<LoopSpec> loops = {
      {"_gameControllerLoop", 1},
      {"_dailygoalsControllerLoop", 5},
      {"_merchantLoop", 1},
      {"_buildingLoop", 1},
      {"_unitLoop", std::nullopt},
      {"_peepControllerLoop", 0.25},
      {"_battleControllerLoop", std::nullopt},
      {"_combatControllerLoop", std::nullopt},
      {"_bubbleLoop", std::nullopt},
      {"_uiLoop", 1},
      {"_collectablesPackControllerLoop", 1},
      {"_playerLoop", 1},
      {"_tipLoop", 20},
      {"_realtimeParallaxLoop", std::nullopt},
      {"_buildingAnimationControllerLoop", 1},
  };
  return loops;
}

namespace {
// Steps a copy of the list, so an update that registers or removes objects does not disturb it.
template <typename List>
void updateEach(const List& live, double delta) {
  List list = live;
  for (const auto& object : list) {
    // Tested right before each update, because an object earlier in the same pass may have
    // destroyed this one while the copy still lists it. An object added during the pass gets its
    // first update in the next one.
    if (object && !object->isDestroyed()) object->update(delta);
  }
}

void updateUpdatables(const std::vector<kelmora::ObjectPtr>& live, double delta) {
  std::vector<kelmora::ObjectPtr> list = live;
  for (const auto& object : list) {
    // The UI list holds objects of many kinds; a null entry, or one that is not Updatable, gives a
    // null cast and is passed over.
    if (auto* updatable = dynamic_cast<Updatable*>(object.get())) updatable->update(delta);
  }
}
}  // namespace

void GameController::startUpdates() {
  // Starting twice would build a second set of loops, so a repeated call changes nothing. This
  // lets a battle's resume call it without knowing whether the updates are already running.
  if (_running) return;
  _running = true;
  createLoops();
  // The merchant is brought up to date at once and does not wait for the first turn of its own
  // loop.
  _merchant->update();
}

void GameController::createLoops() {
  // What each loop of LOOPS() steps, in the same order. The loops die with the controller (its
  // destructor stops them), so they may hold it plainly.
  const std::vector<std::function<void(double)>> steps = {
      [this](double dt) { update(dt); },
      [this](double dt) {
        // The cast finds update() on a controller that is held under another type; with no daily
        // goals controller, or one that is not Updatable, this turn does nothing.
        if (auto* goals = dynamic_cast<Updatable*>(_dailygoalsController.get())) goals->update(dt);
      },
      [this](double) { _merchant->update(); },
      [this](double dt) { updateEach(_mapObjects, dt); },
      [this](double dt) { updateEach(_units, dt); },
      [this](double) { _peepController->update(_units, _mapObjects); },
      [this](double dt) { _battleController->update(_units, dt); },
      [this](double dt) { _combatController->update(dt); },
      [this](double dt) { updateEach(_mapBubbles, dt); },
      [this](double dt) { updateUpdatables(_uiObjects, dt); },
      [this](double dt) { _collectablesPackController->update(dt); },
      [this](double dt) {
        // The loops can run before a player is set, so the player is tested on every turn.
        if (_player) _player->update(dt);
      },
      [this](double dt) { _dynamicTipController->update(dt); },
      [this](double dt) { updateEach(_realtimeParallax, dt); },
      [this](double dt) { _buildingAnimationController->update(dt); },
  };
  _loops.clear();
  for (std::size_t i = 0; i < LOOPS().size(); ++i) {
    _loops.push_back(kelmora::GameLoop::create(LOOPS()[i].interval, steps[i], false, LOOPS()[i].name));
  }
}

// The loops are thrown away and not merely paused; startUpdates() builds new ones. _running is the
// flag that clearMap() asserts on, so this must be called before the map is cleared.
void GameController::stopUpdates() {
  if (!_running) return;
  for (auto& loop : _loops) loop->stop();
  _loops.clear();
  _running = false;
}

void GameController::update(double deltaTime) {
  // Both counters grow by the time handed in, not by the number of ticks, so they stay right when
  // the loop's turns come unevenly.
  _timeSinceLastResidentCreation += deltaTime;
  _colonyAge += deltaTime;
  // The tutorial goes before the queue is looked at, so an event that it queues in this tick also
  // fires in this tick.
  _tutorialWrapper->update(deltaTime);
  if (_eventQueue.len() == 0) return;
  // The queue is taken whole before firing: an event that a handler queues now waits for the next
  // tick instead of being lost with the emptied queue.
  Value queued = _eventQueue;
  _eventQueue = Value::table();
  auto& events = kelmora::Events::instance();
  // Entries count from 1, so a queue of two fires index 1 and then index 2. Each is a record whose
  // `name` picks the event and whose `data` is passed as its single argument.
  for (std::size_t i = 1; i <= queued.len(); ++i) {
    Value event = queued[static_cast<int>(i)];
    events.fire(event["name"].asString(""), kelmora::Args{event["data"]});
  }
}


void GameController::destroyAllObjects() {
  // The list is moved into a local before anything is destroyed, so a destroy() that looks through
  // the registry or takes itself out of it cannot disturb this walk. The explicit clear() is
  // needed because a moved-from vector is not promised to be empty.
  auto units = std::move(_units);
  _units.clear();
  for (auto& unit : units) unit->destroy();
  auto objects = std::move(_mapObjects);
  _mapObjects.clear();
  kelmora::Map* map = _mapController ? _mapController->getMap().get() : nullptr;
  for (auto& object : objects) {
    // Taken off the map while the object is still whole; destroyed first, it would remain listed
    // on the map in a dead state.
    if (map) map->removeMapObject(object);
    object->destroy();
  }
  // Only the lists are emptied. The type keys stay, so a lookup by type finds an empty list and
  // not a missing one.
  for (auto& [type, list] : _mapObjectsByType) list.clear();
  // A destroyed main warehouse must not be handed out again.
  _mainWarehouse.reset();
}

void GameController::clearMap() {
  log()->debug("Clearing map!");
  KEL_ASSERT(!_running, "Cant clear the map while updates are still running");
  // Drops the selection while the selected building still exists, before its objects are destroyed
  // below.
  if (_mapController) _mapController->getBuildingSelector()->deselect();
  // A load follows at once: the colony it builds draws mostly the same pictures.
  kelmora::DeckService::instance().holdLiveTextures(1);
  destroyColonyObjects();
}

void GameController::onPause() {
  log()->warn("Pausing game!");
  stop();
  // Noted after stop(), so the time that saving takes is not counted as time away. onResume()
  // reads it.
  _timeOnGoingToBackground = kelmora::Clocks::device().now();
}

void GameController::onResume() {
  log()->warn("Resuming game!");
  // Without an earlier pause the time away is 0 and no reload is allowed. With a pause at 1000 and
  // a resume at 1130 the difference is 130, which is above the fallback of 120, so the lock opens;
  // exactly 120 would not open it.
  double away = _timeOnGoingToBackground ? kelmora::Clocks::device().now() - *_timeOnGoingToBackground : 0;
  if (away > config()["background_time_before_reload"].asNumber(120) && !_spaceMap->isShowing()) {
    // Must be done before start(), so that the sync controller already finds the lock open when it
    // is started. While the space map is showing the lock is left alone, since the colony is not
    // on screen and is loaded again on the way back.
    _syncController->_lockReload = false;
  }
  start();
  // Drops touches left from before the pause, whose release may never have reached the game.
  if (_gameIsReady) kelmora::Nikon::instance().clearTouches();
}

// --- colony and space map ----------------------------------------------------------------------

void GameController::toggleSpaceMap() {
  if (_spaceMap->isShowing()) {
    closeSpaceMap();
  } else {
    openSpaceMap();
  }
}

void GameController::openSpaceMap() {
  // The colony is saved while its objects still exist; the fade that follows ends in
  // unloadWorld(), which destroys them.
  _syncController->save();
  _dynamicTipController->hideTipElement();
  kelmora::TouchInputService::instance().setHandleTouches(false);
  // _hoveringShip does not keep the ship alive, so it may have expired, been destroyed or left the
  // registry by now. The map waits only for a ship that passes all these tests and can fly away;
  // otherwise it covers the colony at once.
  auto ship = std::dynamic_pointer_cast<kelmora::MapObject>(_hoveringShip.lock());
  auto* leaving = ship ? dynamic_cast<FlyingAway*>(ship.get()) : nullptr;
  bool onMap = ship && !ship->isDestroyed() && std::find(_mapObjects.begin(), _mapObjects.end(), ship) != _mapObjects.end();
  if (!leaving || !onMap) {
    coverColonyWithSpaceMap();
    return;
  }
  leaving->flyAway();
  std::weak_ptr<bool> alive = _alive;
  // Leaves the ship time to fly off in view before the cover comes down. The controller can be
  // destroyed during the wait, hence the guard.
  kelmora::_::performAfterDelay(HOVERING_SHIP_LEAVE_TIME, [this, alive] {
    if (alive.lock()) coverColonyWithSpaceMap();
  });
}

void GameController::coverColonyWithSpaceMap() {
  _openedSpaceMap = true;
  std::weak_ptr<bool> alive = _alive;
  // The scenes are swapped in the callback of the fade to 1, so that the colony is taken apart
  // behind the cover; the fade to 0 further down reveals the space map.
  _spaceMap->setTargetAlpha(1, [this, alive] {
    if (!alive.lock()) return;
    // Tasks go before the world does, so none is left that refers to a unit or building destroyed
    // in the next step.
    _mainTaskQueue->removeAllTasks();
    unloadWorld();
    unloadHUD();
    _spaceScreens->openSpaceMapScene();
    kelmora::Events::instance().fire(EVENT_OPENED_SPACE_MAP);
    _spaceMap->setTargetAlpha(0);
    if (auto hud = _spaceMap->getSpaceHud()) hud->updateTopHud();
    _tapjoy->requestAd(config()["tapjoy"]["placements"]["show_pve_campaign_map"]);
    // During the stay this field holds the moment of entry and not a duration; closeSpaceMap()
    // turns it into one.
    _timeSpentInSpaceMap = getTime();
  });
}

void GameController::closeSpaceMap() {
  _openedSpaceMap = false;
  kelmora::Events::instance().fire(EVENT_CLOSING_SPACE_MAP);
  _buildingAnimationController->_enableAnimations();
  // The whole return to the colony hangs on this test. The steps above it and the peeps' resume at
  // the end run either way, and the resume does not wait for the fade.
  if (_spaceMap->canSetTargetAlpha()) {
    _campaignMissionController->clean();
    std::weak_ptr<bool> alive = _alive;
    _spaceMap->setTargetAlpha(1, [this, alive] {
      if (!alive.lock()) return;
      // The field held the time of entry until now: entered at 500 and left at 620, it becomes
      // 120. Running this line twice for one stay would spoil the figure.
      _timeSpentInSpaceMap = getTime() - _timeSpentInSpaceMap;
      _spaceScreens->closeSpaceMapScene();
      if (_mapController) _mapController->enableRendering();
      setDefaultCameraBoundariesPosition();
      // The colony was unloaded when the space map opened, so it is built again from the saved
      // state. The HUD is shown only afterwards, when there is a colony for it to describe.
      _syncController->load();
      log()->info("Back from the space map: colony loaded");
      // The load handed the stay's changes to the player; the stored document must drop its
      // "temporaryInventory" record now, or a game stopped before the next save would pay them
      // again at its next start.
      _syncController->save();
      showHUD();
      _spaceMap->setTargetAlpha(0);
      kelmora::Events::instance().fire(EVENT_CLOSED_SPACE_MAP);
      _tapjoy->requestAd(config()["tapjoy"]["placements"]["enter_asteroid"]);
    });
  }
  _peepController->resume();
}

void GameController::unloadWorld() {
  destroyAllObjects();
  resetMainWarehouse();
  if (auto* map = _mapController ? _mapController->getMap().get() : nullptr) {
    if (map->getRoadController()) map->getRoadController()->unload();
    if (map->getReachController()) map->getReachController()->clear();
  }
  // Must come before the unload below, because it reaches the map and its fog through
  // _mapController.
  disableWorldRendering();
  if (_mapController) _mapController->unload();
}

void GameController::unloadHUD() {
  if (!_hudController) return;
  if (auto bottom = _hudController->getMainBottomHud()) bottom->rolloutDisappear();
  _hudController->hide();
}

void GameController::showHUD() {
  if (!_hudController) return;
  _hudController->show();
  // unloadHUD() rolled the bottom part away, so showing the HUD is not enough: the build menu has
  // to be pushed back as well.
  if (auto menu = buildMenuOf(*this)) _hudController->pushBottomHud(menu);
}

void GameController::disableWorldRendering() {
  auto* map = _mapController ? _mapController->getMap().get() : nullptr;
  if (!map) return;
  // The fog is drawn apart from the map and is switched along with it; enableWorldRendering()
  // mirrors both steps. A map without fog is fine.
  if (map->getFog()) map->getFog()->disable();
  map->disableRendering();
}

void GameController::enableWorldRendering() {
  auto* map = _mapController ? _mapController->getMap().get() : nullptr;
  if (!map) return;
  if (map->getFog()) map->getFog()->enable();
  map->enableRendering();
}

// --- forced update ------------------------------------------------------------------------------

bool GameController::tryToUpdate() {
  // The result tells whether the update popup was put up. A version code that is not a number
  // counts as 0, and an unknown version is never asked to update.
  Value code = kelmora::toNumber(kelmora::System::instance().getAppVersionCode());
  double version = code.asNumber(0);
  if (version == 0) return false;
  Value update = config()["update"];
  if (!update.isTable() || update["enabled"] != Value(true)) return false;
  // Desktops report the iOS platform id and take the iOS minimum.
  bool android = kelmora::System::instance().getPlatformId() == "android";
  double minimum = update[android ? "min_version_android" : "min_version_ios"].asNumber(0);
  // The minimum itself is still accepted: with a minimum of 42, version 41 gets the popup and 42
  // does not. A missing minimum counts as 0, which lets every positive version pass.
  if (version >= minimum) return false;
  Value storeUrl = update[android ? "store_url_android" : "store_url_ios"];
  // The address is captured by value because the button is pressed long after this method has
  // returned. Without a usable address the button does nothing, yet the popup still stays.
  auto openStore = [storeUrl] {
    if (!storeUrl.isString() || storeUrl.asString().empty()) return true;
    if (PlatformBridges::call(PlatformBridges::MOBILE_APP, "canOpenURL", {storeUrl}).truthy()) {
      PlatformBridges::call(PlatformBridges::MOBILE_APP, "openURL", {storeUrl});
    }
    // The popup stays: the game cannot go on until the app is updated.
    return true;
  };
  auto popup = std::make_shared<Popup>(
      kelmora::_T("POPUP_FORCE_UPDATE_TITLE", "Version Update Required"),
      kelmora::_T("POPUP_FORCE_UPDATE_DESC", "A new version of Korvane is available. Please update to continue playing."),
      std::vector<Popup::Button>{
          {"update", Popup::Style::GREEN, kelmora::_T("POPUP_FORCE_UPDATE_OK", "Update"), openStore}},
      true);
  popup->show("system");
  return true;
}

// --- registries ---------------------------------------------------------------------------------


// --- queries ------------------------------------------------------------------------------------


// --- HUD button state ---------------------------------------------------------------------------

void GameController::setUIState(const Value& state) {
  if (const kelmora::Table* t = state.tablePtr()) {
    // Merges and does not replace: hiding "build_button" in one call and showing "home_button" in
    // the next leaves both flags recorded. A state that is not a table changes no flag and only
    // applies the existing ones again.
    for (const auto& [key, flag] : t->entries()) _uiState.set(key, flag);
  }
  refreshUIState();
}

void GameController::refreshUIState() {
  // With the _UNLOCKED switch on, every recorded button is shown whatever its flag says; the flags
  // themselves are not altered and count again once the switch is off.
  bool unlocked = kelmora::Switches::isSet("_UNLOCKED");
  for (const auto& [key, flag] : _uiState.asTable()->entries()) {
    const UIStateAction* action = key.isString() ? findUIStateAction(key.asString()) : nullptr;
    if (!action) {
      log()->error("FTUE set ui state to errorneous or unimplemented state", key);
      // An unknown key must not keep the remaining buttons from being set. It also stays in
      // _uiState, so it is logged again at each refresh.
      continue;
    }
    (*action)(*this, unlocked || flag.truthy());
  }
}

void GameController::setDefaultCameraBoundariesPosition() {
  auto& camera = kelmora::Nikon::instance();
  if (kelmora::Switches::isSet("_NO_FOG")) camera.enableBounds(false);
  Value cameraConfig = config()["camera"];
  if (cameraConfig.isTable()) camera.applyConfig(cameraConfig);
}

// --- time and app services ----------------------------------------------------------------------





void GameController::rateApp() {
  // The question is put only to a player who has not answered it yet; both answers below move the
  // state away from NotRated, so it does not come back.
  if (!_player || _player->getRateState() != Player::RATE_STATE::NotRated) return;
  // The popup may still be open when the player object is replaced or gone, so the buttons hold it
  // weakly and an answer that comes too late is dropped.
  std::weak_ptr<Player> player = _player;
  auto rated = [player](Player::RATE_STATE state) {
    if (auto p = player.lock()) p->setRateState(state);
  };
  auto manualRate = [] {
    auto popup = std::make_shared<Popup>(
        kelmora::_T("POPUP_MANUAL_RATE_TITLE", "Rate us!"),
        kelmora::_T("POPUP_MANUAL_RATE_DESCRIPTION", "Will you rate our game?"),
        std::vector<Popup::Button>{
            {"no", Popup::Style::SAND, kelmora::_T("POPUP_MANUAL_RATE_NO", "Not now"), [] { return false; }},
            {"yes", Popup::Style::GREEN, kelmora::_T("POPUP_MANUAL_RATE_YEAH", "Yeah!"),
             [] {
               // On a platform that is neither iOS nor Android the button simply closes the popup.
               // Returning false is what closes it, whereas the forced update returns true to stay
               // open.
               if (onIOS()) {
                 PlatformBridges::call(PlatformBridges::MOBILE_APP, "requestReview", {config()["itunes_app_id"]});
               } else if (onAndroid()) {
                 PlatformBridges::call(PlatformBridges::MOBILE_APP, "openRatingPage", {config()["android_package_id"]});
               }
               return false;
             }}},
        true);
    popup->show("system");
  };
  auto popup = std::make_shared<Popup>(
      kelmora::_T("POPUP_RATE_TITLE", "Hey!"), kelmora::_T("POPUP_RATE_DESCRIPTION", "Do you enjoy the game?"),
      std::vector<Popup::Button>{
          {"no", Popup::Style::RED, kelmora::_T("POPUP_RATE_NO", "Nah"),
           [rated] {
             rated(Player::RATE_STATE::Ignore);
             return false;
           }},
          {"yes", Popup::Style::GREEN, kelmora::_T("POPUP_RATE_YEAH", "Yeah!"),
           [rated, manualRate] {
             // The system's own review request where the platform offers it (iOS 10.3 on).
             if (onIOS() && PlatformBridges::call(PlatformBridges::MOBILE_APP, "canRequestReview").truthy()) {
               PlatformBridges::call(PlatformBridges::MOBILE_APP, "requestReview");
             } else {
               manualRate();
             }
             // Set as soon as the player says yes to the first question, whatever follows: "Not
             // now" in the manual popup, or no review written at all, still counts as Rated and is
             // not asked again.
             rated(Player::RATE_STATE::Rated);
             return false;
           }}},
      true);
  popup->show("system");
}

void GameController::codeRedeemed(const Value& payload) {
  if (!_player) return;
  // The payload may name an amount in either of two ways, and the first name wins: {coins 50,
  // credits 20} adds 50 credits, not 70. The line below treats stamina and scraps alike, and an
  // amount that is missing adds 0.
  Value credits = payload["coins"].isNil() ? payload["credits"] : payload["coins"];
  Value scraps = payload["stamina"].isNil() ? payload["scraps"] : payload["stamina"];
  _player->addCredits(credits.asNumber(0));
  _player->addScraps(scraps.asNumber(0));
  log()->info("Code redeemed: credits", credits.asNumber(0), "scraps", scraps.asNumber(0));
}

void GameController::queryLocation(
    const std::function<void(bool success, const Value& city, const Value& country)>& callback) {
  // Always answers "no location", with an empty city and country, and does so before this method
  // returns. Code that passes a callback must therefore have its own state ready before the call.
  if (callback) callback(false, {}, {});
}

void GameController::showLocationPermissionsPopup(PopupView* view) {
  // The id given to the popup below is the one searched for here, so repeated failures on the same
  // view do not stack a second popup over the first.
  if (!view || view->find("loc_popup")) return;
  auto popup = std::make_shared<Popup>(
      kelmora::_T("LEADERBOARDS_POPUP_NO_PERMISSIONS_TITLE", "We were unable to locate you"),
      kelmora::_T("LEADERBOARDS_POPUP_NO_PERMISSIONS_DESC", "Please change your location permissions in device's Settings."),
      std::vector<Popup::Button>{{"location_ok", Popup::Style::GREEN,
                                  kelmora::_T("LEADERBOARDS_POPUP_NO_PERMISSIONS_OK", "OK"), [] { return false; }}},
      true, false, "loc_popup");
  popup->showOn(*view);
}

// Every pending local notification of the app goes, where the platform offers that; the queue
// is cleared either way.
void GameController::cancelLocalNotifications() {
  for (const char* bridge : {PlatformBridges::NOTIFICATIONS_IOS, PlatformBridges::NOTIFICATIONS_ANDROID}) {
    if (PlatformBridges::has(bridge)) PlatformBridges::call(bridge, "cancelAllLocalNotifications");
  }
  _reengagementController->clearQueue();
}

void GameController::scheduleLocalNotifications() {
  bool offered = PlatformBridges::has(PlatformBridges::NOTIFICATIONS_IOS) ||
                 PlatformBridges::has(PlatformBridges::NOTIFICATIONS_ANDROID);
  // With a service but no player, nothing is touched: notifications that are already pending stay
  // as they are.
  if (!offered || !_player) {
    // Without a local-notification service only the queue is cleared.
    if (!offered) _reengagementController->clearQueue();
    return;
  }
  // Each stop starts from nothing, so pausing the game several times does not pile up several sets
  // of the same reminders.
  cancelLocalNotifications();
  double fullCharge = config()["items"]["exoskeleton"]["data"]["max_power"].asNumber(17);
  // Starts at full charge and can only sink, so after the walk it holds the emptiest exoskeleton
  // on the map or on a unit. With none found it stays full and the waiting time below comes out as
  // 0.
  double lowest = fullCharge;
  auto visit = [&lowest](double power) { lowest = std::min(lowest, power); };
  for (const auto& object : _mapObjects) {
    if (auto* holder = dynamic_cast<const ExoskeletonPowerSource*>(object.get())) holder->forEachExoskeletonPower(visit);
    // A separate test and not an else: one object can be both a power source and a building, and
    // then takes part in both.
    if (auto* building = dynamic_cast<Building*>(object.get())) {
      building->attemptAddLocalNotification(*_reengagementController);
    }
  }
  for (const auto& unit : _units) {
    if (auto* carrier = dynamic_cast<const ExoskeletonPowerSource*>(unit.get())) carrier->forEachExoskeletonPower(visit);
  }
  double rate = config()["exoskeleton_power_recharge_per_sec"].asNumber(1);
  // A rate of 0 or less would make the division below meaningless, so it is replaced by 1.
  if (rate <= 0) rate = 1;
  // With a full charge of 17, a lowest of 5 and a rate of 0.5, the wait is (17 - 5) / 0.5 = 24.
  // Measured on the emptiest one, it is the time by which all the others are full too. Waits no
  // longer than the minimum delay get no notification, as the player would hardly have left.
  double toFull = (fullCharge - lowest) / rate;
  if (toFull > EXOSKELETON_NOTIFICATION_MIN_DELAY) {
    _reengagementController->addToQueue(toFull, "EXOSKELETON_FULL", 1, randomMessage("exoskeletons_ready"));
  }
  _reengagementController->addToQueue(DAILY_DELAY, "DAILY", 2, randomMessage("daily"));
  _reengagementController->addToQueue(WEEKLY_DELAY, "WEEKLY", 3, randomMessage("weekly"));
  _reengagementController->addToQueue(MONTHLY_DELAY, "MONTHLY", 4, randomMessage("monthly"));
  // Comes last, when all entries are in the queue that cancelLocalNotifications() emptied above.
  _reengagementController->scheduleReengagements();
}

// --- owned controllers and references -----------------------------------------------------------

std::shared_ptr<kelmora::Object> GameController::getReplayController() const {
  return _combatController->getReplayController();
}

void GameController::setCollectablesPackController(std::shared_ptr<CollectablesPackController> controller) {
  // A null is ignored, so the earlier controller stays: the update loop steps this member without
  // testing it.
  if (controller) _collectablesPackController = std::move(controller);
}


bool GameController::isShipDesignerShowing() const { return _spaceScreens && _spaceScreens->isShipDesignerShowing(); }

std::shared_ptr<ShipDesigner> GameController::getShipDesigner() const {
  // _spaceScreens is held through the narrower interface that the lower layers use, so the ship
  // designer can only be reached by casting back; null if another implementation is in place.
  auto space = std::dynamic_pointer_cast<SpaceGame>(_spaceScreens);
  return space ? space->getShipDesigner() : nullptr;
}

std::shared_ptr<ShopController> GameController::getShopController() const {
  // The shop belongs to the build menu, so there is no shop controller until the HUD and its
  // bottom part exist.
  auto menu = buildMenuOf(*this);
  return menu ? menu->getShopController() : nullptr;
}

std::shared_ptr<CheatPanel> GameController::getCheatPanel() const {
  if (!_hudController || !_hudController->getResourceController()) return nullptr;
  return _hudController->getResourceController()->getCheatPanel();
}

// --- what the game core and the workers ask of the root

// --- what the colony asks of the root

void GameController::setMapController(std::shared_ptr<MapController> controller, std::shared_ptr<kelmora::Map> map) {
  GameWorld::setMapController(std::move(controller), std::move(map));
  // Reads the member that the base class has just set, since the argument was moved from in the
  // line above. The space map is told in every case, so clearing the controller clears it there as
  // well.
  if (_mapController) _mapController->setBattleScreen(_battleController->getBattleUI());
  _spaceMap->setMapController(_mapController);
}

void GameController::setMapController(std::shared_ptr<MapController> mapController) {
  // The map has to be fetched before the controller is moved into the call below. A null
  // controller passes on a null map.
  auto map = mapController ? mapController->getMap() : nullptr;
  setMapController(std::move(mapController), std::move(map));
}

// --- what the UI shell and the battles ask of the root

void GameController::setWorldRendering(bool on) {
  if (on) {
    enableWorldRendering();
  } else {
    disableWorldRendering();
  }
  // The parallax layers are drawn apart from the colony map, so they are switched with it;
  // otherwise a hidden world would leave its background on screen.
  if (_parallaxController) {
    if (on) {
      _parallaxController->enableRendering();
    } else {
      _parallaxController->disableRendering();
    }
  }
}

void GameController::setParallaxConfig(const kelmora::Value& list, bool create) {
  if (_parallaxController) _parallaxController->setParallaxConfig(list, create);
}

}  // namespace korvane
