/*
 * Checks what the System service answers about the device and how it passes the device's
 * notifications on. Each test installs fake device facts or relies on the defaults, then asks the
 * service or fires a notification on the fake. Where the service has to hook up to a particular
 * device, the services are reset after the facts are installed, so that the next instance() call
 * builds it on them. The garbage collection service and the engine's clock take part where memory
 * warnings and save intervals are tested.
 */
#include "kelmora/foundation/system/System.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/tools/DynamicGCStep.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"

namespace kelmora {
namespace {

using platform::FakeDeviceFacts;
using platform::ScopedDeviceFacts;

TEST(System, DesktopFacts) {
  ScopedDeviceFacts d(std::make_shared<FakeDeviceFacts>());
  auto& sys = System::instance();
  EXPECT_EQ(sys.getPlatform(), "Linux");
  EXPECT_TRUE(sys.isDesktopPlatform());
  EXPECT_EQ(sys.getPlatformId(), "ios");
  EXPECT_EQ(sys.getDeviceLanguage(), "en");
  EXPECT_EQ(sys.getAppVersionCode(), Value(0));
  // On a desktop each request gives a new id, so a caller that needs a stable one has to keep the
  // first.
  EXPECT_NE(sys.getDeviceId(), sys.getDeviceId());
  EXPECT_EQ(sys.getDensityFactor(), 1);
  ScopedSwitch retina("_SCREEN_SIMULATE_RETINA");
  EXPECT_EQ(sys.getDensityFactor(), 2);
}

TEST(System, DesktopScreenIsFixedByTheFirstRequest) {
  auto& sys = System::instance();
  Globals::set("_SCREEN_WIDTH", 1024);
  // Only the width was set, so the height comes from the default of 600. The size is then held for
  // good: the later globals change nothing, and the same object is returned, so a kept reference
  // stays valid.
  const auto& first = sys.getScreenSize();
  EXPECT_EQ(first, (platform::PixelSize{1024, 600}));
  Globals::set("_SCREEN_WIDTH", 2048);
  Globals::set("_SCREEN_HEIGHT", 1536);
  EXPECT_EQ(&sys.getScreenSize(), &first);
  EXPECT_EQ(sys.getScreenSize(), (platform::PixelSize{1024, 600}));
}

TEST(System, DesktopScreenDefaultsTo800By600) {
  EXPECT_EQ(System::instance().getScreenSize(), (platform::PixelSize{800, 600}));
}

TEST(System, BrandsAndPlatformIds) {
  EXPECT_EQ(System::platformIdOf("iOS"), "ios");
  EXPECT_EQ(System::platformIdOf("Android"), "android");
  EXPECT_EQ(System::platformIdOf("Windows"), "ios");
  EXPECT_EQ(System::platformIdOf("OSX"), "ios");
  EXPECT_EQ(System::platformIdOf("Plan9"), "ios");
  auto mac = std::make_shared<FakeDeviceFacts>();
  mac->brand = "osx";
  ScopedDeviceFacts d(mac);
  EXPECT_TRUE(System::instance().isDesktopPlatform());
  // The fake is shared with the installed facts, so changing it here takes effect at once. With no
  // brand reported, the platform counts as iOS, which also makes it mobile.
  mac->brand.reset();
  EXPECT_EQ(System::instance().getPlatform(), "iOS");
  EXPECT_TRUE(System::instance().isMobilePlatform());
}

TEST(System, PhoneFacts) {
  {
    ScopedDeviceFacts d(FakeDeviceFacts::asIPhone());
    // The reset must come after the facts are installed; a service built earlier would still
    // belong to the previous device.
    Services::get().resetAll();
    auto& sys = System::instance();
    EXPECT_EQ(sys.getDeviceId(), "ios-open-id");
    EXPECT_EQ(sys.getAppVersionCode(), Value("1.0.0"));
    EXPECT_EQ(sys.getDensityFactor(), 2);
    EXPECT_EQ(sys.getScreenSize(), (platform::PixelSize{1136, 640}));
  }
  {
    auto android = FakeDeviceFacts::asAndroid();
    android->view = {0, 1080};
    android->resolution = {2220, 1080};
    ScopedDeviceFacts d(android);
    Services::get().resetAll();
    auto& sys = System::instance();
    EXPECT_EQ(sys.getDeviceId(), "android_a1b2c3");
    EXPECT_EQ(sys.getAppVersionCode(), Value("42"));
    EXPECT_EQ(sys.getDeviceLanguage(), "de");
    EXPECT_EQ(sys.getDensityFactor(), 3);
    // A zero view falls back to the screen resolution.
    EXPECT_EQ(sys.getScreenSize(), (platform::PixelSize{2220, 1080}));
  }
}

TEST(System, DensityThresholds) {
  struct Case {
    std::optional<double> dpi;
    bool retina;
    int factor;
  } cases[] = {{std::nullopt, false, 1}, {240, false, 1}, {241, false, 2}, {400, false, 2},
               {401, false, 3}, {std::nullopt, true, 2}, {160, true, 2}};
  for (auto& c : cases) {
    auto dev = FakeDeviceFacts::asAndroid();
    dev->dotsPerInch = c.dpi;
    dev->retina = c.retina;
    ScopedDeviceFacts d(dev);
    EXPECT_EQ(System::instance().getDensityFactor(), c.factor);
  }
}

TEST(System, LifeCycleCallbacksInOrder) {
  auto dev = FakeDeviceFacts::asIPhone();
  ScopedDeviceFacts d(dev);
  Services::get().resetAll();
  auto& sys = System::instance();
  std::vector<std::string> seen;
  sys.addOnPauseCallback([&] { seen.push_back("p1"); });
  sys.addOnPauseCallback([&] { seen.push_back("p2"); });
  sys.addOnResumeCallback([&] { seen.push_back("r"); });
  // Registered only to show that pausing and resuming do not set off the finalize callbacks.
  sys.addOnFinalizeCallback([&] { seen.push_back("never"); });
  dev->notifyPause();
  dev->notifyResume();
  EXPECT_EQ(seen, (std::vector<std::string>{"p1", "p2", "r"}));
  // After the service goes, the device's notifications reach nothing.
  Services::get().resetAll();
  dev->notifyPause();
  EXPECT_EQ(seen.size(), 3u);
}

TEST(System, MemoryWarningForcesOneCollectionFirst) {
  auto dev = FakeDeviceFacts::asIPhone();
  ScopedDeviceFacts d(dev);
  Services::get().resetAll();
  auto& sys = System::instance();
  std::vector<std::string> seen;
  DynamicGCStep::instance().setCollectHook([&] { seen.push_back("collect"); });
  sys.addOnMemoryWarningCallback([&] { seen.push_back("mine"); });
  dev->notifyMemoryWarning();
  EXPECT_EQ(seen, (std::vector<std::string>{"collect", "mine"}));
  // This switch stops the forced collection alone; the registered callback still runs, which is
  // why only "mine" is added.
  sys.setAllowMemoryCleanup(false);
  dev->notifyMemoryWarning();
  EXPECT_EQ(seen, (std::vector<std::string>{"collect", "mine", "mine"}));
}

TEST(System, NoMemoryWarningsWithoutTheBridge) {
  auto dev = FakeDeviceFacts::asAndroid();
  ScopedDeviceFacts d(dev);
  Services::get().resetAll();
  int n = 0;
  System::instance().addOnMemoryWarningCallback([&] { ++n; });
  dev->notifyMemoryWarning();
  EXPECT_EQ(n, 0);
}

struct Game : PausableGame {
  std::vector<std::string> log;
  void stop() override { log.push_back("stop"); }
  void start() override { log.push_back("start"); }
};
struct Sync : SaveTarget {
  int saves = 0;
  void save() override { ++saves; }
};

TEST(System, GameCallbacksSaveAtMostEveryThirtySeconds) {
  auto dev = FakeDeviceFacts::asIPhone();
  ScopedDeviceFacts d(dev);
  Services::get().resetAll();
  auto game = std::make_shared<Game>();
  auto sync = std::make_shared<Sync>();
  System::instance().setupGameCallbacks(game, sync);
  dev->notifyPause();
  dev->notifyResume();
  EXPECT_EQ(game->log, (std::vector<std::string>{"stop", "start"}));
  dev->notifyMemoryWarning();
  EXPECT_EQ(sync->saves, 1);
  // 29 seconds after the first save a warning is still held back. One more second makes 30, and
  // that already allows the next save, so the limit is inclusive.
  Engine::get().stepSeconds(29, 1);
  dev->notifyMemoryWarning();
  EXPECT_EQ(sync->saves, 1);
  Engine::get().stepSeconds(1, 1);
  dev->notifyMemoryWarning();
  EXPECT_EQ(sync->saves, 2);
}

TEST(System, JitSwitches) {
  auto dev = FakeDeviceFacts::asIPhone();
  dev->jit = true;
  dev->jitIsOn = true;
  dev->jitOptimizer = true;
  ScopedDeviceFacts d(dev);
  auto& sys = System::instance();
  sys.initJit();
  EXPECT_EQ(dev->jitLimitCalls, 1);
  EXPECT_EQ(dev->jitAreaKb, 512);
  sys.enableJit();  // never switched off: nothing
  EXPECT_EQ(dev->jitLimitCalls, 1);
  sys.disableJit();
  EXPECT_FALSE(dev->jitIsOn);
  EXPECT_TRUE(sys.isJitDisabled());
  sys.enableJit();
  EXPECT_TRUE(dev->jitIsOn);
  EXPECT_EQ(dev->jitLimitCalls, 2);
  // Once the compiler has been disabled, enabling it is not a one-time step: the second call in a
  // row sets the limits again, which takes the count from 2 to 3.
  sys.enableJit();
  EXPECT_EQ(dev->jitLimitCalls, 3);
}

TEST(System, JitStaysOffOnAndroid) {
  auto dev = FakeDeviceFacts::asAndroid();
  dev->jit = true;
  dev->jitIsOn = true;
  dev->jitOptimizer = true;
  ScopedDeviceFacts d(dev);
  auto& sys = System::instance();
  sys.initJit();
  EXPECT_FALSE(dev->jitIsOn);
  // Switched on by hand behind the service's back, to show that disableJit leaves Android alone;
  // otherwise the flag would be off already and prove nothing.
  dev->jitIsOn = true;
  sys.disableJit();
  EXPECT_TRUE(dev->jitIsOn);
  EXPECT_EQ(dev->jitLimitCalls, 0);
}

}  // namespace
}  // namespace kelmora
