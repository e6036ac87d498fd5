// A silicon mine placed on the bundled colony map over its explored spot: the spots of its id show
// their drawing while the placement runs and hide it when it ends, a drag near the spot lands the
// preview on it turned to the spot's rotation and shifted by the spot's image offset (taken off
// again when dragged away), and the confirmation hands the spot's mine data and offset to the
// site and so to the finished mine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/colony/BundledColonyTest.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "kelmora/foundation/touches/Touch.h"

namespace korvane::test {
namespace {

using colony::UnbuiltMine;
using kelmora::Value;
using T = BuildingMap::TILES;

struct MinePlacementTest : BundledColonyWorldTest {
  std::shared_ptr<BuildingBuyer> buyer;

  void SetUp() override {
    BundledColonyWorldTest::SetUp();
    if (IsSkipped()) return;
    buyer = game().getMapController()->getBuildingBuyer();
    // A screen over the starting area, for the finger's points.
    lookAtCentre();
  }

  // A saved spot restored on explored ground (as a logistics centre's territory leaves it).
  std::shared_ptr<UnbuiltMine> spot(const std::string& id, MapPair cell, const std::string& more = "") {
    auto mine = readRecord(R"([{"__id":"class korvane.game.map.buildings.UnbuiltMine","id":")" + id +
                           R"(","variation":1,"rotation":2,"pos":[)" + std::to_string(int(cell.x)) + "," +
                           std::to_string(int(cell.y)) + "]" + more + "}]")[1]
                    .as<UnbuiltMine>();
    if (!mine) return nullptr;
    map->convertObjectGridAtCells(map->getCellIndices(cell, mine->getCellSize()), {{T::UnexploredBuildable, T::Buildable}}, true);
    game().addMapObject(mine, cell);
    return mine;
  }
  static double drawingAlpha(const UnbuiltMine& mine) { return mine.getBuildingSpine()->mainProp()->getColor().a; }

  // A finger event at a world point of the map's object layer.
  void finger(int type, double x, double y) {
    const auto& layer = map->getObjectLayer();
    const auto screen = layer->worldToWnd(x, y);
    buyer->handleTouch(std::make_shared<kelmora::Touch>(Value(1), kelmora::TouchPoint{screen.x, screen.y}, type));
  }
  // Grabs the preview somewhere on its picture and moves the finger by (dx, dy).
  void drag(double dx, double dy) {
    const auto root = buyer->getBuilding()->getRootLocation();
    double grabY = root.y;
    while (grabY < root.y + 800 && !buyer->getBuilding()->intersects(root.x, grabY)) grabY += 20;
    ASSERT_TRUE(buyer->getBuilding()->intersects(root.x, grabY)) << "no picture to grab";
    finger(kelmora::Touch::TYPE::Down, root.x, grabY);
    ASSERT_TRUE(buyer->isMoving());
    finger(kelmora::Touch::TYPE::Move, root.x + dx, grabY + dy);
    finger(kelmora::Touch::TYPE::Up, root.x + dx, grabY + dy);
  }
  // Where a fresh preview of the rotation draws its first image.
  kelmora::platform::gfx::Vec2 freshImageAt(int rotation) {
    auto fresh = buyer->getBuildingFactory()->createFoundation("silicon_mine", buyer->getBuilding()->getVariation(), rotation);
    return fresh->getChildren().front().prop->getLoc();
  }
};

TEST_F(MinePlacementTest, AMineDraggedNearItsSpotLandsOnItTurnedAndShiftedAndTakesItsData) {
  const MapPair at{centre.x, centre.y};
  auto silicon = spot("silicon_mine", at, R"(,"data":{"fastMiningCount":3},"objectOffset":[12,-4])");
  auto copper = spot("copper_mine", {centre.x - 8, centre.y});
  ASSERT_TRUE(silicon && copper);
  ASSERT_EQ(drawingAlpha(*silicon), 0) << "hidden while nobody places a mine";

  // The spots of the mine's id show while a placement runs, and hide when it is aborted.
  buyer->start("silicon_mine", nullptr, MapPair{at.x + 3, at.y + 3});
  ASSERT_TRUE(buyer->isBuying());
  EXPECT_EQ(drawingAlpha(*silicon), 1);
  EXPECT_FLOAT_EQ(silicon->getBuildingSpine()->mainProp()->getColor().g, 0.765f);
  EXPECT_EQ(drawingAlpha(*copper), 0) << "another mine's spot stays hidden";
  buyer->abort();
  EXPECT_EQ(drawingAlpha(*silicon), 0);

  // Dragged a cell towards the spot, the preview snaps onto it, turned and shifted.
  buyer->start("silicon_mine", nullptr, MapPair{at.x + 3, at.y + 3});
  drag(-128, 0);
  ASSERT_EQ(buyer->getPreviewCell(), at);
  EXPECT_EQ(buyer->getBuilding()->getRotation(), 2);
  const auto fresh = freshImageAt(2);
  const auto shifted = buyer->getBuilding()->getChildren().front().prop->getLoc();
  EXPECT_NEAR(shifted.x - fresh.x, 12, 1e-9);
  EXPECT_NEAR(shifted.y - fresh.y, -4, 1e-9);
  EXPECT_TRUE(buyer->canBuild());

  // Dragged off onto bare ground, the offset goes; back on the spot, it returns once.
  drag(1024, 0);
  ASSERT_FALSE(buyer->getPreviewCell() == at);
  EXPECT_NEAR(buyer->getBuilding()->getChildren().front().prop->getLoc().x, fresh.x, 1e-9);
  drag(-1024, 0);
  ASSERT_EQ(buyer->getPreviewCell(), at);
  EXPECT_NEAR(buyer->getBuilding()->getChildren().front().prop->getLoc().x - fresh.x, 12, 1e-9);

  // The confirmation takes the spot off the map and gives its data and offset to the mine.
  ASSERT_TRUE(buyer->confirm());
  EXPECT_TRUE(silicon->isDestroyed());
  EXPECT_EQ(drawingAlpha(*copper), 0);
  auto site = std::dynamic_pointer_cast<colony::Foundation>(map->getObjectOnCell(at));
  ASSERT_TRUE(site);
  auto mine = std::dynamic_pointer_cast<colony::ProductionBuilding>(site->finish(true));
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->getFastMiningCount(), 3);
  EXPECT_NE(kelmora::json::encode(mine->serialize()).find(R"("objectOffset":[12,-4])"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
