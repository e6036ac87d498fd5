/*
 * Checks the store of named global values, the guard that reports reads of unset names, and the
 * platform bridges reachable under fixed names. Values come in through Globals::set, a switch or
 * PlatformBridges::offer, and are read back through the matching get calls, with a log capture
 * showing what was reported. Tests that need the guard install it themselves; others count on a
 * world where neither the guard nor Logging exists yet.
 */
#include "kelmora/foundation/startup/Globals.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/core/Switches.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

TEST(Globals, SetAndGet) {
  Globals::set("answer", 42);
  EXPECT_EQ(Globals::get("answer"), Value(42));
  EXPECT_TRUE(Globals::has("answer"));
  // Storing a nil Value removes the global: has() then answers false, as for a name that was not
  // set.
  Globals::set("answer", Value());
  EXPECT_FALSE(Globals::has("answer"));
}

TEST(Globals, UnsetReadsBeforeTheGuardAreQuiet) {
  test::LogCapture capture;
  EXPECT_TRUE(Globals::get("somethingUnset").isNil());
  EXPECT_EQ(capture.lines().size(), 0u);
}

TEST(Globals, GuardReportsEveryUnsetReadWithItsStack) {
  installGlobalGuard();
  test::LogCapture capture;
  // Neither of these two unset names is reported even under the guard, so the capture stays empty
  // until missingThing is read.
  EXPECT_TRUE(Globals::get("_CHEATS").isNil());
  EXPECT_TRUE(Globals::get("SDL_something").isNil());
  EXPECT_EQ(capture.lines().size(), 0u);
  EXPECT_TRUE(Globals::get("missingThing").isNil());
  // The second read of the same name must be logged too, hence two lines: the guard does not fall
  // silent after its first report.
  EXPECT_TRUE(Globals::get("missingThing").isNil());
  ASSERT_EQ(capture.lines().size(), 2u);
  for (const auto& l : capture.lines()) {
    EXPECT_EQ(l.logger, "kelmora.startup.globalfix");
    EXPECT_EQ(l.level, LogLevel::Error);
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // traceback text free to vary.
    EXPECT_EQ(l.message.rfind("Undefined global variable 'missingThing' stack traceback:", 0), 0u) << l.message;
  }
}

TEST(Globals, UnderscoreNamesFallBackToSwitches) {
  installGlobalGuard();
  ScopedSwitch cheats("_CHEATS");
  ScopedSwitch width("_SCREEN_WIDTH", "1280");
  EXPECT_TRUE(Globals::get("_CHEATS").truthy());
  // The switch text "1280" goes through toNumber before the comparison with the number, while a
  // switch without a text only has to be truthy.
  EXPECT_EQ(toNumber(Globals::get("_SCREEN_WIDTH")), Value(1280));
  // A value set by the program wins over the switch.
  Globals::set("_SCREEN_WIDTH", 640);
  EXPECT_EQ(Globals::get("_SCREEN_WIDTH"), Value(640));
}

TEST(Globals, FreshWorldForgetsGlobalsAndGuard) {
  installGlobalGuard();
  Globals::set("x", 1);
  // The reset drops the guard along with the values, so code that relies on it must install it
  // again.
  Services::get().resetAll();
  EXPECT_FALSE(Globals::guardInstalled());
  EXPECT_FALSE(Globals::has("x"));
}

TEST(PlatformBridges, DesktopBridgesAreFalseAndQuiet) {
  installGlobalGuard();
  test::LogCapture capture;
  for (const auto& name : PlatformBridges::names()) {
    // An absent bridge reads as the value false, not nil, which keeps it apart from an undefined
    // global.
    EXPECT_EQ(Globals::get(name), Value(false)) << name;
    EXPECT_FALSE(PlatformBridges::has(name));
  }
  EXPECT_EQ(capture.count(LogLevel::Info), 0u);
  // Every call on an absent bridge is a logged no-op.
  EXPECT_TRUE(PlatformBridges::call(PlatformBridges::FACEBOOK, "login").isNil());
  EXPECT_TRUE(capture.containsFrom("kelmora.startup.PlatformBridges", "FacebookBridge is absent: login"));
}

TEST(PlatformBridges, AliasesPreferTheIOSObject) {
  auto iosFb = std::make_shared<RecordingBridge>();
  auto androidFb = std::make_shared<RecordingBridge>();
  auto androidPlay = std::make_shared<RecordingBridge>();
  auto iosNotes = std::make_shared<RecordingBridge>();
  auto androidNotes = std::make_shared<RecordingBridge>();
  auto app = std::make_shared<RecordingBridge>();
  PlatformBridges::offer("FacebookBridge.ios", iosFb);
  PlatformBridges::offer("FacebookBridge.android", androidFb);
  PlatformBridges::offer("GooglePlayBridge.android", androidPlay);
  PlatformBridges::offer("GameCenterBridge.android", androidPlay);  // Game Center comes from iOS only
  PlatformBridges::offer("NotificationsBridge.ios", iosNotes);
  PlatformBridges::offer("NotificationsBridge.android", androidNotes);
  PlatformBridges::offer("AppBridge", app);
  installGlobalGuard();
  // FACEBOOK has offers from both systems and yields the iOS one; GOOGLE_PLAY has only an Android
  // offer and yields that.
  EXPECT_EQ(PlatformBridges::get(PlatformBridges::FACEBOOK), iosFb);
  EXPECT_EQ(PlatformBridges::get(PlatformBridges::GOOGLE_PLAY), androidPlay);
  EXPECT_FALSE(PlatformBridges::has(PlatformBridges::GAME_CENTER));
  EXPECT_EQ(PlatformBridges::get(PlatformBridges::NOTIFICATIONS), iosNotes);
  // The two suffixed names still reach each object separately, whichever one the plain name
  // prefers.
  EXPECT_EQ(PlatformBridges::get(PlatformBridges::NOTIFICATIONS_IOS), iosNotes);
  EXPECT_EQ(PlatformBridges::get(PlatformBridges::NOTIFICATIONS_ANDROID), androidNotes);
  EXPECT_EQ(PlatformBridges::get(PlatformBridges::APP), app);
  iosFb->result = true;
  EXPECT_EQ(PlatformBridges::call(PlatformBridges::FACEBOOK, "login", {Value("me")}), Value(true));
  ASSERT_EQ(iosFb->calls.size(), 1u);
  EXPECT_EQ(iosFb->calls[0].operation, "login");
  EXPECT_EQ(iosFb->calls[0].args[0], Value("me"));
}

TEST(PlatformBridges, GuardRequestsItsLoggerFirst) {
  // Logging must not exist yet, otherwise another logger could already hold index 0 below.
  EXPECT_FALSE(Logging::exists());
  installGlobalGuard();
  ASSERT_TRUE(Logging::exists());
  EXPECT_TRUE(Logging::instance().isInitialized());
  ASSERT_FALSE(Logging::instance().getLoggers().empty());
  EXPECT_EQ(Logging::instance().getLoggers()[0]->getName(), "kelmora.startup.globalfix");
}

}  // namespace
}  // namespace kelmora
