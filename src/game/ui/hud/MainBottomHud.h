/*
 * Forwards show, hide and touches from the stack to the build menu, which it creates on the same
 * layer. The menu can be replaced and may be null, so each forwarding call checks it first.
 */
#pragma once
// The base of the HUD's bottom-HUD stack: it carries the build menu and hands it showing, hiding
// and touches.

#include <memory>

#include "platform/core/Object.h"
#include "game/ui/hud/BottomHud.h"
#include "game/ui/hud/BuildMenuController.h"

namespace korvane {

class HudController;

class MainBottomHud : public kelmora::Object, public BottomHud {
  KEL_CLASS(MainBottomHud, "korvane.ui.hud.MainBottomHud", kelmora::Object)
 public:
  MainBottomHud(kelmora::platform::gfx::LayerPtr layer, HudController* hud)
      : _layer(layer), _buildMenuController(std::make_shared<BuildMenuController>(std::move(layer), hud)) {}

  // The layer passed in is ignored; the menu goes on the one given at construction.
  void show(const kelmora::platform::gfx::LayerPtr&) override {
    if (_buildMenuController) _buildMenuController->show(_layer);
  }
  void hide() override {
    if (_buildMenuController) _buildMenuController->hide();
  }
  bool handleTouch(const kelmora::TouchPtr& touch) override {
    // Without a menu the touch counts as not taken and goes on to the rest of the HUD.
    return _buildMenuController && _buildMenuController->handleTouch(touch);
  }
  const std::shared_ptr<BuildMenuController>& getBuildMenuController() const { return _buildMenuController; }
  void setBuildMenuController(std::shared_ptr<BuildMenuController> menu) { _buildMenuController = std::move(menu); }
  // Closes the build shop's rollout.
  void rolloutDisappear() {
    if (_buildMenuController) _buildMenuController->rolloutDisappear();
  }

 private:
  // Must stay declared before the menu: members initialise in this order, and the menu's
  // initialiser moves the layer that this one copies.
  kelmora::platform::gfx::LayerPtr _layer;
  std::shared_ptr<BuildMenuController> _buildMenuController;
};

}  // namespace korvane
