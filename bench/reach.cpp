// The colony load's reachability flood: one single-frame flood, with the buildings' evaluation,
// over the default colony map (the bundle's markup) with 150 buildings spread evenly over its
// ground, each with its ring of access cells, so the flood runs across the whole map before its
// last access cell is reached.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Smoke.h"
#include "game/core/config/GameConfig.h"
#include "fakes/FakeBuildings.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/colony/special/ReachController.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Value.h"

using namespace korvane;
using kelmora::MapPair;
using kelmora::Value;

namespace {

constexpr int kBuildings = 150;
constexpr double kGoalMs = 5;

struct Colony {
  Colony() {
    ::setenv("KEL_BINARY_DIR", KEL_BENCH_BINARY_DIR, 0);
    ::setenv("KEL_SOURCE_DIR", KEL_BENCH_SOURCE_DIR, 0);
    loadGameConfiguration(std::string(KEL_BENCH_SOURCE_DIR) + "/bundle");
    kelmora::test::useGeneratedBundle();
    auto& game = GameController::instance();
    auto controller = std::make_shared<MapController>();
    map = controller->getMap();
    map->initGrid();
    game.setMapController(controller);
    // GameController is a singleton, so a player already set is kept.
    if (!game.getPlayer()) game.setPlayer(std::make_shared<Player>());
    // 2 x 2 buildings on a lattice of grid positions, where the ground takes them.
    const auto [w, h] = map->getSize();
    const int across = 10, down = kBuildings / across;
    // The lattice has 10 x 15 = 150 positions and is walked up to four times, 600 tries in all.
    // Should they run out, placed stays below kBuildings.
    for (int i = 0; i < across * down * 4 && placed < kBuildings; ++i) {
      // Each further walk moves the lattice 3 more cells on both axes to try other ground. For i =
      // 163: column 3, row 16 % 15 = 1, shift 1, so gx = 3.5 * w / 10 + 3.
      const int column = i % across, row = (i / across) % down, shift = i / (across * down);
      const double gx = (column + 0.5) * w / across + shift * 3, gy = (row + 0.5) * h / down + shift * 3;
      const MapPair cell = map->getGridToCellCoords(static_cast<int>(gx), static_cast<int>(gy));
      // Numbered by placed rather than i, so a refused try leaves no gap in the names.
      auto b = std::make_shared<fakes::FakeWarehouse>("store" + std::to_string(placed), cell, MapPair{2, 2});
      bool ground = map->canPlaceObject(*b, cell);
      // All four cells must pass, not just the anchor; a cell without a grid value is read as 0.
      for (const MapPair& c : map->getCellIndices(cell, {2, 2})) {
        ground = ground && map->getObjectGridValue(c.x, c.y).value_or(0) != BuildingMap::TILES::None;
      }
      if (!ground) continue;
      game.addMapObject(b);
      // Walks the 4 x 4 block around the building, which itself covers cell.x - 1 to cell.x and
      // cell.y to cell.y + 1. Leaving those four cells out gives a ring of 12, corners included,
      // keyed by map index.
      for (double x = cell.x + 1; x >= cell.x - 2; --x) {
        for (double y = cell.y - 1; y <= cell.y + 2; ++y) {
          const bool inside = x <= cell.x && x >= cell.x - 1 && y >= cell.y && y <= cell.y + 1;
          if (!inside) b->surroundingCells.set(static_cast<double>(map->getObjectMapIndexFromCell(x, y)), 0);
        }
      }
      ++placed;
    }
    start = map->getGridToCellCoords(w / 2, h / 2);
    // Counted with the buildings in place and by the reach controller's own walking test, as a
    // figure to hold cells_reached against.
    passable = 0;
    for (int gy = 1; gy <= h; ++gy) {
      for (int gx = 1; gx <= w; ++gx) {
        const MapPair c = map->getGridToCellCoords(gx, gy);
        if (map->getReachController()->_canWalkOnCell(c.x, c.y)) ++passable;
      }
    }
  }
  std::shared_ptr<BuildingMap> map;
  MapPair start;
  int placed = 0;
  int passable = 0;
};

void BM_SingleFrameReachFlood(benchmark::State& state) {
  // Static because Google Benchmark may call this function several times while it settles the
  // iteration count, and each build would load the configuration and fill a map again.
  static Colony colony;
  auto& reach = *colony.map->getReachController();
  // Each pass starts anew from the same cell; the counters below are read after the last one.
  for (auto _ : state) reach.start(colony.start, false, true);
  const auto [w, h] = colony.map->getSize();
  state.counters["grid_tiles"] = w * h;
  state.counters["passable_cells"] = colony.passable;
  state.counters["cells_reached"] = static_cast<double>(reach.getFilledCount());
  state.counters["access_cells"] = reach.getAccessCellCount();
  state.counters["buildings"] = reach.getBuildingCount();
  state.counters["goal_cpu_ms"] = kGoalMs;
  state.SetLabel("CPU per flood; goal: at most 5 ms");
}
BENCHMARK(BM_SingleFrameReachFlood)->Unit(benchmark::kMillisecond)->MinTime(kelbench::minTime(2));

}  // namespace

BENCHMARK_MAIN();
