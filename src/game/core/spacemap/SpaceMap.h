#pragma once
// The space map scene lives in the space game (game/space/SpaceMap.h); this name stays only for
// the parallax controller's include until that moves to it, and compiles only where the space
// game's headers are reachable.
#include "game/space/SpaceMap.h"
