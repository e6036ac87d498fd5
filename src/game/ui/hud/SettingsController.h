#pragma once
// The settings button in the colony HUD's top-left corner. A tap pushes the settings popup, made
// on the first tap and the same one on every later tap, on the popup stack.

#include <memory>

#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class SettingsPopup;

class SettingsController : public kelmora::Object {
  KEL_CLASS(SettingsController, "korvane.ui.hud.SettingsController", kelmora::Object)
 public:
  // Builds the button on the layer; its tap reaches the controller through a weak reference.
  static std::shared_ptr<SettingsController> create(kelmora::platform::gfx::LayerPtr layer);
  explicit SettingsController(kelmora::platform::gfx::LayerPtr layer);

  void show();
  void hide();
  bool handleTouch(const kelmora::TouchPtr& touch);

  const kelmora::nui::PanelPtr& getView() const { return _settingsView; }
  // None before the first tap.
  const std::shared_ptr<SettingsPopup>& getSettingsPopup() const { return _settingsPopup; }
  // What a tap on the button does.
  void openSettings();

 private:
  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::nui::PanelPtr _settingsView;
  std::shared_ptr<SettingsPopup> _settingsPopup;
};

}  // namespace korvane
