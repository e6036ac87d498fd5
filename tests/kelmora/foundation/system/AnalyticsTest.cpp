/*
 * Checks how analytics calls become operations on a platform bridge and how events also leave a
 * text breadcrumb with the crash reporter. The fixture fakes a phone, offers two recording bridges
 * and installs the aliases; the tests then compare the recorded operations and arguments. Events
 * pass only after start has accepted a track id and found a bridge, while breadcrumbs also depend
 * on a switch of their own. The desktop test at the end offers no bridges and reads the log
 * instead.
 */
#include "kelmora/foundation/system/Analytics.h"

#include <gtest/gtest.h>

#include <memory>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/os/DeviceFacts.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

constexpr const char* kNotStarted = "Trying to send analytics even though analytics is not initialized.";

// A phone with the analytics bridge and the crash reporter.
struct AnalyticsTest : ::testing::Test {
  // As a member it is in place before SetUp installs the aliases and lasts until the fixture is
  // destroyed.
  platform::ScopedDeviceFacts phone{platform::FakeDeviceFacts::asIPhone()};
  std::shared_ptr<RecordingBridge> ga = std::make_shared<RecordingBridge>();
  std::shared_ptr<RecordingBridge> crash = std::make_shared<RecordingBridge>();

  void SetUp() override {
    PlatformBridges::offer("GoogleAnalyticsBridge.ios", ga);
    // Offered under its Android name although the device is an iPhone; the breadcrumbs in the
    // tests still arrive here.
    PlatformBridges::offer("CrashlyticsBridge.android", crash);
    PlatformBridges::installAliases();
  }
  // Gives a service that accepts events and leaves breadcrumbs. The recorded init call is cleared,
  // so the tests can count bridge calls from zero.
  Analytics& started() {
    auto& a = Analytics::instance();
    a.start("UA-123");
    a.enableCrashlyticsLogging(true);
    ga->calls.clear();
    return a;
  }
  // Needs at least one recorded call, since back() on an empty vector is undefined. The reference
  // points into that vector, so it is used at once and not kept across another call.
  const RecordingBridge::Call& last(const RecordingBridge& b) { return b.calls.back(); }
};

TEST_F(AnalyticsTest, StartInitialisesTheBridgeWithTheTrackId) {
  auto& a = Analytics::instance();
  EXPECT_FALSE(a.isStarted());
  a.start("UA-123");
  EXPECT_TRUE(a.isStarted());
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(ga->calls[0].operation, "init");
  EXPECT_EQ(ga->calls[0].args, (Args{"UA-123"}));
}

TEST_F(AnalyticsTest, WithoutAnIdOrABridgeNothingStarts) {
  struct Case {
    const char* name;
    Value id;
    bool bridge;
    const char* warning;
  };
  const Case cases[] = {
      {"no id", Value(), true, "No track ID specified for analytics. Aborting initialize"},
      {"empty id", "", true, "No track ID specified for analytics. Aborting initialize"},
      {"no bridge", "UA-1", false, "Google analytics not available on this platform."},
  };
  for (const auto& c : cases) {
    // Removes the offers made by SetUp and by the round before; without this the "no bridge" case
    // would still find one.
    Services::get().resetAll();
    if (c.bridge) PlatformBridges::offer("GoogleAnalyticsBridge.ios", ga);
    PlatformBridges::installAliases();
    // The same recorder serves each round, so old calls must go before the emptiness check at the
    // end.
    ga->calls.clear();
    test::LogCapture capture;
    auto& a = Analytics::instance();
    a.start(c.id);
    EXPECT_FALSE(a.isStarted()) << c.name;
    EXPECT_TRUE(capture.containsFrom("kelmora.system.Analytics", c.warning, LogLevel::Warn)) << c.name;
    a.send("cat", "act", "lbl", 1);
    a.sendTimings("cat", 5, "n", "l");
    // One warning comes from start, one from send and one from sendTimings. The count is taken
    // before setScreen and setDimension, which are checked only for not reaching the bridge.
    EXPECT_EQ(capture.count(LogLevel::Warn), 3u) << c.name;
    a.setScreen("Shop");
    a.setDimension(1, "x");
    EXPECT_TRUE(ga->calls.empty()) << c.name;
  }
}

