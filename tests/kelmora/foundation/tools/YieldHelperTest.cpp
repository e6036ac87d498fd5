#include "kelmora/foundation/tools/YieldHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

// Ten items of 4 ms each, the device clock moved by the work itself.
struct SlicedWork {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(5);
  std::vector<std::uint64_t> itemFrames;
  int yields = 0;

  explicit SlicedWork(bool spread) {
    Clocks::setDevice(clock);
    Engine::startTask([this, spread] {
      YieldHelper& y = YieldHelper::instance();
      y.start(spread);
      for (int i = 0; i < 10; ++i) {
        clock->advance(0.004);
        itemFrames.push_back(Engine::get().frame());
        if (y.yield(spread)) ++yields;
      }
    });
  }
};

TEST(YieldHelper, SpreadsWorkInSlicesOfTenMilliseconds) {
  SlicedWork w(true);
  Engine::get().step(1.0 / 60);
  // 12 ms have passed after the third item: the task yields, and a new slice begins on resume.
  EXPECT_EQ(w.itemFrames.size(), 3u);
  Engine::get().stepFrames(5, 1.0 / 60);
  ASSERT_EQ(w.itemFrames.size(), 10u);
  EXPECT_EQ(w.yields, 3);
  EXPECT_EQ(w.itemFrames, (std::vector<std::uint64_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4}));
}

TEST(YieldHelper, DisabledNeverYields) {
  SlicedWork w(false);
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(w.itemFrames.size(), 10u);
  EXPECT_EQ(w.yields, 0);
}

TEST(YieldHelper, OutsideATaskTheWorkGoesOnAndTheMisuseIsLogged) {
  auto clock = std::make_shared<ManualClock>(0);
  Clocks::setDevice(clock);
  test::LogCapture logs;
  YieldHelper& y = YieldHelper::instance();
  y.start(true);
  clock->advance(0.02);
  EXPECT_FALSE(y.yield(true));
  EXPECT_TRUE(logs.contains("yield outside a task", LogLevel::Error));
}

TEST(YieldHelper, ExactlyOneSliceDoesNotYieldYet) {
  auto clock = std::make_shared<ManualClock>(0);
  Clocks::setDevice(clock);
  bool yielded = true;
  Engine::startTask([&] {
    YieldHelper::instance().start(true);
    clock->advance(YieldHelper::DEFAULT_TIME);
    yielded = YieldHelper::instance().yield(true);
  });
  Engine::get().step(0.016);
  EXPECT_FALSE(yielded);
}

}  // namespace
}  // namespace kelmora
