// The settings popup on the bundle's placeholder skeletons: its switches and their labels, the
// hidden redeem entry within one showing, the Facebook label, the Google button where Google Play
// is missing, and the links, which open only on a phone whose browser bridge can open them.
#include <gtest/gtest.h>

#include "game/core/Player.h"
#include "game/core/player/Settings.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popup/SettingsPopup.h"
#include "game/ui/popups/RedeemPopup.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/os/DeviceFacts.h"

namespace korvane::test {
namespace {

// Drives a popup by tapping named regions of its view, then reads the effect back from skeleton
// text, the player's settings, the window stack or the calls a fake bridge recorded. SetUp writes
// the link addresses into the config, and the link test expects those same strings back. A test
// puts its popup on the stack through opened(); some also build a second popup that is never
// pushed, to see what creation alone sets up.
struct SettingsPopupTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    // A skip inside the base SetUp returns only from that function, so it has to be checked again
    // here before any game state is touched.
    if (IsSkipped()) return;
    player();
    kelmora::config().set("legal_urls", Value::record({{"tos", "https://k.example/terms"}, {"pp", "https://k.example/pp"}}));
    kelmora::config().set("social_links", Value::record({{"tw_app", "twitter://k"}, {"tw", "https://twitter.example/k"},
                                                         {"fb_app", "fb://k"}, {"fb", "https://facebook.example/k"}}));
  }
  std::shared_ptr<SettingsPopup> opened() {
    auto popup = SettingsPopup::create();
    game().getPopupController()->push(popup);
    return popup;
  }
  // Counts by dynamic type, so the settings popup lying on the same stack adds 0.
  int redeemPopups() const {
    int n = 0;
    for (const auto& w : game().getPopupController()->getWindows()) n += std::dynamic_pointer_cast<RedeemPopup>(w) ? 1 : 0;
    return n;
  }
  static kelmora::nui::PanelPtr switchOf(const std::shared_ptr<SettingsPopup>& popup, const char* id) {
    return popup->getView()->find(Value(id)).first;
  }
};

TEST_F(SettingsPopupTest, TwoTouchesOnTheHiddenRegionWithinOneShowingPushARedeemPopup) {
  auto popup = opened();
  tap(popup->getView(), "redeem_clickable");
  EXPECT_EQ(redeemPopups(), 0);
  // The same object is removed and pushed again, so only a new showing can reset the count.
  // Without that reset, the next tap would be the second one and would already push a RedeemPopup.
  game().getPopupController()->remove(popup);
  game().getPopupController()->push(popup);
  tap(popup->getView(), "redeem_clickable");
  EXPECT_EQ(redeemPopups(), 0) << "the count starts again at every showing";
  tap(popup->getView(), "redeem_clickable");
  EXPECT_EQ(redeemPopups(), 1);
  // The completed pair brings the count back to 0 instead of leaving it at 2.
  EXPECT_EQ(popup->getHiddenEntryCount(), 0);
}

TEST_F(SettingsPopupTest, ASwitchChangesItsSettingAtOnceAndItsLabelWhenTheSlideEnds) {
  struct Case {
    const char* id;
    const char* label;
    // A pointer to the getter lets one loop read three different settings.
    bool (Settings::*get)() const;
    const char* on;
    const char* off;
  };
  // The vibration label is written into the slot tagged SHOW_STOCK_INFO, so tag and text don't
  // match by name.
  const Case cases[] = {
      {"music", "MUSIC_TXT", &Settings::isMusicEnabled, "Music ON", "Music OFF"},
      {"sound", "SOUNDS_TXT", &Settings::isSoundEnabled, "Sounds ON", "Sounds OFF"},
      {"vibration", "SHOW_STOCK_INFO", &Settings::isVibrationEnabled, "Vibration ON", "Vibration OFF"},
  };
  auto& settings = *player()->getSettings();
  auto popup = opened();
  auto s = skeletonOf(popup->getView());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Each setting has to start on, because the single tap below is expected to turn it off.
    ASSERT_TRUE((settings.*c.get)());
    EXPECT_EQ(text(s, c.label), c.on);
    auto toggle = switchOf(popup, c.id);
    ASSERT_TRUE(toggle);
    // The region belongs to the switch's own panel, not to the popup's view.
    tap(toggle, "status");
    EXPECT_FALSE((settings.*c.get)()) << "the setting changes as the switch flips";
    EXPECT_EQ(text(s, c.label), c.on) << "the label waits for the slide";
    // The slide runs on the switch's skeleton, while the label it updates is on the popup's.
    skeletonOf(toggle)->finishAnimation();
    EXPECT_EQ(text(s, c.label), c.off);
  }
  // A popup built now starts from the settings as they are.
  auto again = SettingsPopup::create();
  // The loop left vibration off, and this popup is never pushed, so the label must be right from
  // creation.
  EXPECT_EQ(text(skeletonOf(again->getView()), "SHOW_STOCK_INFO"), "Vibration OFF");
