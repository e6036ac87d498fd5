#pragma once
// A young colony works and walks faster: the multiplier of the first `ftue_speed_multipliers`
// entry whose population is below the colony's, 1 when none is.

namespace korvane {

// Every worker asks this every frame: the list is read again only after the tree changed (see
// SettingCache.h).
double ftueSpeedMultiplier(double population);

}  // namespace korvane
