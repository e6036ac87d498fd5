// Costs of the frame-timing services and the small data structures: a frame of the game's update
// loops, the task queue's lazy sort, and the section timer's graph sort.
#include <benchmark/benchmark.h>

#include <vector>

#include "kelmora/foundation/tools/GameLoop.h"
#include "kelmora/foundation/tools/Graph.h"
#include "kelmora/foundation/tools/PriorityQueue.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"

namespace {

using namespace kelmora;

// One frame with the game controller's fifteen loops (ten with intervals, five every frame).
void BM_FrameOfUpdateLoops(benchmark::State& state) {
  Engine::resetForTest();
  Services::get().resetAll();
  std::vector<GameLoopPtr> loops;
  double sink = 0;
  for (int i = 0; i < 10; ++i) loops.push_back(GameLoop::create(1.0, [&](double d) { sink += d; }));
  for (int i = 0; i < 5; ++i) loops.push_back(GameLoop::create(std::nullopt, [&](double d) { sink += d; }));
  for (auto _ : state) Engine::get().step(1.0 / 60);
  benchmark::DoNotOptimize(sink);
  loops.clear();
  Engine::resetForTest();
  Services::get().resetAll();
}
BENCHMARK(BM_FrameOfUpdateLoops);

// Many pushes between two reads cost one sort.
void BM_PriorityQueuePushesThenPop(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    PriorityQueue<int> q([](int a, int b) { return a > b; });
    for (int i = 0; i < n; ++i) q.push((i * 7919) % n);
    benchmark::DoNotOptimize(q.pop());
  }
}
BENCHMARK(BM_PriorityQueuePushesThenPop)->Arg(100)->Arg(1000);

void BM_GraphSortOfATree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Graph g;
    for (int i = 1; i <= n; ++i) g.addNode(i);
    for (int i = 2; i <= n; ++i) g.addEdge(i / 2, i);
    benchmark::DoNotOptimize(g.topologicalSort().len());
  }
}
BENCHMARK(BM_GraphSortOfATree)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
