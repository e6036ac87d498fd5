#pragma once
// A fresh world for the core tests, without the game root: a test world with the controllers of
// the core and the workers (fakes/TestWorld.h), a colony map that takes objects on free cells,
// typed map objects to register, recording platform bridges, and an event recorder. The clocks
// are manual for the whole test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "fakes/TestWorld.h"
#include "game/buildings/MapObjectType.h"
#include "game/core/Player.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Clock.h"
#include "platform/os/DeviceFacts.h"

namespace korvane::test {

using kelmora::MapPair;
using kelmora::Value;

// A map object of some type at a cell, its root prop at a world point.
class Thing : public kelmora::MapObject, public TypedMapObject {
  KEL_CLASS(Thing, "tests.game.Thing", kelmora::MapObject)
  KOR_MAP_OBJECT_TYPE("thing")
 public:
  Thing(const std::string& id, MapPair cell, MapPair root = {})
      : kelmora::MapObject(kelmora::RenderService::instance().createLayer()) {
    _id = id;
    setCellPos(cell);
    setCellSize({1, 1});
    prop = std::make_shared<kelmora::platform::gfx::Prop>();
    prop->setLoc(root.x, root.y);
  }
  void destroy() override {
    ++destroyed;
    kelmora::MapObject::destroy();
  }
  int destroyed = 0;
};

using Depot = fakes::FakeWarehouse;
using MainDepot = fakes::FakeMainWarehouse;

// Every event fired, with its arguments.
class EventRecorder : public kelmora::EventHandler {
 public:
  struct Fired {
    std::string event;
    kelmora::Args args;
  };
  void handleEvent(const std::string& event, const kelmora::Args& args) override { fired.push_back({event, args}); }
  std::vector<Value> argsOf(const std::string& event) const {
    std::vector<Value> out;
    for (const auto& f : fired) {
      if (f.event == event) out.push_back(f.args.empty() ? Value() : f.args[0]);
    }
    return out;
  }
  std::size_t count(const std::string& event) const { return argsOf(event).size(); }
  std::vector<Fired> fired;
};

// Manual clocks, an event recorder and recording platform bridges; the world is the subclass's.
struct ClockedTest : ::testing::Test {
  std::shared_ptr<kelmora::ManualClock> wall = std::make_shared<kelmora::ManualClock>(1'700'000'000);
  std::shared_ptr<kelmora::ManualClock> deviceClock = std::make_shared<kelmora::ManualClock>(0);
  std::shared_ptr<EventRecorder> events = std::make_shared<EventRecorder>();

  ClockedTest() {
    kelmora::Clocks::setWall(wall);
    kelmora::Clocks::setDevice(deviceClock);
  }
  ~ClockedTest() override { kelmora::Clocks::useReal(); }

  void recordEvents() { kelmora::Events::instance().addEventHandler(events); }
  // The bridges of a phone, recording, installed as the platform's.
  std::shared_ptr<kelmora::RecordingBridge> offer(const std::string& platformName) {
    auto bridge = std::make_shared<kelmora::RecordingBridge>();
    kelmora::PlatformBridges::offer(platformName, bridge);
    kelmora::PlatformBridges::installAliases();
    return bridge;
  }
  // Analytics started on a recording bridge.
  std::shared_ptr<kelmora::RecordingBridge> analytics(const char* platformName = "GoogleAnalyticsBridge.ios") {
    auto ga = offer(platformName);
    kelmora::Analytics::instance().start("UA-1");
    ga->calls.clear();
    return ga;
  }
  static std::vector<std::string> operations(const kelmora::RecordingBridge& bridge) {
    std::vector<std::string> out;
    for (const auto& c : bridge.calls) out.push_back(c.operation);
    return out;
  }
};

// The core's tests: a test world with every controller of the core and the workers.
struct WorldTest : ClockedTest {
  std::shared_ptr<fakes::TestWorld> world = std::make_shared<fakes::TestWorld>();

  WorldTest() { world->buildControllers(); }
  ~WorldTest() override { world.reset(); }

  fakes::TestWorld& game() { return *world; }
  // A player taken by the world.
  std::shared_ptr<Player> player() {
    if (!game().getPlayer()) game().setPlayer(std::make_shared<Player>());
    return game().getPlayer();
  }
  // The 20 x 20 colony map (it takes objects on free cells).
  kelmora::Map& colony() {
    if (!game().getColonyMap()) game().makeColonyMap(20);
    return *game().getColonyMap();
  }
  template <typename T = Thing>
  std::shared_ptr<T> place(const std::string& id, MapPair cell, MapPair root = {}) {
    colony();
    auto object = std::make_shared<T>(id, cell);
    game().addMapObject(object);
    // Placing puts the root prop on the cell; the distance tests want it elsewhere.
    if (root.x != 0 || root.y != 0) object->setRootLocation(root.x, root.y);
    return object;
  }
};

}  // namespace korvane::test
