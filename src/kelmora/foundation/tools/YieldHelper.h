#pragma once
// Spreads long computations over frames in slices of about 10 ms of device time.
//
// A long loop calls start() once and yield() between items, passing its own flag that says
// whether to spread the work; with the flag false neither call does anything, so the same code
// also runs to the end at once. yield() suspends the running cooperative task, so code that
// passes true must run inside one.

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace kelmora {

class YieldHelper : public Object, public Singleton<YieldHelper> {
  KEL_CLASS(YieldHelper, "kelmora.tools.YieldHelper", Object)
 public:
  // The slice length in seconds.
  static constexpr double DEFAULT_TIME = 0.01;

  // Begins a slice at the current device time.
  void start(bool enabled);
  // When more than a slice has passed since the slice began, yields the running task to the next
  // frame and begins a new slice once resumed. Returns true when it yielded.
  bool yield(bool enabled);

  double getTime() const { return _time; }

 private:
  double _time = 0;  // device time at which the current slice began
};

}  // namespace kelmora
