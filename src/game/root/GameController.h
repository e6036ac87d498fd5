#pragma once
// The game's root object: a singleton built while the main entry loads the game's modules,
// before the environment is picked. It owns every long-lived controller of the colony, of space
// and of the online services and hands them out through its getters; it keeps the registries of
// everything that is stepped (map objects with their index by type, units, UI objects, map
// bubbles, self-moving background layers); it holds what the UI shell and the start task hand
// it; and it offers the game's clock and the small device and store services.
//
// Construction builds the controllers in a fixed order, and none of them reads config.game
// (still empty then) or reaches GameController::instance() (not reachable while it is being
// built): the sync controller, which needs the game controller at once, is handed it.
//
// Shared results: getMapObjects, getUnits, getRealtimeParallax, getUIState, getMapObjectsOfType
// and getResourcesForConstruction answer in live or reused storage; callers use them at once and
// neither change nor keep them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

class GameController : public kelmora::Object, public kelmora::Serializable, public kelmora::Singleton<GameController> {
  KEL_CLASS(GameController, "korvane.game.GameController", kelmora::Object)
 public:
  using MapObjectPtr = std::shared_ptr<kelmora::MapObject>;
  using MapObjectList = std::vector<MapObjectPtr>;
  using UnitPtr = std::shared_ptr<kelmora::GameObject>;
  using ObjectFilter = std::function<bool(const MapObjectPtr&)>;

  // --- event names ------------------------------------------------------------------------------
  static constexpr const char* EVENT_SHIP_CRASHED = "ship_crashed";
  static constexpr const char* EVENT_ALL_OBJECTS_DESERIALIZED = "all_objects_deserialized";
  static constexpr const char* EVENT_OPENED_SPACE_MAP = "opened_space_map";
  static constexpr const char* EVENT_CLOSING_SPACE_MAP = "closing_space_map";
  static constexpr const char* EVENT_CLOSED_SPACE_MAP = "closed_space_map";
  // Fired with the trigger name and the new value whenever the player sets a permanent trigger.
  static constexpr const char* UPDATED_PERMANENT_TRIGGER = "updated_permanent_trigger";
  struct EVENTS {
    static constexpr const char* FUSION_CELL_FACTORY_BUILT = "fusion_cell_factory_built";
    static constexpr const char* SPACE_FOOD_FACTORY_BUILT = "space_food_factory_built";
  };
  // The names of the player's permanent triggers that the game core reads.
  struct PERMANENT_TRIGGERS {
    static constexpr const char* CrashedShip = "crashed_ship";
    static constexpr const char* FinishedFtueBattle = "finished_ftue_batle";
    static constexpr const char* NoShip = "no_ship";
    static constexpr const char* ShipyardBuilt = "shipyard_built";
  };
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
  // The next controller tick fires the event with its data.
  void addEventToQueue(const std::string& name, const kelmora::Value& data = {});
  // Queued events not fired yet, each {name, data}.
  const kelmora::Value& getEventQueue() const { return _eventQueue; }
  // update(0) of every registered UI object that offers Updatable, at once.
  void updateUI();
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
  // Restores the colony from the record (its nested objects already rebuilt) and catches up the
  // time away: since the save plus the last stay on the space map, never negative. A record
  // without a save time catches up only the stay; one without map objects restores none.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // Reveals the configured starting areas of the colony map.
  void unfogDefaultArea();
  // The seconds the last load caught up.
  double getLastCatchUpTime() const { return _lastCatchUpTime; }

  // --- colony and space map -------------------------------------------------------------------
  void toggleSpaceMap();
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

  // --- registries ---------------------------------------------------------------------------------
  // The cell defaults to the object's own. A cell the map refuses destroys the object and
  // registers nothing (a debug build stops at the assertion).
  void addMapObject(const MapObjectPtr& object, std::optional<kelmora::MapPair> cell = std::nullopt);
  // The same at the object's own cell, for a caller whose own canPlaceObject of the colony map
  // has just accepted the object there: the map is not asked again.
  void addAcceptedMapObject(const MapObjectPtr& object);
  // Unregisters without destroying.
  void removeMapObject(const MapObjectPtr& object);
  void addUnit(const UnitPtr& unit) { _units.push_back(unit); }
  void removeUnit(const UnitPtr& unit);
  // A UI object may offer Updatable; the UI loop skips those that do not.
  void addUIObject(const kelmora::ObjectPtr& object) { _uiObjects.push_back(object); }
  void removeUIObject(const kelmora::ObjectPtr& object);
  void addMapBubble(const UnitPtr& bubble) { _mapBubbles.push_back(bubble); }
  void removeMapBubble(const UnitPtr& bubble);
  void addRealtimeParallax(const UnitPtr& layer) { _realtimeParallax.push_back(layer); }
  // The parallax controller empties the registry when it destroys its layers.
  void clearRealtimeParallax() { _realtimeParallax.clear(); }

