// A person looks at build/screenshots/tips/instant_tip.png: the colony HUD with its resource bar at
// the top right and, just under it, the tip box with the building-placing advice. The placeholder
// art draws no text in the tip's text slot; the text is checked here.
#include <gtest/gtest.h>

#include "game/core/config/GameConfig.h"
#include "game/ui/story/DynamicTipController.h"
#include "game/colony/ColonyBundle.h"
#include "support/Screenshot.h"
#include "game/ui/ShellTestSupport.h"

namespace korvane::test {
namespace {

struct DynamicTipScreenshotTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(sourceBundle());
  }
};

TEST_F(DynamicTipScreenshotTest, AnInstantTipShowsAtTheTopRight) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("tips", W, H));
  root->showHud();
  player();
  auto& tips = *game().getDynamicTipController();
  tips.initialize();
  tips.queueInstantTip("building_placing_tip");
  tips.update(20);
  ASSERT_EQ(tips.getShownTipId(), "building_placing_tip");
  EXPECT_EQ(tips.getShownTipText().toString(), "Choose the spot with care: a placed building cannot be moved.");
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("tips", "instant_tip.png"));
}

}  // namespace
}  // namespace korvane::test
