// The notification queue on the system layer: quest banners one after another in the order they
// were queued, the touch block of a spinner, the spinner's auto-close counted from when it shows,
// and the quest-banner source handing every event on to the build menu.
#include <gtest/gtest.h>

#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "support/LogCapture.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/notifications/AchievementNotification.h"
#include "game/ui/notifications/AchievementNotificationController.h"
#include "game/ui/notifications/NotificationController.h"
#include "game/ui/notifications/SpinnerNotification.h"

namespace korvane::test {
namespace {

// Feeds quest events and spinners into the notification queue of the UI root and checks which one
// is current, which wait and when each leaves. Banners arrive indirectly, through fired
// achievement events, while spinners queue themselves. The queue shows one notification at a time,
// and ending or hiding it brings up the next. Time passes through step, at 60 steps a second, and
// banners are ended by finishing their animations by hand. The quests are built from small task
// records, which can opt out of notifications.
Value waitFor(const char* event, bool notification = true) {
  Value task = Value::record({{"id", "wait_for_event"}, {"event", event}});
  if (!notification) task.set("notification", false);
  return task;
}

struct NotificationsTest : ShellTest {
  std::shared_ptr<NotificationController> queue;
  void SetUp() override {
    ShellTest::SetUp();
    if (IsSkipped()) return;
    queue = root->getNotificationController();
    // The service is a single shared instance, so it is stopped, reset and started again to keep
    // one test's quests out of the next.
    kelmora::AchievementService::instance().stop();
    kelmora::AchievementService::instance().reset();
    kelmora::AchievementService::instance().initialize();
  }
  kelmora::AchievementPtr makeQuest(const std::string& id, Value levels) {
    auto quest = std::make_shared<kelmora::Achievement>();
    // A fatal ASSERT needs a function returning void, so a bad configuration is reported here
    // without stopping the test.
    EXPECT_TRUE(quest->initConfig(id, Value::record({{"title", "Quest " + id}, {"levels", levels}})));
    return quest;
  }
  // Gives null when nothing is shown and also when the current notification is of another type,
  // such as a spinner.
  std::shared_ptr<AchievementNotification> current() const {
    return std::dynamic_pointer_cast<AchievementNotification>(queue->getCurrent());
  }
  // Ends the banner's show, then its hide animation.
  void endBanner() {
    auto banner = current();
    ASSERT_TRUE(banner);
    auto s = skeletonOf(banner->getLayout());
    ASSERT_TRUE(s);
    s->finishAnimation(1);
    ASSERT_EQ(s->getCurrentAnimation(2), "disappear");
    s->finishAnimation(2);
  }
  static kelmora::TouchPtr touchAt(double x, double y) {
    return std::make_shared<kelmora::Touch>(Value(3), kelmora::platform::gfx::Vec2{x, y}, kelmora::Touch::TYPE::Down);
  }
};

TEST_F(NotificationsTest, BannersShowOneAfterAnotherInTheOrderTheyWereQueued) {
  std::vector<kelmora::AchievementPtr> quests;
  for (const char* id : {"a", "b", "c", "d"}) {
    // Two levels per quest, of which the first is current, give the "1/2" at the end of the
    // banner's description.
    quests.push_back(makeQuest(id, Value::list({Value::record({{"task", waitFor("go")}}), Value::record({{"task", waitFor("go")}})})));
    kelmora::Events::instance().fire(kelmora::AchievementLevel::LEVELUP_EVENT, {Value(quests.back()->getCurrentLevel())});
  }
  ASSERT_EQ(queue->getWaiting().size(), 3u) << "one shows, three wait";
  // Each pass checks the current banner and ends it, which brings up the one for the next pass.
  // After "d" the queue has nothing left to show.
  for (const char* id : {"a", "b", "c", "d"}) {
    SCOPED_TRACE(id);
    auto banner = current();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isNewMission());
    EXPECT_EQ(banner->getTitleText(), "Mission complete");
    EXPECT_EQ(banner->getDescriptionText(), std::string("Quest ") + id + " 1/2");
    auto s = skeletonOf(banner->getLayout());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTextbox("TITLE")->getString(), Value("Mission complete"));
    EXPECT_EQ(banner->getLayout()->getLayer(), kelmora::RenderService::instance().getSystemLayer());
    EXPECT_FALSE(queue->handleTouch(touchAt(0, 0))) << "a banner leaves the screen usable";
    endBanner();
  }
  EXPECT_FALSE(queue->getCurrent());
}

