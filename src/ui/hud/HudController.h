#pragma once
// The colony HUD: the settings and resource bar and the bottom-HUD stack. Until it arrives,
// showing, hiding and pushes are recorded.

#include <memory>

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "ui/ShipDesigner.h"
#include "ui/hud/MainBottomHud.h"
#include "ui/popups/CheatPanel.h"

namespace korvane {

class ResourceController : public kelmora::Object {
  KEL_CLASS(ResourceController, "korvane.ui.hud.ResourceController", kelmora::Object)
 public:
  // Absent without the cheat switch.
  const std::shared_ptr<CheatPanel>& getCheatPanel() const { return _cheatPanel; }
  void setCheatPanel(std::shared_ptr<CheatPanel> panel) { _cheatPanel = std::move(panel); }

 private:
  std::shared_ptr<CheatPanel> _cheatPanel;
};

class HudController : public kelmora::Object, public CallLog {
  KEL_CLASS(HudController, "korvane.ui.hud.HudController", kelmora::Object)
 public:
  void show() {
    record("show");
    _shown = true;
  }
  void hide() {
    record("hide");
    _shown = false;
  }
  bool isShown() const { return _shown; }
  // Hides the top of the bottom-HUD stack and shows the pushed one (of the panels built so far
  // only the ship designer keeps whether it shows).
  void pushBottomHud(const std::shared_ptr<kelmora::Object>& hud) {
    record("pushBottomHud", {hud});
    if (auto designer = std::dynamic_pointer_cast<ShipDesigner>(hud)) designer->setShowing(true);
  }
  const std::shared_ptr<MainBottomHud>& getMainBottomHud() const { return _mainBottomHud; }
  const std::shared_ptr<ResourceController>& getResourceController() const { return _resourceController; }

 private:
  bool _shown = false;
  std::shared_ptr<MainBottomHud> _mainBottomHud = std::make_shared<MainBottomHud>();
  std::shared_ptr<ResourceController> _resourceController = std::make_shared<ResourceController>();
};

}  // namespace korvane
