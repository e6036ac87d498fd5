#include "kelmora/foundation/tools/GameLoop.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelmora/foundation/system/Steps.h"
#include "platform/core/Engine.h"

namespace kelmora {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Call {
  std::uint64_t frame;
  double delta;
  double backlogBefore;  // the backlog the call was made from
};

// Records every call of a loop with the frame it came in.
struct Recorder {
  std::vector<Call> calls;
  GameLoopPtr loop;
  GameLoop::Function fn() {
    return [this](double delta) {
      double before = loop ? loop->getAccumulator() : 0;
      if (loop && loop->getInterval() && delta == *loop->getInterval()) before += delta;
      calls.push_back({Engine::get().frame(), delta, before});
    };
  }
};

void frames(int n, double dt = kFrame) { Engine::get().stepFrames(n, dt); }

TEST(GameLoop, EveryFrameLoopGetsZeroFirstThenThePreviousGap) {
  Recorder r;
  r.loop = GameLoop::create(std::nullopt, r.fn());
  const double gaps[] = {0.1, 0.2, 0.3, 0.4};
  for (double g : gaps) Engine::get().step(g);
  ASSERT_EQ(r.calls.size(), 4u);
  EXPECT_EQ(r.calls[0].delta, 0);
  EXPECT_DOUBLE_EQ(r.calls[1].delta, 0.1);
  EXPECT_DOUBLE_EQ(r.calls[2].delta, 0.2);
  EXPECT_DOUBLE_EQ(r.calls[3].delta, 0.3);
  EXPECT_DOUBLE_EQ(r.loop->getTimeRunning(), 1.0);
}

TEST(GameLoop, IntervalLoopCallsOncePerIntervalWithTheInterval) {
  Recorder r;
  r.loop = GameLoop::create(1.0, r.fn());
  // The first frame sees a delta of 0, so one second of gaps is complete at frame 61.
  frames(60);
  EXPECT_TRUE(r.calls.empty());
  frames(1);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].frame, 61u);
  EXPECT_EQ(r.calls[0].delta, 1.0);
  frames(60);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[1].frame, 121u);
}

TEST(GameLoop, LongFrameIsWorkedOffOneIntervalPerFrame) {
  Recorder r;
  r.loop = GameLoop::create(1.0, r.fn());
  frames(61);  // first call; backlog back to about 0
  ASSERT_EQ(r.calls.size(), 1u);
  frames(12);  // 0.2 s of backlog
  EXPECT_NEAR(r.loop->getAccumulator(), 0.2, 1e-9);
  Engine::get().step(3.5);  // the long frame; its own call sees the previous gap
  EXPECT_EQ(r.calls.size(), 1u);
  std::uint64_t longFrame = Engine::get().frame();

  frames(3);
  ASSERT_EQ(r.calls.size(), 4u);
  const double backlogs[] = {0.2 + kFrame + 3.5, 0.2 + 2 * kFrame + 2.5, 0.2 + 3 * kFrame + 1.5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.calls[1 + i].frame, longFrame + 1 + i);
    EXPECT_EQ(r.calls[1 + i].delta, 1.0);
    EXPECT_NEAR(r.calls[1 + i].backlogBefore, backlogs[i], 1e-9);
  }
  // 0.75 s left: the next call comes a quarter of a second later.
  EXPECT_NEAR(r.loop->getAccumulator(), 0.75, 1e-9);
  frames(14);
  EXPECT_EQ(r.calls.size(), 4u);
  frames(1);
  ASSERT_EQ(r.calls.size(), 5u);
  EXPECT_EQ(r.calls[4].frame, longFrame + 3 + 15);
}

TEST(GameLoop, AccumulatingLoopGetsTheWholeBacklog) {
  Recorder r;
  r.loop = GameLoop::create(1.0, r.fn(), true);
  // Deltas seen: 0, 0.3, 0.3, 0.3, 0.3 -> 1.2 at frame 5.
  frames(5, 0.3);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_NEAR(r.calls[0].delta, 1.2, 1e-12);
  EXPECT_EQ(r.loop->getAccumulator(), 0);
  frames(3, 0.3);
  EXPECT_EQ(r.calls.size(), 1u);
  frames(1, 0.3);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_NEAR(r.calls[1].delta, 1.2, 1e-12);

  // A long frame arrives whole in one call.
  Engine::get().step(3.5);
  frames(1, 0.3);
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_NEAR(r.calls[2].delta, 0.3 + 3.5, 1e-12);
  frames(3, 0.3);
  EXPECT_EQ(r.calls.size(), 3u);
}

