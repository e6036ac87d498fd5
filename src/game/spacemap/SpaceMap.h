#pragma once
// The space map scene; GameController builds the one instance and keeps it for the whole game.
// Besides the scene it offers the full-screen fade, the space-showing test that the player's
// purse and the tech tree branch on, and the temporary inventory. Until the scene arrives,
// enable and disable switch the showing state (disabling the showing map first has the sync
// controller write its records, with the game time as the save time, into the stored save
// document), and the fade runs without drawing: every frame moves its alpha one simulation step
// towards the target, and on reaching it a pending callback runs (touch input is off from the
// request until just before the callback).

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "game/CallLog.h"
#include "game/GameController.h"
#include "game/SyncController.h"
#include "game/spacemap/TemporaryInventory.h"
#include "kelmora/system/Analytics.h"
#include "kelmora/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace korvane {

class MapController;
class SpaceHud;

class SpaceMap : public kelmora::Object, public CallLog {
  KEL_CLASS(SpaceMap, "korvane.game.spacemap.SpaceMap", kelmora::Object)
 public:
  bool isShowing() const { return _showing; }
  void setMapController(std::weak_ptr<MapController> mapController) { _mapController = std::move(mapController); }
  std::shared_ptr<MapController> getMapController() const { return _mapController.lock(); }
  ~SpaceMap() override {
    if (_fadeFrame) kelmora::Engine::get().removeFrameCallback(_fadeFrame);
  }
  // Fades the cover to alpha, then calls back; refused (false) while a fade callback is pending.
  bool setTargetAlpha(double alpha, std::function<void()> then = {}) {
    record("setTargetAlpha", {alpha});
    if (_fadeCallback) return false;
    kelmora::Analytics::instance().crashlyticsLog("setTargetAlpha: " + kelmora::formatNumber(alpha));
    _targetAlpha = alpha;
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
  void enable() {
    record("enable");
    _showing = true;
  }
  void disable() {
    record("disable");
    if (_showing && GameController::exists()) {
      if (const auto& sync = GameController::instance().getSyncController()) sync->saveSpaceMap();
    }
    _showing = false;
  }
  void hide(bool reallyDestroy = false, bool skipParallaxDestruction = false) {
    record("hide", {reallyDestroy, skipParallaxDestruction});
    _showing = false;
  }
  // Absent until the space map's HUD is built.
  const std::shared_ptr<SpaceHud>& getSpaceHud() const { return _spaceHud; }
  void setSpaceHud(std::shared_ptr<SpaceHud> hud) { _spaceHud = std::move(hud); }
  const std::shared_ptr<TemporaryInventory>& getTemporaryInventory() const { return _temporaryInventory; }

 private:
  void fadeFrame() {
    double step = kelmora::Engine::get().simStep();
    _alpha = _alpha < _targetAlpha ? std::min(_targetAlpha, _alpha + step) : std::max(_targetAlpha, _alpha - step);
    if (_alpha != _targetAlpha || !_fadeCallback) return;
    auto then = std::move(_fadeCallback);
    _fadeCallback = nullptr;
    kelmora::TouchInputService::instance().setHandleTouches(true);
    then();
  }

  bool _showing = false;
  double _alpha = 0;
  double _targetAlpha = 1;
  std::function<void()> _fadeCallback;
  int _fadeFrame = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  std::weak_ptr<MapController> _mapController;
  std::shared_ptr<SpaceHud> _spaceHud;
  std::shared_ptr<TemporaryInventory> _temporaryInventory = std::make_shared<TemporaryInventory>();
};

}  // namespace korvane
