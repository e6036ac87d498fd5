// The ship naming and redeem popups on the bundle's placeholder skeletons: their checks of the
// entered text (lengths in bytes), the field on the desktop and on a phone, and the redeem
// answers by status, the ones that arrive after the popup closed included.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/FakeRequests.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/RedeemPopup.h"
#include "game/ui/popups/ShipNamingPopup.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/tools/TextEntryController.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

// Types into a popup's field, taps its regions and checks the error line, the stack, the fired
// events or the requests recorded by the fake. Both popups keep their field under the tag
// SHIP_NAME. The limits set here, 5 to 20 for names and 5 to 6 for codes, decide the lengths of
// the strings used below. Redeem answers are delivered by hand: a sent code leaves its callback in
// redeemCallbacks, and the test calls it when it chooses, before or after the popup is gone.
struct TextEntryPopupsTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    kelmora::config().set("min_ship_name_symbols", 5);
    kelmora::config().set("max_ship_name_symbols", 20);
    kelmora::config().set("min_redeem_symbols", 5);
    kelmora::config().set("max_redeem_symbols", 6);
    player();
  }
  // Gives null when the view has no skeleton or the tag has no entry controller of this type;
  // callers assert on it.
  static kelmora::TextEntryControllerPtr field(const kelmora::nui::PanelPtr& view, const char* tag) {
    auto s = skeletonOf(view);
    return s ? std::dynamic_pointer_cast<kelmora::TextEntryController>(s->getTextEntryController(tag)) : nullptr;
  }
  // A failed ASSERT leaves only this helper, and the calling test carries on.
  static void type(const kelmora::nui::PanelPtr& view, const char* tag, const std::string& text) {
    auto f = field(view, tag);
    ASSERT_TRUE(f) << "no text entry in " << tag;
    f->setEnteredText(text, true);
  }
  // Compares object identity, so another popup of the same class doesn't count.
  bool onStack(const std::shared_ptr<kelmora::Object>& popup) const {
    for (const auto& w : game().getPopupController()->getWindows()) {
      if (w == popup) return true;
    }
    return false;
  }
  // A closing popup leaves the stack only when its animation ends, so this comes between the tap
  // and the stack check. The view may already be gone, and then there is nothing to finish.
  void finishClosing(const std::shared_ptr<InputPopup>& popup) {
    if (popup->getView()) skeletonOf(popup->getView())->finishAnimation();
  }
  fakes::FakeSyncRequests& sync() { return *game().sync; }
};

TEST_F(TextEntryPopupsTest, AShipNameIsCheckedInBytesAndOnlyAValidOneIsStoredAndAnnounced) {
  struct Case {
    const char* what;
    std::string name;
    const char* error;  // none: accepted
  };
  // The accented letter takes two bytes: two of them make 4, below the minimum of 5, and three
  // make 6, which passes. An empty name gets its own message although 0 is also below 5.
  const Case cases[] = {
      {"nothing", "", "Ship name can't be blank"},
      {"four bytes", "Nova", "Name too short"},
      {"two characters of two bytes", "\xC3\xA9\xC3\xA9", "Name too short"},
      {"five bytes", "Novak", nullptr},
      {"three characters, six bytes", "\xC3\xA9\xC3\xA9\xC3\xA9", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Events of the previous case would otherwise add to the counts below.
    events->fired.clear();
    auto popup = ShipNamingPopup::create();
    game().getPopupController()->push(popup);
    EXPECT_EQ(popup->getView()->getId(), Value("confirmation_window"));
    type(popup->getView(), "SHIP_NAME", c.name);
    tap(popup->getView(), "confirm_click");
    if (c.error) {
      EXPECT_EQ(text(skeletonOf(popup->getView()), "ERROR_MESSAGE"), c.error);
      EXPECT_TRUE(onStack(popup)) << "a refused name keeps the popup";
      EXPECT_EQ(popup->getEnteredText(), c.name) << "and the text in the field";
      EXPECT_EQ(events->count(ShipNamingPopup::EVENTS::NameApplied), 0u);
      // A refused popup doesn't close by itself, so it is taken off before the next case.
      game().getPopupController()->remove(popup);
      continue;
    }
    // The name is already stored while the closing animation is still unfinished.
    EXPECT_EQ(player()->getShip()->getConfig()["name"], Value(c.name));
    finishClosing(popup);
    EXPECT_FALSE(onStack(popup));
    ASSERT_EQ(events->count(ShipNamingPopup::EVENTS::NameApplied), 1u);
    EXPECT_EQ(events->argsOf(ShipNamingPopup::EVENTS::NameApplied)[0].as<ShipNamingPopup>(), popup);
  }
}

TEST_F(TextEntryPopupsTest, TheNameFieldClearsOnCancelStopsAtTheMaximumAndFillsTheDevNameOnTheDesktop) {
  auto popup = ShipNamingPopup::create();
  game().getPopupController()->push(popup);
  auto f = field(popup->getView(), "SHIP_NAME");
  ASSERT_TRUE(f);
  type(popup->getView(), "SHIP_NAME", "Half typed");
  tap(popup->getView(), "cancel_click");
  EXPECT_EQ(f->getEnteredText(), "");
  EXPECT_TRUE(onStack(popup)) << "cancel never closes it";

  // Exactly the configured maximum, so the next symbol is the first one over it.
  type(popup->getView(), "SHIP_NAME", std::string(20, 'a'));
  EXPECT_FALSE(f->canEnterSymbol("b")) << "a 21st symbol cannot be typed";

  // No keyboard bridge was offered in this test, so the tap replaces the 20 letters with the
  // preset name.
  tap(popup->getView(), "input_click");
  EXPECT_EQ(f->getEnteredText(), ShipNamingPopup::DEFAULT_DEV_SHIP_NAME) << "no on-screen keyboard here";
  EXPECT_FALSE(f->isWriting());
}

TEST_F(TextEntryPopupsTest, OnAPhoneTheFieldsStartKeyboardEntryInsteadOfAPresetText) {
  offer("KeyboardBridge.ios");
  auto naming = ShipNamingPopup::create();
  auto redeem = RedeemPopup::create();
  // The vector of base pointers lets one loop run the same steps on both popups.
  for (const std::shared_ptr<InputPopup>& popup : std::vector<std::shared_ptr<InputPopup>>{naming, redeem}) {
    SCOPED_TRACE(popup->className());
    game().getPopupController()->push(popup);
    tap(popup->getView(), "input_click");
    auto f = field(popup->getView(), "SHIP_NAME");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isWriting());
    EXPECT_EQ(f->getEnteredText(), "");
    // Ends the entry the tap started before its popup is removed.
    f->finish();
    game().getPopupController()->remove(popup);
  }
}

