// Costs of the helpers that per-frame code calls: template filling, table walks on reused scratch
// tables, and the geometry of the space combat.
#include <benchmark/benchmark.h>

#include <string>

#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/tools/TableHelpers.h"

using namespace kelmora;

static void BM_FormatPairs(benchmark::State& state) {
  for (auto _ : state) {
    // Names and values alternate after the template: x takes 3 and y takes 12, for "3 of 12 battle
    // reports".
    std::string s = _format("${x} of ${y} battle reports", "x", 3, "y", 12);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_FormatPairs);

static void BM_FindInScratchTable(benchmark::State& state) {
  Value scratch = Value::table();
  for (auto _ : state) {
    // Without this the table would gain 64 entries per iteration and the search would slow down as
    // the run went on.
    kelmora::_::clear(scratch);
    for (int i = 0; i < 64; ++i) scratch.append(i);
    // Only the last value appended matches, so a search in order tests all 64 entries.
    Value hit = kelmora::_::find(scratch, [](const Value& v, const Value&) { return v.asNumber() == 63; });
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_FindInScratchTable);

static void BM_InterceptAndAngles(benchmark::State& state) {
  double x = 0;
  for (auto _ : state) {
    auto p = math::intercept(0, 0, 100 + x, 50, 3, -2, 12);
    // Where there is no intercept the angle is taken to the origin instead, so the optional is
    // never read while empty.
    double a = math::angleDiff(math::angle(0, 0, p ? p->first : 0, p ? p->second : 0), 45);
    // Feeds the result into the next iteration's target, so the calls depend on each other and
    // cannot be moved out of the loop. The factor keeps the target practically at 100.
    x = math::wrapAngle(a) * 1e-9;
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_InterceptAndAngles);

BENCHMARK_MAIN();
