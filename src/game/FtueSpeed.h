#pragma once
// A young colony works and walks faster: the multiplier of the first `ftue_speed_multipliers`
// entry whose population is below the colony's, 1 when none is.

#include "kelmora/config/Config.h"

namespace korvane {

inline double ftueSpeedMultiplier(double population) {
  const kelmora::Value list = kelmora::config()["ftue_speed_multipliers"];
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const kelmora::Value entry = list[static_cast<int>(i)];
    if (entry["population"].asNumber(0) < population) return entry["multiplier"].asNumber(1);
  }
  return 1;
}

}  // namespace korvane