TEST_F(TextEntryPopupsTest, ARedeemCodeBelowTheMinimumIsRefusedHereAndALongerOneIsSentAndAwaited) {
  auto popup = RedeemPopup::create();
  game().getPopupController()->push(popup);
  auto s = skeletonOf(popup->getView());
  EXPECT_EQ(text(s, "CONFIRM"), "Redeem");
  type(popup->getView(), "SHIP_NAME", "ABCD");
  tap(popup->getView(), "confirm_click");
  EXPECT_EQ(text(s, "ERROR_MESSAGE"), "<c:D63122>Code too short</>");
  EXPECT_EQ(sync().count("sendRedeemCode"), 0u);

  type(popup->getView(), "SHIP_NAME", "ABCDE");
  tap(popup->getView(), "confirm_click");
  // Has to stop the test on failure, since the next line reads the last recorded call.
  ASSERT_EQ(sync().count("sendRedeemCode"), 1u);
  EXPECT_EQ(sync().calls().back().args[0], Value("ABCDE"));
  EXPECT_TRUE(popup->isWaiting());
  EXPECT_EQ(text(s, "CONFIRM"), "Wait");
  EXPECT_EQ(popup->getEnteredText(), "");
  // The field was emptied on sending. Filling it with a valid code shows that waiting, not a
  // missing text, blocks the second request.
  type(popup->getView(), "SHIP_NAME", "FGHIJ");
  tap(popup->getView(), "confirm_click");
  EXPECT_EQ(sync().count("sendRedeemCode"), 1u) << "confirm is off while waiting";
}

