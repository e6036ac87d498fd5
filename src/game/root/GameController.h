#pragma once
// The game's root object: a singleton built while the main entry loads the game's modules,
// before the environment is picked. It is the GameWorld (game/core/GameWorld.h) that every layer
// asks for the registries, the clock, the player and the controllers' handles; on top of that it
// builds every long-lived controller of the colony, of space and of the online services in a fixed
// order and hands them in, installs what the lower layers ask of the higher ones, drives the
// update loops, switches between the colony and the space map and writes and restores the
// "gameController" record.
//
// Construction builds the controllers in a fixed order, and none of them reads config.game
// (still empty then) or reaches GameController::instance() (not reachable while it is being
// built): the sync controller, which needs the game controller at once, is handed it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/core/GameWorld.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {
class GameLoop;
}

namespace korvane {

class Player;
class MapController;
class GameVersioningWrapper;
class Tapjoy;
class AdsController;
class TaskQueue;
class PeepController;
class BattleController;
class CombatController;
class PvpController;
class TipController;
class CollectablesPackController;
class KorvaneSocialController;
class TutorialWrapper;
class CampaignMissionController;
class SpaceMap;
class ParallaxController;
class DynamicTipController;
class DynamicDialogController;
class CutsceneController;
class ReengagementController;
class BuildingAnimationController;
class WonderBonusHelper;
class SyncController;
class Merchant;
class HudController;
class WindowController;
class NotificationController;
class ShopController;
class CheatPanel;
class PopupView;
class ShipDesigner;
class SpaceHud;
class EconomyData;

class GameController : public GameWorld, public kelmora::Serializable, public kelmora::Singleton<GameController> {
  KEL_CLASS(GameController, "korvane.game.GameController", GameWorld)
 public:
  // The root is the one game controller of the services (its world is the live one).
  using kelmora::Singleton<GameController>::instance;
  using kelmora::Singleton<GameController>::shared;
  using kelmora::Singleton<GameController>::exists;

  // The event names and the permanent triggers' names are the world's (GameWorld).

  // HUD button key to its action: true shows the button, false hides it; a target that does not
  // exist yet is left alone.
  using UIStateAction = std::function<void(GameController&, bool)>;
  static const std::vector<std::pair<std::string, UIStateAction>>& UI_STATE_ACTIONS();
  static const UIStateAction* findUIStateAction(std::string_view key);

  // The re-engagement categories queued when the app goes to the background.
  static constexpr double DAILY_DELAY = 86400;
  static constexpr double WEEKLY_DELAY = 604800;
  static constexpr double MONTHLY_DELAY = 2419200;
  // The shortest recharge worth a notification.
  static constexpr double EXOSKELETON_NOTIFICATION_MIN_DELAY = 60;

  GameController();
  ~GameController() override;

  // --- start and stop ---------------------------------------------------------------------------
  // Readiness only grows: once set it stays set. When ready, starts the sync controller and the
  // social controller and cancels pending local notifications; on Android, the first time the
  // argument is true, installs the back-button and exit listeners.
  void start(bool gameIsReady = false);
  // When ready: save, stop the sync, stop the loops, schedule the re-engagement notifications.
  void stop();
  bool isGameReady() const { return _gameIsReady; }
  bool isStarted() const { return _gameIsReady; }

  // --- update loops -------------------------------------------------------------------------------
  // The loops in the order startUpdates creates them: name, interval (none: every frame).
  struct LoopSpec {
    const char* name;
    std::optional<double> interval;
  };
  static const std::vector<LoopSpec>& LOOPS();
  // Nothing while running; otherwise marks the loops running, creates every loop anew (so each
  // fixed-interval count starts afresh) and runs the merchant's update once.
  void startUpdates();
  // Nothing while stopped; otherwise stops every loop startUpdates created.
  void stopUpdates();
  bool isRunning() const { return _running; }
  // The loops of the current start, in creation order; empty while stopped.
  const std::vector<std::shared_ptr<kelmora::GameLoop>>& getLoops() const { return _loops; }
  // The controller tick: resident timer, colony age, the tutorial's dialogs, then the queued
  // events in the order queued. An event a handler queues meanwhile waits for the next tick.
  void update(double deltaTime);
  // Destroys every unit, then takes every map object off the map and destroys it; the index by
  // type keeps its lists, empty.
  void destroyAllObjects();
  // Before a full load (the loops must be stopped): deselects, then unregisters and destroys the
  // map objects newest first, then the units.
  void clearMap();

  // --- colony save record ------------------------------------------------------------------------
  // The "gameController" record of the save document, built from the current state; the player,
  // the map objects and the crate controller go in as objects. Needs the first load's daily goals.
  kelmora::Value serialize() override;
  // The same record written straight into the save.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  // Restores the colony from the record (its nested objects already rebuilt) and catches up the
  // time away: since the save plus the last stay on the space map, never negative. A record
  // without a save time catches up only the stay; one without map objects restores none.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // Reveals the configured starting areas of the colony map.
  void unfogDefaultArea();
  // The seconds the last load caught up.
  double getLastCatchUpTime() const { return _lastCatchUpTime; }

  // --- colony and space map -------------------------------------------------------------------
  // Saves, hides the tip, switches touches off; lets a hovering ship on the map fly away for
  // 0.6 s; then fades to black, swaps the colony for the space map and fades back.
  void openSpaceMap();
  // Fades to black, puts the colony back from the stored save and fades back; without a free
  // fade it only clears the open flag, re-enables the building animations and resumes the peeps.
  void closeSpaceMap();
  void unloadWorld();
  void unloadHUD();
  void showHUD();
  void disableWorldRendering();
  void enableWorldRendering();
  static constexpr double HOVERING_SHIP_LEAVE_TIME = 0.6;

