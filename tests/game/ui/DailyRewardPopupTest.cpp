// The daily login reward on the bundle's placeholder skeletons, headless: the calendar's cells by
// day number, the claim on the ready cell or on closing, its amounts and the record it leaves,
// with and without a server time.
// A person looks at build/screenshots/daily_reward/: calendar.png shows "Daily Rewards" over a
// grid of fifteen cells in three rows of five, each titled "Day 1" to "Day 15" with two reward
// pictures and their amounts; days 1 to 3 carry the green "CLAIMED" strip, day 4 glows yellow
// as the one to take, the red close control at the top right.
#include "game/ui/popups/DailyRewardPopup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/colony/ColonyBundle.h"
#include "game/core/config/GameConfig.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::spine::SpineObject;

struct DailyRewardPopupTest : ShellTest {
  std::shared_ptr<MainDepot> main;
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    loadGameConfiguration(sourceBundle());
    player();
    main = place<MainDepot>("main_warehouse", {10, 10});
  }
  WindowController& popups() { return *root->getPopupController(); }
  std::shared_ptr<DailyRewardPopup> offered(double day) {
    auto popup = std::make_shared<DailyRewardPopup>(Value::list({day}));
    popups().push(popup);
    step();
    return popup;
  }
  bool onStack(const std::shared_ptr<DailyRewardPopup>& popup) {
    const auto& all = popups().getWindows();
    return std::find(all.begin(), all.end(), popup) != all.end();
  }
  double collectables(const std::string& type) {
    const auto& slots = main->getCollectablesSlots();
    auto it = slots.find(type);
    return it == slots.end() ? 0 : it->second->getNumUnreservedContent();
  }
  struct Balances {
    double credits, scraps, spacecash;
  };
  Balances balances() { return {player()->getCredits(), player()->getScraps(), player()->getSpacecash()}; }
  // The calendar day the record names for a time, as the player writes it.
  Value recordFor(double day, double time) {
    const Value saved = player()->getDailyReward();
    player()->setDailyReward(day, time);
    const Value expected = player()->getDailyReward();
    player()->setDailyReward(saved["reward"].asNumber(0), 0);
    return expected;
  }
  static void expectRecord(const Value& got, const Value& expected) {
    EXPECT_EQ(got["reward"], expected["reward"]);
    for (const char* when : {"currentTime", "nextTime"}) {
      EXPECT_EQ(got[when]["year"], expected[when]["year"]) << when;
      EXPECT_EQ(got[when]["yday"], expected[when]["yday"]) << when;
    }
  }
};

TEST_F(DailyRewardPopupTest, CyclesAndMultipliersFollowTheDayNumberPastTheCalendar) {
  struct Case {
    double day;
    int cycle;
    double multiplier;
  };
  const Case cases[] = {{1, 1, 1}, {14, 14, 1}, {15, 15, 1}, {16, 1, 2}, {30, 15, 2}, {31, 1, 3}, {46, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(DailyRewardPopup::cycleDayOf(c.day, 15), c.cycle);
    EXPECT_EQ(DailyRewardPopup::multiplierOf(c.day, 15), c.multiplier);
  }
  // Offers of no day number fall back to the first day rather than to no cell at all.
  for (const Value& bad : {Value(0), Value(-3), Value("x"), Value()}) {
    SCOPED_TRACE(bad.toString());
    DailyRewardPopup popup(Value::list({bad}));
    EXPECT_EQ(popup.getDay(), 1);
    EXPECT_EQ(popup.getCycleDay(), 1);
  }
}

TEST_F(DailyRewardPopupTest, TheCalendarMarksCellsByDayNumberAndClosingGrantsAndRecordsTheDay) {
  ASSERT_EQ(DailyRewardPopup::calendar().len(), 15u);
  struct Case {
    double day;
    int ready;
    double multiplier;
    // The ready cell's two amounts as shown and what closing adds.
    const char* quantity1;
    const char* quantity2;
    Balances gained;
    const char* item;
    double items;
  };
  const Case cases[] = {
      {1, 1, 1, "2", "25", {2, 0, 25}, nullptr, 0},
      {15, 15, 1, "50", "5", {50, 0, 0}, "optical_kit", 5},
      {16, 1, 2, "4", "50", {4, 0, 50}, nullptr, 0},
      {31, 1, 3, "6", "75", {6, 0, 75}, nullptr, 0},
  };
  for (const bool serverKnown : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(int(c.day)) + (serverKnown ? " with a server time" : " without a server time"));
      const double server = 1'700'100'000;
      game().sync->serverTimestamp = serverKnown ? std::optional<double>(server) : std::nullopt;
      const Balances before = balances();
      const double itemsBefore = c.item ? collectables(c.item) : 0;
      auto popup = offered(c.day);
      for (int k = 1; k <= 15; ++k) {
        auto s = popup->cellSkeleton(k);
        ASSERT_TRUE(s) << k;
        const char* state = k < c.ready ? "state_claimed" : k == c.ready ? "state_ready" : "state_regular";
        EXPECT_EQ(s->getCurrentAnimation(2), state) << k;
        EXPECT_EQ(text(s, "DAY"), "Day " + std::to_string(k)) << "the calendar day, not the day number";
        EXPECT_EQ(skeletonOf(popup->getCell(k))->isLocked(), k != c.ready) << k;
      }
      auto ready = popup->cellSkeleton(c.ready);
      EXPECT_EQ(text(ready, "QUANTITY1"), c.quantity1);
      EXPECT_EQ(text(ready, "QUANTITY2"), c.quantity2);

      tap(popup->getPanel(DailyRewardPopup::WINDOW_ID), "close");
      step();
      EXPECT_FALSE(onStack(popup));
      const Balances after = balances();
      EXPECT_EQ(after.credits - before.credits, c.gained.credits);
      EXPECT_EQ(after.scraps - before.scraps, c.gained.scraps);
      EXPECT_EQ(after.spacecash - before.spacecash, c.gained.spacecash);
      if (c.item) EXPECT_EQ(collectables(c.item) - itemsBefore, c.items);
      // Recorded with the day number, dated by the server, else by the game's clock, so the day
      // is not paid again at the next load.
      const Value recorded = player()->getDailyReward();
      expectRecord(recorded, recordFor(c.day, serverKnown ? server : GameWorld::instance().getTime()));
    }
  }
}

