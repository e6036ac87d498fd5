// Every test case starts in a fresh world: manual clocks at frame 0, no tasks or timers, no
// services built, no debug switches, the standard assertion, the random streams at their default
// seed (so a test's draws do not depend on the tests run before it in the same process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "platform/os/TempFolder.h"

namespace {
class FreshWorld : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset(); }
  void OnTestEnd(const ::testing::TestInfo&) override { reset(); }
  static void reset() {
    kelmora::Engine::resetForTest();
    kelmora::Services::get().resetAll();
    kelmora::Assertions::uninstallSwitch();
    kelmora::Random::seed(kelmora::Random::kDefaultSeed);
  }
};
}  // namespace

int main(int argc, char** argv) {
  // Headless drawing, silent sound and the source and build folders. CTest hands the discovered
  // tests only the first entry of their environment list, so these are not left to it; a value
  // already set wins.
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::setenv("KEL_SOURCE_DIR", KEL_TEST_SOURCE_DIR, 0);
  ::setenv("KEL_BINARY_DIR", KEL_TEST_BINARY_DIR, 0);
  ::testing::InitGoogleTest(&argc, argv);
  // Switches come from the test's own ScopedSwitch, never from the caller's environment. The one
  // exception keeps the development local files of a test run in a folder of its own, never in
  // the developer's.
  kelmora::test::TempFolder localConfig;
  std::string localConfigSwitch = "--_LOCALCONFIG_DIR=" + localConfig.path();
  const char* args[] = {"tests", localConfigSwitch.c_str()};
  kelmora::Switches::init(2, args, false);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshWorld);
  return RUN_ALL_TESTS();
}
