// A colony frame on a 128 x 128 colony map: 300 workers and 150 buildings (mines, smelters that
// take the mines' ore, and warehouses), every unit updated each frame, the dispatcher every
// 0.25 s and the buildings' second of work and task refresh every second, amortised over the
// frames. The colony runs a minute of game time before the measurement, so items are already on
// their way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "fakes/FakeColony.h"
#include "game/map/peeps/PeepController.h"
#include "kelmora/config/Config.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

using namespace korvane;
using kelmora::Value;

namespace {

constexpr int kGrid = 128;
constexpr int kWorkers = 300;
constexpr int kBuildings = 150;
constexpr double kFrame = 1.0 / 30;

// Sees a phone screen's window of the world, so only the workers in it animate.
class WindowCamera : public kelmora::CullingCamera {
 public:
  bool isVisible(const kelmora::gfx::TransformPtr& prop) const override {
    const kelmora::gfx::Vec2 p = prop->worldLoc();
    return p.x > cx - 568 && p.x < cx + 568 && p.y > cy - 320 && p.y < cy + 320;
  }
  double cx = 0, cy = 0;
};

struct Colony {
  Colony() {
    ::setenv("KEL_BINARY_DIR", KEL_BENCH_BINARY_DIR, 0);
    ::setenv("KEL_SOURCE_DIR", KEL_BENCH_SOURCE_DIR, 0);
    kelmora::Random::seed(7);
    colony = std::make_unique<fakes::FakeColony>(kGrid);
    kelmora::GameObject::setDefaultCamera(camera);
    // Buildings every 6 grid steps from the middle outwards; every tenth a warehouse, the others
    // mines and smelters in turn.
    int placed = 0;
    for (int ring = 0; placed < kBuildings && ring < kGrid / 12; ++ring) {
      for (int gx = kGrid / 2 - ring * 6; gx <= kGrid / 2 + ring * 6 && placed < kBuildings; gx += 6) {
        for (int gy = kGrid / 2 - ring * 6; gy <= kGrid / 2 + ring * 6 && placed < kBuildings; gy += 6) {
          if (std::max(std::abs(gx - kGrid / 2), std::abs(gy - kGrid / 2)) != ring * 6) continue;
          const kelmora::MapPair cell = colony->map->getGridToCellCoords(gx, gy);
          const std::string id = "b" + std::to_string(placed);
          bool ok = false;
          if (placed % 10 == 0) {
            if (auto store = colony->place<fakes::FakeWarehouse>(id, cell)) {
              store->maxItems = 1'000'000;
              store->maxItemsPerType = 1'000'000;
              ok = true;
            }
          } else if (placed % 2 == 1) {
            ok = colony->producer(id, cell, Value::table(), Value::record({{"titanium_ore", 1}}), 8) != nullptr;
          } else {
            ok = colony->producer(id, cell, Value::record({{"titanium_ore", 2}}), Value::record({{"titanium", 1}}), 10) !=
                 nullptr;
          }
          if (ok) ++placed;
        }
      }
    }
    buildings = placed;
    const auto middle = colony->map->getWorldPosFromCell(colony->map->getGridToCellCoords(kGrid / 2, kGrid / 2));
    camera->cx = middle.x;
    camera->cy = middle.y;
    for (int i = 0; i < kWorkers; ++i) {
      const int gx = kGrid / 2 - 30 + (i % 20) * 3 + 1, gy = kGrid / 2 - 30 + (i / 20) * 4 + 2;
      colony->addPeep(colony->map->getGridToCellCoords(gx, gy), 2);
    }
    dispatcher = GameController::instance().getPeepController();
    dispatcher->initialize();
    for (int i = 0; i < 60 * 30; ++i) frame();
  }
  ~Colony() { kelmora::GameObject::setDefaultCamera(nullptr); }

  void frame() {
    kelmora::Engine::get().step(kFrame);
    auto& game = GameController::instance();
    for (const auto& unit : game.getUnits()) unit->update(kFrame);
    ++frames;
    if (frames % 8 == 0) dispatcher->update(game.getUnits(), game.getMapObjects());
    if (frames % 30 == 0) colony->stepBuildings();
  }

  std::shared_ptr<WindowCamera> camera = std::make_shared<WindowCamera>();
  std::unique_ptr<fakes::FakeColony> colony;
  std::shared_ptr<PeepController> dispatcher;
  int buildings = 0;
  long frames = 0;
};

void BM_ColonyFrame(benchmark::State& state) {
  // One colony for every run of the benchmark: the game controller keeps what it registers.
  static Colony colony;
  for (auto _ : state) colony.frame();
  int busy = 0;
  for (const auto& peep : colony.colony->peeps) busy += peep->getTasks().empty() ? 0 : 1;
  state.counters["buildings"] = colony.buildings;
  state.counters["workers"] = kWorkers;
  state.counters["busy_workers"] = busy;
  state.counters["tasks"] = static_cast<double>(colony.colony->queue().getSize());
  state.counters["goal_cpu_ms_per_frame"] = 0.8;
  state.SetLabel("CPU per frame; goal: at most 0.8 ms");
}
BENCHMARK(BM_ColonyFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
