#pragma once
// The space map scene; the game root builds the one instance and keeps it for the whole game.
// Besides the scene it offers the full-screen fade, the space-showing test that the player's
// purse and the tech tree branch on, and the temporary inventory. Until the scene arrives,
// enable and disable switch the showing state (disabling the showing map first has the sync
// controller write its records, with the game time as the save time, into the stored save
// document) and no scene is drawn. The fade is the real one: a black cover on the renderer's
// system layer, over the world, the HUD, windows and popups; every frame moves its alpha one
// simulation step towards the target and draws it, and on reaching it a pending callback runs
// (touch input is off from the request until just before the callback).

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "game/core/CallLog.h"
#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/SpaceScreens.h"
#include "game/core/SyncRequests.h"
#include "game/core/spacemap/SpaceMapObjectSelector.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Texture.h"

namespace korvane {

class MapController;
class SpaceHud;

class SpaceMap : public kelmora::Object, public CallLog {
  KEL_CLASS(SpaceMap, "korvane.game.spacemap.SpaceMap", kelmora::Object)
 public:
  bool isShowing() const { return _showing; }
  void setMapController(std::weak_ptr<MapController> mapController) { _mapController = std::move(mapController); }
  std::shared_ptr<MapController> getMapController() const { return _mapController.lock(); }
  // Drawn above everything else on the system layer.
  static constexpr double FADE_PRIORITY = 1e12;

  ~SpaceMap() override {
    if (_fadeFrame) kelmora::Engine::get().removeFrameCallback(_fadeFrame);
    if (_fadeOverlay && _fadeOverlay->getLayer()) _fadeOverlay->getLayer()->removeProp(_fadeOverlay);
  }
  // Fades the cover to alpha, then calls back; refused (false) while a fade callback is pending.
  bool setTargetAlpha(double alpha, std::function<void()> then = {}) {
    record("setTargetAlpha", {alpha});
    if (_fadeCallback) return false;
    kelmora::Analytics::instance().crashlyticsLog("setTargetAlpha: " + kelmora::formatNumber(alpha));
    _targetAlpha = alpha;
    if (!_fadeOverlay) makeOverlay();
    if (!_fadeFrame) {
      std::weak_ptr<bool> alive = _alive;
      _fadeFrame = kelmora::Engine::get().addFrameCallback([this, alive](double) {
        if (alive.lock()) fadeFrame();
      });
    }
    if (then) {
      _fadeCallback = std::move(then);
      kelmora::TouchInputService::instance().setHandleTouches(false);
    }
    return true;
  }
  bool canSetTargetAlpha() const { return !_fadeCallback; }
  double getAlpha() const { return _alpha; }
  // The cover, made on the first fade request; shown while its alpha is above 0.
  const kelmora::platform::gfx::PropPtr& getFadeOverlay() const { return _fadeOverlay; }
  struct EVENTS {
    static constexpr const char* ShowingSpaceMap = "showing_space_map";
  };
  // Shows the map; the end of the show tells the game (the build shop then opens on Food).
  void enable() {
    record("enable");
    _showing = true;
    kelmora::Events::instance().fire(EVENTS::ShowingSpaceMap);
  }
  void disable() {
    record("disable");
    if (_showing && GameWorld::exists()) {
      if (auto* sync = GameWorld::instance().getSyncRequests()) sync->saveSpaceMap();
    }
    _showing = false;
  }
  // Keeping the parallax means the map is only covered (by the ship designer): it still counts
  // as showing, and show() brings it back.
  void hide(bool reallyDestroy = false, bool skipParallaxDestruction = false) {
    record("hide", {reallyDestroy, skipParallaxDestruction});
    if (!skipParallaxDestruction || reallyDestroy) _showing = false;
  }
  void show() {
    record("show");
    _showing = true;
  }
  // --- PvP: the opponents and the battles fought against the player ---
  // The opponent records by user id, for the opponent markers (kept until the markers arrive).
  void updateEnemyShips(const kelmora::Value& enemies) {
    record("updateEnemyShips", {enemies});
    _enemyShips = enemies;
  }
  const kelmora::Value& getEnemyShips() const { return _enemyShips; }
  // Clears the opponent selection (and so the attack tooltip).
  void updateEnemySelection() { record("updateEnemySelection"); }
  // The battle reports: kept for the defence report when there are any, no battle runs and the
  // shipyard is built; otherwise nothing.
  void showBattleDetails(const kelmora::Value& reports) {
    record("showBattleDetails", {reports});
    if (!reports.isTable() || reports.len() == 0 || !GameWorld::exists()) return;
    auto& world = GameWorld::instance();
    if (world.getSpaceScreens() && world.getSpaceScreens()->isInCombat()) return;
    if (!world.getPlayer() || !world.getPlayer()->getPermanentTrigger("shipyard_built").truthy()) return;
    _battleReports = reports;
  }
  const kelmora::Value& getBattleReports() const { return _battleReports; }
  // Charges an attack's fusion cells to the temporary inventory.
  void useUpFusionCells(double cells = 1) {
    record("useUpFusionCells", {cells});
    _temporaryInventory->changeFusionCells(-cells);
  }
  // Absent until the space map's HUD is built.
  const std::shared_ptr<SpaceHud>& getSpaceHud() const { return _spaceHud; }
  void setSpaceHud(std::shared_ptr<SpaceHud> hud) { _spaceHud = std::move(hud); }
  const std::shared_ptr<TemporaryInventory>& getTemporaryInventory() const { return _temporaryInventory; }
  // The tap picker, made with the map.
  const std::shared_ptr<SpaceMapObjectSelector>& getObjectSelector() const { return _objectSelector; }

