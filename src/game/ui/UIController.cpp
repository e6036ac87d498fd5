#include "game/ui/UIController.h"

#include "game/core/GameWorld.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/shaders/BlurShader.h"
#include "kelmora/render/system/FrameBuffer.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "game/ui/WindowController.h"
#include "game/core/OverlayScreen.h"
#include "game/core/SpaceScreens.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/notifications/NotificationController.h"

namespace korvane {

UIController::UIController(const std::shared_ptr<MapController>& mapController) {
  auto& render = kelmora::RenderService::instance();
  // Panels that blur the world behind them need the blur before any of them is built.
  const auto& mainBuffer = render.getMainFrameBuffer();
  kelmora::BlurShader::instance().init("HUD", mainBuffer ? mainBuffer->getBuffer() : nullptr);

  auto& game = GameWorld::instance();
  _hudController = std::make_shared<HudController>(mapController);
  game.setHudController(_hudController);
  // The combat HUD is the space game's; a world without it has none.
  if (auto* space = game.getSpaceScreens()) _combatHud = space->createCombatHud();
  game.setCombatHud(_combatHud);
  _popupController = std::make_shared<WindowController>("DIALOG");
  game.setPopupController(_popupController);
  _windowController = std::make_shared<WindowController>("WINDOW");
  game.setWindowController(_windowController);
  _notificationController = NotificationController::create();
  game.setNotificationController(_notificationController);
  handleDuringLoading = true;
}

std::vector<kelmora::platform::gfx::LayerPtr> UIController::getLayers() const {
  std::vector<kelmora::platform::gfx::LayerPtr> layers = _hudController->getLayers();
  if (auto* hud = dynamic_cast<OverlayScreen*>(_combatHud.get())) {
    for (const auto& l : hud->getLayers()) layers.push_back(l);
  }
  layers.push_back(_windowController->getLayer());
  layers.push_back(_popupController->getLayer());
  layers.push_back(_notificationController->getLayer());
  return layers;
}

bool UIController::combatHudTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  auto* hud = dynamic_cast<OverlayScreen*>(_combatHud.get());
  return hud && hud->handleTouch(touch);
}

void UIController::showHud() { _hudController->show(); }

bool UIController::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  if (!touch || touch->isCamera()) return false;
  // After a second finger came down the gesture belongs to the camera until every finger is up.
  if (kelmora::Nikon::instance().getMaxTouchCount() > 1) return false;
  if (touch->getTouchType() == kelmora::Touch::TYPE::Down) kelmora::Events::instance().fire("touch");
  // Popups over the loading screen (the choice of save, say) stay usable; nothing else is.
  if (kelmora::TouchInputService::instance().isDisabledForLoading()) return _popupController->handleTouch(touch);
  return _notificationController->handleTouch(touch) || _popupController->handleTouch(touch) ||
         _windowController->handleTouch(touch) || _hudController->handleTouch(touch) ||
         combatHudTouch(touch);
}

}  // namespace korvane
