// The colony's registries of map objects and units: taking one out leaves the others in the order
// they came in, whichever place it held, and an entry made twice goes with all its entries.
#include "game/core/GameWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/CoreTestSupport.h"

namespace korvane::test {
namespace {

using Units = std::vector<GameWorld::UnitPtr>;

struct RegistryTest : WorldTest {};

TEST_F(RegistryTest, RemovingAUnitKeepsTheOthersInOrder) {
  Units made;
  for (int i = 0; i < 6; ++i) made.push_back(std::make_shared<kelmora::GameObject>(nullptr));
  for (const auto& unit : made) game().addUnit(unit);
  // Twice: both entries go with it.
  game().addUnit(made[1]);
  struct Case {
    const char* what;
    GameWorld::UnitPtr removed;
    Units left;
  };
  const Case cases[] = {
      {"the last", made[1], {made[0], made[2], made[3], made[4], made[5]}},
      {"one in the middle", made[3], {made[0], made[2], made[4], made[5]}},
      {"the first", made[0], {made[2], made[4], made[5]}},
      {"one not there", made[3], {made[2], made[4], made[5]}},
      {"the newest", made[5], {made[2], made[4]}},
  };
  for (const Case& c : cases) {
    game().removeUnit(c.removed);
    EXPECT_EQ(game().getUnits(), c.left) << c.what;
  }
}

TEST_F(RegistryTest, RemovingAMapObjectKeepsTheOthersInOrderInBothLists) {
  std::vector<std::shared_ptr<Thing>> things;
  for (int i = 0; i < 5; ++i) things.push_back(place("thing" + std::to_string(i), {3.0 * i + 1, 3.0 * i + 1}));
  auto expectLeft = [&](const std::vector<int>& left, const char* what) {
    GameWorld::MapObjectList expected;
    for (int i : left) expected.push_back(things[static_cast<std::size_t>(i)]);
    EXPECT_EQ(game().getMapObjects(), expected) << what;
    EXPECT_EQ(game().getMapObjectsOfType("thing"), expected) << what;
  };
  game().removeMapObject(things[2]);
  expectLeft({0, 1, 3, 4}, "one in the middle");
  game().removeMapObject(things[0]);
  expectLeft({1, 3, 4}, "the first");
  game().removeMapObject(things[4]);
  expectLeft({1, 3}, "the newest");
  game().removeMapObject(things[4]);
  expectLeft({1, 3}, "one no longer there");
}

}  // namespace
}  // namespace korvane::test
