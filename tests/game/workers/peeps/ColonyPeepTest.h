#pragma once
// Workers on the colony map of the shared fake colony, headless: fake buildings placed with their
// drawn objects on their cells (nearest-object searches measure between drawn objects), cars and
// garages, workers on the colony ground, routes taken as the dispatcher hands them out, a fresh
// colony for each case of a table, and frames stepped on the engine's manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeColony.h"
#include "game/core/EconomyData.h"
#include "game/core/items/ItemFactory.h"
#include "game/core/items/Vehicle.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"

namespace korvane::test {

using fakes::FakeGarage;
using fakes::FakeProductionBuilding;
using kelmora::MapPair;
using kelmora::Value;

class ColonyPeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fakes::FakeColony::bundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    colony = std::make_unique<fakes::FakeColony>(40);
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }
  // A new colony for the next case of a table, as a new test would start.
  void fresh() {
    colony.reset();
    kelmora::Engine::resetForTest();
    kelmora::Services::get().resetAll();
    kelmora::Random::seed(kelmora::Random::kDefaultSeed);
    colony = std::make_unique<fakes::FakeColony>(40);
  }
  // Placed at the grid cell, its drawn object standing on the cell (nearest-object searches
  // measure between drawn objects).
  template <typename B>
  std::shared_ptr<B> put(const std::string& id, MapPair at) {
    auto b = colony->place<B>(id, cell(at.x, at.y));
    const MapPair loc = colony->map->getWorldPosFromCell(cell(at.x, at.y));
    b->prop->setLoc(loc.x, loc.y);
    return b;
  }

  TaskQueue& queue() { return colony->queue(); }
  EconomyData& ledger() { return *GameWorld::instance().getEconomy(); }
  MapPair cell(double gx, double gy) const { return colony->map->getGridToCellCoords(gx, gy); }

  std::shared_ptr<Vehicle> car(double charge = 500) {
    auto v = std::dynamic_pointer_cast<Vehicle>(ItemFactory().create("car"));
    for (double c = v->getCharge(); c > charge; --c) v->useCharge();
    return v;
  }
  // A garage at the grid cell with the cars parked in it.
  std::shared_ptr<FakeGarage> garage(MapPair at, std::vector<std::shared_ptr<Vehicle>> cars = {}, int room = 2) {
    auto g = put<FakeGarage>("garage", at);
    g->outputSize = room;
    for (const auto& v : cars) {
      g->getVehicleSlot()->reservePlacing();
      g->getVehicleSlot()->placeContent(v);
    }
    return g;
  }
  template <typename B = FakeProductionBuilding>
  std::shared_ptr<B> building(const std::string& id, MapPair at, const std::string& type = "", int items = 0) {
    auto b = put<B>(id, at);
    for (int i = 0; i < items; ++i) {
      b->slotOf(type)->reservePlacing();
      b->slotOf(type)->placeContent(ItemFactory().create(type));
    }
    return b;
  }
  std::shared_ptr<Peep> peep(MapPair at = {6, 6}) { return colony->addPeep(cell(at.x, at.y)); }
  // The route as the dispatcher hands it out: planned, loaded reversed and started.
  std::vector<TaskPtr> take(const TaskPtr& task, const std::shared_ptr<Peep>& p) {
    auto order = task->getTaskOrder(p, queue());
    if (!order) return {};
    p->getTasks().assign(order->rbegin(), order->rend());
    for (const auto& entry : p->getTasks()) entry->start(p);
    return *order;
  }
  // The peep at the wheel of a car from a garage of its own (taken through the car task).
  std::shared_ptr<Vehicle> drive(const std::shared_ptr<Peep>& p, std::shared_ptr<Vehicle> v = nullptr) {
    if (!v) v = car();
    p->setItem(v);
    return v;
  }
  void frame(Peep& p, double dt = 1.0 / 30) {
    kelmora::Engine::get().step(dt);
    p.update(dt);
  }
  bool bodyShown(const Peep& p) const {
    auto body = p.getFrameAnimation(Value(Peep::ANIM_CONTROLLER));
    return body && body->mainProp() && body->mainProp()->getVisible();
  }
  static std::vector<std::string> kinds(const std::vector<TaskPtr>& route) {
    std::vector<std::string> out;
    for (const auto& t : route) out.push_back(t->className());
    return out;
  }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
  std::unique_ptr<fakes::FakeColony> colony;
};

}  // namespace korvane::test
