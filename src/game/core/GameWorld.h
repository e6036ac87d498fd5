#pragma once
// The part of the game root that every layer of the game may ask: the registries of what is
// stepped and drawn (map objects with their index by type, units, UI objects, map bubbles,
// self-moving background layers) and their queries, the game clock, the device's small services,
// the player, and the handles of the long-lived controllers that the root builds.
//
// The game root (the library on top) is a GameWorld: it builds the controllers in
// their fixed order, hands them in here and drives them. A handle's class lives in its own
// library, and only that library and those above it can include it, so a handle never lets a
// layer call upward. Where a lower layer must ask a higher one, it asks through an interface
// declared down here (SyncRequests, DialogRequests, TipRequests, GroundBattleRequests, UiHooks)
// that the root installs; until then the ask does nothing. docs/architecture.md has the map.
//
// instance() is the live world: the root's once it is built, otherwise a bare world made on
// first request (a lower layer's tests step the registries without the root).
//
// Shared results: getMapObjects, getUnits, getRealtimeParallax, getMapObjectsOfType and
// getResourcesForConstruction answer in live or reused storage; callers use them at once and
// neither change nor keep them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kelmora/foundation/tools/AddressTable.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class Map;
}

namespace korvane {

class Player;
class EconomyData;
class SyncRequests;
class DialogRequests;
class TipRequests;
class GroundBattleRequests;
class SpaceScreens;
// Handles of controllers the root builds; each class lives in its own library.
class GameVersioningWrapper;
class Tapjoy;
class AdsController;
class TaskQueue;
class PeepController;
class CombatController;
class PvpController;
class TipController;
class CollectablesPackController;
class KorvaneSocialController;
class TutorialWrapper;
class CampaignMissionController;
class SpaceMap;
class DynamicTipController;
class CutsceneController;
class BuildingAnimationController;
class WonderBonusHelper;
class Merchant;
class MapController;
class HudController;
class WindowController;
class NotificationController;

class GameWorld : public kelmora::Object {
  KEL_CLASS(GameWorld, "korvane.game.GameWorld", kelmora::Object)
 public:
  using MapObjectPtr = std::shared_ptr<kelmora::MapObject>;
  using MapObjectList = std::vector<MapObjectPtr>;
  using UnitPtr = std::shared_ptr<kelmora::GameObject>;
  using ObjectFilter = std::function<bool(const MapObjectPtr&)>;

  GameWorld();
  ~GameWorld() override;
  GameWorld(const GameWorld&) = delete;
  GameWorld& operator=(const GameWorld&) = delete;

  static GameWorld& instance() { return _live ? *_live : bareWorld(); }
  static bool exists() { return _live != nullptr; }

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
  // --- registries ---------------------------------------------------------------------------------
  // The cell defaults to the object's own. A cell the map refuses destroys the object and
  // registers nothing (a debug build stops at the assertion).
  void addMapObject(const MapObjectPtr& object, std::optional<kelmora::MapPair> cell = std::nullopt);
  // The same at the object's own cell, for a caller whose own canPlaceObject of the colony map
  // has just accepted the object there: the map is not asked again.
  void addAcceptedMapObject(const MapObjectPtr& object);
  // Room for that many more objects in the registries and on the colony map, before a load
  // places them all.
  void reserveMapObjects(std::size_t more);
  // Unregisters without destroying.
  void removeMapObject(const MapObjectPtr& object);
  void addUnit(const UnitPtr& unit);
  void removeUnit(const UnitPtr& unit);
  // Unregisters and destroys every map object, newest first, then every unit, and forgets the
  // main warehouse (a full load starts from an empty colony).
  void destroyColonyObjects();
  // While destroyColonyObjects runs: what is about to go need not redraw what it shows.
  bool isTearingDown() const { return _tearingDown; }
  // A UI object may offer Updatable; the UI loop skips those that do not.
  void addUIObject(const kelmora::ObjectPtr& object) { _uiObjects.push_back(object); }
  void removeUIObject(const kelmora::ObjectPtr& object);
  void addMapBubble(const UnitPtr& bubble) { _mapBubbles.push_back(bubble); }
  void removeMapBubble(const UnitPtr& bubble);
  void addRealtimeParallax(const UnitPtr& layer) { _realtimeParallax.push_back(layer); }
  // The parallax controller empties the registry when it destroys its layers.
  void clearRealtimeParallax() { _realtimeParallax.clear(); }

