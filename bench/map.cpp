// The isometric map on a colony-sized grid: path queries cold and cached, and placing and
// removing a thousand objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/Pathfinder.h"
#include "platform/core/Object.h"

using namespace kelmora;

namespace {

class Building : public Object, public MapPlaceable {
  KEL_CLASS(Building, "bench.map.Building", Object)
 public:
  Building(int id, MapPair size) : id_(id), size_(size) {}
  Value getId() const override { return id_; }
  const MapPair& getCellPos() const override { return pos_; }
  void setCellPos(const MapPair& c) override { pos_ = c; }
  MapPair getCellSize() const override { return size_; }
  void setMap(Map*) override {}
  MapPair getRootLocation() const override { return root_; }
  void setRootLocation(double x, double y) override { root_ = {x, y}; }

 private:
  int id_;
  MapPair size_;
  MapPair pos_;
  MapPair root_;
};

constexpr int kGrid = 128;

std::unique_ptr<Map> makeMap() {
  auto map = std::make_unique<Map>();
  map->clearPlacementFilter();
  map->initMapObjectGrid({}, {kGrid, kGrid}, {128, 96}, MapBox{{0, kGrid / 2.0}, {kGrid, kGrid}});
  map->initGrid();
  return map;
}

// The anchors of a 2 x 2 building every 3 grid columns and 4 grid rows, leaving lanes between.
std::vector<MapPair> buildingSites(Map& map, int count) {
  std::vector<MapPair> sites;
  for (int gy = 4; gy < kGrid - 4 && static_cast<int>(sites.size()) < count; gy += 4) {
    for (int gx = 2; gx < kGrid - 2 && static_cast<int>(sites.size()) < count; gx += 3) {
      const MapPair cell = map.getGridToCellCoords(gx, gy);
      if (map.areCellsInGridBounds(cell, {2, 2}) && map.areCellsFree(cell, {2, 2})) sites.push_back(cell);
    }
  }
  return sites;
}

struct Colony {
  std::unique_ptr<Map> map = makeMap();
  std::vector<std::shared_ptr<Building>> buildings;
  Colony() {
    int id = 0;
    for (const MapPair& site : buildingSites(*map, 600)) {
      auto b = std::make_shared<Building>(++id, MapPair{2, 2});
      if (map->addMapObject(b, site)) buildings.push_back(b);
    }
  }
};

// Far-apart pairs of free cells across the grid.
std::vector<std::pair<MapPair, MapPair>> routes(Map& map) {
  std::vector<std::pair<MapPair, MapPair>> out;
  const int pairs[][4] = {{2, 2, 120, 120}, {120, 3, 3, 124}, {64, 2, 64, 125}, {2, 64, 125, 64}, {10, 30, 100, 90}};
  for (const auto& p : pairs) {
    MapPair a = map.getGridToCellCoords(p[0], p[1]), b = map.getGridToCellCoords(p[2], p[3]);
    auto nudge = [&](MapPair c) {
      for (int i = 0; i < 8 && !map.isCellFree(c); ++i) c.y += 1;
      return c;
    };
    out.push_back({nudge(a), nudge(b)});
  }
  return out;
}

void BM_PathCold(benchmark::State& state) {
  Colony colony;
  Pathfinder finder(*colony.map);
  const auto rs = routes(*colony.map);
  std::size_t steps = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : rs) {
      auto path = finder.getPath(a, b);
      steps += path ? path->size() : 0;
      benchmark::DoNotOptimize(path);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rs.size()));
  state.counters["buildings"] = static_cast<double>(colony.buildings.size());
  state.counters["steps/query"] = static_cast<double>(steps) / (state.iterations() * rs.size());
}
BENCHMARK(BM_PathCold)->Unit(benchmark::kMillisecond);

void BM_PathCached(benchmark::State& state) {
  Colony colony;
  Pathfinder finder(*colony.map);
  PathCache cache;
  const auto rs = routes(*colony.map);
  for (const auto& [a, b] : rs) {
    cache.cache(colony.map->getObjectMapIndexFromCell(a), colony.map->getObjectMapIndexFromCell(b), finder.getPath(a, b));
  }
  bool reverse = false;
  for (auto _ : state) {
    for (const auto& [a, b] : rs) {
      const MapIndex s = colony.map->getObjectMapIndexFromCell(a), e = colony.map->getObjectMapIndexFromCell(b);
      auto path = reverse ? cache.getPath(e, s) : cache.getPath(s, e);
      benchmark::DoNotOptimize(path);
    }
    reverse = !reverse;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rs.size()));
}
BENCHMARK(BM_PathCached)->Unit(benchmark::kMicrosecond);

void BM_PlaceAndRemoveThousand(benchmark::State& state) {
  auto map = makeMap();
  const auto sites = buildingSites(*map, 1000);
  std::vector<std::shared_ptr<Building>> objects;
  for (std::size_t i = 0; i < sites.size(); ++i) objects.push_back(std::make_shared<Building>(int(i), MapPair{2, 2}));
  for (auto _ : state) {
    for (std::size_t i = 0; i < sites.size(); ++i) map->addMapObject(objects[i], sites[i]);
    for (auto& o : objects) map->removeMapObject(o);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sites.size()));
  state.counters["objects"] = static_cast<double>(sites.size());
}
BENCHMARK(BM_PlaceAndRemoveThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
