// The message popup on the popup stack with the bundle's placeholder skeletons: its texts, its
// buttons and cancel control under a finger, the cancel action, auto-dismiss and the window form.
#include <gtest/gtest.h>

#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/NotImplementedPopup.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

using kelmora::_T;

// Puts message popups on the game's popup and window stacks and closes them by button, cancel
// control, timer or stack, checking after each whether the popup is still open. Most of the tests
// share yesNo(), a two-button popup whose second button counts its presses and whose answer
// decides whether the popup stays. Each popup is shown and stepped before it is touched, so its
// skeleton is in place when tap() looks for a slot.
struct PopupTest : ShellTest {
  std::shared_ptr<Popup> yesNo(int* yes, bool keepOpen = false) {
    return std::make_shared<Popup>(_T("T", "Demolish?"), _T("C", "It goes for good."),
                                   std::vector<PopupButton>{{"", Popup::Style::RED, _T("NO", "No"), {}},
                                                            {"", Popup::Style::GREEN, _T("YES", "Yes"), [yes, keepOpen] {
                                                               ++*yes;
                                                               return keepOpen;
                                                             }}});
  }
  // The stack holds root panels and not popups, so the popup's view is what gets compared.
  bool onStack(const std::shared_ptr<Popup>& p) {
    for (const auto& w : game().getPopupController()->getWindows()) {
      if (w == p->getView()) return true;
    }
    return false;
  }
};

