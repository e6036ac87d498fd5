#include "kelmora/foundation/tools/YieldHelper.h"

#include "platform/core/Clock.h"
#include "platform/core/Task.h"

namespace kelmora {

void YieldHelper::start(bool enabled) {
  if (!enabled) return;
  _time = Clocks::device().now();
}

bool YieldHelper::yield(bool enabled) {
  if (!enabled) return false;
  if (Clocks::device().now() - _time <= DEFAULT_TIME) return false;
  // Outside a task the scheduler logs the misuse and the work simply goes on.
  bool yielded = Scheduler::yield();
  _time = Clocks::device().now();
  return yielded;
}

}  // namespace kelmora
