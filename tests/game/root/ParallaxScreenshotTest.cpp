// The colony's space backdrop as the configuration lists it, built by the parallax controller on
// the map controller's background layer and drawn headless with the bundle's placeholder art. A
// person looks at build/screenshots/parallax/colony_backdrop.png: a dark starry sky filling the
// screen, star dots, purple clouds and the rocks on their way across, no flat boxes and nothing
// cut off in a straight line inside the screen.
#include <gtest/gtest.h>

#include <memory>

#include "game/core/config/GameConfig.h"
#include "game/root/GameTestSupport.h"
#include "game/root/ParallaxBase.h"
#include "game/root/ParallaxController.h"
#include "game/root/RealtimeParallax.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct ParallaxScreenshot : GameTest {};

TEST_F(ParallaxScreenshot, TheColonysBackdropAtItsBasePosition) {
  constexpr int W = 1136, H = 640;
  if (!kelmora::test::bundleHas("space/space_bg.png")) GTEST_SKIP() << "the bundle is not assembled";
  if (!kelmora::platform::gfx::Window::get().open("parallax", W, H)) GTEST_SKIP() << "no headless window";
  loadGameConfiguration(kelmora::test::sourceBundle());
  Value settings = config()["game"].isTable() ? config()["game"] : Value::table();
  settings.set("bundle_path", kelmora::test::assembledBundle().string());
  config().set("game", settings);
  kelmora::DeckService::instance().initService();

  auto layer = colony()->getBgLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto parallax = std::make_shared<ParallaxController>(kelmora::platform::PixelSize{W, H});
  parallax->setParallaxConfig(config()["asteroid_parallax"], true);
  // Eight still layers follow the camera; the rocks and four clouds move by themselves.
  EXPECT_EQ(parallax->getParallaxObjects().size(), 8u);
  EXPECT_EQ(game().getRealtimeParallax().size(), 7u);

  auto& camera = kelmora::Nikon::instance();
  const Value base = config()["asteroid_parallax_base_position"];
  camera.getCamera()->setLoc(base[1].asNumber(), base[2].asNumber());
  camera.getCamera()->setScl(1, 1);
  camera.forceRunSeekPositionCallbacks();
  for (int frame = 0; frame < 30; ++frame) {
    kelmora::Engine::get().step(1.0 / 30);
    for (const auto& object : std::vector(game().getRealtimeParallax())) object->update(1.0 / 30);
  }
  // At the base position the still layers sit at their offsets (plus the pivot they cancel).
  auto bg = parallax->getParallaxObjects().front();
  EXPECT_NEAR(bg->prop->getLoc().x, bg->getOffset().first + bg->prop->getPiv().x, 1e-6);

  kelmora::test::drawOnce({layer}, {0, 0, 0, 1});
  EXPECT_TRUE(kelmora::test::keepScreenshot("parallax", "colony_backdrop.png"));
  parallax->destroyParallaxObjects();
}

}  // namespace
}  // namespace korvane::test
