// Costs of the two services every module calls: a log line below the logger's level (should be a
// comparison and nothing more), a formatted line, and a fire on a bus with a few dozen handlers.
#include <benchmark/benchmark.h>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/log/formatters/SimpleFormatter.h"

namespace {

using namespace kelmora;

void BM_LogBelowLevel(benchmark::State& state) {
  auto logger = Logging::instance().getLogger("bench.quiet");
  for (auto _ : state) logger->debug("dropped", 1, 2.5, "text");
}
BENCHMARK(BM_LogBelowLevel);

void BM_FormatLine(benchmark::State& state) {
  SimpleFormatter f(Value::record({{"format", "${time} ${name} ${levelname}: ${message}"}}),
                    Value::record({{30, "WARN"}}));
  Args values{Value("a text"), Value(3), Value::record({{"a", 1}})};
  for (auto _ : state) benchmark::DoNotOptimize(f.format(30, "bench.formatter", values));
}
BENCHMARK(BM_FormatLine);

struct Counter : EventHandler {
  int n = 0;
  void handleEvent(const std::string&, const Args&) override { ++n; }
};

void BM_Fire(benchmark::State& state) {
  std::vector<std::shared_ptr<Counter>> handlers;
  for (int i = 0; i < 10; ++i) {
    handlers.push_back(std::make_shared<Counter>());
    Events::instance().addEventHandler(handlers.back());
  }
  for (int i = 0; i < 30; ++i) {
    handlers.push_back(std::make_shared<Counter>());
    Events::instance().addEventHandler(handlers.back(), {"e" + std::to_string(i % 5)});
  }
  Args args{Value("slot"), Value(1)};
  for (auto _ : state) Events::instance().fire("e1", args);
}
BENCHMARK(BM_Fire);

}  // namespace

BENCHMARK_MAIN();
