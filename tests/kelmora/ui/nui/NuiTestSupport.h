#pragma once
// A 400 × 300 pixel layer on the headless window, size multipliers "ui" = 2 and "popups" = 3,
// and touches sent through the touch service at layer points (y up, origin at the centre).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Window.h"

namespace kelmora::nui::test {

using T = Touch::TYPE;

inline Value multiplier(double m) {
  return Value::function([m](const Args&) { return Value(m); }, "m");
}

inline Value pair(double a, double b) { return Value::list({a, b}); }

class NuiFixture : public ::testing::Test {
 protected:
  static constexpr int W = 400, H = 300;
  void SetUp() override {
    ASSERT_TRUE(platform::gfx::Window::get().open("nui", W, H));
    layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(W, H));
    Unpacker::instance().initFunctions(
        Value::record({{"default", multiplier(1)}, {"ui", multiplier(2)}, {"popups", multiplier(3)}}));
  }
  PanelPtr make(const Value& description) { return NUI::create(description); }
  // Registers the root as the touch service's first receiver.
  void receive(const PanelPtr& root) { TouchInputService::instance().addTouchReceiver(root); }
  // A finger event at a layer point.
  static void touch(int type, double x, double y, double id = 0) {
    TouchInputService::instance().onTouch(type, Value(id), {x + W / 2.0, H / 2.0 - y});
  }
  static void tap(double x, double y) {
    touch(T::Down, x, y);
    touch(T::Up, x, y);
  }
  static void step(double dt = 1.0 / 60) { Engine::get().step(dt); }
  static platform::gfx::Vec2 loc(const PanelPtr& p) { return p->getProp()->getLoc(); }
  static platform::gfx::Vec2 world(const PanelPtr& p) { return p->getProp()->worldLoc(); }

  platform::gfx::LayerPtr layer;
};

}  // namespace kelmora::nui::test
