#include "platform/os/BackgroundWorker.h"

namespace kelmora::platform {

BackgroundWorker& BackgroundWorker::shared() {
  static BackgroundWorker worker;
  return worker;
}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

BackgroundWorker::JobPtr BackgroundWorker::submit(std::function<bool()> work) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
  return job;
}

void BackgroundWorker::waitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void BackgroundWorker::run() {
  for (;;) {
    JobPtr job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Pending saves are finished before the worker stops.
      if (queue_.empty()) return;
      job = queue_.front();
      queue_.pop_front();
      busy_ = true;
    }
    bool ok = false;
    try {
      ok = job->work ? job->work() : true;
    } catch (...) {
      ok = false;
    }
    job->work = nullptr;
    job->ok.store(ok);
    job->done.store(true);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

}  // namespace kelmora::platform