  const MapObjectList& getMapObjects() const { return _mapObjects; }
  const std::vector<UnitPtr>& getUnits() const {
    if (_unitHoles) _closeUnitHoles();
    return _units;
  }
  const std::vector<kelmora::ObjectPtr>& getUIObjects() const { return _uiObjects; }
  const std::vector<UnitPtr>& getMapBubbles() const { return _mapBubbles; }
  const std::vector<UnitPtr>& getRealtimeParallax() const { return _realtimeParallax; }
  // update(0) of every registered UI object that offers Updatable, at once.
  void updateUI();
  // The next controller tick fires the event with its data.
  void addEventToQueue(const std::string& name, const kelmora::Value& data = {});
  // Queued events not fired yet, each {name, data}.
  const kelmora::Value& getEventQueue() const { return _eventQueue; }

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

  // --- time and device ----------------------------------------------------------------------------
  // The device's UTC time in seconds.
  static double getUTCTime();
  // Game time: UTC plus the player's adjustment (0 without a player).
  double getTime() const;
  double getColonyAge() const { return _colonyAge; }
  // The last server time the sync controller heard, if any.
  std::optional<double> getServerTimestamp() const;
  // Local time minus UTC in seconds, daylight saving included while in force.
  static double getTimezone();
  void enableVibration(bool value) { _vibration = value; }
  bool isVibrationEnabled() const { return _vibration; }
  void performHapticFeedback(int value);
  // The root keeps these up to date as the player switches between the colony and space.
  bool isSpaceMapOpen() const { return _openedSpaceMap; }
  double getTimeSpentInSpaceMap() const { return _timeSpentInSpaceMap; }
  // The ship hovering over the colony, which flies away when the space map opens.
  void setHoveringShip(std::weak_ptr<kelmora::Object> ship) { _hoveringShip = std::move(ship); }

  // --- the player and the colony map --------------------------------------------------------------
  // Destroys the previous player, keeps the new one and sets it up.
  void setPlayer(std::shared_ptr<Player> player);
  const std::shared_ptr<Player>& getPlayer() const { return _player; }
  // The player's economy ledger; none without a player.
  EconomyData* getEconomy() const;
  // The colony map, or nothing before the map controller is set.
  kelmora::Map* getColonyMap() const { return _colonyMap.get(); }
  const std::shared_ptr<MapController>& getMapController() const { return _mapController; }

  // --- handles of the controllers the root builds --------------------------------------------------
  const std::shared_ptr<GameVersioningWrapper>& getGameVersioningWrapper() const { return _gameVersioningWrapper; }
  const std::shared_ptr<Tapjoy>& getTapjoy() const { return _tapjoy; }
  const std::shared_ptr<AdsController>& getAdsController() const { return _adsController; }
  const std::shared_ptr<TaskQueue>& getMainTaskQueue() const { return _mainTaskQueue; }
  const std::shared_ptr<PeepController>& getPeepController() const { return _peepController; }
  const std::shared_ptr<CombatController>& getCombatController() const { return _combatController; }
  const std::shared_ptr<PvpController>& getPvpController() const { return _pvpController; }
  const std::shared_ptr<TipController>& getTipController() const { return _tipController; }
  const std::shared_ptr<CollectablesPackController>& getCollectablesPackController() const { return _collectablesPackController; }
  const std::shared_ptr<KorvaneSocialController>& getSocialController() const { return _socialController; }
  const std::shared_ptr<TutorialWrapper>& getTutorialWrapper() const { return _tutorialWrapper; }
  const std::shared_ptr<CampaignMissionController>& getCampaignMissionController() const { return _campaignMissionController; }
  const std::shared_ptr<SpaceMap>& getSpaceMap() const { return _spaceMap; }
  const std::shared_ptr<DynamicTipController>& getDynamicTipController() const { return _dynamicTipController; }
  const std::shared_ptr<CutsceneController>& getCutsceneController() const { return _cutsceneController; }
  const std::shared_ptr<BuildingAnimationController>& getBuildingAnimationController() const { return _buildingAnimationController; }
  const std::shared_ptr<WonderBonusHelper>& getBonusHelper() const { return _bonusHelper; }
  const std::shared_ptr<Merchant>& getMerchant() const { return _merchant; }
  // Nothing before the first load builds one.
  const std::shared_ptr<kelmora::Object>& getDailygoalsController() const { return _dailygoalsController; }
  void setDailygoalsController(std::shared_ptr<kelmora::Object> controller) { _dailygoalsController = std::move(controller); }
  const std::shared_ptr<HudController>& getHudController() const { return _hudController; }
  const std::shared_ptr<kelmora::Object>& getCombatHud() const { return _combatHud; }
  const std::shared_ptr<WindowController>& getWindowController() const { return _windowController; }
  const std::shared_ptr<WindowController>& getPopupController() const { return _popupController; }
  const std::shared_ptr<NotificationController>& getNotificationController() const { return _notificationController; }
  const std::shared_ptr<kelmora::Object>& getQuestsPopup() const { return _questsPopup; }

