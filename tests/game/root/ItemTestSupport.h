#pragma once
// The item fixture (ItemFixture.h) on the game root, for the tests of the layers that may reach it.

#include "game/root/GameTestSupport.h"
#include "game/core/items/ItemFixture.h"

namespace korvane::test {

using ItemTest = ItemFixture<GameTest>;

}  // namespace korvane::test
