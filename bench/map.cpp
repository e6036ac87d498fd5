// The isometric map on a colony-sized grid: path queries cold and cached, and placing and
// removing a thousand objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Smoke.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/Pathfinder.h"
#include "platform/core/Object.h"

using namespace kelmora;

namespace {

// The least a placeable has to be: it keeps the cell and root location given to its setters and
// returns them on request. setMap drops its argument, so an object holds no pointer back to the
// map.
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

// Every caller gets a map of its own, so nothing one fixture places is seen by another benchmark.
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
  // The inner test stops the collecting; the outer one only saves walking the rows left. Rows 4 to
  // 120 and columns 2 to 125 give at most 30 x 42 = 1260 candidates, and a caller can get fewer
  // sites than it asked for.
  for (int gy = 4; gy < kGrid - 4 && static_cast<int>(sites.size()) < count; gy += 4) {
    for (int gx = 2; gx < kGrid - 2 && static_cast<int>(sites.size()) < count; gx += 3) {
      const MapPair cell = map.getGridToCellCoords(gx, gy);
      // Sites are only collected here, not occupied, so areCellsFree knows nothing of those
      // already chosen; the loop steps are what keeps them apart.
      if (map.areCellsInGridBounds(cell, {2, 2}) && map.areCellsFree(cell, {2, 2})) sites.push_back(cell);
    }
  }
  return sites;
}

struct Colony {
  // Initialised before the constructor body runs, which already needs the map.
  std::unique_ptr<Map> map = makeMap();
  std::vector<std::shared_ptr<Building>> buildings;
  Colony() {
    int id = 0;
    for (const MapPair& site : buildingSites(*map, 600)) {
      auto b = std::make_shared<Building>(++id, MapPair{2, 2});
      // Only buildings the map accepted are kept, so buildings.size() is the number really
      // standing and may be below 600. A refused one still uses up its id.
      if (map->addMapObject(b, site)) buildings.push_back(b);
    }
  }
};

// Far-apart pairs of free cells across the grid.
std::vector<std::pair<MapPair, MapPair>> routes(Map& map) {
  std::vector<std::pair<MapPair, MapPair>> out;
  // Each row is start column, start row, end column, end row in grid coordinates.
  const int pairs[][4] = {{2, 2, 120, 120}, {120, 3, 3, 124}, {64, 2, 64, 125}, {2, 64, 125, 64}, {10, 30, 100, 90}};
  for (const auto& p : pairs) {
    MapPair a = map.getGridToCellCoords(p[0], p[1]), b = map.getGridToCellCoords(p[2], p[3]);
    auto nudge = [&](MapPair c) {
      // Steps up to eight cells along y until a free one turns up: with c.y and c.y + 1 taken and
      // c.y + 2 free, it stops after two steps. After the eighth step the cell is returned
      // untested, so an end can still be blocked.
      for (int i = 0; i < 8 && !map.isCellFree(c); ++i) c.y += 1;
      return c;
    };
    out.push_back({nudge(a), nudge(b)});
  }
  return out;
}

// One iteration asks the finder for every route, and no PathCache takes part. The colony is built
// before the loop and so stays out of the time.
void BM_PathCold(benchmark::State& state) {
  Colony colony;
  Pathfinder finder(*colony.map);
  const auto rs = routes(*colony.map);
  std::size_t steps = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : rs) {
      auto path = finder.getPath(a, b);
      // A query without a path adds no steps but still counts as a query, so it lowers
      // steps/query.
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
    // Filled before the timed loop, and in the start-to-end direction alone.
    cache.cache(colony.map->getObjectMapIndexFromCell(a), colony.map->getObjectMapIndexFromCell(b), finder.getPath(a, b));
  }
  bool reverse = false;
  for (auto _ : state) {
    for (const auto& [a, b] : rs) {
      // This conversion is inside the timed loop, so the figure includes it;
      // BM_PathCachedRandomPairs prepares its indices beforehand.
      const MapIndex s = colony.map->getObjectMapIndexFromCell(a), e = colony.map->getObjectMapIndexFromCell(b);
      auto path = reverse ? cache.getPath(e, s) : cache.getPath(s, e);
      benchmark::DoNotOptimize(path);
    }
    // Flips once per pass: one pass asks for all routes as stored, the next with their ends
    // swapped.
    reverse = !reverse;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rs.size()));
}
BENCHMARK(BM_PathCached)->Unit(benchmark::kMicrosecond);

