/*
 * Measures the gap between runs of a task that yields once per frame and hands it out as the time
 * step.
 */
#include "kelmora/foundation/system/Steps.h"

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace kelmora {

Steps::Steps() : lastFrame(Clocks::device().now()) {
  // The task never outlives the service: the destructor stops it.
  _task = Engine::startTask(
      [this] {
        for (;;) {
          measure();
          if (!Scheduler::yield()) return;
        }
      },
      "kelmora.system.Steps");
}

Steps::~Steps() {
  if (_task) _task->stop();
}

void Steps::measure() {
  double now = Clocks::device().now();
  frameGap = now - lastFrame;
  lastFrame = now;
}

// With a limit of 0.1, a gap of 0.1 comes back unchanged, while 0.5 gives simStep() rather than
// 0.1.
double Steps::getDelta() const {
  if (_limitingTime && frameGap > *_limitingTime) return Engine::get().simStep();
  return frameGap;
}

Steps& Steps::setLimitingTime(double seconds) {
  _limitingTime = seconds;
  return *this;
}

}  // namespace kelmora