TEST_F(AnalyticsTest, ASendBeforeStartWarnsAndLeavesNoBreadcrumb) {
  auto& a = Analytics::instance();
  // Switched on so that the missing breadcrumb is due to the service not being started, not to the
  // switch.
  a.enableCrashlyticsLogging(true);
  test::LogCapture capture;
  a.send("building", "built", "farm", 1);
  EXPECT_TRUE(capture.containsFrom("kelmora.system.Analytics", kNotStarted, LogLevel::Warn));
  EXPECT_TRUE(ga->calls.empty());
  EXPECT_TRUE(crash->calls.empty());
}

TEST_F(AnalyticsTest, SendForwardsTextsAndTheValueAndLeavesABreadcrumb) {
  auto& a = started();
  a.send("market", "sold", "iron", 12);
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(last(*ga).operation, "sendEvent");
  EXPECT_EQ(last(*ga).args, (Args{"market", "sold", "iron", 12}));
  ASSERT_EQ(crash->calls.size(), 1u);
  EXPECT_EQ(last(*crash).operation, "log");
  // The breadcrumb is the four fields joined by single spaces, so the number 12 appears as text
  // here while the bridge gets it as a number.
  EXPECT_EQ(last(*crash).args, (Args{"market sold iron 12"}));
  // A text value goes as it is.
  a.send("market", "sold", "iron", "many");
  EXPECT_EQ(last(*ga).args[3], Value("many"));
}

TEST_F(AnalyticsTest, MissingFieldsGoAsNil) {
  auto& a = started();
  a.sendByConfig(Value::record({{"category", "quest"}, {"action", "done"}, {"value", 1}}));
  EXPECT_EQ(last(*ga).args, (Args{"quest", "done", "nil", 1}));
  EXPECT_EQ(last(*crash).args, (Args{"quest done nil 1"}));
  // Missing texts go out as the string "nil", but a missing value reaches the bridge as a real nil
  // Value; only the breadcrumb spells it out.
  a.send(Value(), Value());
  EXPECT_EQ(last(*ga).args, (Args{"nil", "nil", "nil", Value()}));
  EXPECT_EQ(last(*crash).args, (Args{"nil nil nil nil"}));
}

TEST_F(AnalyticsTest, SendByConfigLaysTheExtraOverACopy) {
  auto& a = started();
  Value cfg = Value::record({{"category", "battle"}, {"action", "won"}, {"value", 1},
                             {"meta", Value::record({{"a", 1}})}});
  test::LogCapture capture;
  // The extra fills in the label for this call alone: cfg has no label afterwards, and the next
  // send goes out with "nil" again.
  a.sendByConfig(cfg, Value::record({{"label", "mission 3"}}));
  EXPECT_EQ(last(*ga).args, (Args{"battle", "won", "mission 3", 1}));
  EXPECT_TRUE(cfg["label"].isNil());
  EXPECT_EQ(cfg["category"], Value("battle"));
  EXPECT_TRUE(capture.containsFrom("kelmora.system.Analytics", "mission 3", LogLevel::Debug));
  // Fields of the extra win over those of cfg, so 7 and "lost" are sent while cfg keeps its value
  // of 1.
  a.sendByConfig(cfg, Value::record({{"value", 7}, {"action", "lost"}}));
  EXPECT_EQ(last(*ga).args, (Args{"battle", "lost", "nil", 7}));
  EXPECT_EQ(cfg["value"], Value(1));
}

TEST_F(AnalyticsTest, TimingsAreSentWithoutABreadcrumb) {
  auto& a = started();
  // The duration comes from the timing field, here 3600; the value field of 1 is not sent. The
  // bridge expects category, timing, name, label in that order.
  a.sendTimingsByConfig(Value::record({{"category", "colony"}, {"name", "age"}, {"value", 1}}),
                        Value::record({{"label", "tech"}, {"timing", 3600}}));
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(last(*ga).operation, "sendTiming");
  EXPECT_EQ(last(*ga).args, (Args{"colony", 3600, "age", "tech"}));
  EXPECT_TRUE(crash->calls.empty());
  // A timing given as the text "12" goes out as the number 12, whereas send leaves a text value as
  // it is.
  a.sendTimings("c", "12", Value(), Value());
  EXPECT_EQ(last(*ga).args, (Args{"c", 12, "nil", "nil"}));
}

