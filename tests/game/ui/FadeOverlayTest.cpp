// The full-screen fade on the system layer: one simulation step a frame towards its
// target, drawn over everything, touches off while its callback is pending, and a second request
// refused meanwhile (its callback never runs).
#include <gtest/gtest.h>

#include "game/core/spacemap/FadeOverlay.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Engine.h"
#include "support/Screenshot.h"
#include "game/ui/ShellTestSupport.h"

namespace korvane::test {
namespace {

TEST_F(ShellTest, TheFadeCoversEverythingAndRefusesASecondRequestWhileItsCallbackWaits) {
  FadeOverlay space;
  auto& touches = kelmora::TouchInputService::instance();
  kelmora::Engine::get().setSimStep(1.0 / 60);
  int done = 0, refused = 0;
  ASSERT_TRUE(space.setTargetAlpha(1, [&] { ++done; }));
  const auto& overlay = space.getOverlay();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->getLayer(), kelmora::RenderService::instance().getSystemLayer());
  EXPECT_FALSE(touches.getHandleTouches());
  EXPECT_FALSE(space.setTargetAlpha(0, [&] { ++refused; })) << "refused while the first waits";
  step(30);
  EXPECT_NEAR(space.getAlpha(), 0.5, 1e-9);
  EXPECT_EQ(done, 0);
  step(30);
  EXPECT_EQ(done, 1) << "a second's worth of frames";
  EXPECT_TRUE(touches.getHandleTouches());
  const auto picture = kelmora::test::drawOnce({kelmora::RenderService::instance().getSystemLayer()}, {1, 1, 1, 1});
  const auto middle = picture.at(W / 2, H / 2);
  EXPECT_LT(middle.r + middle.g + middle.b, 0.05) << "black over the whole screen";

  ASSERT_TRUE(space.setTargetAlpha(0));
  EXPECT_TRUE(touches.getHandleTouches()) << "no callback, no touch block";
  step(61);
  EXPECT_EQ(space.getAlpha(), 0);
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace korvane::test
