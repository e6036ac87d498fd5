/*
 * Drives the scheduler and the engine frame by frame, so that task order, stack reuse, timers and
 * manual clocks can be checked exactly. A body handed to startTask waits for the next step, then
 * runs until it yields, returns, throws or is stopped, and the tests follow it through captured
 * locals. The engine is one shared instance, and several checks expect exact task counts or frame
 * numbers, so they need it to start without leftovers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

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
  // Each level goes through a std::function, so a yield at the bottom must preserve the whole
  // chain of frames, not just the task's outermost function.
  std::function<void()> callback = [&] { nested(depth - 1, log); };
  callback();
}
}  // namespace

TEST(Tasks, YieldFromNestedCallsResumesNextFrame) {
  std::vector<std::string> log;
  Engine::startTask([&] {
    log.push_back("start");
    // The first step logs "start" and "deep", the second logs "resumed" and stops at the yield
    // below, and the third logs "end".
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
  // A finished task leaves the scheduler within the pass that ended it.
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
    // It joins behind the running tasks, giving 1, 2, 3. It has ended by the second pass, which
    // gives 1, 2.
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
        // Puts the throw in the second of three passes, so the survivor must still run in the
        // third to reach 3.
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
    // Counts destructor runs, which shows that a stopped task's stack is really unwound and not
    // merely dropped.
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
  // The body captures self by reference. This works because it first runs in a later step, after
  // the assignment.
  self = Engine::startTask([&] {
    Guard g{&unwound};
    // Stopping from inside does not cut the body off here; it runs on to the next yield, which
    // unwinds it and takes the count from 1 to 2.
    self->stop();
    Scheduler::yield();  // ends here
    ++selfAfter;
  });
  Engine::get().stepFrames(2, 0.01);
  EXPECT_EQ(unwound, 2);
  EXPECT_EQ(selfAfter, 0);
}

// A finished or stopped task's stack serves the next task: the same memory, whole again, deep
// enough for a deep call and with what the earlier task left on it no concern of the new one.
TEST(Tasks, AnEndedTasksStackServesTheNextTask) {
  // Runs one task to its end and returns the address of a local in it, which tells where its stack
  // lies. Whatever is passed as more runs on that same stack.
  auto stackOf = [](std::function<void()> more = {}) {
    std::uintptr_t at = 0;
    auto t = Engine::startTask([&] {
      volatile char local = 0;
      at = reinterpret_cast<std::uintptr_t>(&local);
      if (more) more();
    });
    Engine::get().step(0.01);
    EXPECT_FALSE(t->isAlive());
    return at;
  };
  // Within a few frames of each other: on one stack (each is half a megabyte).
  auto same = [](std::uintptr_t a, std::uintptr_t b) { return (a > b ? a - b : b - a) < 16 * 1024; };
  const std::uintptr_t first = stackOf();
  ASSERT_NE(first, 0u);
  const std::size_t kept = Scheduler::keptStacks();
  EXPECT_GE(kept, 1u);
  // The yield makes this task hold its stack across a step, so the pool can be counted while it is
  // out.
  auto waiting = Engine::startTask([] { Scheduler::yield(); });
  Engine::get().step(0.01);
  EXPECT_EQ(Scheduler::keptStacks(), kept - 1) << "a new task takes a kept stack";
  Engine::get().step(0.01);
  EXPECT_FALSE(waiting->isAlive());
  EXPECT_EQ(Scheduler::keptStacks(), kept) << "and gives it back when it ends";
  EXPECT_TRUE(same(stackOf(), first)) << "the next task runs on the stack the last one gave back";

  // A stopped task, unwound while suspended, gives its stack back too.
  std::uintptr_t stoppedAt = 0;
  auto stopped = Engine::startTask([&] {
    volatile char local = 0;
    stoppedAt = reinterpret_cast<std::uintptr_t>(&local);
    for (;;) Scheduler::yield();
  });
  Engine::get().step(0.01);
  stopped->stop();
  EXPECT_TRUE(same(stoppedAt, first));
  // Deep recursion on the reused stack.
  std::function<int(int)> down = [&](int n) {
    // The volatile array keeps at least 256 bytes in every frame, so 1001 nested calls use over
    // 256,000 bytes, about half the stack. Its elements are zero, so the result is simply the
    // depth.
    volatile char pad[256] = {};
    return n == 0 ? pad[0] : down(n - 1) + pad[1] + 1;
  };
  int depth = 0;
  EXPECT_TRUE(same(stackOf([&] { depth = down(1000); }), first));
  EXPECT_EQ(depth, 1000);

  // Tasks alive together each have a stack of their own.
  std::vector<std::uintptr_t> together;
  for (int i = 0; i < 20; ++i) {
    Engine::startTask([&] {
      volatile char local = 0;
      together.push_back(reinterpret_cast<std::uintptr_t>(&local));
      Scheduler::yield();
    });
  }
  Engine::get().stepFrames(2, 0.01);
  ASSERT_EQ(together.size(), 20u);
  // Once sorted, comparing neighbours is enough to show that no two of the addresses are close.
  std::sort(together.begin(), together.end());
  for (std::size_t i = 1; i < together.size(); ++i) EXPECT_FALSE(same(together[i - 1], together[i]));

  // More tasks than the smallest pool ended together, as at a colony's teardown, and as many
  // started again, as at the load after it: every one runs on a stack the others gave back.
  const auto runTogether = [&](int count) {
    std::vector<std::uintptr_t> at;
    for (int i = 0; i < count; ++i) {
      Engine::startTask([&] {
        volatile char local = 0;
        at.push_back(reinterpret_cast<std::uintptr_t>(&local));
        Scheduler::yield();
      });
    }
    // In the first step all tasks start and yield, so every stack is in use at once; the second
    // step ends them.
    Engine::get().stepFrames(2, 0.01);
    std::sort(at.begin(), at.end());
    return at;
  };
  const std::vector<std::uintptr_t> torn = runTogether(40);
  EXPECT_GE(Scheduler::keptStacks(), 40u) << "the pool keeps as many as were in use at once";
  const std::vector<std::uintptr_t> built = runTogether(40);
  ASSERT_EQ(built.size(), 40u);
  for (const std::uintptr_t a : built) {
    EXPECT_TRUE(std::any_of(torn.begin(), torn.end(), [&](std::uintptr_t b) { return same(a, b); }));
  }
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
    // The flag is seen in frame 6, and two yields lead to frame 8.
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
  // Due at 0.25 and 0.5, hence two ticks in thirty frames. Sums of 1/60 are inexact, yet timers
  // due at 0.5 must fire by the thirtieth frame.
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
  // Without the cancel, the next second would bring four more ticks.
  rep->cancel();
  e.stepFrames(60, 1.0 / 60.0);
  EXPECT_EQ(ticks, 2);
}

TEST(Engine, RealProcessorClockCountsWorkDoneAndUseRealRestoresIt) {
  RealProcessorClock clock;
  double before = clock.now();
  // Volatile keeps the compiler from dropping the busy work that the clock is to measure.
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
  // One frame spans ten periods but fires once, and the missed ticks are not made up later: the
  // next 0.1 adds just one.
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
  // Started after both callbacks were added, yet it runs before them, since the order is fixed by
  // kind.
  Engine::startTask([&] { order.push_back("task"); });
  e.step(0.02);
  EXPECT_EQ(order, (std::vector<std::string>{"task", "cb1", "cb2"}));
  // Removal goes by the number returned on adding. The task has ended too, so only cb1 remains.
  e.removeFrameCallback(second);
  order.clear();
  e.step(0.02);
  EXPECT_EQ(order, (std::vector<std::string>{"cb1"}));
}
