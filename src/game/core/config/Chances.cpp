/*
 * Draws from chance lists and whole-number ranges using the shared random source.
 */
#include "game/core/config/Chances.h"

#include <cmath>

#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;

Value pickByChance(const Value& list) { return pickByChance(list, kelmora::Random::next()); }

Value pickByChance(const Value& list, double draw) {
  for (std::size_t i = 1; i <= list.len(); ++i) {
    Value entry = list[static_cast<int>(i)];
    // Chances are running totals: with 0.2, 0.5 and 1, a draw of 0.3 takes the second. A missing
    // chance reads as -1, below any draw from 0.
    if (entry["chance"].asNumber(-1) >= draw) return entry;
  }
  return {};
}

// For m = 6, a draw of 0.99 gives floor(5.94) + 1 = 6.
std::int64_t randomWholeNumber(double m) {
  return static_cast<std::int64_t>(std::floor(kelmora::Random::next() * m)) + 1;
}

}  // namespace korvane