TEST(GameLoop, PauseStopsTheClockAndResumeDoesNotMakeUpForIt) {
  Recorder r;
  r.loop = GameLoop::create(1.0, r.fn());
  frames(30);
  r.loop->pause();
  EXPECT_FALSE(r.loop->isBusy());
  double clock = r.loop->getTimeRunning();
  frames(600);  // ten seconds
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(r.loop->getTimeRunning(), clock);
  r.loop->resume();
  EXPECT_TRUE(r.loop->isBusy());
  // Without the pause the call would have come at frame 61.
  frames(30);
  EXPECT_TRUE(r.calls.empty());
  frames(1);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].frame, 661u);
  frames(60);
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(GameLoop, StartOnARunningLoopDoesNothingAndStopEndsIt) {
  Recorder r;
  r.loop = GameLoop::create(std::nullopt, r.fn());
  TaskPtr task = r.loop->getTask();
  std::size_t tasks = Engine::get().scheduler().size();
  EXPECT_EQ(&r.loop->start(), r.loop.get());
  EXPECT_EQ(r.loop->getTask(), task);
  EXPECT_EQ(Engine::get().scheduler().size(), tasks);
  frames(3);
  EXPECT_EQ(r.calls.size(), 3u);

  r.loop->stop();
  EXPECT_FALSE(r.loop->isBusy());
  EXPECT_EQ(r.loop->getTask(), nullptr);
  EXPECT_FALSE(task->isAlive());
  r.loop->resume();  // resuming a stopped loop does not bring it back
  frames(10);
  EXPECT_EQ(r.calls.size(), 3u);
}

TEST(GameLoop, StartedAgainAfterStopCountsAfresh) {
  Recorder r;
  r.loop = GameLoop::create(1.0, r.fn());
  frames(50);
  r.loop->stop();
  frames(50);
  r.loop->start();
  EXPECT_EQ(r.loop->getTimeRunning(), 0);
  frames(60);
  EXPECT_TRUE(r.calls.empty());
  frames(1);
  EXPECT_EQ(r.calls.size(), 1u);
}

TEST(GameLoop, StopFromInsideItsOwnFunction) {
  int calls = 0;
  GameLoopPtr loop;
  loop = GameLoop::create(std::nullopt, [&](double) {
    if (++calls == 2) loop->stop();
  });
  frames(5);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(loop->isBusy());
}

TEST(GameLoop, DroppingTheLastPointerEndsTheLoop) {
  int calls = 0;
  GameLoopPtr loop = GameLoop::create(std::nullopt, [&](double) { ++calls; });
  frames(2);
  loop.reset();
  frames(3);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Engine::get().scheduler().size(), 1u);  // only Steps is left
}

TEST(GameLoop, SetIntervalAndResetTakeEffectAtTheNextFrame) {
  Recorder r;
  r.loop = GameLoop::create(1.0, r.fn());
  frames(31);  // backlog 0.5
  r.loop->setInterval(0.5);
  frames(1);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].delta, 0.5);

  r.loop->reset();
  EXPECT_EQ(r.loop->getTimeRunning(), 0);
  EXPECT_EQ(r.loop->getAccumulator(), 0);
  frames(30);  // the first frame after a reset sees 0 again
  EXPECT_EQ(r.calls.size(), 1u);
  frames(1);
  EXPECT_EQ(r.calls.size(), 2u);

  r.loop->setInterval(std::nullopt);
  frames(2);
  EXPECT_EQ(r.calls.size(), 4u);
}

TEST(GameLoop, LoopsRunInCreationOrderAfterSteps) {
  std::vector<int> order;
  auto a = GameLoop::create(std::nullopt, [&](double) { order.push_back(1); });
  auto b = GameLoop::create(std::nullopt, [&](double) { order.push_back(2); });
  frames(2);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
  // Both loops saw the same frame gaps.
  EXPECT_EQ(a->getTimeRunning(), b->getTimeRunning());
}

}  // namespace
}  // namespace kelmora