TEST_F(TextEntryPopupsTest, RedeemAnswersByStatusPayWhatDecodesAndWriteTheResultInItsColour) {
  struct Case {
    const char* what;
    Value answer;
    const char* message;  // the result line after the answer
    const char* paid;     // JSON of the payload paid out, or none
  };
  // The payload is a string holding JSON. Coins and credits are both announced as credits, while
  // scraps alone get a line without an amount, yet the whole payload is paid. "[1,2]" decodes but
  // isn't a record, so it pays nothing, just like broken or missing JSON.
  const Case cases[] = {
      {"refused", Value::record({{"status", 0}, {"error", "Code already used"}}), "<c:D63122>Code already used</>", nullptr},
      {"coins", Value::record({{"status", 1}, {"payload", R"({"coins":10})"}}), "<c:B1D923>You got 10 credits!</>",
       R"({"coins":10})"},
      {"credits", Value::record({{"status", 1}, {"payload", R"({"credits":7,"scraps":3})"}}),
       "<c:B1D923>You got 7 credits!</>", R"({"credits":7,"scraps":3})"},
      {"scraps only", Value::record({{"status", 1}, {"payload", R"({"scraps":20})"}}), "<c:B1D923>Redeemed!</>",
       R"({"scraps":20})"},
      {"payload no JSON", Value::record({{"status", 1}, {"payload", "{coins:"}}), "", nullptr},
      {"payload a list", Value::record({{"status", 1}, {"payload", "[1,2]"}}), "", nullptr},
      {"payload missing", Value::record({{"status", 1}}), "", nullptr},
      {"unknown status", Value::record({{"status", 2}, {"error", "?"}}), "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sync().clearCalls();
    sync().redeemCallbacks.clear();
    auto popup = RedeemPopup::create();
    game().getPopupController()->push(popup);
    type(popup->getView(), "SHIP_NAME", "PROMO1");
    tap(popup->getView(), "confirm_click");
    ASSERT_EQ(sync().redeemCallbacks.size(), 1u);
    // Starts capturing just before the answer, so the warning checked below can only come from
    // handling it.
    kelmora::test::LogCapture log;
    sync().redeemCallbacks[0](c.answer);
    auto s = skeletonOf(popup->getView());
    EXPECT_FALSE(popup->isWaiting());
    EXPECT_EQ(text(s, "CONFIRM"), "Redeem") << "the ready state reads as at the start";
    EXPECT_EQ(text(s, "ERROR_MESSAGE"), c.message);
    // When something is paid, this guarantees a recorded call before back() is read.
    ASSERT_EQ(sync().count("codeRedeemed"), c.paid ? 1u : 0u);
    if (c.paid) EXPECT_EQ(kelmora::json::encode(sync().calls().back().args[0]), c.paid);
    // Picks the three accepted answers whose payload is unusable; a refusal or an unknown status
    // needs no warning.
    if (c.answer["status"] == Value(1) && !c.paid) EXPECT_TRUE(log.contains("nothing is paid", kelmora::LogLevel::Warn));
    // Ready again: another code goes out.
    type(popup->getView(), "SHIP_NAME", "PROMO2");
    tap(popup->getView(), "confirm_click");
    // Calls were cleared at the start of the case, so 2 means PROMO1 and PROMO2.
    EXPECT_EQ(sync().count("sendRedeemCode"), 2u);
    game().getPopupController()->remove(popup);
  }
}

TEST_F(TextEntryPopupsTest, AnAcceptedCodeIsPaidEvenAfterThePopupClosedAndClosingTakesItOffTheStack) {
  for (int status : {1, 0}) {
    SCOPED_TRACE(status);
    sync().clearCalls();
    sync().redeemCallbacks.clear();
    // Watches the popup without keeping it alive.
    std::weak_ptr<RedeemPopup> gone;
    {
      auto popup = RedeemPopup::create();
      gone = popup;
      game().getPopupController()->push(popup);
      type(popup->getView(), "SHIP_NAME", "PROMO1");
      tap(popup->getView(), "confirm_click");
      tap(popup->getView(), "close_click");
      finishClosing(popup);
      EXPECT_FALSE(onStack(popup));
    }
    // The popup must be destroyed before the answer arrives, which also shows that the pending
    // callback doesn't own it. Otherwise the test would only cover a closed popup that still
    // exists.
    ASSERT_TRUE(gone.expired());
    ASSERT_EQ(sync().redeemCallbacks.size(), 1u);
    // Both rounds carry a payload and an error, so the status alone decides: 1 pays the 3 coins, 0
    // pays nothing.
    sync().redeemCallbacks[0](Value::record({{"status", status}, {"payload", R"({"coins":3})"}, {"error", "no"}}));
    EXPECT_EQ(sync().count("codeRedeemed"), status == 1 ? 1u : 0u);
  }
}

TEST_F(TextEntryPopupsTest, TheRedeemFieldOnTheDesktopTakesThePresetCodeAndCancelClearsIt) {
  auto popup = RedeemPopup::create();
  game().getPopupController()->push(popup);
  tap(popup->getView(), "input_click");
  EXPECT_EQ(popup->getEnteredText(), "") << "no preset code by default";
  ::setenv("KORVANE_PRESET_REDEEM_CODE", "K0RV4N", 1);
  // The same popup sees the variable set after it was built, so the preset is read at the tap.
  tap(popup->getView(), "input_click");
  ::unsetenv("KORVANE_PRESET_REDEEM_CODE");
  EXPECT_EQ(popup->getEnteredText(), "K0RV4N");
  tap(popup->getView(), "cancel_click");
  EXPECT_EQ(popup->getEnteredText(), "");
  EXPECT_TRUE(onStack(popup));
}

}  // namespace
}  // namespace korvane::test
