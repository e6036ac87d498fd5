/*
 * Turns the configured list into plain steps held in function statics, so a call that finds the
 * watched tables unchanged only scans a vector; tables with a lookup fallback bypass the steps.
 */
#include "game/core/FtueSpeed.h"

#include <vector>

#include "game/core/SettingCache.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane {

using kelmora::Value;

namespace {
const char* const kList = "ftue_speed_multipliers";

// Has to keep the same strict comparison and defaults as the steps path, since either may answer.
double readMultiplier(const Value& list, double population) {
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    if (entry["population"].asNumber(0) < population) return entry["multiplier"].asNumber(1);
  }
  return 1;
}

bool answersMissingKeys(const Value& v) { return v.isTable() && v.tablePtr()->hasIndexFallback(); }

struct Step {
  double population;
  double multiplier;
};
}  // namespace

double ftueSpeedMultiplier(double population) {
  static TableWatch watch;
  static std::vector<Step> steps;
  const Value root = kelmora::config();
  if (!watch.unchanged(root)) {
    watch.reset();
    steps.clear();
    // A table with a lookup fallback is read as it always was, entry by entry, at every call.
    if (answersMissingKeys(root)) return readMultiplier(root[kList], population);
    const Value list = root[kList];
    if (answersMissingKeys(list)) return readMultiplier(list, population);
    watch.watch(root);
    watch.watch(list);
    for (std::size_t i = 1; i <= list.len(); ++i) {
      const Value entry = list[static_cast<int>(i)];
      if (answersMissingKeys(entry)) {
        // Earlier entries are already in the steps; without the reset the next call could take
        // that partial list as complete.
        watch.reset();
        return readMultiplier(list, population);
      }
      watch.watch(entry);
      steps.push_back({entry["population"].asNumber(0), entry["multiplier"].asNumber(1)});
    }
  }
  for (const Step& step : steps) {
    // List order decides: with (50, 1.5) before (0, 3), population 51 gives 1.5, 50 gives 3 and 0
    // gives 1.
    if (step.population < population) return step.multiplier;
  }
  return 1;
}

}  // namespace korvane
