// A frame of the colony's world objects: culling and updating 2,000 map objects against a
// camera, and ordering them by height on the screen or through the dependency graph.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/camera/CullingCamera.h"
#include "platform/gfx/Layer.h"

using namespace kelmora;

namespace {

constexpr int kGrid = 128;
constexpr int kObjects = 2000;

// Sees a 1136 x 640 window of the world.
class WindowCamera : public CullingCamera {
 public:
  bool isVisible(const platform::gfx::TransformPtr& prop) const override {
    const platform::gfx::Vec2 p = prop->worldLoc();
    return p.x > cx - 568 && p.x < cx + 568 && p.y > cy - 320 && p.y < cy + 320;
  }
  double cx = kGrid * 64, cy = kGrid * 24;
};

Value config() {
  Value layer = Value::record({{"texture", "building.png"}, {"size", Value::list({128, 128})}});
  Value rotation = Value::record({{"size", Value::list({1, 1})}, {"layers", Value::list({layer, layer})}});
  return Value::record({{"rotations", Value::list({rotation})}});
}

struct World {
  std::unique_ptr<Map> map;
  std::vector<std::shared_ptr<MapObject>> objects;

  World(Map::ZOrderAlgorithm algorithm, int grid = kGrid, int count = kObjects) {
    map = std::make_unique<Map>(algorithm);
    map->clearPlacementFilter();
    map->initMapObjectGrid({}, {double(grid), double(grid)}, {128, 96},
                           MapBox{{0, grid / 2.0}, {double(grid * 2), double(grid * 2)}}, 5, 1);
    GameObject::setDefaultCamera(camera);
    const Value cfg = config();
    // Every other tile of every other row, from the bottom of the grid upwards.
    for (int i = 0; static_cast<int>(objects.size()) < count && i < grid * grid; ++i) {
      const int gx = 1 + (i % (grid / 2)) * 2, gy = 1 + (i / (grid / 2)) * 2;
      if (gy > grid) break;
      auto o = std::make_shared<MapObject>(map->getObjectLayer());
      o->loadConfig(i, cfg);
      if (map->addMapObject(o, map->getGridToCellCoords(gx, gy))) objects.push_back(o);
    }
  }
  std::shared_ptr<WindowCamera> camera = std::make_shared<WindowCamera>();
};

void BM_CullAndUpdate(benchmark::State& state) {
  World world(Map::ZOrderAlgorithm::YLoc);
  for (auto _ : state) {
    for (const auto& o : world.objects) o->update(1.0 / 60);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(world.objects.size()));
}
BENCHMARK(BM_CullAndUpdate)->Unit(benchmark::kMicrosecond);

void BM_YLocOrder(benchmark::State& state) {
  World world(Map::ZOrderAlgorithm::YLoc);
  for (auto _ : state) world.map->recalculateZOrder();
  state.SetItemsProcessed(state.iterations() * static_cast<long>(world.objects.size()));
}
BENCHMARK(BM_YLocOrder)->Unit(benchmark::kMicrosecond);

void BM_GraphOrder(benchmark::State& state) {
  World world(Map::ZOrderAlgorithm::None);
  for (auto _ : state) world.map->recalculateZOrder();
  state.SetItemsProcessed(state.iterations() * static_cast<long>(world.objects.size()));
}
BENCHMARK(BM_GraphOrder)->Unit(benchmark::kMillisecond);

void BM_CellSetterOrder(benchmark::State& state) {
  // A smaller grid: one graph node per cell besides the objects.
  World world(Map::ZOrderAlgorithm::CellPrioritySetters, 64, 1000);
  world.map->recalculateZOrder();  // the setters are made once
  for (auto _ : state) world.map->recalculateZOrder();
  state.SetItemsProcessed(state.iterations() * static_cast<long>(world.objects.size()));
}
BENCHMARK(BM_CellSetterOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
