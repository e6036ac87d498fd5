#pragma once
// One background thread for slow work the game thread must not wait for (saving a document).
// Jobs run one after another in the order they were handed in, so two saves of the same file
// land in order. A job reports completion through its flag only: the game thread looks at the
// flag (a task that waits for it, resumed once per frame) and runs the follow-up itself, so no
// game code ever runs on the worker.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kelmora::platform {

class BackgroundWorker {
 public:
  struct Job {
    std::function<bool()> work;
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
  };
  using JobPtr = std::shared_ptr<Job>;

  // The process-wide worker; its thread starts with the first job.
  static BackgroundWorker& shared();

  BackgroundWorker() = default;
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // Queues the work; its result (true for success) lands in the job's `ok`, then `done` is set.
  JobPtr submit(std::function<bool()> work);
  // Blocks until every job handed in so far has finished (tests, and the exit path).
  void waitIdle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<JobPtr> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kelmora::platform
