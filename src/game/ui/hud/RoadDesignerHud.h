#pragma once
// The road designer's own bottom HUD: one screen-sized panel "container" holding the materials
// panel "stats" at the bottom left, the tooltip "tooltip" at the bottom right and the row of
// bottom buttons in the middle. Showing pushes the container on the HUD's bottom-HUD stack, which
// hides the colony's bottom HUD until it is popped again.

#include <memory>
#include <string>
#include <vector>

#include "game/colony/roads/RoadDesignerView.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "game/ui/hud/BottomLayout.h"

namespace korvane {

class HudController;

class RoadDesignerHud : public kelmora::Object, public RoadDesignerView {
  KEL_CLASS(RoadDesignerHud, "korvane.ui.hud.RoadDesignerHud", kelmora::Object)
 public:
  static constexpr const char* STATS_SKELETON = "ui/main_screen/build_menu/build_roads_stats.json";
  static constexpr const char* TOOLTIP_SKELETON = "ui/main_screen/build_menu/build_roads_tooltip.json";
  static constexpr const char* TOOLTIP_TEXT = "TOOLTIP_TEXT";
  static constexpr double BUTTON_DEPTH = 2000;

  // `hud` owns the bottom-HUD stack and `layer` is its layer; without a HUD the view shows on the
  // layer itself.
  RoadDesignerHud(kelmora::platform::gfx::LayerPtr layer, const std::shared_ptr<HudController>& hud);

  void show() override;
  void hide() override;
  void setButtons(const std::vector<Button>& buttons) override;
  void setButtonSkin(const std::string& id, const std::string& skin) override;
  void setTooltip(const kelmora::LocalizedStringPtr& text) override;
  void showStats(bool shown) override;
  void setStatsText(const std::string& slot, const kelmora::Value& text) override;
  void setStatsIcon(const std::string& attachment, const std::string& texture) override;

  const kelmora::nui::PanelPtr& getContainer() const { return _container; }
  const kelmora::nui::PanelPtr& getStats() const { return _stats; }
  const kelmora::nui::PanelPtr& getTooltip() const { return _tooltip; }
  const std::shared_ptr<BottomLayout>& getBottomLayout() const { return _row; }
  // What a text slot of the stats or the tooltip shows now ("" when nothing).
  std::string getStatsText(const std::string& slot) const;
  std::string getTooltipText() const;
  // The texture last put on a stats attachment ("" for none).
  std::string getStatsIcon(const std::string& attachment) const;

 private:
  kelmora::platform::gfx::LayerPtr _layer;
  std::weak_ptr<HudController> _hud;
  kelmora::nui::PanelPtr _container;
  kelmora::nui::PanelPtr _stats;
  kelmora::nui::PanelPtr _tooltip;
  std::shared_ptr<BottomLayout> _row;
  kelmora::Value _icons = kelmora::Value::table();
  bool _pushed = false;
};

}  // namespace korvane
