#pragma once
// Tunes the collector's work per frame to the number of live objects.
//
// Objects here are freed by their owners, so there is no incremental collector to drive; the
// service still works out, ten times a second, the step that such a collector would take (between
// 1 and 100 below the critical count, the critical step from it on), records it, and hands it to a
// hook when one is installed. collectGarbage() is the one entry to a forced full collection:
// after it the critical count follows the live count (times 1.2 plus 1000).

#include <cstddef>
#include <functional>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Task.h"

namespace kelmora {

class DynamicGCStep : public Object, public Singleton<DynamicGCStep> {
  KEL_CLASS(DynamicGCStep, "kelmora.tools.DynamicGCStep", Object)
 public:
  using CountSource = std::function<std::size_t()>;
  using StepHook = std::function<void(int step)>;
  using CollectHook = std::function<void()>;

  DynamicGCStep();
  ~DynamicGCStep() override;

  // Applies getStepSize() when the next adjustment is due.
  void update();
  int getStepSize() const;
  DynamicGCStep& setCriticalObjectCount(double count);
  double getCriticalObjectCount() const { return criticalObjectCount; }
  // Diagnostics: mark() takes the live count, compare() gives the change since.
  void mark();
  double compare() const;

  // The forced full collection; every caller goes through here.
  void collectGarbage();

  // The step applied last (0 before the first adjustment).
  int getAppliedStep() const { return _appliedStep; }
  double getLastStep() const { return lastStep; }

  // Seams: where the live count comes from (Object::liveCount by default), what applying a step
  // and forcing a collection do (nothing by default).
  void setCountSource(CountSource source) { _count = std::move(source); }
  void setStepHook(StepHook hook) { _stepHook = std::move(hook); }
  void setCollectHook(CollectHook hook) { _collectHook = std::move(hook); }
  std::size_t liveObjects() const;

 private:
  double curGarbage = 0;                 // count taken by the last mark()
  double stepInterval = 0.1;             // seconds between adjustments
  double stepMultiplier = 0.2;           // factor on the live count in hundreds
  int maxSize = 100;                     // largest ordinary step
  double criticalObjectCount = 30000;    // live count from which the critical step is used
  int criticalObjectStepSize = 200;      // the critical step
  double lastStep = 0;                   // device time after which the next adjustment is due
  int _appliedStep = 0;
  CountSource _count;
  StepHook _stepHook;
  CollectHook _collectHook;
  TaskPtr _task;
};

}  // namespace kelmora
