/*
 * Sizes a collection step from the number of live objects and passes it to a hook at intervals,
 * driven by a task that checks once per frame. A full collection runs through a second hook and
 * then moves the critical count.
 */
#include "kelmora/foundation/tools/DynamicGCStep.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace kelmora {

DynamicGCStep::DynamicGCStep() {
  curGarbage = static_cast<double>(liveObjects());
  lastStep = Clocks::device().now() + stepInterval;
  // The task never outlives the service: the destructor stops it.
  _task = Engine::startTask(
      [this] {
        for (;;) {
          update();
          if (!Scheduler::yield()) return;
        }
      },
      "kelmora.tools.DynamicGCStep");
}

DynamicGCStep::~DynamicGCStep() {
  if (_task) _task->stop();
}

std::size_t DynamicGCStep::liveObjects() const { return _count ? _count() : Object::liveCount(); }

void DynamicGCStep::update() {
  double now = Clocks::device().now();
  if (now <= lastStep) return;
  _appliedStep = getStepSize();
  if (_stepHook) _stepHook(_appliedStep);
  lastStep = now + stepInterval;
}

int DynamicGCStep::getStepSize() const {
  double n = static_cast<double>(liveObjects());
  // At the critical count the step skips the clamp below, so maxSize does not bound it.
  if (n >= criticalObjectCount) return criticalObjectStepSize;
  double step = std::ceil(n / 100.0 * stepMultiplier);
  // With a multiplier of 2, 250 objects give a step of 5; with no objects the step is still 1.
  return static_cast<int>(std::clamp(step, 1.0, static_cast<double>(maxSize)));
}

DynamicGCStep& DynamicGCStep::setCriticalObjectCount(double count) {
  criticalObjectCount = count;
  return *this;
}

void DynamicGCStep::mark() { curGarbage = static_cast<double>(liveObjects()); }

double DynamicGCStep::compare() const { return static_cast<double>(liveObjects()) - curGarbage; }

void DynamicGCStep::collectGarbage() {
  if (_collectHook) _collectHook();
  // Counted after the hook has run, so the threshold follows what survived: 5000 live objects set
  // it to 7000.
  setCriticalObjectCount(static_cast<double>(liveObjects()) * 1.2 + 1000);
}

}  // namespace kelmora
