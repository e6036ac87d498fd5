// The one-by-one visit of the cells in a radius against the map's own list: the same cells in the
// same order, repeats included, for whole, half and uneven starts, on both sides of zero, and for
// radii that hold nothing, one cell or a whole starting area.
#include "kelmora/map/CellsInRadius.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapTestSupport.h"

namespace korvane {
namespace {

using kelmora::MapPair;
using kelmora::MapPairs;

TEST(CellsInRadius, TheVisitIsTheMapsListInItsOrder) {
  kelmora::test::OpenMap map;
  kelmora::test::initGrid(map, 20, 128);
  struct Case {
    MapPair start;
    double radius;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {{2, 2}, 1},        {{2, 2}, 0},          {{4.5, 5.5}, 0.5},   {{4.5, 5.5}, 1.6},   {{3.25, -7.75}, 4},
      {{-3.75, 6.25}, 2.9}, {{0, 0}, 36},       {{-25, 188}, 36},    {{12.5, 9}, 10},     {{12, 9.5}, 13},
      {{5, 5}, -1},       {{nan, 5}, 3},        {{1e6 + 0.5, -1e6}, 2.5},
  };
  for (const Case& c : cases) {
    MapPairs visited;
    kelmora::forEachCellInRadius(c.start, c.radius, [&](double x, double y) { visited.push_back({x, y}); });
    EXPECT_EQ(visited, map.getCellsInRadius(c.start, c.radius))
        << "start " << c.start.x << "," << c.start.y << " radius " << c.radius;
  }
}

}  // namespace
}  // namespace korvane
