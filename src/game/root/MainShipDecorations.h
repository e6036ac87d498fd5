#pragma once
// The crash of the main ship on the colony map: the effects that start, each after its own delay,
// once the wreck has landed. The game controller places the decorations themselves
// (GameController.h, implemented in MainShipDecorations.cpp).

#include <vector>

namespace korvane {

class CrashedShip;

struct CrashEffect {
  // Where it starts, in the space of the wreck's effect attachment.
  double x;
  double y;
  // Seconds after the wreck landed.
  double delay;
  double particleScale;
  // The effect set of the configuration's `gfx` section.
  const char* effectSet;
};

// In row order: four dust clouds along the hull, then three explosions.
const std::vector<CrashEffect>& CRASH_EFFECTS();

// The wreck's skeleton slot and attachment the effects hang from, and the id they load under.
inline constexpr const char* CRASH_EFFECT_SLOT = "glow_01";
inline constexpr const char* CRASH_EFFECT_ATTACHMENT = "general/glow_circle";
inline constexpr const char* CRASH_EFFECT_ID = "dust";

// Starts the effect of the row (from 1): a particle object in the wreck's layer, hung from the
// effect attachment of the wreck's first skeleton and drawn above the wreck by the row number; the
// wreck keeps it. Logs and makes nothing without that attachment or the row's effect set.
bool startCrashEffect(CrashedShip& wreck, int row);

}  // namespace korvane