TEST_F(AnalyticsTest, ScreensAreSentOnceUntilTheyChange) {
  auto& a = started();
  test::LogCapture capture;
  a.setScreen("Shop");
  a.setScreen("Shop");
  a.setScreen("Map");
  // Only a repeat of the latest screen is dropped. Shop goes out again because Map came between,
  // which makes three sends from four calls.
  a.setScreen("Shop");
  ASSERT_EQ(ga->calls.size(), 3u);
  EXPECT_EQ(ga->calls[0].args, (Args{"Shop"}));
  EXPECT_EQ(ga->calls[1].args, (Args{"Map"}));
  EXPECT_EQ(ga->calls[2].args, (Args{"Shop"}));
  EXPECT_TRUE(capture.containsFrom("kelmora.system.Analytics", "Analytics Screen: Shop"));
  EXPECT_EQ(a.getLastScreen(), std::optional<std::string>("Shop"));
}

TEST_F(AnalyticsTest, DimensionsAndMetricsGoAsIndexAndText) {
  auto& a = started();
  // The index stays a number and the value becomes text, so 15 arrives as "15".
  a.setDimension(2, 15);
  a.setMetric(3, "x");
  ASSERT_EQ(ga->calls.size(), 2u);
  EXPECT_EQ(ga->calls[0].operation, "setDimension");
  EXPECT_EQ(ga->calls[0].args, (Args{2, "15"}));
  EXPECT_EQ(ga->calls[1].operation, "setMetric");
  EXPECT_EQ(ga->calls[1].args, (Args{3, "x"}));
}

TEST_F(AnalyticsTest, BreadcrumbsOnlyWhileSwitchedOn) {
  auto& a = Analytics::instance();
  EXPECT_FALSE(a.isCrashlyticsLoggingEnabled());
  a.crashlyticsLog("finished loading");
  EXPECT_TRUE(crash->calls.empty());
  a.enableCrashlyticsLogging(true);
  // start has not been called here: direct breadcrumbs need only the switch and a crash reporter.
  a.crashlyticsLog("clicked _onRepairButton");
  ASSERT_EQ(crash->calls.size(), 1u);
  EXPECT_EQ(last(*crash).args, (Args{"clicked _onRepairButton"}));
  a.enableCrashlyticsLogging(false);
  a.crashlyticsLog("again");
  EXPECT_EQ(crash->calls.size(), 1u);
}

TEST(AnalyticsOnAPhoneWithoutACrashReporter, BreadcrumbsAreDroppedSilently) {
  platform::ScopedDeviceFacts phone(platform::FakeDeviceFacts::asAndroid());
  PlatformBridges::installAliases();
  auto& a = Analytics::instance();
  a.enableCrashlyticsLogging(true);
  test::LogCapture capture;
  a.crashlyticsLog("x");
  EXPECT_EQ(capture.count(LogLevel::Debug), 0u);
}

// The desktop has neither bridge: events and breadcrumbs go to the log, one line each.
TEST(AnalyticsOnTheDesktop, EventsAndBreadcrumbsGoToTheLog) {
  platform::ScopedDeviceFacts desktop(std::make_shared<platform::FakeDeviceFacts>());
  PlatformBridges::installAliases();
  auto& a = Analytics::instance();
  // Succeeds although no bridge was offered, unlike on the phone, where the same situation ends in
  // a warning.
  a.start("UA-dev");
  EXPECT_TRUE(a.isStarted());
  a.enableCrashlyticsLogging(true);
  test::LogCapture capture;
  a.send("shop", "bought", Value(), 2);
  a.setScreen("Shop");
  const std::string from = "kelmora.system.AnalyticsBridges";
  EXPECT_TRUE(capture.containsFrom(from, "analytics event: shop bought nil 2"));
  EXPECT_TRUE(capture.containsFrom(from, "breadcrumb: shop bought nil 2"));
  EXPECT_TRUE(capture.containsFrom(from, "analytics screen: Shop"));
  std::size_t fromBridges = 0;
  // The comparison adds 1 for each line of that logger and 0 otherwise. The sum of 3 is the event,
  // its breadcrumb and the screen, so a screen change leaves no breadcrumb.
  for (const auto& l : capture.lines()) fromBridges += l.logger == from;
  EXPECT_EQ(fromBridges, 3u);
}

}  // namespace
}  // namespace kelmora