  // --- main ship decorations and ship designer (MainShipDecorations.cpp) ------------------------
  // Set the menu state's id and show the designer on the ship or on the station; a nil tab keeps
  // the designer's tab. Nothing more while it already shows.
  void showShipDesigner(const kelmora::Value& tab = {});
  void showSpaceStationDesigner(const kelmora::Value& tab = {});
  // With neither "no_ship" nor "crashed_ship" set and the hovering ship's cell free, a hovering
  // ship there, without its shadow.
  void attemptMakeFloatingShip();
  // With "crashed_ship" set and "no_ship" not: the hovering ship goes; the wreck lands on its free
  // cell 3 s later with its crash effects and "ship_crashed" follows 10 s after it, or, the cell
  // being taken, "ship_crashed" alone 3 s later.
  void checkWreckedShipDecoration();
  // Sets "no_ship" for good (the shipyard stands), so no decoration is placed again.
  void removeWreckedShip();
  static constexpr double WRECK_LANDING_DELAY = 3;
  static constexpr double SHIP_CRASHED_DELAY = 10;

  // --- forced update --------------------------------------------------------------------------
  // True (and the update popup on the system layer) when the server's `update` section is on and
  // the app's version code is below the minimum of its platform (desktops count as iOS); false
  // for an unknown version code (0).
  bool tryToUpdate();

  // The app went to the background / came back (the platform callbacks call these).
  void onPause();
  void onResume();

  // --- HUD button state ---------------------------------------------------------------------------
  void setUIState(const kelmora::Value& state);
  void refreshUIState();
  const kelmora::Value& getUIState() const { return _uiState; }

  // With _NO_FOG the camera's bounds are off; then the `camera` section is applied.
  void setDefaultCameraBoundariesPosition();

  // --- app services ------------------------------------------------------------------------------
  // Asks whether the player enjoys the game, once: only while the rate state is NotRated.
  void rateApp();
  // Pays a redeemed code: credits from coins, else credits; scraps from stamina, else scraps.
  void codeRedeemed(const kelmora::Value& payload);
  // The location lookup is off: calls back at once with false.
  void queryLocation(const std::function<void(bool success, const kelmora::Value& city, const kelmora::Value& country)>& callback);
  void showLocationPermissionsPopup(PopupView* view);

  // --- owned controllers (the handles lower layers use are the GameWorld's) ----------------------
  const std::shared_ptr<BattleController>& getBattleController() const { return _battleController; }
  std::shared_ptr<kelmora::Object> getReplayController() const;
  // Every load replaces the crate controller by the one it restored.
  void setCollectablesPackController(std::shared_ptr<CollectablesPackController> controller);
  const std::shared_ptr<ParallaxController>& getParallaxController() const { return _parallaxController; }
  const std::shared_ptr<SyncController>& getSyncController() const { return _syncController; }
  // Not reachable through a getter; tests and the loops' owners read them here.
  const std::shared_ptr<DynamicDialogController>& dynamicDialogController() const { return _dynamicDialogController; }
  const std::shared_ptr<ReengagementController>& reengagementController() const { return _reengagementController; }

  // --- references others hand in ------------------------------------------------------------------
  // Also hands the map controller to the space map and its map to the registries.
  void setMapController(std::shared_ptr<MapController> mapController);

  // --- derived getters ----------------------------------------------------------------------------
  std::shared_ptr<ShopController> getShopController() const;
  // Nothing before the designer's first show.
  std::shared_ptr<ShipDesigner> getShipDesigner() const;
  bool isShipDesignerShowing() const;
  std::shared_ptr<CheatPanel> getCheatPanel() const;

  // --- what the game core and the workers ask of the root

  // --- what the colony asks of the root
  // The world keeps the controller and its map; the root also hands the controller the battle
  // HUD and gives it to the space map.
  void setMapController(std::shared_ptr<MapController> controller, std::shared_ptr<kelmora::Map> map) override;

  // --- what the UI shell and the battles ask of the root
  void toggleSpaceMap() override;
  // The colony map's and the parallax layers' drawing, on or off together.
  void setWorldRendering(bool on) override;
  void setParallaxConfig(const kelmora::Value& list, bool create) override;

 private:
  // The body of serialize() and writeSaveRecord, for a table or the save's writer.
  template <typename Record>
  void setRecord(Record& out);

  void installAndroidListeners();
  // The catch-up steps of a load: exoskeletons, expeditions, work priorities, one update of 0,
  // crates, the economy, the ship.
  void catchUp(double seconds);
  void createLoops();
  void coverColonyWithSpaceMap();
  void cancelLocalNotifications();
  void scheduleLocalNotifications();
  void landWreck(const kelmora::MapPair& cell);

  bool _gameIsReady = false;
  bool _androidListenersInstalled = false;
  bool _running = false;
  kelmora::Value _uiState = kelmora::Value::table();
  double _lastCatchUpTime = 0;
  std::optional<double> _timeOnGoingToBackground;
  std::vector<std::shared_ptr<kelmora::GameLoop>> _loops;

  // The controllers only the root reaches; the others are the GameWorld's handles.
  std::shared_ptr<BattleController> _battleController;
  std::shared_ptr<ParallaxController> _parallaxController;
  std::shared_ptr<DynamicDialogController> _dynamicDialogController;
  std::shared_ptr<ReengagementController> _reengagementController;
  std::shared_ptr<SyncController> _syncController;

  // The platform's pause and resume callbacks outlive a rebuilt controller (tests); they check it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvane
