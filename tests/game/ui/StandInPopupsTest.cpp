// The feature popups that have not arrived yet: each is a window of its own class that shows a
// message popup titled with its name, keeps what it was made with and closes off its stack.
#include <gtest/gtest.h>

#include <functional>

#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/buildings/PopupWarehouse.h"
#include "game/ui/popup/ColonyLeaderboardsPopup.h"
#include "game/ui/popup/SettingsPopup.h"
#include "game/ui/popups/CreateSalePopup.h"
#include "game/ui/popups/DailygoalsPopup.h"
#include "game/ui/popups/FriendsPopup.h"
#include "game/ui/popups/PopupMissingCollectibles.h"
#include "game/ui/popups/QuestsPopup.h"
#include "game/ui/popups/RedeemPopup.h"
#include "game/ui/popups/ShipNamingPopup.h"

namespace korvane::test {
namespace {

struct StandInPopupsTest : ShellTest {};

TEST_F(StandInPopupsTest, EachShowsItsNameAndClosesOffItsStack) {
  auto building = std::make_shared<Thing>("factory", MapPair{1, 1});
  struct Case {
    const char* className;
    // A factory rather than an object, so a popup is built in its own turn of the loop, under its
    // own trace.
    std::function<std::shared_ptr<kelmora::Object>()> make;
  };
  const Case cases[] = {
      {"korvane.ui.popup.SettingsPopup", [] { return std::make_shared<SettingsPopup>(); }},
      {"korvane.ui.popup.ColonyLeaderboardsPopup", [] { return std::make_shared<ColonyLeaderboardsPopup>(); }},
      {"korvane.ui.popups.QuestsPopup", [] { return std::make_shared<QuestsPopup>(); }},
      {"korvane.ui.popups.DailygoalsPopup", [] { return std::make_shared<DailygoalsPopup>(); }},
      {"korvane.ui.popups.FriendsPopup", [] { return std::make_shared<FriendsPopup>(); }},
      {"ostrane.ui.popups.CreateSalePopup",
       [] { return std::make_shared<CreateSalePopup>(Value(3), [] {}); }},
  };
  auto& popups = *game().getPopupController();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    auto popup = c.make();
    EXPECT_EQ(std::string(popup->className()), c.className);
    // The factories return the common object type, so this cast both checks the base class and
    // gives access to the name and the inner popup.
    auto* standIn = dynamic_cast<StandInPopup*>(popup.get());
    ASSERT_TRUE(standIn);
    popups.push(popup);
    // Exactly one window can be expected because the previous turn ended with an empty stack.
    ASSERT_EQ(popups.getWindows().size(), 1u);
    auto body = standIn->getPopup()->getBody();
    auto title = skeletonOf(body)->getTextbox("POPUP_BIG_TITLE");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getString().toString(), standIn->getName());
    // Containment, not equality: for korvane.ui.popup.SettingsPopup, both SettingsPopup and
    // Settings would pass.
    EXPECT_EQ(std::string(c.className).find(standIn->getName()) != std::string::npos, true);
    step(30);
    tap(standIn->_view->find(Value("button_1")).first, "button");
    EXPECT_TRUE(popups.getWindows().empty());
  }
  auto info = std::make_shared<PopupWarehouse>(building);
  EXPECT_EQ(info->getBuilding(), building);
  int cancelled = 0;
  // Setting a callback replaces the default cancel action instead of adding to it. After the tap
  // the counter is 1 and the window is still on its stack.
  info->setOnCancelCallback([&cancelled] { ++cancelled; });
  game().getWindowController()->push(info);
  step(30);
  tap(info->_view->find(Value("main_popup")).first, "cancel");
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(game().getWindowController()->getWindows().size(), 1u) << "the replaced action closes nothing";
}

TEST_F(StandInPopupsTest, TheMissingCollectiblesNoticeBuildsOrCancelsAndTheTextEntriesClose) {
  int built = 0, cancelled = 0;
  // The check inside the cancel callback runs during the tap, so it catches a notice that calls
  // back before leaving the stack. Failures there are reported under the trace of the control
  // being tapped.
  auto notice = std::make_shared<PopupMissingCollectibles>("onyx", "Onyx", "Wonder", [&] { ++built; }, [&] {
    EXPECT_TRUE(game().getPopupController()->getWindows().empty()) << "closed before the callback";
    ++cancelled;
  });
  // The text uses the display names Onyx and Wonder, not the onyx key passed first.
  EXPECT_EQ(notice->getContent()->get(),
            "You're missing <c:954219>Onyx</c> to build <c:954219>Wonder</c>\n"
            "You can find them in expeditions, resource crates and in space.");
  struct Case {
    const char* control;
    int built, cancelled;
  };
  // The counters are not reset, so these are running totals. construct_click raises built to 1,
  // crates_click closes the notice without calling either callback, and cancel_click raises
  // cancelled to 1.
  for (const Case& c : {Case{"construct_click", 1, 0}, Case{"crates_click", 1, 0}, Case{"cancel_click", 1, 1}}) {
    SCOPED_TRACE(c.control);
    // The same notice is shown again in each turn, so closing must leave it fit to reopen.
    notice->show();
    step(30);
    tap(notice->getBody(), c.control);
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_FALSE(notice->isOpen());
  }

  for (const std::shared_ptr<InputPopup>& entry :
       std::vector<std::shared_ptr<InputPopup>>{RedeemPopup::create(), ShipNamingPopup::create()}) {
    game().getPopupController()->push(entry);
    step(30);
    tap(entry->getView(), "cancel");
    // Ends the closing animation at once instead of stepping through it; the stack is checked
    // after that.
    skeletonOf(entry->getView())->finishAnimation();
    EXPECT_TRUE(game().getPopupController()->getWindows().empty()) << entry->className();
  }
  EXPECT_EQ(RedeemPopup::create()->getView()->getId(), Value("redeem_window"));
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST_F(StandInPopupsTest, TheFriendsListTellsTheGameAGiftWasSentWithTheItem) {
  auto friends = std::make_shared<FriendsPopup>();
  friends->giftSent("titanium");
  // The whole list is compared, so an extra entry fails just as a wrong item does.
  ASSERT_EQ(events->argsOf(FriendsPopup::SENT_GIFT_EVENT), (std::vector<Value>{Value("titanium")}));
  // The check above uses the constant and would follow any change to it. The literal pins the name
  // that listeners may have spelled out.
  EXPECT_EQ(std::string(FriendsPopup::SENT_GIFT_EVENT), "sent_gift");
}

}  // namespace
}  // namespace korvane::test
