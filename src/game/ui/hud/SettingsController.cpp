#include "game/ui/hud/SettingsController.h"

#include "game/core/GameWorld.h"
#include "kelmora/ui/nui/NUI.h"
#include "game/ui/WindowController.h"
#include "game/ui/popup/SettingsPopup.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;

SettingsController::SettingsController(kelmora::platform::gfx::LayerPtr layer) : _layer(std::move(layer)) {
  Value touch = Value::record({{"settings", Value::record({{"alpha", "settings_additive"},
                                                           {"expand", Value::list({"settings", "settings_additive", "icon"})},
                                                           {"expandvalue", 0.2},
                                                           {"sound", "click"}})}});
  Value button = Value::record({{"id", "settings"},
                                {"size", Value::list({200, 200})},
                                {"pos", Value::list({-12, 6})},
                                {"align", NUI::Align::TopLeft},
                                {"flags", NUI::Flags::GlobalIndex},
                                {"spine", Value::record({{"file", "ui/main_screen/settings.json"},
                                                         {"align", NUI::Align::TopLeft},
                                                         {"touch", touch}})}});
  _settingsView = NUI::create(Value::record(
      {{"size", NUI::ScreenSize()}, {"scaler", NUI::Scaler::UI}, {"children", Value::list({button})}}));
}

std::shared_ptr<SettingsController> SettingsController::create(kelmora::platform::gfx::LayerPtr layer) {
  auto controller = std::make_shared<SettingsController>(std::move(layer));
  auto panel = controller->_settingsView->find("settings").first;
  if (auto spine = panel ? panel->getSpine() : nullptr) {
    std::weak_ptr<SettingsController> weak = controller;
    spine->onTouch("settings", Value(), Value(), [weak](const kelmora::TouchPtr&) {
      if (auto self = weak.lock()) self->openSettings();
      return Value(true);
    });
  }
  return controller;
}

void SettingsController::openSettings() {
  if (!_settingsPopup) _settingsPopup = SettingsPopup::create();
  if (const auto& popups = GameWorld::instance().getPopupController()) popups->push(_settingsPopup);
}

void SettingsController::show() { _settingsView->show(_layer); }
void SettingsController::hide() { _settingsView->hide(); }
bool SettingsController::handleTouch(const kelmora::TouchPtr& touch) { return _settingsView->handleTouch(touch); }

}  // namespace korvane