  // --- asked by the game core and the workers ---------------------------------------------------

  // --- asked by the colony ---------------------------------------------------------------------------
  // Keeps the colony's map controller and its map (the controller's own, handed in with it: the
  // world cannot ask the controller). The root's override also hands the controller the battle
  // HUD and gives it to the space map.
  virtual void setMapController(std::shared_ptr<MapController> controller, std::shared_ptr<kelmora::Map> map);
  // A text drawn from a list of the configuration's re-engagement messages; nothing for an empty
  // list.
  static kelmora::Value randomMessage(const char* bucket);

  // --- asked by the UI shell and the battles ------------------------------------------------------
  // The UI root hands in the controllers it builds.
  void setHudController(std::shared_ptr<HudController> hud) { _hudController = std::move(hud); }
  void setCombatHud(std::shared_ptr<kelmora::Object> hud) { _combatHud = std::move(hud); }
  void setWindowController(std::shared_ptr<WindowController> windows) { _windowController = std::move(windows); }
  void setPopupController(std::shared_ptr<WindowController> popups) { _popupController = std::move(popups); }
  void setNotificationController(std::shared_ptr<NotificationController> n) { _notificationController = std::move(n); }
  // The missions window the build menu opened last.
  void setQuestsPopup(std::shared_ptr<kelmora::Object> popup) { _questsPopup = std::move(popup); }
  // Switches between the colony and the space map (the build menu's space button). Only the root
  // switches; a bare world does nothing.
  virtual void toggleSpaceMap() {}
  // Draws the colony map with its fog and the parallax layers, or stops drawing them (a cutscene
  // covers them). Only the root draws them; a bare world does nothing.
  virtual void setWorldRendering(bool on) { (void)on; }
  // Switches the space backdrop to a parallax layer list (a battle's, the space map's), building
  // its layers at once when `create` is set. Only the root has a backdrop; a bare world does
  // nothing.
  virtual void setParallaxConfig(const kelmora::Value& list, bool create) {
    (void)list;
    (void)create;
  }

  // --- what lower layers ask of higher ones (installed by the root; absent until then) -----------
  SyncRequests* getSyncRequests() const { return _syncRequests.get(); }
  DialogRequests* getDialogRequests() const { return _dialogRequests.get(); }
  TipRequests* getTipRequests() const { return _tipRequests.get(); }
  GroundBattleRequests* getGroundBattle() const { return _groundBattle.get(); }
  // The space game's battle and screens (game/core/SpaceScreens.h).
  SpaceScreens* getSpaceScreens() const { return _spaceScreens.get(); }

 protected:
  // Enters a placed object in the registries.
  void registerMapObject(const MapObjectPtr& object);

