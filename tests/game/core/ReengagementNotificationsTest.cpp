// The local re-engagement notifications by time bucket and priority.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ReengagementController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/startup/PlatformBridges.h"

namespace korvane {
namespace {

using kelmora::Value;

class ReengagementQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both cool-downs are 60 seconds, the earliest delay that the cases below expect.
    kelmora::config().set("misc", Value::record({{"initial_local_notif_cool_down", 60}, {"local_notifications_cool_down", 60}}));
    // The bridge is offered first and the aliases installed after, so that the aliases can find
    // it. The iOS test repeats the same two steps for its own bridge.
    kelmora::PlatformBridges::offer("NotificationsBridge.android", notifications);
    kelmora::PlatformBridges::installAliases();
  }
  // What the platform was asked to show: (delay, text), in the order asked.
  std::vector<std::pair<double, std::string>> scheduled() {
    std::vector<std::pair<double, std::string>> out;
    // Each call carries the text first and the delay second, and the pair turns them round.
    // Clearing the calls afterwards means that the next read shows only what was sent since.
    for (const auto& call : notifications->calls) {
      EXPECT_EQ(call.operation, "scheduleLocalNotification");
      if (call.args.size() == 2) out.emplace_back(call.args[1].asNumber(), call.args[0].asString());
    }
    notifications->calls.clear();
    return out;
  }
  std::shared_ptr<kelmora::RecordingBridge> notifications = std::make_shared<kelmora::RecordingBridge>();
  ReengagementController queue;
};

TEST_F(ReengagementQueueTest, EachBucketSendsItsMostUrgentMessageTheFirstNotBeforeTheCoolDown) {
  using Sent = std::vector<std::pair<double, std::string>>;
  struct Queued {
    double delay;
    const char* category;
    int priority;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Queued> queued;
    Sent sent;
  };
  // Buckets are minutes rounded up: 600 and 590 both fall in 10, 86400 and 86370 both in 1440. A
  // lower priority number is more urgent, so 1 beats 2. On a tie between categories the first
  // queued stays, but within one category the later message replaces the earlier, delay included.
  const std::vector<Case> cases = {
      {"one message 30 s ahead waits for the cool-down", {{30, "EXPEDITION", 1, "back"}}, {{60, "back"}}},
      {"later ones keep their delays",
       {{30, "EXPEDITION", 1, "back"}, {86400, "DAILY", 2, "daily"}, {604800, "WEEKLY", 3, "weekly"}},
       {{60, "back"}, {86400, "daily"}, {604800, "weekly"}}},
      {"an expedition and a full exoskeleton in one bucket: the first queued of equal priority",
       {{600, "EXPEDITION", 1, "back"}, {590, "EXOSKELETON_FULL", 1, "bots"}},
       {{600, "back"}}},
      {"an expedition in the daily bucket wins by priority",
       {{86400, "DAILY", 2, "daily"}, {86370, "EXPEDITION", 1, "back"}},
       {{86370, "back"}}},
      {"two expeditions in one bucket: the later text", {{1200, "EXPEDITION", 1, "first"}, {1190, "EXPEDITION", 1, "second"}},
       {{1190, "second"}}},
      {"nothing queued", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One queue serves all the cases, so entries left from the case before would join this one's
    // buckets.
    queue.clearQueue();
    for (const Queued& q : c.queued) queue.addToQueue(q.delay, q.category, q.priority, Value(q.text));
    queue.scheduleReengagements();
    EXPECT_EQ(scheduled(), c.sent);
  }
}

TEST_F(ReengagementQueueTest, RepeatsInABucketAreCountedAndTakeThePluralText) {
  // The entry starts with a count of 1, so the singular text is used although the plural text and
  // its values are already supplied.
  queue.addToQueue(300, "GIFT", 1, Value("A gift from ${name}"), Value("${count} gifts"), Value::record({{"name", "Ann"}}),
                   Value::record({{"count", 2}}));
  queue.scheduleReengagements();
  EXPECT_EQ(scheduled(), (std::vector<std::pair<double, std::string>>{{300, "A gift from Ann"}}));
  // 290 and 300 both round up to minute 5, and the category is the same, so this joins the
  // existing entry. The repeat also makes that entry due again after it was sent, now with the
  // plural text and the new delay.
  queue.addToQueue(290, "GIFT", 1, Value("A gift from ${name}"), Value("${count} gifts"), Value::record({{"name", "Bo"}}),
                   Value::record({{"count", 2}}));
  ASSERT_EQ(queue.getQueue().size(), 1u);
  EXPECT_EQ(queue.getQueue()[0].count, 2);
  queue.scheduleReengagements();
  EXPECT_EQ(scheduled(), (std::vector<std::pair<double, std::string>>{{290, "2 gifts"}}));
  // Scheduling again sends nothing new: every entry is scheduled until the queue is cleared.
  queue.scheduleReengagements();
  EXPECT_TRUE(scheduled().empty());
  // Daily, weekly and monthly never share a bucket.
  EXPECT_NE(ReengagementController::bucketOf(86400), ReengagementController::bucketOf(604800));
  // The edge belongs to the lower bucket: 60 seconds is still minute 1, and 61 starts minute 2.
  EXPECT_EQ(ReengagementController::bucketOf(61), 2);
  EXPECT_EQ(ReengagementController::bucketOf(60), 1);
}

TEST_F(ReengagementQueueTest, TheIOSBridgeIsUsedWhereThePlatformHasIt) {
  auto ios = std::make_shared<kelmora::RecordingBridge>();
  kelmora::PlatformBridges::offer("NotificationsBridge.ios", ios);
  // The fixture's bridge stays on offer, so both are present when the aliases are installed again.
  // The message must reach the iOS bridge alone.
  kelmora::PlatformBridges::installAliases();
  queue.addToQueue(120, "DAILY", 2, Value("come back"));
  queue.scheduleReengagements();
  ASSERT_EQ(ios->calls.size(), 1u);
  EXPECT_EQ(ios->calls[0].args, (kelmora::Args{Value("come back"), Value(120)}));
  EXPECT_TRUE(notifications->calls.empty()) << "one notification, not one per bridge";
}

}  // namespace
}  // namespace korvane