TEST_F(PopupTest, ButtonsAndTheCancelControlCloseThePopupUnlessACallbackKeepsItOpen) {
  struct Case {
    const char* name;
    const char* slotOwner;  // "button_1", "button_2" or the body
    bool keepOpen;
    bool replacedCancel;
    int yes, cancels;
    bool open;
  };
  const Case cases[] = {
      {"No has no callback: it closes", "button_1", false, false, 0, 0, false},
      {"Yes runs its callback, then closes", "button_2", false, false, 1, 0, false},
      {"a callback that answers true keeps it open", "button_2", true, false, 1, 0, true},
      {"cancel closes", "main_popup", false, false, 0, 0, false},
      {"a replaced cancel action runs instead and leaves it open", "main_popup", false, true, 0, 1, true},
      {"so does a button without callback", "button_1", false, true, 0, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int yes = 0, cancels = 0;
    auto popup = yesNo(&yes, c.keepOpen);
    if (c.replacedCancel) popup->setOnCancelCallback([&cancels] { ++cancels; });
    popup->show();
    step(30);
    ASSERT_TRUE(onStack(popup));
    auto owner = popup->getView()->find(Value(c.slotOwner)).first;
    tap(owner, std::string(c.slotOwner) == "main_popup" ? "cancel" : "button");
    EXPECT_EQ(yes, c.yes);
    EXPECT_EQ(cancels, c.cancels);
    EXPECT_EQ(onStack(popup), c.open);
    EXPECT_EQ(popup->isOpen(), c.open);
    // Takes down the popups that a case left open, so the next case starts without them.
    popup->hide();
  }
}

TEST_F(PopupTest, TheBodyCarriesTheTextsAndTheButtonsTheirIdsAndSkins) {
  int yes = 0;
  auto popup = yesNo(&yes);
  popup->show();
  step(2);
  auto body = skeletonOf(popup->getBody());
  EXPECT_EQ(text(body, "POPUP_BIG_TITLE"), "Demolish?");
  EXPECT_EQ(text(body, "POPUP_BIG_CONTENT"), "It goes for good.");
  EXPECT_EQ(text(body, "SMALLER_TEXT"), "");
  // The buttons were given empty ids, yet they are found as button_1 and button_2, numbered by
  // their place in the list from 1.
  auto no = popup->getView()->find(Value("button_1")).first;
  auto yesButton = popup->getView()->find(Value("button_2")).first;
  ASSERT_TRUE(no && yesButton);
  EXPECT_EQ(skeletonOf(no)->getSkin(), "red");
  EXPECT_EQ(text(skeletonOf(yesButton), "BUTTON_GREEN"), "Yes");

  auto small = std::make_shared<Popup>(_T("T2", "Note"), _T("C2", "Small print"), std::vector<PopupButton>{}, true, true);
  small->show();
  step(2);
  auto smallBody = skeletonOf(small->getBody());
  EXPECT_EQ(text(smallBody, "POPUP_BIG_CONTENT"), "");
  EXPECT_EQ(text(smallBody, "SMALLER_TEXT"), "Small print");
  EXPECT_FALSE(small->pressCancel()) << "no cancel control";
  tap(small->getBody(), "background");
  EXPECT_TRUE(small->isOpen()) << "where the cancel control was, nothing closes it";
}

TEST_F(PopupTest, AutoDismissRunsOnceAndOnlyWhileThePopupShows) {
  int yes = 0;
  auto popup = yesNo(&yes);
  popup->show();
  popup->setAutoDismiss(5);
  popup->setAutoDismiss(1) ;
  // Two seconds at 60 frames each: past the 1 s of the second call, short of the 5 s of the first.
  // The next 182 frames bring the total to 302, just over 5 s.
  step(60 * 2);
  EXPECT_TRUE(popup->isOpen()) << "the second call keeps the first timer";
  step(60 * 3 + 2);
  EXPECT_FALSE(popup->isOpen());

  auto closedEarly = yesNo(&yes);
  int cancels = 0;
  closedEarly->show();
  closedEarly->setAutoDismiss(5);
  step(60 * 2);
  closedEarly->press("button_1");
  // Set after the popup has closed, so a timer that still fired would show up in the counter. The
  // frames before and after add up to 6 s, past the 5 s mark.
  closedEarly->setOnCancelCallback([&cancels] { ++cancels; });
  step(60 * 4);
  EXPECT_EQ(cancels, 0) << "closed by the player: nothing at 5 s";
}

TEST_F(PopupTest, APopupPushedAsAWindowGoesOnItsOwnStackAndTheNoticeRunsItsCallback) {
  int yes = 0;
  auto& windows = *game().getWindowController();
  auto& popups = *game().getPopupController();
  auto popup = yesNo(&yes);
  windows.push(popup);
  EXPECT_EQ(windows.getWindows().size(), 1u);
  ASSERT_EQ(popups.getWindows().size(), 1u) << "its root panel goes on its own target stack";
  EXPECT_EQ(popup->getView()->getLayer(), windows.getLayer()) << "on the layer the outer stack passed";
  windows.pop();
  EXPECT_TRUE(popups.getWindows().empty());

  auto own = yesNo(&yes);
  // Makes the window stack the popup's own target, so pushing it there leaves one entry and not
  // one on each stack.
  own->makeWindow();
  windows.push(own);
  EXPECT_EQ(windows.getWindows().size(), 1u) << "on its own target stack it is the one window there";
  EXPECT_TRUE(own->getView()->isShowing());
  step(30);
  tap(own->getView()->find(Value("button_1")).first, "button");
  EXPECT_TRUE(windows.getWindows().empty()) << "its cancel action takes it off";
  EXPECT_FALSE(own->getView()->isShowing());

  int called = 0;
  auto notice = std::make_shared<NotImplementedPopup>([&called] { ++called; });
  notice->show();
  step(30);
  tap(notice->getView()->find(Value("button_1")).first, "button");
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(notice->isOpen());
  EXPECT_EQ(notice->getTitle()->get(), "Feature not implemented");
}

TEST_F(PopupTest, ATouchAnywhereWithAPopupUpReachesNothingBelow) {
  int yes = 0;
  auto popup = yesNo(&yes);
  popup->show();
  step(30);
  auto touch = touchOf(kelmora::Touch::TYPE::Down, 5, 5);
  // Two separate answers: the root's return value says the touch was taken, while the touch's own
  // flag stays unset.
  EXPECT_TRUE(root->handleTouch(touch)) << "far from the body, the UI root still takes it";
  EXPECT_FALSE(touch->isHandled()) << "not the HUD's";
}

}  // namespace
}  // namespace korvane::test
