// A person looks at build/screenshots/social_popups/: settings.png (the switches with their
// labels, the social buttons, the links and the colony code), redeem.png (the code field with a
// refused code's message) and ship_naming.png (the name field with a typed name).
#include <gtest/gtest.h>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyBundle.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popup/SettingsPopup.h"
#include "game/ui/popups/RedeemPopup.h"
#include "game/ui/popups/ShipNamingPopup.h"
#include "kelmora/foundation/tools/TextEntryController.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

struct SocialPopupsScreenshotTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(sourceBundle());
    player();
  }
  void shoot(const std::string& file) {
    step(60);
    kelmora::test::drawOnce(root->getLayers());
    EXPECT_TRUE(kelmora::test::keepScreenshot("social_popups", file));
  }
  static void type(const kelmora::nui::PanelPtr& view, const std::string& text) {
    auto s = skeletonOf(view);
    auto field = s ? std::dynamic_pointer_cast<kelmora::TextEntryController>(s->getTextEntryController("SHIP_NAME")) : nullptr;
    ASSERT_TRUE(field);
    field->setEnteredText(text, true);
  }
};

TEST_F(SocialPopupsScreenshotTest, Settings) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("settings", W, H));
  game().getPopupController()->push(SettingsPopup::create());
  shoot("settings.png");
}

TEST_F(SocialPopupsScreenshotTest, Redeem) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("redeem", W, H));
  auto popup = RedeemPopup::create();
  game().getPopupController()->push(popup);
  type(popup->getView(), "AB12");
  tap(popup->getView(), "confirm_click");
  type(popup->getView(), "AB12");
  shoot("redeem.png");
}

TEST_F(SocialPopupsScreenshotTest, ShipNaming) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("naming", W, H));
  auto popup = ShipNamingPopup::create();
  game().getPopupController()->push(popup);
  type(popup->getView(), "Star Runner");
  shoot("ship_naming.png");
}

}  // namespace
}  // namespace korvane::test
