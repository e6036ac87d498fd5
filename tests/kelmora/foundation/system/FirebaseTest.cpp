#include "kelmora/foundation/system/Firebase.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/startup/PlatformBridges.h"

namespace kelmora {
namespace {

TEST(Firebase, WithoutTheBridgeEveryCallDoesNothing) {
  PlatformBridges::installAliases();
  auto& f = Firebase::instance();
  f.init();
  f.log("level_up", "level", 3);  // no bridge, no failure
  EXPECT_FALSE(PlatformBridges::has(PlatformBridges::FIREBASE));
}

TEST(Firebase, LogsEventsGivenSeparatelyOrAsARecord) {
  auto bridge = std::make_shared<RecordingBridge>();
  PlatformBridges::offer("FirebaseBridge.android", bridge);
  PlatformBridges::installAliases();
  auto& f = Firebase::instance();
  f.init();
  f.log("level_up", "level", 3);
  f.log(Value::record({{"event", "purchase"}, {"parameter", "item"}}), "crystals");
  ASSERT_EQ(bridge->calls.size(), 3u);
  EXPECT_EQ(bridge->calls[0].operation, "init");
  EXPECT_EQ(bridge->calls[1].operation, "logEvent");
  EXPECT_EQ(bridge->calls[1].args, (Args{"level_up", "level", 3}));
  EXPECT_EQ(bridge->calls[2].args, (Args{"purchase", "item", "crystals"}));
}

}  // namespace
}  // namespace kelmora
