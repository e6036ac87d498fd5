#pragma once
// A test fake of a colony worker for the core's catch-up: a unit of a worker type that records the
// meals it is fed. The real worker replaces it where a test needs walking and tasks.
//
//   auto worker = std::make_shared<fakes::FakeWorker>("engineer");
//   game().addUnit(worker);

#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/buildings/MapObjectHooks.h"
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

}  // namespace korvane::fakes
