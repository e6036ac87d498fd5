// Taps on the bundled buildings as they stand on the colony map: a building rises above its own
// cells, so the finger on its upper part lies over the ground behind it and must still select it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/colony/BundledColonyTest.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "kelmora/foundation/touches/Touch.h"

namespace korvane::test {
namespace {

struct BundledSelectionTest : BundledColonyWorldTest {
  std::shared_ptr<BuildingSelector> selector;

  void SetUp() override {
    BundledColonyWorldTest::SetUp();
    if (IsSkipped()) return;
    selector = game().getMapController()->getBuildingSelector();
    lookAtCentre();
    // Room for the widest building, all explored.
    map->getFog()->cutCell(centre, 40, true);
  }

  bool tapAt(double x, double y) {
    const auto screen = map->getObjectLayer()->worldToWnd(x, y);
    return selector->handleTouch(
        std::make_shared<kelmora::Touch>(kelmora::Value(1), kelmora::TouchPoint{screen.x, screen.y}, kelmora::Touch::TYPE::Up));
  }
  // The world point `rise` units above the top corner of the building's cells, on their middle.
  kelmora::MapPair aboveCells(const kelmora::MapObject& building, double rise) const {
    const auto& size = building.getCellSize();
    const auto& middle = building.getCenterCellWorldPos();
    return {middle.x, middle.y + (size.x + size.y) * map->getCellSize().y / 4 + rise};
  }
};

TEST_F(BundledSelectionTest, ATapOnTheUpperPartOfEachKindSelectsIt) {
  struct Case {
    const char* id;
    bool site;
  };
  const Case cases[] = {
      {"house_1", false},           {"block_factory", true},  {"expedition_center", false},
      {"intergalactic_transmitter", false}, {"garage", false}, {"main_warehouse", false},
      {"logistics_center", false},  {"power_generator", false},
  };
  const auto& factory = game().getMapController()->getBuildingBuyer()->getBuildingFactory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto building = c.site ? factory->createFoundation(c.id) : factory->create(c.id);
    ASSERT_TRUE(building);
    game().addMapObject(building, centre);
    ASSERT_TRUE(map->getObjectOnCell(centre) == building) << "not placed";

    // Just above its cells, where nothing but the building itself is drawn.
    const auto upper = aboveCells(*building, 60);
    ASSERT_FALSE(map->getObjectOnCell(map->getCellPosFromWorld(upper))) << "the point is on its cells";
    EXPECT_TRUE(tapAt(upper.x, upper.y));
    EXPECT_EQ(selector->getSelected(), building);

    // High over it: open ground, which deselects.
    const auto sky = aboveCells(*building, 2000);
    EXPECT_FALSE(tapAt(sky.x, sky.y));
    EXPECT_FALSE(selector->getSelected());

    game().removeMapObject(building);
  }
}

TEST_F(BundledSelectionTest, OverlappingBuildingsGiveTheTapToTheOneInFront) {
  const auto& factory = game().getMapController()->getBuildingBuyer()->getBuildingFactory();
  auto behind = factory->create("house_1");
  auto front = factory->create("garage");
  game().addMapObject(behind, centre);
  // Down and to the right of the house on the screen, on cells of its own: its upper part rises
  // in front of the house's right side.
  game().addMapObject(front, MapPair{centre.x + 3, centre.y});
  ASSERT_GT(front->getPriority(), behind->getPriority());
  auto point = aboveCells(*front, 60);
  point.x -= 20;
  ASSERT_TRUE(BuildingSelector::standsUnder(*behind, map->getCellSize(), point));
  ASSERT_TRUE(BuildingSelector::standsUnder(*front, map->getCellSize(), point));
  ASSERT_FALSE(map->getObjectOnCell(map->getCellPosFromWorld(point)));
  EXPECT_TRUE(tapAt(point.x, point.y));
  EXPECT_EQ(selector->getSelected(), front);
}

}  // namespace
}  // namespace korvane::test