#ifndef _DEBUG
  EXPECT_FALSE(switchOf(again, "force_reload")) << "the reload switch is a debug build's";
#endif
}

TEST_F(SettingsPopupTest, TheFacebookLabelFollowsTheLoginAndTheGoogleButtonNeedsItsBridge) {
  auto popup = opened();
  auto s = skeletonOf(popup->getView());
  EXPECT_EQ(text(s, "LOG_IN_TO_FACEBOOK"), "Login with Facebook");
  EXPECT_EQ(text(s, "GOOGLE_PLAY"), "") << "no Google Play here";
  EXPECT_EQ(text(s, "POPUP_BIG_TITLE"), "Settings");

  // The bridge is offered after the first popup was built, so the button is checked on a new one.
  offer("GooglePlayBridge.android");
  EXPECT_EQ(text(skeletonOf(SettingsPopup::create()->getView()), "GOOGLE_PLAY"), "Google Play");
}

TEST_F(SettingsPopupTest, LinksOpenOnlyOnAPhoneWhoseBrowserCanOpenThem) {
  struct Case {
    const char* what;
    const char* region;
    bool phone;
    bool canOpen;
    std::vector<std::string> calls;  // operation:address
  };
  const Case cases[] = {
      {"terms on the desktop", "TOS_btn", false, true, {}},
      {"terms on a phone", "TOS_btn", true, true, {"canOpenURL:https://k.example/terms", "openURL:https://k.example/terms"}},
      {"privacy on a phone", "PP_btn", true, true, {"canOpenURL:https://k.example/pp", "openURL:https://k.example/pp"}},
      {"terms the phone cannot open", "TOS_btn", true, false, {"canOpenURL:https://k.example/terms"}},
      {"the Twitter app", "tw_btn_clickable", true, true, {"canOpenURL:twitter://k", "openURL:twitter://k"}},
      {"Twitter without its app", "tw_btn_clickable", true, false,
       {"canOpenURL:twitter://k", "canOpenURL:https://twitter.example/k"}},
      {"the Facebook page", "fb_btn_clickable2", true, true, {"canOpenURL:fb://k", "openURL:fb://k"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto device = c.phone ? kelmora::platform::FakeDeviceFacts::asIPhone() : std::make_shared<kelmora::platform::FakeDeviceFacts>();
    kelmora::platform::ScopedDeviceFacts scoped(device);
    auto browser = offer("MobileAppBridge.ios");
    // One answer serves every call in a case. With false, Twitter is asked about the app address,
    // then the web address, and neither is opened.
    browser->result = c.canOpen;
    auto popup = opened();
    // Drops whatever was recorded while the popup was built and shown, leaving only the calls made
    // by the tap.
    browser->calls.clear();
    tap(popup->getView(), c.region);
    std::vector<std::string> got;
    for (const auto& call : browser->calls) {
      // The operation is tested first, so args[0] is read only for the two calls that carry an
      // address.
      if (call.operation == "canOpenURL" || call.operation == "openURL") got.push_back(call.operation + ":" + call.args[0].toString());
    }
    EXPECT_EQ(got, c.calls);
    game().getPopupController()->remove(popup);
  }
}

TEST_F(SettingsPopupTest, TheCancelControlTakesThePopupOffTheStack) {
  auto popup = opened();
  tap(popup->getView(), "settings_cancel");
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  // An empty answer counts as still showing, so it fails the test too.
  EXPECT_FALSE(popup->isShowing().value_or(true));
}

}  // namespace
}  // namespace korvane::test
