#pragma once
// The engine: one thread, advanced frame by frame.
//
// A frame: the simulation clock advances by the frame's delta, every live task is resumed once
// (start order), due timers fire (due time, then creation order), then the frame callbacks run
// (registration order; rendering is one of them).
//
// The game drives frames in real time (run); tests drive them with step(dt) on manual clocks,
// which also moves the device, wall and processor clocks by dt, so every timing rule is exact and
// nothing sleeps.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/core/Task.h"

namespace kelmora {

class Timer {
 public:
  void cancel() { cancelled_ = true; }
  bool isActive() const { return !cancelled_ && !done_; }

 private:
  friend class Engine;
  std::function<void()> fn_;
  double interval_ = 0;
  bool repeat_ = false;
  bool cancelled_ = false;
  bool done_ = false;
};
using TimerPtr = std::shared_ptr<Timer>;

class Engine {
 public:
  // The process-wide engine.
  static Engine& get();
  // Tests: stops every task, drops timers and callbacks, and starts again at frame 0 on manual
  // clocks (device 0, wall `wallStart`, processor 0).
  static void resetForTest(double wallStart = 1.7e9);

  Scheduler& scheduler() { return scheduler_; }
  static TaskPtr startTask(std::function<void()> body, std::string name = "task") {
    return get().scheduler_.start(std::move(body), std::move(name));
  }

  // Seconds of simulation time since start; the delta of the frame being run; frame number.
  double simTime() const { return simTime_; }
  double frameDelta() const { return frameDelta_; }
  std::uint64_t frame() const { return frame_; }
  // The fixed simulation step (1/60 s).
  double simStep() const { return simStep_; }
  void setSimStep(double s) { simStep_ = s; }

  // One-shot and repeating timers on the simulation clock.
  TimerPtr after(double seconds, std::function<void()> fn);
  TimerPtr every(double seconds, std::function<void()> fn);

  // Per-frame callbacks after tasks and timers. The id removes it.
  int addFrameCallback(std::function<void(double dt)> fn);
  void removeFrameCallback(int id);

  // Runs one frame of `dt` seconds. On manual clocks the device, wall and processor clocks advance
  // by dt.
  void step(double dt);
  void stepFrames(int frames, double dt);
  // Steps frames of `dt` until `seconds` of simulation time have passed.
  void stepSeconds(double seconds, double dt);
  // Real-time loop: measures each frame's delta on the device clock, caps the rate at `fps`, and
  // runs until `keepGoing` says no (checked before every frame).
  void run(const std::function<bool()>& keepGoing, double fps = 60);

  bool manualClocks() const { return manual_ != nullptr; }

 private:
  Engine();
  void fireTimers();

  Scheduler scheduler_;
  double simTime_ = 0;
  double frameDelta_ = 0;
  double simStep_ = 1.0 / 60.0;
  std::uint64_t frame_ = 0;
  std::uint64_t timerSerial_ = 0;
  std::multimap<std::pair<double, std::uint64_t>, TimerPtr> timers_;
  std::map<int, std::function<void(double)>> frameCallbacks_;
  int nextCallback_ = 1;
  std::shared_ptr<ManualClock> manual_;
  std::shared_ptr<ManualClock> manualWall_;
  std::shared_ptr<ManualClock> manualProcessor_;
};

}  // namespace kelmora
