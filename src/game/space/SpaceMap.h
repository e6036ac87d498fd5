#pragma once
// The space map scene, the game's second scene beside the colony. The game root builds the one
// instance and keeps it for the whole game. Only one of colony and space map is loaded at a time:
// the scene draws its objects on the colony map's object layer, which is empty while the colony
// is unloaded.
//
// Besides the scene it offers the full-screen fade, the space-showing test that the player's
// purse, the economy and the tech tree branch on, the temporary inventory of the stay, and the
// save of the space records into the stored save document (the colony is not in memory then, so
// a save must patch the stored document instead of serialising the game). The layers below the
// space game reach all of it through SpaceScreens (SpaceGame forwards here).
//
// The map owns its HUD and its opponents' controller and drives both itself: it is the markers'
// map (their layer and object list), shows and hides the HUD with the scene, and a destroying hide
// forgets the opponents. A tap on the scene goes to the object selector's pick.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/SpaceScreens.h"
#include "game/core/spacemap/FadeOverlay.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "game/space/OpponentMap.h"
#include "game/space/SpaceMapObjectSelector.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class GameObject;
}

namespace korvane {

class EnemyController;
class MapController;
class PvpDefensePopup;
class SpaceHud;

class SpaceMap : public kelmora::Object,
                 public kelmora::TouchReceiver,
                 public kelmora::EventHandler,
                 public OpponentMap {
  KEL_CLASS(SpaceMap, "korvane.game.spacemap.SpaceMap", kelmora::Object)
 public:
  using EVENTS = SpaceScreens::EVENTS;
  // Camera centres of a show: PvP-ready players, and players before that.
  static constexpr double INITIAL_POSITION[2] = {0, 0};
  static constexpr double INITIAL_FTUE_POSITION[2] = {750, 0};
  static constexpr double FADE_PRIORITY = FadeOverlay::FADE_PRIORITY;
  static constexpr const char* SAVE_DATA_NULL = "SpaceMap:saveSpaceMap data was null!";

  // What the game root does for the scene: the parallax controller, the UI state flags and the
  // server's PvP queries live above the space game, so the root installs these once. Any left
  // empty does nothing.
  struct RootHooks {
    // Gives the parallax controller a layer list (another list destroys the current layers),
    // builds the current list's layers, destroys every layer.
    std::function<void(const kelmora::Value& list, bool create)> setParallaxConfig;
    std::function<void()> createParallaxObjects;
    std::function<void()> destroyParallaxObjects;
    // The current UI state flags, as the colony record stores them.
    std::function<kelmora::Value()> uiState;
    // Asks the server for the battles fought against the player (dismissing their notices).
    std::function<void()> queryBattles;
    // Asks the server for the player states of these user ids ("playersShips"); the answer goes
    // to the callback.
    std::function<void(const kelmora::Value& ids, std::function<void(const kelmora::Value&)>)> fetchPlayerShips;
  };

  SpaceMap();
  ~SpaceMap() override;
  void setRootHooks(RootHooks hooks) { _hooks = std::move(hooks); }

  // --- the fade ---
  // Refused (false, changing nothing) while a fade callback is pending.
  bool setTargetAlpha(double alpha, std::function<void()> then = {}) { return _fade.setTargetAlpha(alpha, std::move(then)); }
  bool canSetTargetAlpha() const { return _fade.canSetTargetAlpha(); }
  double getAlpha() const { return _fade.getAlpha(); }
  const kelmora::platform::gfx::PropPtr& getFadeOverlay() const { return _fade.getOverlay(); }

  // --- showing and hiding ---
  bool isShowing() const override { return _showing; }
  // Registers the map for the events and shows it with the HUD pushed.
  void enable();
  // Unregisters it, saves the space records and destroys the scene.
  void disable();
  // Enters the scene: touches, the space camera and its seek, the parallax list and the scene
  // objects (built on the first show after an opening, made visible again after that).
  void show(bool push = false);
  // Leaves the scene. Only a destroying hide clears the showing flag: a hide before a battle or
  // under the ship designer keeps the stay going (and so its buys in the temporary inventory).
  // Keeping the parallax is the designer's cover.
  void hide(bool reallyDestroy = false, bool skipParallaxDestruction = false);

  // --- the stay's records ---
  // Patches the space records into the stored save document and stores it; a document that
  // does not read writes nothing.
  void saveSpaceMap();
  // Fills the temporary inventory from a save's "temporaryInventory" record and hands it over.
  void loadTemporaryInventory(const kelmora::Value& record);
  const std::shared_ptr<TemporaryInventory>& getTemporaryInventory() const { return _temporaryInventory; }
  // The player's fusion cells, pending change included, pay for an attack.
  bool hasEnoughFusionCells() const;
  // Charges an attack's fusion cells to the temporary inventory.
  void useUpFusionCells();

  // --- PvP ---
  // The battles fought against the player: when there are any, no battle runs and the shipyard
  // is built, they go to the defence reports (made unless one is pending) pushed on the window
  // stack; otherwise nothing. The reports stay pending through a replay and reopen at the next
  // show; closing them forgets them.
  void showBattleDetails(const kelmora::Value& reports);
  const kelmora::Value& getBattleReports() const { return _battleReports; }
  const std::shared_ptr<PvpDefensePopup>& getDefensePopup() const { return _defensePopup; }
  // A map from user id to opponent record: kept, and handed to the opponent markers.
  void updateEnemyShips(const kelmora::Value& enemies);
  // Clears the opponent selection (and so the attack tooltip).
  void updateEnemySelection() override;

  // --- the scene objects ---
  void insertObject(const std::shared_ptr<kelmora::GameObject>& object) override;
  // Without a position the object is searched; one not in the list is left alone.
  void removeObject(const std::shared_ptr<kelmora::GameObject>& object) override { removeObject(object, -1); }
  void removeObject(const std::shared_ptr<kelmora::GameObject>& object, int index);
  // The layer the scene objects are drawn on: the one given, else one of the map's own made on
  // the first ask.
  kelmora::platform::gfx::LayerPtr getObjectLayer() const override;
  void setObjectLayer(kelmora::platform::gfx::LayerPtr layer) { _objectLayer = std::move(layer); }
  // The first scene object of that kind id, or null.
  std::shared_ptr<kelmora::GameObject> getObjectByID(const kelmora::Value& id) const;
  const std::vector<std::shared_ptr<kelmora::GameObject>>& getObjects() const { return _objects; }

  // --- the owned objects ---
  // The HUD, made on the first ask (or given) and the same one after.
  const std::shared_ptr<SpaceHud>& getSpaceHud();
  void setSpaceHud(std::shared_ptr<SpaceHud> hud) { _spaceHud = std::move(hud); }
  // The opponents' controller, made on the first ask with the map as its map.
  const std::shared_ptr<EnemyController>& getEnemyController();
  const std::shared_ptr<SpaceMapObjectSelector>& getObjectSelector() const { return _objectSelector; }
  void setMapController(std::weak_ptr<MapController> mapController) {
    _objectSelector->setMapController(mapController);
    _mapController = std::move(mapController);
  }
  std::shared_ptr<MapController> getMapController() const { return _mapController.lock(); }

  // Touches go to the object selector while the map shows: a tap (a touch that ends without
  // having moved) over scene objects is its pick.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override;
  // "finished_mission" asks the sync controller to save.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  void setUpObjects();

  bool _showing = false;
  RootHooks _hooks;
  FadeOverlay _fade;
  std::vector<std::shared_ptr<kelmora::GameObject>> _objects;
  std::weak_ptr<MapController> _mapController;
  std::shared_ptr<SpaceHud> _spaceHud;
  std::shared_ptr<EnemyController> _enemyController;
  mutable kelmora::platform::gfx::LayerPtr _objectLayer;
  kelmora::Value _battleReports;
  std::shared_ptr<PvpDefensePopup> _defensePopup;
  std::shared_ptr<TemporaryInventory> _temporaryInventory = std::make_shared<TemporaryInventory>();
  std::shared_ptr<SpaceMapObjectSelector> _objectSelector = std::make_shared<SpaceMapObjectSelector>();

 public:
  // The latest opponent records by user id (emptied when the map closes).
  const kelmora::Value& getEnemyShips() const { return _enemyShips; }

 private:
  kelmora::Value _enemyShips = kelmora::Value::table();
};

}  // namespace korvane