TEST_F(NotificationsTest, ANewQuestBannerTellsTheQuestsDescriptionAndANotificationFreeTaskShowsNone) {
  auto quest = makeQuest("fresh", Value::list({Value::record({{"task", waitFor("go")}, {"description", "Build a hut"}})}));
  kelmora::Events::instance().fire(kelmora::AchievementService::EVENTS::NewQuest, {Value(quest)});
  ASSERT_TRUE(current());
  EXPECT_TRUE(current()->isNewMission());
  EXPECT_EQ(current()->getTitleText(), "New mission");
  EXPECT_EQ(current()->getDescriptionText(), "Build a hut");
  endBanner();

  struct Case {
    const char* name;
    Value level;
  };
  // A banner can be silenced in two places: by notification set to false in the task, or by
  // no_notification set to true in the level. Each case sets just one of them, so each must be
  // enough alone.
  const Case silent[] = {{"task record without notification", Value::record({{"task", waitFor("go", false)}})},
                         {"level data without notification", Value::record({{"task", waitFor("go")}, {"no_notification", true}})}};
  for (const auto& c : silent) {
    SCOPED_TRACE(c.name);
    auto q = makeQuest("quiet", Value::list({c.level}));
    kelmora::Events::instance().fire(kelmora::AchievementLevel::LEVELUP_EVENT, {Value(q->getCurrentLevel())});
    EXPECT_FALSE(queue->getCurrent());
  }
  // A new quest asks its level only, not the level's task.
  auto q = makeQuest("quiet", Value::list({silent[1].level}));
  kelmora::Events::instance().fire(kelmora::AchievementService::EVENTS::NewQuest, {Value(q)});
  EXPECT_FALSE(queue->getCurrent());
}

TEST_F(NotificationsTest, ABlockingSpinnerTakesEveryTouchUntilItIsHidden) {
  auto spinner = std::make_shared<SpinnerNotification>(queue);
  spinner->setTouchBlock(true);
  spinner->enableTint(true);
  spinner->queue();
  // One point near the origin and one near the opposite corner show that the block spans the
  // screen and is not tied to the spinner's own area.
  for (const auto& at : {kelmora::platform::gfx::Vec2{10, 10}, kelmora::platform::gfx::Vec2{W - 5.0, H - 5.0}}) {
    EXPECT_TRUE(root->handleTouch(touchAt(at.x, at.y))) << "the UI root swallows it wherever it lands";
  }
  ASSERT_TRUE(spinner->getLayout()->find(Value("tint")).first);
  // Hiding takes effect at once: the queue is empty and lets touches through without a step in
  // between.
  spinner->hide();
  EXPECT_FALSE(queue->getCurrent());
  EXPECT_FALSE(queue->handleTouch(touchAt(10, 10)));
}

TEST_F(NotificationsTest, ASpinnerClosesItselfAfterItsTimeCountedFromWhenItShows) {
  struct Case {
    const char* name;
    std::optional<double> autohide;
    double hiddenByCallerAt;  // 0: never
    double closesAt;          // 0: never closes itself
  };
  const Case cases[] = {{"default time", std::nullopt, 0, 5}, {"seven seconds", 7, 0, 7}, {"hidden by its caller first", std::nullopt, 4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case keeps the closing message of an earlier spinner from counting
    // for a later one.
    kelmora::test::LogCapture log;
    int callbacks = 0;
    auto spinner = std::make_shared<SpinnerNotification>(queue, c.autohide);
    // The callback counts automatic closes only, so a spinner hidden by its caller must leave the
    // counter at 0. By the time it runs, the queue must already have let go of the spinner.
    spinner->setAutoCloseCallback([&](SpinnerNotification& s) {
      ++callbacks;
      EXPECT_NE(queue->getCurrent().get(), &s) << "hidden before the callback";
    });
    spinner->queue();
    // Up to a tenth of a second before its time, in tenths.
    const int end = int((c.closesAt ? c.closesAt : 6) * 10) - 1;
    for (int tenth = 1; tenth <= end; ++tenth) {
      // Six steps make a tenth of a second.
      step(6);
      if (c.hiddenByCallerAt && tenth == int(c.hiddenByCallerAt * 10)) spinner->hide();
    }
    if (c.closesAt) {
      EXPECT_EQ(queue->getCurrent(), spinner) << "still open just before its time";
    }
    step(12);
    EXPECT_FALSE(queue->getCurrent());
    EXPECT_EQ(callbacks, c.closesAt ? 1 : 0);
    EXPECT_EQ(log.contains("AUTO CLOSING SPINNER!"), c.closesAt != 0);
  }
}

TEST_F(NotificationsTest, ASpinnerBehindABannerStartsItsTimeWhenItShowsAndLeavesUnseenWhenHiddenWaiting) {
  auto quest = makeQuest("q", Value::list({Value::record({{"task", waitFor("go")}})}));
  kelmora::Events::instance().fire(kelmora::AchievementLevel::LEVELUP_EVENT, {Value(quest->getCurrentLevel())});
  auto waiting = std::make_shared<SpinnerNotification>(queue);
  waiting->queue();
  auto gone = std::make_shared<SpinnerNotification>(queue);
  gone->queue();
  // Hidden while still waiting, this spinner must drop out of the queue, leaving one entry behind
  // the banner.
  gone->hide();
  ASSERT_EQ(queue->getWaiting().size(), 1u);
  step(3);
  EXPECT_FALSE(waiting->isTimerRunning());
  EXPECT_FALSE(waiting->getLayout()) << "not built before it shows";
  endBanner();
  EXPECT_EQ(queue->getCurrent(), waiting);
  EXPECT_TRUE(waiting->isTimerRunning());
  // Four seconds after the banner ends the spinner is still open; two more pass the default of 5.
  // The empty queue at the end also shows that the hidden spinner did not follow it.
  step(60 * 4);
  EXPECT_EQ(queue->getCurrent(), waiting);
  step(60 * 2);
  EXPECT_FALSE(queue->getCurrent());
  EXPECT_FALSE(gone->getLayout()) << "the hidden one never showed";
}

}  // namespace
}  // namespace korvane::test
