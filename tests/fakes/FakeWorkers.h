#pragma once
// Test fakes of colony workers: for the core's catch-up, a unit of a worker type that records the
// meals it is fed (the real worker replaces it where a test needs walking and tasks); for the
// staff places and the work tasks, a real worker off any map whose level and mood the test sets
// and who takes its route and arrives as the dispatcher and the walk would have it.
//
//   auto worker = std::make_shared<fakes::FakeWorker>("engineer");
//   game().addUnit(worker);
//   auto staff = std::make_shared<fakes::StaffPeep>("engineer", 2);

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/buildings/MapObjectHooks.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "kelmora/map/GameObject.h"

namespace korvane::fakes {

class FakeWorker : public kelmora::GameObject, public OfflineEater {
  KEL_CLASS(FakeWorker, "tests.fakes.FakeWorker", kelmora::GameObject)
 public:
  explicit FakeWorker(std::string type) : kelmora::GameObject(fakeLayer()), type(std::move(type)) {}
  const std::string& getType() const override { return type; }
  void simulateEating(double fullness) override { meals.push_back(fullness); }

  std::string type;
  // The fullness of every meal fed, in order.
  std::vector<double> meals;
};

// A worker of a type and level, on no map and in no task queue.
class StaffPeep : public Peep {
 public:
  StaffPeep(const std::string& type, int level) : Peep(nullptr, nullptr) {
    _type = type;
    _level = level;
  }
  void mood(double happiness, double efficiency) {
    _happiness = happiness;
    _efficiency = efficiency;
  }
  // The route as the dispatcher loads it: reversed, each entry started.
  void take(const std::vector<TaskPtr>& route) {
    _tasks.assign(route.rbegin(), route.rend());
    auto self = std::static_pointer_cast<Peep>(shared_from_this());
    for (const TaskPtr& task : route) task->start(self);
    _currentTask = _tasks.back();
  }
  // Arrives at its current task: fulfils it and moves on to the next.
  void arrive() {
    auto self = std::static_pointer_cast<Peep>(shared_from_this());
    TaskPtr task = _tasks.back();
    _tasks.pop_back();
    task->fulfill(self);
    _currentTask = _tasks.empty() ? nullptr : _tasks.back();
  }
};

}  // namespace korvane::fakes
