#pragma once
// Measures the time between frames on the device clock.
//
// Its per-frame task is started when the service is built (the framework loader builds it early,
// before any update loop), so within a frame it runs before the loops that read getDelta() and
// every loop sees this frame's gap.

#include <optional>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Task.h"

namespace kelmora {

class Steps : public Object, public Singleton<Steps> {
  KEL_CLASS(Steps, "kelmora.system.Steps", Object)
 public:
  Steps();
  ~Steps() override;

  // The time step of the current frame: the last measured gap, or the engine's fixed simulation
  // step when a cap is set and the gap exceeds it.
  double getDelta() const;
  // Caps the gap that getDelta() hands out.
  Steps& setLimitingTime(double seconds);

  double getLastFrame() const { return lastFrame; }
  double getFrameGap() const { return frameGap; }

 private:
  void measure();

  double lastFrame = 0;  // device time at the previous run of the task
  double frameGap = 0;   // device time between the last two runs
  std::optional<double> _limitingTime;
  TaskPtr _task;
};

}  // namespace kelmora
