#pragma once
// The space map scene; GameController builds the one instance and keeps it for the whole game.
// Besides the scene it offers the full-screen fade, the space-showing test that the player's
// purse and the tech tree branch on, and the temporary inventory. Until the scene arrives,
// enable and disable only switch the showing state and the fade completes at once.

#include <functional>
#include <memory>

#include "game/CallLog.h"
#include "game/spacemap/TemporaryInventory.h"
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
  // Fades the cover to alpha, then calls back; refused while a fade runs (none runs here).
  bool setTargetAlpha(double alpha, std::function<void()> then = {}) {
    record("setTargetAlpha", {alpha});
    if (then) then();
    return true;
  }
  bool canSetTargetAlpha() const { return true; }
  void enable() {
    record("enable");
    _showing = true;
  }
  void disable() {
    record("disable");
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
  bool _showing = false;
  std::weak_ptr<MapController> _mapController;
  std::shared_ptr<SpaceHud> _spaceHud;
  std::shared_ptr<TemporaryInventory> _temporaryInventory = std::make_shared<TemporaryInventory>();
};

}  // namespace korvane
