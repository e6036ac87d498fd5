#pragma once
// The space game as a lower layer's test poses it (game/core/SpaceScreens.h): whether a battle
// runs is the test's to say.

#include "game/core/SpaceScreens.h"

namespace korvane::fakes {

struct FakeSpaceScreens : SpaceScreens {
  bool inCombat = false;
  bool isInCombat() const override { return inCombat; }
};

}  // namespace korvane::fakes
