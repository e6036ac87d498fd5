// The local re-engagement notifications by time bucket and priority, and the server's
// notifications fired as events by their type: known types only, small records only, a gift
// repeated in a list fired once per notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/root/GameController.h"
#include "game/core/ReengagementController.h"
#include "game/root/SyncController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using kelmora::Value;

class ReengagementQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelmora::config().set("misc", Value::record({{"initial_local_notif_cool_down", 60}, {"local_notifications_cool_down", 60}}));
  }
  std::vector<std::pair<double, std::string>> scheduled() {
    std::vector<std::pair<double, std::string>> out;
    for (const auto& s : queue.getScheduled()) out.emplace_back(s.delay, s.text);
    return out;
  }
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
    queue.clearQueue();
    for (const Queued& q : c.queued) queue.addToQueue(q.delay, q.category, q.priority, Value(q.text));
    queue.scheduleReengagements();
    EXPECT_EQ(scheduled(), c.sent);
  }
}

TEST_F(ReengagementQueueTest, RepeatsInABucketAreCountedAndTakeThePluralText) {
  queue.addToQueue(300, "GIFT", 1, Value("A gift from ${name}"), Value("${count} gifts"), Value::record({{"name", "Ann"}}),
                   Value::record({{"count", 2}}));
  queue.scheduleReengagements();
  EXPECT_EQ(scheduled(), (std::vector<std::pair<double, std::string>>{{300, "A gift from Ann"}}));
  queue.addToQueue(290, "GIFT", 1, Value("A gift from ${name}"), Value("${count} gifts"), Value::record({{"name", "Bo"}}),
                   Value::record({{"count", 2}}));
  ASSERT_EQ(queue.getQueue().size(), 1u);
  EXPECT_EQ(queue.getQueue()[0].count, 2);
  queue.scheduleReengagements();
  EXPECT_EQ(scheduled(), (std::vector<std::pair<double, std::string>>{{290, "2 gifts"}}));
  // Daily, weekly and monthly never share a bucket.
  EXPECT_NE(ReengagementController::bucketOf(86400), ReengagementController::bucketOf(604800));
  EXPECT_EQ(ReengagementController::bucketOf(61), 2);
  EXPECT_EQ(ReengagementController::bucketOf(60), 1);
}

// --- Server notifications.

struct Heard : kelmora::EventHandler {
  void handleEvent(const std::string& event, const kelmora::Args& args) override {
    events.push_back(event);
    payloads.push_back(args.empty() ? Value() : args[0]);
  }
  std::vector<std::string> events;
  std::vector<Value> payloads;
};

Value big() {
  Value t = Value::table();
  for (int i = 0; i < 100; ++i) t.append(i);
  return Value::record({{"type", "Gift"}, {"items", t}});
}

TEST(ServerNotificationsTest, KnownTypesAreFiredOnePerNotificationAndTheRestIsDropped) {
  struct Case {
    const char* name;
    Value list;
    std::vector<std::string> fired;  // the events, the list event last
    int dropped;
  };
  const Value gift = Value::record({{"type", "Gift"}, {"from", "friend-1"}, {"item", "titanium"}});
  const std::vector<Case> cases = {
      {"two gifts in one list", Value::list({gift, gift}), {"Gift", "Gift", "receivedNotifications"}, 0},
      {"a type another player chose", Value::list({Value::record({{"type", "building_built"}}), gift}),
       {"Gift", "receivedNotifications"}, 1},
      {"no type, a text, a number", Value::list({Value::record({{"from", "x"}}), Value("Gift"), Value(3)}),
       {"receivedNotifications"}, 3},
      {"a gift too large to be a small record", Value::list({big()}), {"receivedNotifications"}, 1},
      {"no list at all", Value("Gift"), {"receivedNotifications"}, 1},
  };
  auto& game = GameController::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kelmora::test::LogCapture sink;
    auto heard = std::make_shared<Heard>();
    kelmora::Events::instance().addEventHandler(heard, {"Gift", "building_built", "receivedNotifications"});
    game.getSyncController()->onNotifications(c.list);
    EXPECT_EQ(heard->events, c.fired);
    int warnings = 0;
    for (const auto& line : sink.lines()) warnings += line.level >= kelmora::LogLevel::Warn ? 1 : 0;
    EXPECT_EQ(warnings, c.dropped);
    ASSERT_FALSE(heard->payloads.empty());
    EXPECT_EQ(heard->payloads.back().len(), c.fired.size() - 1) << "the list event carries the fired ones";
    if (c.fired.front() == "Gift") {
      EXPECT_EQ(heard->payloads.front()["from"], Value("friend-1"));
    }
    kelmora::Events::instance().removeEventHandler(heard);
  }
}

}  // namespace
}  // namespace korvane
