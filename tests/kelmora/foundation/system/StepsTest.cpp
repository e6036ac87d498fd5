/*
 * Checks the frame gap that the Steps service derives from the engine's device clock, by stepping
 * the engine by known amounts and reading the service afterwards. The service runs as one
 * scheduler task, which has to end with the service.
 */
#include "kelmora/foundation/system/Steps.h"

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace kelmora {
namespace {

TEST(Steps, GapIsZeroUntilTheFirstFrameThenFollowsTheDeviceClock) {
  Steps& steps = Steps::instance();
  EXPECT_EQ(steps.getDelta(), 0);
  const double gaps[] = {0.016, 0.5, 0.033, 3.5};
  for (double gap : gaps) {
    Engine::get().step(gap);
    EXPECT_DOUBLE_EQ(steps.getDelta(), gap);
  }
  EXPECT_DOUBLE_EQ(steps.getLastFrame(), 0.016 + 0.5 + 0.033 + 3.5);
}

TEST(Steps, CappedGapGivesTheFixedSimulationStep) {
  Steps& steps = Steps::instance();
  steps.setLimitingTime(0.1);
  Engine::get().step(0.0625);
  EXPECT_DOUBLE_EQ(steps.getDelta(), 0.0625);
  // 0.125 is above the limit of 0.1, so the simulation step replaces it, while 0.0625 passes
  // unchanged. getFrameGap still tells the real gap.
  Engine::get().step(0.125);
  EXPECT_DOUBLE_EQ(steps.getDelta(), Engine::get().simStep());
  Engine::get().step(0.0625);
  EXPECT_DOUBLE_EQ(steps.getDelta(), 0.0625);
  Engine::get().step(0.5);
  EXPECT_DOUBLE_EQ(steps.getDelta(), Engine::get().simStep());
  EXPECT_DOUBLE_EQ(steps.getFrameGap(), 0.5);
}

TEST(Steps, ResettingTheServicesEndsItsTask) {
  Steps::instance();
  EXPECT_EQ(Engine::get().scheduler().size(), 1u);
  Services::get().resetAll();
  EXPECT_EQ(Engine::get().scheduler().size(), 0u);
  Engine::get().step(0.1);  // nothing left that touches the old service
}

}  // namespace
}  // namespace kelmora
