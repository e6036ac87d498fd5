#pragma once
// CI runs every benchmark program once as a smoke test (the ctest test named after the program,
// bench/CMakeLists.txt): with KEL_BENCH_SMOKE=1 and --benchmark_min_time=0 each benchmark makes one
// pass of its work, so a benchmark that no longer starts, fails its set-up or crashes is noticed.
// Its figures mean nothing then. A benchmark that sets its own time or count asks these helpers,
// so the smoke run cuts it to one pass as well.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

namespace kelbench {

inline bool smoke() {
  const char* value = std::getenv("KEL_BENCH_SMOKE");
  return value && *value && std::string_view(value) != "0";
}

// The benchmark's own minimum time; the smallest the harness takes in a smoke run.
inline double minTime(double seconds) { return smoke() ? 1e-9 : seconds; }

// The benchmark's own iteration count; one in a smoke run.
inline benchmark::IterationCount iterations(benchmark::IterationCount count) { return smoke() ? 1 : count; }

}  // namespace kelbench
