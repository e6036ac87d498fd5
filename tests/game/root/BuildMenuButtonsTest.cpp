// The build menu's buttons and badges on the real HUD over the game root: the root's UI state
// flags through the menu's operations, the side buttons that only change while the menu shows,
// the badges that appear with the first loaded save and hide while another bottom HUD is on top,
// the boost button, and the buttons that explain instead of opening (offline: the sync
// controller's notice).
#include <gtest/gtest.h>

#include "game/core/EconomyData.h"
#include "game/root/GameTestSupport.h"
#include "game/core/player/Market.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/notifications/NotificationController.h"
#include "game/ui/popups/Popup.h"

namespace korvane::test {
namespace {

// Drives the build menu on the game root's real HUD and reads the results back from skeleton
// tracks, text boxes and the popup list. Input arrives three ways: UI state flags set on the game,
// events fired on the global bus, and taps on buttons. Pushing another bottom HUD hides the menu
// and popping it shows the menu again, which separates changes that are dropped while hidden from
// those that wait or are recomputed at the show. SetUp must run first, since the tests use the hud
// and menu pointers it fills.
struct BuildMenuButtonsTest : ShellTestOn<GameTest> {
  std::shared_ptr<HudController> hud;
  std::shared_ptr<BuildMenuController> menu;
  void SetUp() override {
    ShellTestOn<GameTest>::SetUp();
    // A skip raised in the base SetUp only returns from that function, so without this check the
    // lines below would still run on a fixture that was not set up.
    if (IsSkipped()) return;
    player();
    hud = game().getHudController();
    menu = hud->getMainBottomHud()->getBuildMenuController();
    // The popup list is static and outlives a test, so it is emptied here to keep lastPopup from
    // returning one left by an earlier test.
    Popup::shown().clear();
  }
  std::string onTrack(int track) const { return skeletonOf(menu->getButtonsPanel())->getCurrentAnimation(track); }
  static void fire(const char* event, kelmora::Args args = {}) { kelmora::Events::instance().fire(event, args); }
  // Null when nothing was shown, so that ASSERT_TRUE can report a missing popup; back() on an
  // empty list would be undefined behaviour.
  std::shared_ptr<Popup> lastPopup() const { return Popup::shown().empty() ? nullptr : Popup::shown().back(); }
};

TEST_F(BuildMenuButtonsTest, UIStateFlagsPlayEachMainButtonsAnimationOnItsOwnTrack) {
  struct Case {
    const char* flag;
    const char* button;
    int track;
  };
  const Case cases[] = {{"build_button", "build", 2}, {"missions_button", "missions", 3}, {"social_button", "social", 4},
                        {"merchant_button", "merchant", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    // Hiding comes first and showing second, so each case leaves its button visible for the next.
    // For build, false must put "build_hidden" on track 2 and make isButtonHidden true; true must
    // give "build_visible" and false.
    for (bool shown : {false, true}) {
      game().setUIState(Value::record({{c.flag, shown}}));
      EXPECT_EQ(onTrack(c.track), std::string(c.button) + (shown ? "_visible" : "_hidden"));
      EXPECT_EQ(menu->isButtonHidden(c.button), !shown);
    }
  }
  // The colony leaderboards button goes with the merchant button, and starts hidden.
  game().setUIState(Value::record({{"merchant_button", false}}));
  EXPECT_FALSE(menu->getColonyLeaderboardsButton()->isShowing());
  game().setUIState(Value::record({{"merchant_button", true}}));
  EXPECT_TRUE(menu->getColonyLeaderboardsButton()->isShowing());
}

TEST_F(BuildMenuButtonsTest, SideButtonsChangeOnlyWhileTheMenuShowsAndTheSpaceButtonWaitsForTheNextShow) {
  auto other = std::make_shared<LoggedBottomHud>("designer", std::make_shared<Log>());
  hud->pushBottomHud(other);
  // The rest relies on the pushed HUD having hidden the menu; otherwise the flags below would
  // apply at once and prove nothing about dropped changes.
  ASSERT_TRUE(menu->isHidden());
  // Three flags arrive while the menu is hidden. The two false ones are lost, so their buttons
  // still show after the pop, while the true one for the space button is kept until the menu
  // returns.
  game().setUIState(Value::record({{"marketplace_button", false}, {"dailygoals_button", false}, {"space_button", true}}));
  hud->popBottomHud();
  EXPECT_TRUE(menu->getMarketplaceButton()->isShowing()) << "dropped while hidden";
  EXPECT_TRUE(menu->getDailygoalsButton()->isShowing()) << "dropped while hidden";
  EXPECT_FALSE(menu->isButtonHidden("marketplace"));
  EXPECT_TRUE(menu->getSpaceMapButton()->isShowing()) << "the waiting show happens with the menu";

  game().setUIState(Value::record({{"space_button", false}}));
  EXPECT_FALSE(menu->getSpaceMapButton()->isShowing());
  hud->pushBottomHud(other);
  // A show followed by a hide under the other HUD must cancel out. If the hide were ignored, the
  // earlier show would still be waiting and the button would appear at the pop.
  menu->showSpaceButton();
  menu->hideSpaceButton();
  hud->popBottomHud();
  EXPECT_FALSE(menu->getSpaceMapButton()->isShowing()) << "the hide in between dropped the waiting show";

  game().setUIState(Value::record({{"marketplace_button", false}}));
  EXPECT_FALSE(menu->getMarketplaceButton()->isShowing());
  EXPECT_TRUE(menu->isButtonHidden("marketplace"));
}

TEST_F(BuildMenuButtonsTest, BadgesAppearWithTheFirstLoadedSaveAndHideUnderAnotherBottomHud) {
  // The count is set before any save is loaded, so the missing badge below is due to the load
  // state and not to a count of 0.
  game().getPlayer()->getMarket()->setNotificationCount(2);
  fire("market_update");
  EXPECT_FALSE(menu->getIndicator("marketplace")) << "no badge before a save is loaded";
  EXPECT_EQ(skeletonOf(menu->getBoostButton())->getTextbox("TIMER")->getString(), Value("")) << "nor the boost timer";

  // This event stands for the loaded save. It creates the badges, which pick up the count of 2 set
  // earlier, and starts the boost timer text at zero.
  fire(kelmora::AchievementService::EVENTS::DeserializedAchievements, {Value::record({{"dailygoals", Value::table()}})});
  auto market = menu->getIndicator("marketplace");
  ASSERT_TRUE(market);
  EXPECT_TRUE(market->isShowing());
  EXPECT_EQ(skeletonOf(market)->getTextbox("NUMBER")->getString(), Value("2"));
  for (const char* name : {"missions", "social", "daily_goals"}) {
    ASSERT_TRUE(menu->getIndicator(name)) << name;
    EXPECT_FALSE(menu->getIndicator(name)->isShowing()) << name << " counts 0";
  }
  EXPECT_EQ(skeletonOf(menu->getBoostButton())->getTextbox("TIMER")->getString(), Value("x2  00:00:00"));

  auto other = std::make_shared<LoggedBottomHud>("rollout", std::make_shared<Log>());
  hud->pushBottomHud(other);
  EXPECT_FALSE(market->isShowing());
  // The count changes while the menu is hidden. The touch must not bring the badge back, yet the
  // pop must show 5 and not the old 2.
  game().getPlayer()->getMarket()->setNotificationCount(5);
  fire("touch");
  EXPECT_FALSE(market->isShowing()) << "no badge while the menu is hidden";
  hud->popBottomHud();
  EXPECT_TRUE(market->isShowing());
  EXPECT_EQ(skeletonOf(market)->getTextbox("NUMBER")->getString(), Value("5")) << "fresh count at the show";

  game().setUIState(Value::record({{"marketplace_button", false}}));
  fire("touch");
  EXPECT_FALSE(market->isShowing()) << "hidden with its button";
  // The count drops to 0 before the button returns, so once the button is visible again only the
  // count can keep the badge hidden.
  game().getPlayer()->getMarket()->setNotificationCount(0);
  game().setUIState(Value::record({{"marketplace_button", true}}));
  fire("touch");
  EXPECT_FALSE(market->isShowing()) << "a count of 0 shows no badge";
}

TEST_F(BuildMenuButtonsTest, TheNewBadgeFollowsUnseenBuildingsAndHidesWithTheBuildButton) {
  // Two buildings are in the shop, but main_warehouse is never counted as new, so hut alone keeps
  // the badge up.
  kelmora::config().set("shop", Value::record({{"food", Value::list({"main_warehouse", "hut"})}}));
  menu->show();
  EXPECT_TRUE(menu->getNewIndicator()->isShowing());
  game().setUIState(Value::record({{"build_button", false}}));
  EXPECT_FALSE(menu->getNewIndicator()->isShowing()) << "hidden with the build button";
  game().setUIState(Value::record({{"build_button", true}}));
  EXPECT_TRUE(menu->getNewIndicator()->isShowing());
  // The building is marked as seen before the event fires, so the menu's recount finds nothing new
  // left and hides the badge.
  game().getPlayer()->seenBuilding("hut");
  fire(ShopController::START_BUYING_EVENT, {Value("hut")});
  EXPECT_FALSE(menu->getNewIndicator()->isShowing()) << "the main warehouse never counts";
}

TEST_F(BuildMenuButtonsTest, TheBoostButtonShowsDuringABoostAndItsTapGrantsOneWithoutAnAd) {
  menu->refreshBoostIcon();
  auto boost = skeletonOf(menu->getBoostButton());
  EXPECT_EQ(boost->getCurrentAnimation(1), "hidden") << "no boost and no ad";
  EXPECT_TRUE(menu->isButtonHidden("boost"));

  tap(menu->getBoostButton(), "click");
  auto popup = lastPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->getTitle()->get(), "Boost production");
  EXPECT_EQ(popup->getContent()->get(), "Do you want to watch video ad for +100% production bonus?");
  // With no ad to play, pressing watch grants the boost within the call, so the economy can be
  // checked straight away without stepping time.
  popup->press("watch");
  auto* economy = game().getEconomy();
  ASSERT_TRUE(economy->isProductivityBoosted()) << "no ad available: granted at once";
  EXPECT_NEAR(economy->getRemainingBoostTime(), 3600, 1);
  EXPECT_FALSE(menu->isButtonHidden("boost")) << "the boost event refreshed the button";
  EXPECT_EQ(boost->getCurrentAnimation(1), "visible");
  // Ending the one-off "visible" animation lets the "boost" animation follow on the same track.
  boost->finishAnimation(1);
  EXPECT_EQ(boost->getCurrentAnimation(1), "boost");

  // The watch popup is still in the list, so it is cleared to make an empty list mean that the
  // second tap opened nothing.
  Popup::shown().clear();
  tap(menu->getBoostButton(), "click");
  EXPECT_TRUE(Popup::shown().empty()) << "a tap during a boost does nothing";
}

TEST_F(BuildMenuButtonsTest, ButtonsThatCannotOpenTheirScreenExplain) {
  struct Case {
    const char* name;
    std::function<void()> tapIt;
    const char* title;
  };
  const Case cases[] = {
      {"social without a finished jump drive", [&] { tap(menu->getButtonsPanel(), "social"); }, "Need Jump Drive"},
      {"leaderboards offline", [&] {
         // The leaderboards button starts hidden and follows the merchant flag, so it is shown
         // before the tap.
         game().setUIState(Value::record({{"merchant_button", true}}));
         tap(menu->getColonyLeaderboardsButton(), "leaderboards_click");
       }, "Not connected"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Popup::shown().clear();
    // Counted just before the tap, so a rise of exactly one means the explanation opened without
    // the requested screen beside it.
    const auto windows = game().getPopupController()->getWindows().size();
    c.tapIt();
    ASSERT_TRUE(lastPopup());
    EXPECT_EQ(lastPopup()->getTitle()->get(), c.title);
    EXPECT_EQ(game().getPopupController()->getWindows().size(), windows + 1) << "only the explanation opened";
    lastPopup()->close();
  }
}

TEST_F(BuildMenuButtonsTest, TheMissionsPopupOpensATenthOfASecondLateUntilTheFirstHouseMission) {
  const auto before = game().getPopupController()->getWindows().size();
  tap(menu->getButtonsPanel(), "missions");
  // Right after the tap the window count is unchanged, which shows the opening is delayed; the
  // steps that follow carry time past the delay.
  EXPECT_EQ(game().getPopupController()->getWindows().size(), before);
  step(7);
  EXPECT_EQ(game().getPopupController()->getWindows().size(), before + 1);
  ASSERT_TRUE(game().getQuestsPopup());
  // Removing the popup brings the window count back to its starting value, so the second tap is
  // again measured as before + 1.
  game().getPopupController()->remove(game().getQuestsPopup());
  // With this quest registered as completed the delay no longer applies, so the last check needs
  // no step after the tap.
  kelmora::AchievementService::instance()._registerCompletedQuest("mission_house1");
  tap(menu->getButtonsPanel(), "missions");
  EXPECT_EQ(game().getPopupController()->getWindows().size(), before + 1) << "at once afterwards";
}

}  // namespace
}  // namespace korvane::test
