// Every test case starts in a fresh world: manual clocks at frame 0, no tasks or timers, no
// services built, no debug switches, the standard assertion.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"

namespace {
class FreshWorld : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { reset(); }
  void OnTestEnd(const ::testing::TestInfo&) override { reset(); }
  static void reset() {
    kelmora::Engine::resetForTest();
    kelmora::Services::get().resetAll();
    kelmora::Assertions::uninstallSwitch();
  }
};
}  // namespace

int main(int argc, char** argv) {
  // Sound goes nowhere in tests (CTest hands the discovered tests only the first entry of their
  // environment list, so this is not left to it).
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // Switches come from the test's own ScopedSwitch, never from the caller's environment.
  const char* none[] = {"tests"};
  kelmora::Switches::init(1, none, false);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshWorld);
  return RUN_ALL_TESTS();
}
