#pragma once
// Shared fixture of the element kit's tests: a 200 × 100 window, a "HUD" layer on the shared
// one-unit-per-pixel viewport and touches given in window pixels.

#include <gtest/gtest.h>

#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/ui/UIFactory.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

namespace kelmora::ui::test {

class UiTest : public ::testing::Test {
 protected:
  static constexpr double W = 200, H = 100;
  void SetUp() override {
    DeckService::instance().initService();
    RenderService::instance().initialize();
    RenderService::instance().createWindow({W, H});
    layer = RenderService::instance().createLayer("HUD");
  }
  // A touch at window pixel (x, y), y down.
  static TouchPtr touchAt(double x, double y, int type = Touch::TYPE::Down, int id = 0) {
    return std::make_shared<Touch>(Value(id), TouchPoint{x, y}, type);
  }
  static void frame(double dt = 1.0 / 60) { Engine::get().step(dt); }
  static Value json(const char* text) { return json::decode(text); }
  platform::gfx::LayerPtr layer;
  kelmora::test::TestBundle bundle;
};

}  // namespace kelmora::ui::test
