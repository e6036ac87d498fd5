#pragma once
// A row of bottom buttons laid out from left to right over an animated background, on the
// colony HUD's layer. Its view is a panel: a bottom HUD adds it to its own view, or `show` with
// the HUD pushes it on the bottom-HUD stack. Touches go to the buttons through the view.
//
//   BottomLayout row(layer);
//   row.addButton(2000, "Build", "build", [] { ... });
//   row.show(layer, hud);   // plays "appear_1" and shows the buttons; nothing with no buttons
//   row.clear();            // hides and drops every button

#include <memory>
#include <string>
#include <vector>

#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "game/ui/hud/buildings/BottomButton.h"

namespace korvane {

class HudController;

class BottomLayout : public kelmora::Object {
  KEL_CLASS(BottomLayout, "korvane.ui.hud.BottomLayout", kelmora::Object)
 public:
  static constexpr const char* BACKGROUND = "ui/main_screen/building_selection_bg.json";

  // `viewToManage`, when given, is offered every touch before the row.
  explicit BottomLayout(kelmora::platform::gfx::LayerPtr layer, kelmora::nui::PanelPtr viewToManage = nullptr);

  // Callers pass the depth 2000; it does not change the layout.
  BottomButtonPtr addButton(double depth, const std::string& text, const std::string& skin,
                            BottomButton::Callback callback, const std::string& uniqueId = {});
  // Nothing when the row has no buttons. With a HUD the row's view is pushed on its bottom-HUD
  // stack (which shows it); without one it shows on `layer`, or with the panel it was added to.
  void show(const kelmora::platform::gfx::LayerPtr& layer = nullptr, HudController* hud = nullptr);
  void hide() { clear(); }
  // Hides every button (taking its arrow) and drops it with its panel.
  void clear();
  bool handleTouch(const kelmora::TouchPtr& touch);

  BottomButtonPtr getButtonById(const std::string& id) const;
  const std::vector<BottomButtonPtr>& getButtons() const { return _buttons; }
  const kelmora::nui::PanelPtr& getView() const { return _view; }
  // The background's last appear animation ("" before the first show with buttons).
  const std::string& getAppearAnimation() const { return _appearAnimation; }

 private:
  void _createLayout();

  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::nui::PanelPtr _view;
  kelmora::nui::PanelPtr _buttonList;
  kelmora::nui::PanelPtr _viewToManage;
  std::vector<BottomButtonPtr> _buttons;
  std::string _appearAnimation;
};

}  // namespace korvane
