#pragma once
// The UI root. It builds, once, the colony HUD, the combat HUD, the popup stack, the window stack
// and the notifications, hands them to the game controller, lists their layers for the renderer
// (colony HUD, combat HUD, windows, popups, then the notifications on the system layer) and is the
// game's first touch receiver, the only one asked while the game is loading.

#include <memory>
#include <vector>

#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class MapController;
class HudController;
class WindowController;
class NotificationController;

class UIController : public kelmora::Object, public kelmora::TouchReceiver {
  KEL_CLASS(UIController, "korvane.ui.UIController", kelmora::Object)
 public:
  explicit UIController(const std::shared_ptr<MapController>& mapController);

  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const;
  // Shows the settings button and the resource bar; the build menu shows from the start.
  void showHud();

  // Refuses camera touches and every touch while the camera tracks more than one finger; fires
  // "touch" on every touch-down that gets past that; during loading only the popup stack is asked,
  // otherwise the notifications, the popups, the windows, the colony HUD and the combat HUD in turn.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override;

  const std::shared_ptr<HudController>& getHudController() const { return _hudController; }
  // The space game's combat HUD (an OverlayScreen), none without the space game.
  const std::shared_ptr<kelmora::Object>& getCombatHud() const { return _combatHud; }
  const std::shared_ptr<WindowController>& getWindowController() const { return _windowController; }
  const std::shared_ptr<NotificationController>& getNotificationController() const { return _notificationController; }
  const std::shared_ptr<WindowController>& getPopupController() const { return _popupController; }

 private:
  bool combatHudTouch(const std::shared_ptr<kelmora::Touch>& touch);
  std::shared_ptr<HudController> _hudController;
  std::shared_ptr<kelmora::Object> _combatHud;
  std::shared_ptr<WindowController> _windowController;
  std::shared_ptr<NotificationController> _notificationController;
  std::shared_ptr<WindowController> _popupController;
};

}  // namespace korvane
