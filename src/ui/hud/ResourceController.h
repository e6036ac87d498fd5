#pragma once
// The resource bar at the top of the colony HUD and its stock panel. Until they arrive it is a
// shell that shows nothing, takes no touch and holds the cheat panel.

#include <memory>

#include "game/CallLog.h"
#include "game/Updatable.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "ui/popups/CheatPanel.h"

namespace korvane {

class ResourceController : public kelmora::Object, public Updatable, public CallLog {
  KEL_CLASS(ResourceController, "korvane.ui.hud.ResourceController", kelmora::Object)
 public:
  explicit ResourceController(kelmora::gfx::LayerPtr layer = nullptr) : _layer(std::move(layer)) {}
  void show() { record("show"); }
  void hide() { record("hide"); }
  bool handleTouch(const kelmora::TouchPtr&) { return false; }
  void update(double) override {}
  // Absent without the cheat switch.
  const std::shared_ptr<CheatPanel>& getCheatPanel() const { return _cheatPanel; }
  void setCheatPanel(std::shared_ptr<CheatPanel> panel) { _cheatPanel = std::move(panel); }

 private:
  kelmora::gfx::LayerPtr _layer;
  std::shared_ptr<CheatPanel> _cheatPanel;
};

}  // namespace korvane
