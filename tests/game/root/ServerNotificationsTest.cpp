// The server's notifications fired as events by their type: known types only, small records
// only, a gift repeated in a list fired once per notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "kelmora/foundation/events/Events.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using kelmora::Value;

// Feeds lists of notifications to the sync controller and records which events come out. A handler
// keeps event names and first arguments side by side, and each case compares the names in order,
// counts the warnings logged for dropped entries and checks the closing list event. Handler and
// log capture are new for each case, so nothing carries over.
struct Heard : kelmora::EventHandler {
  void handleEvent(const std::string& event, const kelmora::Args& args) override {
    events.push_back(event);
    // An event without arguments adds a nil, which keeps both lists the same length.
    payloads.push_back(args.empty() ? Value() : args[0]);
  }
  std::vector<std::string> events;
  std::vector<Value> payloads;
};

// The type is a known one, so only the hundred numbers in its items can be the reason for dropping
// it.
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
    // Counted as log lines of level Warn or above, one for each dropped entry; a payload that is
    // no list counts as one.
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
      {"the game client's answer record", Value::record({{"list", Value::list({gift})}}), {"Gift", "receivedNotifications"}, 0},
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
    // The expected names include the list event itself, hence the minus one: two gifts make three
    // events, and the last carries 2 entries.
    EXPECT_EQ(heard->payloads.back().len(), c.fired.size() - 1) << "the list event carries the fired ones";
    if (c.fired.front() == "Gift") {
      EXPECT_EQ(heard->payloads.front()["from"], Value("friend-1"));
    }
    kelmora::Events::instance().removeEventHandler(heard);
  }
}

}  // namespace
}  // namespace korvane