  const MapObjectList& getMapObjects() const { return _mapObjects; }
  const std::vector<UnitPtr>& getUnits() const { return _units; }
  const std::vector<kelmora::ObjectPtr>& getUIObjects() const { return _uiObjects; }
  const std::vector<UnitPtr>& getMapBubbles() const { return _mapBubbles; }
  const std::vector<UnitPtr>& getRealtimeParallax() const { return _realtimeParallax; }

  // --- queries ------------------------------------------------------------------------------------
  // The registered object of the type nearest to the world point (Manhattan distance of its
  // root prop); among equal distances the one registered first. Allocates nothing.
  MapObjectPtr getClosestObject(std::string_view type, const kelmora::MapPair& point, const ObjectFilter& filter = {}) const;
  template <typename T>
  std::shared_ptr<T> getClosestObject(const kelmora::MapPair& point, const ObjectFilter& filter = {}) const {
    return std::dynamic_pointer_cast<T>(getClosestObject(T::TYPE, point, filter));
  }
  // The live list of the type, or the one shared empty list.
  const MapObjectList& getMapObjectsOfType(std::string_view type) const;
  MapObjectPtr getMapObjectById(const kelmora::Value& id) const;
  // A new list of the objects that are instances of the class or its subclasses.
  MapObjectList getMapObjectsOfInstance(const kelmora::ClassInfo& cls) const;
  // The cached main warehouse, else the first registered one (then cached); nothing when none.
  MapObjectPtr getMainWarehouse();
  void resetMainWarehouse() { _mainWarehouse.reset(); }
  // Every construction site's awaited materials summed into one shared record.
  const kelmora::Value& getResourcesForConstruction();
  // At most one new resident per `resident_creation_time` across the colony, none waiting while
  // the population is below `initial_residents`; each true answer restarts the wait.
  bool canCreateResident();
  double getTimeSinceLastResidentCreation() const { return _timeSinceLastResidentCreation; }

  // --- HUD button state ---------------------------------------------------------------------------
  void setUIState(const kelmora::Value& state);
  void refreshUIState();
  const kelmora::Value& getUIState() const { return _uiState; }

  // With _NO_FOG the camera's bounds are off; then the `camera` section is applied.
  void setDefaultCameraBoundariesPosition();

  // --- time and app services ----------------------------------------------------------------------
  // The device's UTC time in seconds.
  static double getUTCTime();
  // Game time: UTC plus the player's adjustment (0 without a player).
  double getTime() const;
  double getColonyAge() const { return _colonyAge; }
  std::optional<double> getServerTimestamp() const;
  // Local time minus UTC in seconds, daylight saving included while in force.
  static double getTimezone();
  // Asks whether the player enjoys the game, once: only while the rate state is NotRated.
  void rateApp();
  // Pays a redeemed code: credits from coins, else credits; scraps from stamina, else scraps.
  void codeRedeemed(const kelmora::Value& payload);
  void enableVibration(bool value) { _vibration = value; }
  bool isVibrationEnabled() const { return _vibration; }
  void performHapticFeedback(int value);
  // The location lookup is off: calls back at once with false.
  void queryLocation(const std::function<void(bool success, const kelmora::Value& city, const kelmora::Value& country)>& callback);
  void showLocationPermissionsPopup(PopupView* view);

