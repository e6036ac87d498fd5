/*
 * Checks how the collector's step size follows the number of live objects and when it is applied.
 * The tests replace the count source and hook the step and the collection, so no real collection
 * is needed, and the engine's clock decides when an adjustment is due.
 */
#include "kelmora/foundation/tools/DynamicGCStep.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"

namespace kelmora {
namespace {

TEST(DynamicGCStep, StepSizeFollowsTheLiveCount) {
  DynamicGCStep& gc = DynamicGCStep::instance();
  std::size_t live = 0;
  gc.setCountSource([&] { return live; });
  struct Case {
    std::size_t live;
    int step;
  };
  // Below the critical count the step is the live count over 500, rounded up and at least 1: 501
  // gives 2 and 29999 gives 60. From 30000 on it is 200.
  const Case cases[] = {{0, 1}, {100, 1}, {501, 2}, {10000, 20}, {29999, 60}, {30000, 200}, {90000, 200}};
  for (const auto& c : cases) {
    live = c.live;
    EXPECT_EQ(gc.getStepSize(), c.step) << c.live;
  }
  gc.setCriticalObjectCount(1e9);
  live = 90000;
  // 90000 / 500 would be 180, but below the critical count the step stops at 100.
  EXPECT_EQ(gc.getStepSize(), 100);
}

TEST(DynamicGCStep, ForcedCollectionMovesTheCriticalCount) {
  DynamicGCStep& gc = DynamicGCStep::instance();
  std::size_t live = 50000;
  int collections = 0;
  gc.setCountSource([&] { return live; });
  gc.setCollectHook([&] { ++collections; });
  EXPECT_EQ(gc.getStepSize(), 200);
  gc.collectGarbage();
  EXPECT_EQ(collections, 1);
  EXPECT_DOUBLE_EQ(gc.getCriticalObjectCount(), 61000);
  // 50000 now lies below the raised critical count, so the ordinary rule applies: 50000 / 500 =
  // 100.
  EXPECT_EQ(gc.getStepSize(), 100);
}

TEST(DynamicGCStep, AdjustsAtMostTenTimesASecond) {
  DynamicGCStep& gc = DynamicGCStep::instance();
  gc.setCountSource([] { return std::size_t{10000}; });
  std::vector<std::uint64_t> frames;
  gc.setStepHook([&](int step) {
    EXPECT_EQ(step, 20);
    frames.push_back(Engine::get().frame());
  });
  EXPECT_EQ(gc.getAppliedStep(), 0);
  Engine::get().stepFrames(64, 1.0 / 64);
  // Due once the device time is past 0.1 s after the previous adjustment: 7/64 s, then 14/64 ...
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{7, 14, 21, 28, 35, 42, 49, 56, 63}));
  EXPECT_EQ(gc.getAppliedStep(), 20);
}

TEST(DynamicGCStep, MarkAndCompareGiveTheChangeInLiveObjects) {
  DynamicGCStep& gc = DynamicGCStep::instance();
  gc.mark();
  std::size_t before = Object::liveCount();
  std::vector<ObjectPtr> made;
  for (int i = 0; i < 25; ++i) made.push_back(std::make_shared<Object>());
  EXPECT_EQ(Object::liveCount(), before + 25);
  EXPECT_EQ(gc.compare(), 25);
  made.clear();
  EXPECT_EQ(Object::liveCount(), before);
  EXPECT_EQ(gc.compare(), 0);
}

}  // namespace
}  // namespace kelmora
