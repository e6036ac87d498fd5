#pragma once
// The space battle's HUD: its one "HUD" layer carries the ships' status bars and the pointers to
// ships off screen. Until the battle screens arrive it has no panel and takes no touch.

#include <vector>

#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class CombatHud : public kelmora::Object {
  KEL_CLASS(CombatHud, "korvane.ui.hud.CombatHud", kelmora::Object)
 public:
  CombatHud() : _layer(kelmora::RenderService::instance().createLayer("HUD")) {}
  std::vector<kelmora::platform::gfx::LayerPtr> getLayers() const { return {_layer}; }
  // The panel's answer; false without a panel.
  bool handleTouch(const kelmora::TouchPtr& touch) { return _panel && _panel->handleTouch(touch); }

 private:
  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::nui::PanelPtr _panel;
};

}  // namespace korvane