  MapObjectList _mapObjects;
  std::unordered_map<std::string, MapObjectList> _mapObjectsByType;
  // The type list the last object went into (lists are never erased): a load adds runs of one type.
  std::string _lastAddedType;
  MapObjectList* _lastAddedTypeList = nullptr;
  // The same for the type list the last object left.
  std::string _lastRemovedType;
  MapObjectList* _lastRemovedTypeList = nullptr;
  // Where the last removed type's text lives: every class hands out its own constant text, so the
  // same address and length is the same type without reading it.
  const char* _lastRemovedTypeText = nullptr;
  // Mutable: while a teardown runs, a removed unit may leave an empty place that the next read
  // closes (see _unitSlots).
  mutable std::vector<UnitPtr> _units;
  // How often each object and unit was entered, at least as often as it is in the lists: one that
  // was entered once and is last in its list leaves it without a search (a colony torn down goes
  // newest first), one never entered costs nothing.
  // The objects' entries sit in one flat table: a colony load adds thousands at once.
  kelmora::AddressMap<const void*, std::uint32_t> _mapObjectEntries;
  kelmora::AddressMap<const void*, std::uint32_t> _unitEntries;
  // While destroyColonyObjects runs, each unit's place in _units: a removal (a house evicting its
  // residents) empties the place at once instead of searching and shifting the list each time,
  // and the holes close in one pass before the list is read or the teardown ends. A unit's
  // reference still goes at its removal. Empty (and not used) outside a teardown.
  mutable kelmora::AddressMap<const void*, std::size_t> _unitSlots;
  mutable bool _unitHoles = false;
  void _closeUnitHoles() const;
  // removeMapObject; `takenFromList`: the caller took the object's one entry off _mapObjects.
  void _removeMapObject(const MapObjectPtr& object, bool takenFromList);
  bool _tearingDown = false;
  std::vector<kelmora::ObjectPtr> _uiObjects;
  std::vector<UnitPtr> _mapBubbles;
  std::vector<UnitPtr> _realtimeParallax;
  kelmora::Value _eventQueue = kelmora::Value::table();
  kelmora::Value _resourcesForConstruction = kelmora::Value::table();
  double _timeSinceLastResidentCreation = 0;
  double _colonyAge = 0;
  double _timeSpentInSpaceMap = 0;
  bool _openedSpaceMap = false;
  bool _vibration = true;
  std::weak_ptr<kelmora::MapObject> _mainWarehouse;
  std::weak_ptr<kelmora::Object> _hoveringShip;

  std::shared_ptr<Player> _player;
  std::shared_ptr<kelmora::Map> _colonyMap;
  std::shared_ptr<MapController> _mapController;

  std::shared_ptr<GameVersioningWrapper> _gameVersioningWrapper;
  std::shared_ptr<Tapjoy> _tapjoy;
  std::shared_ptr<AdsController> _adsController;
  std::shared_ptr<TaskQueue> _mainTaskQueue;
  std::shared_ptr<PeepController> _peepController;
  std::shared_ptr<CombatController> _combatController;
  std::shared_ptr<PvpController> _pvpController;
  std::shared_ptr<TipController> _tipController;
  std::shared_ptr<CollectablesPackController> _collectablesPackController;
  std::shared_ptr<KorvaneSocialController> _socialController;
  std::shared_ptr<TutorialWrapper> _tutorialWrapper;
  std::shared_ptr<CampaignMissionController> _campaignMissionController;
  std::shared_ptr<SpaceMap> _spaceMap;
  std::shared_ptr<DynamicTipController> _dynamicTipController;
  std::shared_ptr<CutsceneController> _cutsceneController;
  std::shared_ptr<BuildingAnimationController> _buildingAnimationController;
  std::shared_ptr<WonderBonusHelper> _bonusHelper;
  std::shared_ptr<Merchant> _merchant;
  std::shared_ptr<kelmora::Object> _dailygoalsController;

  std::shared_ptr<HudController> _hudController;
  std::shared_ptr<kelmora::Object> _combatHud;
  std::shared_ptr<WindowController> _windowController;
  std::shared_ptr<WindowController> _popupController;
  std::shared_ptr<NotificationController> _notificationController;
  std::shared_ptr<kelmora::Object> _questsPopup;

  // The state of the core and the workers.

  // The state of the colony.

  // The state of the UI shell and the battles.

  std::shared_ptr<SyncRequests> _syncRequests;
  std::shared_ptr<DialogRequests> _dialogRequests;
  std::shared_ptr<TipRequests> _tipRequests;
  std::shared_ptr<GroundBattleRequests> _groundBattle;
  std::shared_ptr<SpaceScreens> _spaceScreens;

 private:
  [[gnu::noinline]] static GameWorld& bareWorld();
  static inline GameWorld* _live = nullptr;
};

}  // namespace korvane
