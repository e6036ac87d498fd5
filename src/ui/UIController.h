#pragma once
// The UI root: the layers of the colony HUD, the combat HUD, the window stack, the popup stack and
// the notifications, in that order, and the first touch receiver of the game, the one that
// handles touches while the game is loading.

#include <memory>
#include <vector>

#include "kelmora/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class MapController;

class UIController : public kelmora::Object, public kelmora::TouchReceiver {
  KEL_CLASS(UIController, "korvane.ui.UIController", kelmora::Object)
 public:
  explicit UIController(std::shared_ptr<MapController> mapController);

  std::vector<kelmora::gfx::LayerPtr> getLayers() const;
  void showHud() { _hudShown = true; }
  bool isHudShown() const { return _hudShown; }

  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override;

 private:
  std::weak_ptr<MapController> _mapController;
  kelmora::gfx::LayerPtr _hud, _combatHud, _windows, _popups, _notifications;
  bool _hudShown = false;
};

}  // namespace korvane