  // --- owned controllers --------------------------------------------------------------------------
  const std::shared_ptr<GameVersioningWrapper>& getGameVersioningWrapper() const { return _gameVersioningWrapper; }
  const std::shared_ptr<Tapjoy>& getTapjoy() const { return _tapjoy; }
  const std::shared_ptr<AdsController>& getAdsController() const { return _adsController; }
  const std::shared_ptr<TaskQueue>& getMainTaskQueue() const { return _mainTaskQueue; }
  const std::shared_ptr<PeepController>& getPeepController() const { return _peepController; }
  const std::shared_ptr<BattleController>& getBattleController() const { return _battleController; }
  const std::shared_ptr<CombatController>& getCombatController() const { return _combatController; }
  std::shared_ptr<kelmora::Object> getReplayController() const;
  const std::shared_ptr<PvpController>& getPvpController() const { return _pvpController; }
  const std::shared_ptr<TipController>& getTipController() const { return _tipController; }
  const std::shared_ptr<CollectablesPackController>& getCollectablesPackController() const { return _collectablesPackController; }
  // Every load replaces the crate controller by the one it restored.
  void setCollectablesPackController(std::shared_ptr<CollectablesPackController> controller);
  const std::shared_ptr<KorvaneSocialController>& getSocialController() const { return _socialController; }
  const std::shared_ptr<TutorialWrapper>& getTutorialWrapper() const { return _tutorialWrapper; }
  const std::shared_ptr<CampaignMissionController>& getCampaignMissionController() const { return _campaignMissionController; }
  const std::shared_ptr<SpaceMap>& getSpaceMap() const { return _spaceMap; }
  const std::shared_ptr<ParallaxController>& getParallaxController() const { return _parallaxController; }
  const std::shared_ptr<DynamicTipController>& getDynamicTipController() const { return _dynamicTipController; }
  const std::shared_ptr<CutsceneController>& getCutsceneController() const { return _cutsceneController; }
  const std::shared_ptr<BuildingAnimationController>& getBuildingAnimationController() const { return _buildingAnimationController; }
  const std::shared_ptr<WonderBonusHelper>& getBonusHelper() const { return _bonusHelper; }
  const std::shared_ptr<SyncController>& getSyncController() const { return _syncController; }
  const std::shared_ptr<Merchant>& getMerchant() const { return _merchant; }
  // Nothing before the first load builds one.
  const std::shared_ptr<kelmora::Object>& getDailygoalsController() const { return _dailygoalsController; }
  void setDailygoalsController(std::shared_ptr<kelmora::Object> controller) { _dailygoalsController = std::move(controller); }
  // Not reachable through a getter; tests and the loops' owners read them here.
  const std::shared_ptr<DynamicDialogController>& dynamicDialogController() const { return _dynamicDialogController; }
  const std::shared_ptr<ReengagementController>& reengagementController() const { return _reengagementController; }
  // A text drawn from a list of the re-engagement messages; nothing for an empty list.
  static kelmora::Value randomMessage(const char* bucket);

  // --- references others hand in ------------------------------------------------------------------
  // Destroys the previous player, keeps the new one and sets it up.
  void setPlayer(std::shared_ptr<Player> player);
  const std::shared_ptr<Player>& getPlayer() const { return _player; }
  // The player's economy ledger; none without a player.
  EconomyData* getEconomy() const;
  // The colony map, or nothing before the map controller is set.
  kelmora::Map* getColonyMap() const;
  // Also hands the map controller to the space map.
  void setMapController(std::shared_ptr<MapController> mapController);
  const std::shared_ptr<MapController>& getMapController() const { return _mapController; }
  void setHudController(std::shared_ptr<HudController> hud) { _hudController = std::move(hud); }
  const std::shared_ptr<HudController>& getHudController() const { return _hudController; }
  void setCombatHud(std::shared_ptr<kelmora::Object> hud) { _combatHud = std::move(hud); }
  const std::shared_ptr<kelmora::Object>& getCombatHud() const { return _combatHud; }
  void setWindowController(std::shared_ptr<WindowController> windows) { _windowController = std::move(windows); }
  const std::shared_ptr<WindowController>& getWindowController() const { return _windowController; }
  void setPopupController(std::shared_ptr<WindowController> popups) { _popupController = std::move(popups); }
  const std::shared_ptr<WindowController>& getPopupController() const { return _popupController; }
  void setNotificationController(std::shared_ptr<NotificationController> n) { _notificationController = std::move(n); }
  const std::shared_ptr<NotificationController>& getNotificationController() const { return _notificationController; }
  void setQuestsPopup(std::shared_ptr<kelmora::Object> popup) { _questsPopup = std::move(popup); }
  const std::shared_ptr<kelmora::Object>& getQuestsPopup() const { return _questsPopup; }
  void setHoveringShip(std::weak_ptr<kelmora::Object> ship) { _hoveringShip = std::move(ship); }

