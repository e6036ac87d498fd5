// The hovering ship registers itself with the root and flies away when the space map opens.
#include <gtest/gtest.h>

#include "game/colony/objects/StoryShips.h"
#include "game/root/GameTestSupport.h"
#include "game/root/GameController.h"

namespace korvane::test {
namespace {

TEST_F(GameTest, TheHoveringShipRegistersItselfAndFliesAwayForTheSpaceMap) {
  colony();
  auto ship = HoveringShip::create(StoryShip::mapLayer());
  ship->hoverWithoutShadow();
  game().addMapObject(ship, MapPair{6, 6});
  game().openSpaceMap();
  EXPECT_EQ(ship->calls(), (std::vector<std::string>{"hoverWithoutShadow", "flyAway"}));
  auto wreck = std::make_shared<CrashedShip>(StoryShip::mapLayer());
  EXPECT_EQ(wreck->getId(), Value("crashed_ship"));
}

}  // namespace
}  // namespace korvane::test
