#pragma once
// A colony-like map for the walking tests: the real Map under the y-based draw order, one shared
// path finder (grid bounds, no objects) and path cache, the generated bundle with the worker
// animation file and atlas, the bundle's peep data, a camera whose answer the test sets, and frames stepped on the
// engine's manual clock with the units updated the way the units loop does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>

#include "game/workers/units/WalkingGround.h"
#include "game/workers/tasks/Task.h"
#include "kelmora/render/animation/AnimationService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/Pathfinder.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Window.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {

class ColonyMap : public kelmora::Map {
 public:
  ColonyMap() : Map(ZOrderAlgorithm::YLoc) { clearPlacementFilter(); }
};

// The ground of the walking tests: every cell counts as reached unless listed as not, and roads
// are the speeds listed by cell.
class TestGround : public WalkingGround {
 public:
  std::shared_ptr<kelmora::Map> getMap() const override { return map; }
  std::shared_ptr<kelmora::Pathfinder> getPathfinder() const override { return pathfinder; }
  std::shared_ptr<kelmora::PathCache> getPathCache() const override { return pathCache; }
  bool isFilled(const kelmora::MapPair& cell) const override {
    return !unreached.count(map->getObjectMapIndexFromCell(cell));
  }
  std::optional<double> getRoadSpeed(const kelmora::MapPair& cell) const override {
    auto it = roads.find(map->getObjectMapIndexFromCell(cell));
    return it == roads.end() ? std::nullopt : std::optional<double>(it->second);
  }
  std::shared_ptr<kelmora::Map> map;
  std::shared_ptr<kelmora::Pathfinder> pathfinder;
  std::shared_ptr<kelmora::PathCache> pathCache;
  std::set<kelmora::MapIndex> unreached;
  std::map<kelmora::MapIndex, double> roads;
};

using kelmora::test::bundleConfig;

// A task kind that workers start: it counts the reservations it gives back, and it may have to
// be finished through a soft cancellation, a hard one, or both. It counts as a delivery but plans
// and fulfils as a plain task: no partner, no item.
class HeldTask : public InputTask {
  KEL_CLASS(HeldTask, "tests.tasks.HeldTask", InputTask)
 public:
  using InputTask::InputTask;
  bool mustFinish = false;
  bool mustFinishHard = false;
  int givenBack = 0;
  std::optional<std::vector<TaskPtr>> getTaskOrder(const PeepPtr& peep, TaskQueue& queue) override {
    return Task::getTaskOrder(peep, queue);
  }
  void fulfill(const PeepPtr& peep) override { Task::fulfill(peep); }

 protected:
  void _cancelInProgress(const PeepPtr&) override { ++givenBack; }
  bool _shouldFinishTask(const PeepPtr&, bool hard) const override { return hard ? mustFinishHard : mustFinish; }
};

class WalkingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kelmora::test::bundleHas("peeps/peeps.atlas")) GTEST_SKIP() << "the bundle is not assembled";
    kelmora::test::useGeneratedBundle();
    kelmora::DeckService::instance().loadAtlasMetadata("peeps/peeps.atlas", false);
    kelmora::DeckService::instance().loadAtlasMetadata("peeps/aliens/aliens.atlas", false);
    camera = std::make_shared<kelmora::test::FixedCamera>();
    kelmora::GameObject::setDefaultCamera(camera);
    map = std::make_shared<ColonyMap>();
    // Cells (x, y) with 0 <= x <= y - 20 lie well inside the diamond grid.
    map->initMapObjectGrid({}, {40, 60}, {128, 64}, kelmora::MapBox{{0, 50}, {100, 100}}, 5, 1);
    map->initGrid();
    pathfinder = std::make_shared<kelmora::Pathfinder>(*map);
    pathCache = std::make_shared<kelmora::PathCache>();
    ground = std::make_shared<TestGround>();
    ground->map = map;
    ground->pathfinder = pathfinder;
    ground->pathCache = pathCache;
    kelmora::config().set("peep_data", bundleConfig("peep_data"));
  }
  void TearDown() override { kelmora::GameObject::setDefaultCamera(nullptr); }

  // One frame: the engine (timed moves) and then the unit, as the units loop runs it.
  template <typename Unit>
  void frame(Unit& unit, double dt) {
    kelmora::Engine::get().step(dt);
    unit.update(dt);
  }
  kelmora::MapIndex index(double x, double y) const { return map->getObjectMapIndexFromCell(x, y); }

  // A headless picture of the map's object layer in a window of w x h pixels, with the camera on
  // the middle of the units' figures.
  struct Shot {
    kelmora::platform::gfx::Image image;
    kelmora::MapPair camera;
    int w = 0, h = 0;
    // The pixel at a world point.
    kelmora::platform::gfx::Color at(double x, double y) const {
      return image.at(static_cast<int>(w / 2 + x - camera.x), static_cast<int>(h / 2 - 1 - (y - camera.y)));
    }
    // Whether the pixel at a world point differs from the clear colour.
    bool drawn(double x, double y) const {
      const auto c = at(x, y);
      return std::abs(c.r - kClear[0]) + std::abs(c.g - kClear[1]) + std::abs(c.b - kClear[2]) > 0.2;
    }
  };
  static constexpr double kClear[3] = {0.1, 0.12, 0.1};
  // Opens the window and gives the layer its viewport; call before the units are made.
  bool openWindow(const char* title, int w, int h) {
    if (!kelmora::platform::gfx::Window::get().open(title, w, h)) return false;
    camera->answer = true;
    map->getObjectLayer()->setViewport(kelmora::platform::gfx::Viewport::pixels(w, h));
    return true;
  }
  template <typename Units>
  Shot shoot(const Units& units, int w, int h) {
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& u : units) {
      const auto loc = u->prop->getLoc();
      minX = std::min(minX, loc.x), maxX = std::max(maxX, loc.x);
      minY = std::min(minY, loc.y), maxY = std::max(maxY, loc.y);
    }
    const auto& layer = map->getObjectLayer();
    auto cam = std::make_shared<kelmora::platform::gfx::Camera>();
    cam->setLoc((minX + maxX) / 2, (minY + maxY) / 2 + 30);
    layer->setCamera(cam);
    auto& stage = kelmora::platform::gfx::Stage::instance();
    stage.setRenderTable({layer});
    stage.setClearColor({kClear[0], kClear[1], kClear[2], 1});
    stage.render();
    return {kelmora::platform::gfx::Window::get().capture(), {cam->getLoc().x, cam->getLoc().y}, w, h};
  }
  // Saves the window as build/screenshots/peeps/<name>.
  bool saveShot(const std::string& name) { return kelmora::test::keepScreenshot("peeps", name); }
  kelmora::MapPair centre(double x, double y) const { return map->getWorldPosFromCell({x, y}); }

  std::shared_ptr<kelmora::test::FixedCamera> camera;
  std::shared_ptr<ColonyMap> map;
  std::shared_ptr<kelmora::Pathfinder> pathfinder;
  std::shared_ptr<kelmora::PathCache> pathCache;
  std::shared_ptr<TestGround> ground;
};

}  // namespace korvane::test
