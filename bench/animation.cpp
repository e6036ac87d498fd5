// Frame animations of a busy colony: 500 workers in eight directions, each updated every frame
// with a direction pick (the map units do both every frame). Goal: well under 1 ms per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "kelmora/render/animation/AnimationController.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/gfx/Layer.h"

using namespace kelmora;

namespace {

constexpr int kWorkers = 500;
const char* kFile = "bench/peep.json";

void setUp() {
  Value game = Value::table();
  game.set("bundle_path", std::filesystem::temp_directory_path().string() + "/");
  config().set("game", game);
  DeckService::instance().initService();
  auto& service = AnimationService::instance();
  if (service.isLoaded(kFile)) return;
  // Walk animations of 8 frames in eight directions; the images need not exist.
  for (int d = 0; d < 360; d += 45) {
    Value fd = Value::record({{"first", 1}, {"last", 8}, {"texture", "bench/${part}_walk_" + std::to_string(d) + "_${index}.png"}});
    Value animation = Value::record({{"default", Value::record({{"length", 0.1}})}, {"frame_data", fd}});
    service.add(kFile, AnimationData::create(animation, Value::record({{"name", "walk"}, {"direction", d}})));
  }
}

void BM_WorkersWalking(benchmark::State& state) {
  setUp();
  auto layer = std::make_shared<platform::gfx::Layer>();
  std::vector<AnimationControllerPtr> workers;
  for (int i = 0; i < kWorkers; ++i) {
    auto prop = std::make_shared<platform::gfx::Prop>();
    prop->fields().set("size", Value::list({96, 76}));
    prop->fields().set("offset", Value::list({0, 30}));
    layer->insertProp(prop);
    auto c = AnimationController::create(Value::record({{"frame_animation", kFile}}), prop,
                                         Value::list({i % 2 ? "male_worker" : "female_worker"}));
    c->setToClosestDirection("walk", i * 7.0);
    c->randomize();
    workers.push_back(c);
  }
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < kWorkers; ++i) {
      // Headings change now and then, as paths turn corners.
      workers[std::size_t(i)]->setToClosestDirection("walk", std::floor((i + frame) / 90.0) * 45 + 90);
      workers[std::size_t(i)]->update(1.0 / 60);
    }
  }
  state.SetItemsProcessed(state.iterations() * kWorkers);
}
BENCHMARK(BM_WorkersWalking)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
