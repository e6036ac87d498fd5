#pragma once
// Windows and bottom HUDs that write what is done to them into one shared log, and touches made
// for routing.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/GameTestSupport.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/touches/Touch.h"
#include "game/ui/Window.h"
#include "game/ui/hud/BottomHud.h"

namespace korvane::test {

using Log = std::vector<std::string>;

inline std::string layerName(const kelmora::gfx::LayerPtr& layer) {
  auto name = kelmora::RenderService::layerName(layer);
  return layer ? name.value_or("unnamed") : "none";
}

class LoggedWindow : public kelmora::Object, public Window {
  KEL_CLASS(LoggedWindow, "tests.ui.LoggedWindow", kelmora::Object)
 public:
  LoggedWindow(std::string name, std::shared_ptr<Log> log) : name(std::move(name)), log(std::move(log)) {}
  void show(const kelmora::gfx::LayerPtr& layer, const kelmora::Value& = {}) override {
    log->push_back("show " + name + " " + layerName(layer));
    shownOn = layer;
    _layer = layer;
    showing = true;
  }
  void hide() override {
    log->push_back("hide " + name);
    showing = false;
  }
  bool handleTouch(const kelmora::TouchPtr&) override {
    log->push_back("touch " + name);
    return answer;
  }
  std::optional<bool> isShowing() const override {
    if (!tellsShowing) return std::nullopt;
    return showing;
  }
  std::string name;
  std::shared_ptr<Log> log;
  kelmora::gfx::LayerPtr shownOn;
  bool showing = false;
  bool tellsShowing = true;
  bool answer = false;
};

class LoggedBottomHud : public kelmora::Object, public BottomHud {
  KEL_CLASS(LoggedBottomHud, "tests.ui.LoggedBottomHud", kelmora::Object)
 public:
  LoggedBottomHud(std::string name, std::shared_ptr<Log> log) : name(std::move(name)), log(std::move(log)) {}
  void show(const kelmora::gfx::LayerPtr&) override { log->push_back("show " + name); }
  void hide() override { log->push_back("hide " + name); }
  bool handleTouch(const kelmora::TouchPtr&) override {
    log->push_back("touch " + name);
    return answer;
  }
  std::string name;
  std::shared_ptr<Log> log;
  bool answer = false;
};

inline kelmora::TouchPtr touchOf(int type, double x = 0, double y = 0) {
  return std::make_shared<kelmora::Touch>(kelmora::Value(1), kelmora::TouchPoint{x, y}, type);
}

}  // namespace korvane::test