  // --- derived getters ----------------------------------------------------------------------------
  std::shared_ptr<ShopController> getShopController() const;
  // Nothing before the designer's first show.
  const std::shared_ptr<ShipDesigner>& getShipDesigner() const { return _shipDesigner; }
  bool isShipDesignerShowing() const;
  std::shared_ptr<CheatPanel> getCheatPanel() const;
  bool isSpaceMapOpen() const { return _openedSpaceMap; }
  double getTimeSpentInSpaceMap() const { return _timeSpentInSpaceMap; }

 private:
  void installAndroidListeners();
  // The catch-up steps of a load: exoskeletons, expeditions, work priorities, one update of 0,
  // crates, the economy, the ship.
  void catchUp(double seconds);
  void createLoops();
  void coverColonyWithSpaceMap();
  void cancelLocalNotifications();
  void scheduleLocalNotifications();
  void showDesigner(int type, const char* menuStateId, const kelmora::Value& tab);
  void landWreck(const kelmora::MapPair& cell);

  bool _gameIsReady = false;
  bool _androidListenersInstalled = false;
  bool _running = false;
  MapObjectList _mapObjects;
  // Enters a placed object in the registries.
  void registerMapObject(const MapObjectPtr& object);
  std::unordered_map<std::string, MapObjectList> _mapObjectsByType;
  // The type list the last object went into (lists are never erased): a load adds runs of one type.
  std::string _lastAddedType;
  MapObjectList* _lastAddedTypeList = nullptr;
  std::vector<UnitPtr> _units;
  std::vector<kelmora::ObjectPtr> _uiObjects;
  std::vector<UnitPtr> _mapBubbles;
  std::vector<UnitPtr> _realtimeParallax;
  kelmora::Value _eventQueue = kelmora::Value::table();
  kelmora::Value _uiState = kelmora::Value::table();
  kelmora::Value _resourcesForConstruction = kelmora::Value::table();
  double _timeSinceLastResidentCreation = 0;
  double _colonyAge = 0;
  double _timeSpentInSpaceMap = 0;
  double _lastCatchUpTime = 0;
  bool _openedSpaceMap = false;
  std::optional<double> _timeOnGoingToBackground;
  bool _vibration = true;
  std::weak_ptr<kelmora::MapObject> _mainWarehouse;
  std::weak_ptr<kelmora::Object> _hoveringShip;
  std::shared_ptr<kelmora::Object> _questsPopup;
  std::shared_ptr<ShipDesigner> _shipDesigner;
  std::vector<std::shared_ptr<kelmora::GameLoop>> _loops;

  std::shared_ptr<GameVersioningWrapper> _gameVersioningWrapper;
  std::shared_ptr<Tapjoy> _tapjoy;
  std::shared_ptr<AdsController> _adsController;
  std::shared_ptr<TaskQueue> _mainTaskQueue;
  std::shared_ptr<PeepController> _peepController;
  std::shared_ptr<BattleController> _battleController;
  std::shared_ptr<CombatController> _combatController;
  std::shared_ptr<PvpController> _pvpController;
  std::shared_ptr<TipController> _tipController;
  std::shared_ptr<CollectablesPackController> _collectablesPackController;
  std::shared_ptr<KorvaneSocialController> _socialController;
  std::shared_ptr<TutorialWrapper> _tutorialWrapper;
  std::shared_ptr<CampaignMissionController> _campaignMissionController;
  std::shared_ptr<SpaceMap> _spaceMap;
  std::shared_ptr<ParallaxController> _parallaxController;
  std::shared_ptr<DynamicTipController> _dynamicTipController;
  std::shared_ptr<DynamicDialogController> _dynamicDialogController;
  std::shared_ptr<CutsceneController> _cutsceneController;
  std::shared_ptr<ReengagementController> _reengagementController;
  std::shared_ptr<BuildingAnimationController> _buildingAnimationController;
  std::shared_ptr<WonderBonusHelper> _bonusHelper;
  std::shared_ptr<SyncController> _syncController;
  std::shared_ptr<Merchant> _merchant;
  std::shared_ptr<kelmora::Object> _dailygoalsController;

  std::shared_ptr<Player> _player;
  std::shared_ptr<MapController> _mapController;
  std::shared_ptr<HudController> _hudController;
  std::shared_ptr<kelmora::Object> _combatHud;
  std::shared_ptr<WindowController> _windowController;
  std::shared_ptr<WindowController> _popupController;
  std::shared_ptr<NotificationController> _notificationController;

  // The platform's pause and resume callbacks outlive a rebuilt controller (tests); they check it.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvane
