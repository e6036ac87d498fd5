/*
 * Checks that jobs handed to the worker run in submission order, that the object submit returns
 * records each outcome, and that destruction waits for queued jobs.
 */
#include "platform/os/BackgroundWorker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace kelmora::platform;

TEST(BackgroundWorker, JobsRunInOrderAndReportTheirOutcome) {
  BackgroundWorker worker;
  std::vector<int> order;  // written by the worker only, read after waitIdle
  auto a = worker.submit([&] { order.push_back(1); return true; });
  auto b = worker.submit([&] { order.push_back(2); return false; });
  auto c = worker.submit([&]() -> bool { order.push_back(3); throw std::runtime_error("disk gone"); });
  worker.waitIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(a->done && a->ok);
  EXPECT_TRUE(b->done && !b->ok);
  EXPECT_TRUE(c->done && !c->ok);
}

TEST(BackgroundWorker, PendingJobsFinishBeforeTheWorkerStops) {
  int ran = 0;
  {
    // Closing this scope destroys the worker, which must finish all 20 jobs; only then is ran
    // read, so it needs no lock.
    BackgroundWorker worker;
    for (int i = 0; i < 20; ++i) worker.submit([&] { ++ran; return true; });
  }
  EXPECT_EQ(ran, 20);
  BackgroundWorker idle;
  idle.waitIdle();  // never started: returns at once
}
