#include "platform/core/Engine.h"

#include <chrono>
#include <thread>
#include <vector>

namespace kelmora {

Engine::Engine() = default;

Engine& Engine::get() {
  static Engine* e = new Engine();  // lives for the whole run; tasks may outlive static teardown
  return *e;
}

void Engine::resetForTest(double wallStart) {
  Engine& e = get();
  e.scheduler_.clear();
  e.scheduler_.setErrorHook(nullptr);
  e.timers_.clear();
  e.frameCallbacks_.clear();
  e.simTime_ = 0;
  e.frameDelta_ = 0;
  e.frame_ = 0;
  e.simStep_ = 1.0 / 60.0;
  e.manual_ = std::make_shared<ManualClock>(0);
  e.manualWall_ = std::make_shared<ManualClock>(wallStart);
  e.manualProcessor_ = std::make_shared<ManualClock>(0);
  Clocks::setDevice(e.manual_);
  Clocks::setWall(e.manualWall_);
  Clocks::setProcessor(e.manualProcessor_);
  Clocks::setTimeZoneOffset(0);
}

TimerPtr Engine::after(double seconds, std::function<void()> fn) {
  auto t = std::make_shared<Timer>();
  t->fn_ = std::move(fn);
  t->interval_ = seconds;
  timers_.emplace(std::make_pair(simTime_ + seconds, timerSerial_++), t);
  return t;
}

TimerPtr Engine::every(double seconds, std::function<void()> fn) {
  auto t = after(seconds, std::move(fn));
  t->repeat_ = true;
  return t;
}

int Engine::addFrameCallback(std::function<void(double)> fn) {
  int id = nextCallback_++;
  frameCallbacks_.emplace(id, std::move(fn));
  return id;
}

void Engine::removeFrameCallback(int id) { frameCallbacks_.erase(id); }

void Engine::fireTimers() {
  // Only timers due at the start of this step fire; one a repeating timer re-arms fires in a
  // later frame, so a long frame never causes a burst.
  // A microsecond of slack: sixty steps of 1/60 s must reach a timer set for one second.
  constexpr double kSlack = 1e-6;
  std::vector<TimerPtr> due;
  while (!timers_.empty() && timers_.begin()->first.first <= simTime_ + kSlack) {
    due.push_back(timers_.begin()->second);
    timers_.erase(timers_.begin());
  }
  for (auto& t : due) {
    if (t->cancelled_) continue;
    if (t->repeat_) {
      double interval = t->interval_ > 0 ? t->interval_ : simStep_;
      timers_.emplace(std::make_pair(simTime_ + interval, timerSerial_++), t);
    } else {
      t->done_ = true;
    }
    if (t->fn_) t->fn_();
  }
}

void Engine::step(double dt) {
  if (dt < 0) dt = 0;
  if (manual_) {
    manual_->advance(dt);
    manualWall_->advance(dt);
    manualProcessor_->advance(dt);
  }
  ++frame_;
  frameDelta_ = dt;
  simTime_ += dt;
  scheduler_.resumeAll();
  fireTimers();
  // Snapshot: a callback may add or remove callbacks.
  std::vector<int> ids;
  ids.reserve(frameCallbacks_.size());
  for (auto& [id, fn] : frameCallbacks_) ids.push_back(id);
  for (int id : ids) {
    auto it = frameCallbacks_.find(id);
    if (it != frameCallbacks_.end()) {
      auto fn = it->second;
      fn(dt);
    }
  }
}

void Engine::stepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) step(dt);
}

void Engine::stepSeconds(double seconds, double dt) {
  double end = simTime_ + seconds - 1e-9;
  while (simTime_ < end) step(dt);
}

void Engine::run(const std::function<bool()>& keepGoing, double fps) {
  const double budget = fps > 0 ? 1.0 / fps : 0;
  double last = Clocks::device().now();
  while (keepGoing()) {
    double now = Clocks::device().now();
    step(now - last);
    last = now;
    double spent = Clocks::device().now() - now;
    if (!manual_ && budget > spent) {
      std::this_thread::sleep_for(std::chrono::duration<double>(budget - spent));
    }
  }
}

}  // namespace kelmora
