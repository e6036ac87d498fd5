#pragma once
// The colony fixtures on the game root, for the tests of the root and the layers above it.

#include "game/colony/BundledColonyTest.h"
#include "game/colony/buildings/ColonyBuildingFixture.h"
#include "game/root/GameTestSupport.h"
#include "game/root/HomeTestSupport.h"

namespace korvane::test {

using BundledColonyTest = BundledColonyOn<GameTest>;
using ColonyBuildingFixture = ColonyBuildingFixtureOn<HomeTest>;

}  // namespace korvane::test
