#include "game/ui/WindowController.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/render/system/RenderService.h"
#include "game/ui/Window.h"

namespace korvane {

namespace {

using kelmora::nui::Panel;

kelmora::LoggerHandle log("korvane.ui.WindowController");

void showWindow(const kelmora::ObjectPtr& window, const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args) {
  if (auto* w = dynamic_cast<Window*>(window.get())) {
    w->show(layer, args);
  } else if (auto panel = std::dynamic_pointer_cast<Panel>(window)) {
    panel->show(layer);
  }
}

void hideWindow(const kelmora::ObjectPtr& window) {
  if (auto* w = dynamic_cast<Window*>(window.get())) {
    w->hide();
  } else if (auto panel = std::dynamic_pointer_cast<Panel>(window)) {
    panel->hide();
  }
}

// False only for a window that can tell and does not show; a window that cannot tell is left be.
bool reportsNotShowing(const kelmora::ObjectPtr& window) {
  if (auto* w = dynamic_cast<Window*>(window.get())) {
    if (auto showing = w->isShowing()) return !*showing;
    return w->_view && !w->_view->isShowing();
  }
  if (auto panel = std::dynamic_pointer_cast<Panel>(window)) return !panel->isShowing();
  return false;
}

kelmora::platform::gfx::LayerPtr ownLayer(const kelmora::ObjectPtr& window) {
  if (auto* w = dynamic_cast<Window*>(window.get())) return w->_layer;
  if (auto panel = std::dynamic_pointer_cast<Panel>(window)) return panel->getLayer();
  return nullptr;
}

bool passesTouches(const kelmora::ObjectPtr& window) {
  if (auto* w = dynamic_cast<Window*>(window.get())) return w->passTouches;
  if (auto panel = std::dynamic_pointer_cast<Panel>(window)) return panel->fields()["passTouches"].truthy();
  return false;
}

}  // namespace

WindowController::WindowController(const std::string& category)
    : _layer(kelmora::RenderService::instance().createLayer(category)) {}

void WindowController::showTop(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args) {
  const auto top = _windows.back();
  showWindow(top, layer ? layer : _layer, args);
  // Once in the UI loop, however often it comes back to the top.
  GameWorld::instance().removeUIObject(top);
  GameWorld::instance().addUIObject(top);
}

void WindowController::hideTop() {
  const auto top = _windows.back();
  hideWindow(top);
  GameWorld::instance().removeUIObject(top);
}

void WindowController::push(const kelmora::ObjectPtr& window, const kelmora::platform::gfx::LayerPtr& layer,
                            const kelmora::Value& args) {
  if (!window) return;
  if (!_windows.empty()) hideTop();
  _windows.push_back(window);
  // A screen by its class name, so a run's log tells which one the player saw; bare panels are
  // the insides of popups that report themselves.
  if (!std::dynamic_pointer_cast<Panel>(window)) log->info("Shown:", window->className());
  showTop(layer, args);
}

void WindowController::pop() {
  if (_windows.empty()) return;
  hideTop();
  _windows.pop_back();
  if (!_windows.empty()) showTop(_layer);
}

void WindowController::remove(const kelmora::ObjectPtr& window) {
  if (window && std::find(_windows.begin(), _windows.end(), window) != _windows.end()) {
    hideWindow(window);
    GameWorld::instance().removeUIObject(window);
    _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
  }
  if (!_windows.empty() && reportsNotShowing(_windows.back())) showTop(ownLayer(_windows.back()));
}

bool WindowController::handleTouch(const kelmora::TouchPtr& touch) {
  if (_windows.empty()) return false;
  // The top may close itself while it handles the touch.
  const auto top = _windows.back();
  bool answer = false;
  if (auto* w = dynamic_cast<Window*>(top.get())) {
    answer = w->handleTouch(touch);
  } else if (auto panel = std::dynamic_pointer_cast<Panel>(top)) {
    answer = panel->handleTouch(touch);
  }
  return passesTouches(top) ? answer : true;
}

}  // namespace korvane
