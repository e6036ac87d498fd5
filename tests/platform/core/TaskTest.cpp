#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"

using namespace kelmora;

namespace {
// Yields from deep inside nested calls and callbacks, as a wait inside an animation's completion
// callback does.
void nested(int depth, std::vector<std::string>& log) {
  if (depth == 0) {
    log.push_back("deep");
    Scheduler::yield();
    log.push_back("resumed");
    return;
  }
  std::function<void()> callback = [&] { nested(depth - 1, log); };
  callback();
}
}  // namespace

TEST(Tasks, YieldFromNestedCallsResumesNextFrame) {
  std::vector<std::string> log;
  Engine::startTask([&] {
    log.push_back("start");
    nested(20, log);
    Scheduler::yield();
    log.push_back("end");
  });
  EXPECT_TRUE(log.empty()) << "a task first runs in the next pass";
  Engine::get().step(0.016);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "deep"}));
  Engine::get().step(0.016);
  EXPECT_EQ(log.back(), "resumed");
  Engine::get().step(0.016);
  EXPECT_EQ(log.back(), "end");
  EXPECT_EQ(Engine::get().scheduler().size(), 0u);
}

TEST(Tasks, FixedOrderAndTasksStartedDuringAPass) {
  std::vector<int> order;
  Engine::startTask([&] {
    for (;;) {
      order.push_back(1);
      Scheduler::yield();
    }
  });
  Engine::startTask([&] {
    order.push_back(2);
    Engine::startTask([&] { order.push_back(3); });  // runs later in the same pass
    Scheduler::yield();
    order.push_back(2);
  });
  Engine::get().step(0.01);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  order.clear();
  Engine::get().step(0.01);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Tasks, ErrorEndsOnlyThatTaskAndReachesTheHook) {
  std::string reported;
  Engine::get().scheduler().setErrorHook(
      [&](const Task& t, const std::string& msg, std::exception_ptr) { reported = t.name() + ": " + msg; });
  int survivor = 0;
  Engine::startTask([&] {
    for (;;) {
      ++survivor;
      Scheduler::yield();
    }
  });
  Engine::startTask(
      [&] {
        Scheduler::yield();
        throw ScriptError("bad thing");
      },
      "faulty");
  Engine::get().stepFrames(3, 0.01);
  EXPECT_EQ(reported, "faulty: bad thing");
  EXPECT_EQ(survivor, 3);
  EXPECT_EQ(Engine::get().scheduler().size(), 1u);
}

TEST(Tasks, StopUnwindsSuspendedAndRunningTasks) {
  struct Guard {
    int* n;
    ~Guard() { ++*n; }
  };
  int unwound = 0;
  int after = 0;
  auto t = Engine::startTask([&] {
    Guard g{&unwound};
    for (;;) {
      Scheduler::yield();
      ++after;
    }
  });
  Engine::get().step(0.01);
  t->stop();
  EXPECT_EQ(unwound, 1) << "the suspended stack is unwound at once";
  EXPECT_FALSE(t->isAlive());
  Engine::get().step(0.01);
  EXPECT_EQ(after, 0);

  TaskPtr self;
  int selfAfter = 0;
  self = Engine::startTask([&] {
    Guard g{&unwound};
    self->stop();
    Scheduler::yield();  // ends here
    ++selfAfter;
  });
  Engine::get().stepFrames(2, 0.01);
  EXPECT_EQ(unwound, 2);
  EXPECT_EQ(selfAfter, 0);
}

TEST(Tasks, YieldOutsideATaskIsRefused) {
  test::LogCapture log;
  EXPECT_FALSE(Scheduler::yield());
  EXPECT_TRUE(log.contains("yield outside a task"));
}

TEST(Tasks, WaitUntilAndYieldFrames) {
  bool flag = false;
  int frames = 0;
  Engine::startTask([&] {
    Scheduler::waitUntil([&] { return flag; });
    Scheduler::yieldFrames(2);
    frames = static_cast<int>(Engine::get().frame());
  });
  Engine::get().stepFrames(5, 0.01);
  EXPECT_EQ(frames, 0);
  flag = true;
  Engine::get().stepFrames(5, 0.01);
  EXPECT_EQ(frames, 8);
}

TEST(Engine, StepsManualClocksAndTimers) {
  auto& e = Engine::get();
  double wall0 = Clocks::wall().now();
  std::vector<std::string> fired;
  auto once = e.after(0.5, [&] { fired.push_back("once"); });
  auto cancelled = e.after(0.2, [&] { fired.push_back("cancelled"); });
  int ticks = 0;
  auto rep = e.every(0.25, [&] { ++ticks; });
  cancelled->cancel();
  e.stepFrames(30, 1.0 / 60.0);  // half a second
  EXPECT_NEAR(Clocks::device().now(), 0.5, 1e-9);
  EXPECT_NEAR(Clocks::wall().now() - wall0, 0.5, 1e-5);
  EXPECT_NEAR(Clocks::processor().now(), 0.5, 1e-9);
  EXPECT_NEAR(e.simTime(), 0.5, 1e-9);
  EXPECT_EQ(fired, (std::vector<std::string>{"once"}));
  EXPECT_FALSE(once->isActive());
  EXPECT_EQ(ticks, 2);
  rep->cancel();
  e.stepFrames(60, 1.0 / 60.0);
  EXPECT_EQ(ticks, 2);
}

TEST(Engine, RealProcessorClockCountsWorkDoneAndUseRealRestoresIt) {
  RealProcessorClock clock;
  double before = clock.now();
  volatile double sink = 0;
  while (clock.now() - before < 0.01) sink = sink + 1;
  EXPECT_GE(clock.now() - before, 0.01);
  Clocks::useReal();
  double first = Clocks::processor().now();
  EXPECT_GT(first, 0);
  EXPECT_GE(Clocks::processor().now(), first);
}

TEST(Engine, LongFrameFiresARepeatingTimerOnce) {
  auto& e = Engine::get();
  int ticks = 0;
  e.every(0.1, [&] { ++ticks; });
  e.step(1.0);
  EXPECT_EQ(ticks, 1);
  e.step(0.1);
  EXPECT_EQ(ticks, 2);
}

TEST(Engine, FrameCallbacksRunAfterTasksInOrder) {
  auto& e = Engine::get();
  std::vector<std::string> order;
  int second = 0;
  e.addFrameCallback([&](double) { order.push_back("cb1"); });
  second = e.addFrameCallback([&](double dt) {
    order.push_back("cb2");
    EXPECT_DOUBLE_EQ(dt, 0.02);
  });
  Engine::startTask([&] { order.push_back("task"); });
  e.step(0.02);
  EXPECT_EQ(order, (std::vector<std::string>{"task", "cb1", "cb2"}));
  e.removeFrameCallback(second);
  order.clear();
  e.step(0.02);
  EXPECT_EQ(order, (std::vector<std::string>{"cb1"}));
}
