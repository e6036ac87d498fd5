/*
 * Checks which cells walkers may cross, how reach is cleared and how roads survive a save, on a
 * small map built afresh for each test. The path finder, reached cells, path cache and roads are
 * reached through controllers that the map hands out, so a change made on the map has to show in
 * their answers. The fixture sets up the object grid and then the grid before a test touches
 * either.
 */
#include "game/colony/BuildingMap.h"

#include <gtest/gtest.h>

#include "game/colony/roads/RoadController.h"
#include "game/colony/special/ReachController.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::Value;

struct BuildingMapTest : ::testing::Test {
  BuildingMap map;
  BuildingMapTest() {
    map.initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5, BuildingMap::TILES::Buildable);
    map.initGrid();
  }
  void setKind(const MapPair& cell, int kind) {
    // The object grid has its own coordinates, so a cell is converted before its kind is written.
    const MapPair& g = map.getCellToGridCoords(cell.x, cell.y);
    map.setObjectGridValue(g.x, g.y, kind);
  }
};

TEST_F(BuildingMapTest, WalkersShareOnePathFinderThatKeepsToPassableKinds) {
  auto& reach = *map.getReachController();
  EXPECT_EQ(reach.getPathfinder(), map.getReachController()->getPathfinder());
  struct Case {
    int kind;
    bool passable;
  };
  const Case cases[] = {{BuildingMap::TILES::None, false},
                        {BuildingMap::TILES::Buildable, true},
                        {BuildingMap::TILES::Walkable, true},
                        {BuildingMap::TILES::UnexploredBuildable, true},
                        {BuildingMap::TILES::BuildFilter, true},
                        {7, false}};
  for (const auto& c : cases) {
    // The same cell is rewritten for every case, so the answer must follow its present kind.
    setKind({3, 5}, c.kind);
    EXPECT_EQ(reach._canWalkOnCell(3, 5), c.passable) << c.kind;
  }
  EXPECT_FALSE(reach._canWalkOnCell(200, 5)) << "outside the map";

  // The last case left 7, an impassable kind, on this cell, which lies midway between the two ends
  // of the path.
  setKind({3, 5}, BuildingMap::TILES::Buildable);
  auto path = reach.getPathfinder()->getPath({2, 4}, {4, 6});
  ASSERT_TRUE(path);
  EXPECT_FALSE(path->empty());
}

TEST_F(BuildingMapTest, ClearingReachForgetsTheReachedCellsAndTheCachedPaths) {
  auto& reach = *map.getReachController();
  reach.markFilled({3, 5}, 1.5);
  EXPECT_TRUE(reach.isFilled({3, 5}));
  EXPECT_EQ(reach.getFilledIndex(map.getObjectMapIndexFromCell(3, 5)), 1.5);
  EXPECT_EQ(reach.getFilledIndex(map.getObjectMapIndexFromCell(4, 5)), 1) << "unreached cells cost 1";
  reach.getPathCache()->cache("a", "b", kelmora::MapPath{1, 2});
  // One call must empty both stores, as a cached path could cross cells no longer reached.
  map.reevaluateReach(false);
  EXPECT_FALSE(reach.isFilled({3, 5}));
  EXPECT_FALSE(reach.getPathCache()->getPath("a", "b"));
}

TEST_F(BuildingMapTest, RoadsComeBackAsTheyWereSaved) {
  kelmora::config().set("buildings", Value::record({{"sand_road", Value::record({{"roadId", 1}, {"speed", 1.2}})}}));
  auto& roads = *map.getRoadController();
  std::string index = std::to_string(map.getObjectMapIndexFromCell(3, 5));
  // The saved form maps a cell index to a roadId: 1 becomes "sand_road" through the config, and
  // save turns it back into 1.
  roads.load(Value::record({{index, 1}}));
  EXPECT_EQ(roads.getRoadOnCell(3, 5), Value("sand_road"));
  EXPECT_TRUE(roads.getRoadOnCell(4, 5).isNil());
  EXPECT_EQ(roads.save()[index], Value(1));
}

}  // namespace
}  // namespace korvane
