/*
 * Creates the five UI layers and hands them out in a fixed order, HUD first and notifications
 * last; handleTouch returns false for every touch.
 */
#include "ui/UIController.h"

#include "kelmora/system/RenderService.h"

namespace korvane {

// Only a weak reference to the map controller is kept, so the UI does not prolong its life.
UIController::UIController(std::shared_ptr<MapController> mapController) : _mapController(mapController) {
  auto& render = kelmora::RenderService::instance();
  _hud = render.createLayer("HUD");
  _combatHud = render.createLayer("HUD");
  _windows = render.createLayer("WINDOW");
  _popups = render.createLayer("DIALOG");
  _notifications = render.createLayer("DEBUG");
  handleDuringLoading = true;
}

std::vector<kelmora::gfx::LayerPtr> UIController::getLayers() const {
  return {_hud, _combatHud, _windows, _popups, _notifications};
}

bool UIController::handleTouch(const std::shared_ptr<kelmora::Touch>&) { return false; }

}  // namespace korvane