// A field of single blocked cells on about a fifth of the grid, and a thousand random pairs of
// free cells (fixed seed).
struct Field {
  std::unique_ptr<Map> map = makeMap();
  std::vector<std::shared_ptr<Building>> rocks;
  std::vector<std::pair<MapPair, MapPair>> pairs;
  Field() {
    std::uint32_t seed = 20240601;
    // A linear congruential generator; the unsigned product wraps modulo 2^32. The shift drops the
    // lowest bits, which repeat after short periods in such a generator and would show in the %
    // kGrid below.
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    int id = 0;
    for (int gy = 1; gy <= kGrid; ++gy) {
      for (int gx = 1; gx <= kGrid; ++gx) {
        // A number is drawn for every cell, whether or not a rock follows. A remainder of 0 comes
        // up about once in five, so some 3,277 of the 16,384 cells are tried.
        if (next() % 5 != 0) continue;
        auto rock = std::make_shared<Building>(++id, MapPair{1, 1});
        if (map->addMapObject(rock, map->getGridToCellCoords(gx, gy))) rocks.push_back(rock);
      }
    }
    // Grid coordinates run from 1 to kGrid, hence 1 + remainder. If either end is blocked, both
    // are drawn again, so the loop needs a map with free cells to end. Repeated pairs and equal
    // ends are not filtered out.
    while (pairs.size() < 1000) {
      MapPair a = map->getGridToCellCoords(1 + next() % kGrid, 1 + next() % kGrid);
      MapPair b = map->getGridToCellCoords(1 + next() % kGrid, 1 + next() % kGrid);
      if (map->isCellFree(a) && map->isCellFree(b)) pairs.push_back({a, b});
    }
  }
};

// Sorts the caller's vector in place, so the samples lose their order. An even count gives the
// upper of the two middle values: {4, 1, 3, 2} gives v[2] = 3. No samples give 0.
double medianOf(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Goal: a cold query's median at most 50 us on this field.
void BM_PathColdRandomPairs(benchmark::State& state) {
  Field field;
  Pathfinder finder(*field.map);
  std::vector<double> micros;
  std::size_t found = 0;
  std::uint64_t fingerprint = 1469598103934665603ull;
  for (auto _ : state) {
    for (const auto& [a, b] : field.pairs) {
      auto t0 = std::chrono::steady_clock::now();
      auto path = finder.getPath(a, b);
      // The clock is read before push_back runs, so growing the vector and hashing the path stay
      // out of the sample, though not out of the benchmark's own time.
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      found += path ? 1 : 0;
      if (path) {
        // Multiplying after each xor makes the result depend on the order of the cells; the
        // product wraps modulo 2^64. The value carries over from pass to pass, so fingerprints
        // compare only between runs of equal iteration count.
        for (MapIndex i : *path) fingerprint = (fingerprint ^ static_cast<std::uint64_t>(i)) * 1099511628211ull;
      }
      benchmark::DoNotOptimize(path);
    }
  }
  // The same routes every run and every version: print a fingerprint of them to compare.
  state.SetLabel("routes " + std::to_string(fingerprint));
  state.counters["blocked_cells"] = static_cast<double>(field.rocks.size());
  state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(micros.size());
  state.counters["median_us"] = medianOf(micros);
  state.counters["goal_median_us"] = 50;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(field.pairs.size()));
}
BENCHMARK(BM_PathColdRandomPairs)->Unit(benchmark::kMillisecond)->Iterations(kelbench::iterations(3));

// Goal: a cached answer under 1 us (median), either way round.
void BM_PathCachedRandomPairs(benchmark::State& state) {
  Field field;
  Pathfinder finder(*field.map);
  PathCache cache;
  std::vector<std::pair<MapIndex, MapIndex>> keys;
  for (const auto& [a, b] : field.pairs) {
    const MapIndex s = field.map->getObjectMapIndexFromCell(a), e = field.map->getObjectMapIndexFromCell(b);
    // The finder's result is handed over even when it found no path, so the lookups below ask for
    // such pairs too.
    cache.cache(s, e, finder.getPath(a, b));
    keys.push_back({s, e});
  }
  std::vector<double> micros;
  bool reverse = false;
  for (auto _ : state) {
    for (const auto& [s, e] : keys) {
      auto t0 = std::chrono::steady_clock::now();
      auto path = reverse ? cache.getPath(e, s) : cache.getPath(s, e);
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      benchmark::DoNotOptimize(path);
    }
    reverse = !reverse;
  }
  state.counters["median_us"] = medianOf(micros);
  state.counters["goal_median_us"] = 1;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_PathCachedRandomPairs)->Unit(benchmark::kMillisecond)->Iterations(kelbench::iterations(20));

void BM_PlaceAndRemoveThousand(benchmark::State& state) {
  auto map = makeMap();
  const auto sites = buildingSites(*map, 1000);
  std::vector<std::shared_ptr<Building>> objects;
  // Created once and reused in every pass, which keeps their allocation out of the time; object i
  // belongs to site i.
  for (std::size_t i = 0; i < sites.size(); ++i) objects.push_back(std::make_shared<Building>(int(i), MapPair{2, 2}));
  for (auto _ : state) {
    for (std::size_t i = 0; i < sites.size(); ++i) map->addMapObject(objects[i], sites[i]);
    // Empties the map again, since the next pass places the same objects on the same sites.
    for (auto& o : objects) map->removeMapObject(o);
  }
  // One item is a placement together with its removal.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sites.size()));
  state.counters["objects"] = static_cast<double>(sites.size());
}
BENCHMARK(BM_PlaceAndRemoveThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