 private:
  void fadeFrame() {
    double step = kelmora::Engine::get().simStep();
    _alpha = _alpha < _targetAlpha ? std::min(_targetAlpha, _alpha + step) : std::max(_targetAlpha, _alpha - step);
    if (_fadeOverlay) {
      _fadeOverlay->setColor(0, 0, 0, _alpha);
      _fadeOverlay->setVisible(_alpha > 0);
    }
    if (_alpha != _targetAlpha || !_fadeCallback) return;
    auto then = std::move(_fadeCallback);
    _fadeCallback = nullptr;
    kelmora::TouchInputService::instance().setHandleTouches(true);
    then();
  }

  void makeOverlay() {
    const auto& layer = kelmora::RenderService::instance().getSystemLayer();
    if (!layer) return;
    const auto& screen = kelmora::System::instance().getScreenSize();
    // Twice the screen each way, so no layer scale or offset uncovers an edge.
    const double w = std::max(1.0, double(screen.width)), h = std::max(1.0, double(screen.height));
    auto deck = std::make_shared<kelmora::platform::gfx::QuadDeck>();
    deck->setRect(-w, -h, w, h);
    deck->setTexture(kelmora::platform::gfx::Texture::defaultTexture());
    _fadeOverlay = std::make_shared<kelmora::platform::gfx::Prop>();
    _fadeOverlay->setDeck(deck);
    _fadeOverlay->setPriority(FADE_PRIORITY);
    _fadeOverlay->setColor(0, 0, 0, _alpha);
    _fadeOverlay->setVisible(_alpha > 0);
    layer->insertProp(_fadeOverlay);
  }

  bool _showing = false;
  double _alpha = 0;
  double _targetAlpha = 1;
  std::function<void()> _fadeCallback;
  int _fadeFrame = 0;
  kelmora::platform::gfx::PropPtr _fadeOverlay;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  std::weak_ptr<MapController> _mapController;
  std::shared_ptr<SpaceHud> _spaceHud;
  kelmora::Value _enemyShips = kelmora::Value::table();
  kelmora::Value _battleReports;
  std::shared_ptr<TemporaryInventory> _temporaryInventory = std::make_shared<TemporaryInventory>();
  std::shared_ptr<SpaceMapObjectSelector> _objectSelector = std::make_shared<SpaceMapObjectSelector>();
};

}  // namespace korvane