TEST_F(DailyRewardPopupTest, TheReadyCellClaimsOnceAndAnyOtherCellIsDead) {
  auto popup = offered(4);
  const Balances before = balances();
  tap(popup->getCell(6), "resource_click");
  tap(popup->getCell(2), "resource_click");
  step();
  EXPECT_EQ(popup->getClaimedDay(), 0) << "only the day's own cell reacts";
  EXPECT_EQ(balances().credits, before.credits);

  tap(popup->getCell(4), "resource_click");
  EXPECT_EQ(popup->getClaimedDay(), 4);
  auto s = popup->cellSkeleton(4);
  EXPECT_TRUE(s->isLocked());
  EXPECT_EQ(s->getCurrentAnimation(2), "state_claiming");
  step(30);
  EXPECT_EQ(s->getCurrentAnimation(2), "state_claimed");
  EXPECT_TRUE(onStack(popup)) << "the cell claims; it does not close";
  const Balances claimed = balances();
  EXPECT_EQ(claimed.credits - before.credits, 5);
  EXPECT_EQ(claimed.spacecash - before.spacecash, 50);

  // Closing afterwards, here by a finger lifted outside the window, grants nothing more.
  tapAt(-W / 2.0 + 20, 0);
  step();
  EXPECT_FALSE(onStack(popup));
  EXPECT_EQ(balances().credits, claimed.credits);
  EXPECT_EQ(balances().spacecash, claimed.spacecash);
  EXPECT_EQ(player()->getDailyReward()["reward"], Value(4));
}

TEST_F(DailyRewardPopupTest, AnItemRewardIsStoredInFullWhenTheWarehousesAreFull) {
  main->maxItems = 0;
  main->maxItemsPerType = 0;
  const double before = collectables("graphene");
  auto popup = offered(2);
  popup->close();
  EXPECT_EQ(collectables("graphene") - before, 3);
}

TEST_F(DailyRewardPopupTest, BrokenCalendarEntriesAreLeftOutAndTheRestIsPaid) {
  Value rewards = kelmora::json::decode(R"([[{"amount": 7, "currency": "credits"}, {"amount": "x", "currency": "scraps"}],
                                            [{"currency": "credits"}], 5])");
  kelmora::config().set("daily_rewards", rewards);
  const Balances before = balances();
  for (double day : {1, 2, 3}) {
    SCOPED_TRACE(day);
    auto popup = offered(day);
    popup->close();
  }
  EXPECT_EQ(balances().credits - before.credits, 7);
  EXPECT_EQ(balances().scraps, before.scraps);
  EXPECT_EQ(player()->getDailyReward()["reward"], Value(3));
}

TEST_F(DailyRewardPopupTest, TheCalendarLooksLikeAGameScreen) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("daily_reward", W, H));
  auto popup = offered(4);
  step(30);
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("daily_reward", "calendar.png"));
}

}  // namespace
}  // namespace korvane::test
