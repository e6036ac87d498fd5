// The colony load's reachability flood: one single-frame flood, with the buildings' evaluation,
// over a colony map of the default map's size (200 x 400 tiles) with 150 buildings spread evenly
// over it, each with its ring of access cells, so the flood runs across the whole map before its
// last access cell is reached.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "fakes/FakeBuildings.h"
#include "game/GameController.h"
#include "game/Player.h"
#include "game/map/BuildingMap.h"
#include "game/map/MapController.h"
#include "game/map/special/ReachController.h"
#include "platform/core/Value.h"

using namespace korvane;
using kelmora::MapPair;
using kelmora::Value;

namespace {

constexpr int kColumns = 200;
constexpr int kRows = 400;
constexpr int kBuildings = 150;
constexpr double kGoalMs = 5;

struct Colony {
  Colony() {
    auto& game = GameController::instance();
    auto controller = std::make_shared<MapController>();
    map = controller->getMap();
    map->initMapObjectGrid({}, {kColumns, kRows}, {128, 96},
                           kelmora::MapBox{{0, (kColumns + kRows / 2.0) / 2}, {kColumns, kRows / 2.0}}, 5,
                           BuildingMap::TILES::UnexploredBuildable);
    map->initGrid();
    game.setMapController(controller);
    if (!game.getPlayer()) game.setPlayer(std::make_shared<Player>());
    // 2 x 2 buildings on a 10 x 15 lattice of grid positions.
    for (int i = 0; i < kBuildings; ++i) {
      const double gx = 10 + (i % 10) * 19, gy = 12 + (i / 10) * 26;
      const MapPair cell = map->getGridToCellCoords(gx, gy);
      auto b = std::make_shared<fakes::FakeWarehouse>("store" + std::to_string(i), cell, MapPair{2, 2});
      game.addMapObject(b);
      for (double x = cell.x + 1; x >= cell.x - 2; --x) {
        for (double y = cell.y - 1; y <= cell.y + 2; ++y) {
          const bool inside = x <= cell.x && x >= cell.x - 1 && y >= cell.y && y <= cell.y + 1;
          if (!inside) b->surroundingCells.set(static_cast<double>(map->getObjectMapIndexFromCell(x, y)), 0);
        }
      }
    }
    start = map->getGridToCellCoords(2, 2);
  }
  std::shared_ptr<BuildingMap> map;
  MapPair start;
};

void BM_SingleFrameReachFlood(benchmark::State& state) {
  static Colony colony;
  auto& reach = *colony.map->getReachController();
  for (auto _ : state) reach.start(colony.start, false, true);
  state.counters["cells_reached"] = static_cast<double>(reach.getFilledCount());
  state.counters["grid_tiles"] = kColumns * kRows;
  state.counters["access_cells"] = reach.getAccessCellCount();
  state.counters["buildings"] = reach.getBuildingCount();
  state.counters["goal_cpu_ms"] = kGoalMs;
  state.SetLabel("CPU per flood; goal: at most 5 ms");
}
BENCHMARK(BM_SingleFrameReachFlood)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
