// Cell, grid, world and index conversions, footprints and the cell-set queries of the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapTestSupport.h"

using namespace kelmora;
using kelmora::test::block;

namespace {

// Gives each test its own gridded map, so cells written or objects placed in one test cannot reach
// another. The tests build on one relation between the forms: grid column is floor((x + y) / 2) +
// 1 and grid row is y - x + 1, while tile centres lie at world (64 * (x + y) + 64, 48 * (y - x) +
// 24). Expected values below can be worked out by hand from these.
class MapCoordinates : public ::testing::Test {
 protected:
  // 20 columns by 128 rows. The two differ widely, so a mix-up of width and height shows in the
  // bounds and index checks.
  void SetUp() override { test::initGrid(map, 20, 128); }
  test::OpenMap map;
};

// One tile in its three forms, plus whether it lies on the 20 x 128 grid. Cell (2, 3), for
// example, has sum 5 and difference 1, which gives grid (3, 2) and world (384, 72).
struct Known {
  MapPair cell;
  MapPair grid;
  MapPair world;
  bool inBounds;
};

TEST_F(MapCoordinates, KnownCellsConvertExactly) {
  const std::vector<Known> cases = {
      {{0, 0}, {1, 1}, {64, 24}, true},
      {{-1, 1}, {1, 3}, {64, 120}, true},
      {{1, 0}, {1, 0}, {128, -24}, false},
      {{0, 1}, {1, 2}, {128, 72}, true},
      {{2, 3}, {3, 2}, {384, 72}, true},
      {{-3, -2}, {-2, 2}, {-256, 72}, false},
      {{-5, 4}, {0, 10}, {0, 456}, false},
  };
  // Each row is checked in both directions, also for cells off the grid: the conversions do not
  // clamp, and only isCellInGridBounds tells the two kinds apart.
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << k.cell.x << "," << k.cell.y);
    EXPECT_EQ(map.getCellToGridCoords(k.cell), k.grid);
    EXPECT_EQ(map.getGridToCellCoords(k.grid.x, k.grid.y), k.cell);
    EXPECT_EQ(map.getWorldPosFromCell(k.cell), k.world);
    EXPECT_EQ(map.gridToWorld(k.grid.x, k.grid.y), k.world);
    EXPECT_EQ(map.isCellInGridBounds(k.cell), k.inBounds);
    EXPECT_EQ(map.getCellPosFromWorld(k.world), k.cell);
  }
}

// Visits all tiles from (1, 1) to (w, h), as grid coordinates start at one. ASSERT is used so that
// the first bad tile ends the test instead of flooding the log.
TEST_F(MapCoordinates, EveryTileRoundTripsThroughEveryForm) {
  const auto [w, h] = map.getSize();
  // Tile width and height in world units. A point stays in the tile while |dx| / 64 + |dy| / 48 is
  // below 1; the nudges reach 0.45 at most, well clear of the edges that neighbours share.
  const double cw = 128, ch = 96;
  // Points well inside the diamond around the centre pick the same tile.
  const std::vector<MapPair> nudges = {{0, 0}, {0.45 * cw / 2, 0}, {-0.45 * cw / 2, 0}, {0, 0.45 * ch / 2},
                                       {0, -0.45 * ch / 2}, {0.2 * cw / 2, -0.2 * ch / 2}};
  for (int gy = 1; gy <= h; ++gy) {
    for (int gx = 1; gx <= w; ++gx) {
      const MapPair cell = map.getGridToCellCoords(gx, gy);
      ASSERT_EQ(map.getCellToGridCoords(cell), (MapPair{double(gx), double(gy)}));
      ASSERT_TRUE(map.isCellInGridBounds(cell));
      const MapIndex index = map.getObjectMapIndexFromCell(cell);
      ASSERT_EQ(index, map.getObjectMapIndexFromGridCoords(gx, gy));
      // The factor is the row count h, not the width, so with h = 128 the indices of neighbouring
      // rows lie 128 apart although only 20 are used in each.
      ASSERT_EQ(index, h * gy + gx);
      ASSERT_EQ(map.getCellFromObjectMapIndex(index), cell);
      ASSERT_EQ(map.getCellFromObjectMapIndexFast(index), cell);
      const MapPair world = map.getWorldPosFromCell(cell);
      ASSERT_EQ(map.gridToWorld(gx, gy), world);
      for (const MapPair& n : nudges) {
        const MapPair p{world.x + n.x, world.y + n.y};
        ASSERT_EQ(map.getGridPosFromWorld(p), (MapPair{double(gx), double(gy)}));
        ASSERT_EQ(map.getCellPosFromWorld(p), cell);
      }
    }
  }
}

// The rounding of the conversions: floor towards minus infinity for halves and negatives, exact
// for whole numbers past 2^52, and no tile for cells that are no numbers.
TEST_F(MapCoordinates, ConversionsRoundDownAtHalvesNegativesAndExtremes) {
  const double inf = std::numeric_limits<double>::infinity();
  // Serves both tables: toGrid reads cell as input and grid as the expected result, toCell the
  // other way round.
  struct Case {
    const char* what;
    MapPair cell;
    MapPair grid;
  };
  // The halved sum must be floored, not truncated: cell (-3, 0) has -1.5, which floors to -2 and
  // gives column -1, where truncation would give 0. The last row is beyond the range of a 64-bit
  // integer, so rounding by a cast to one would fail there.
  const Case toGrid[] = {
      {"half cells", {0.5, 0.5}, {1, 1}},
      {"a negative half sum", {-0.5, -1}, {0, 0.5}},
      {"an odd negative sum", {-3, 0}, {-1, 4}},
      {"an even negative sum", {-2, 0}, {0, 3}},
      {"a sum just below a whole half", {-0.25, 0}, {0, 1.25}},
      {"just below 2^52", {4503599627370495.5, -0.5}, {2251799813685248, -4503599627370495}},
      {"past 2^52", {4503599627370497, 4503599627370497}, {4503599627370498, 1}},
      {"past 2^63", {1e19, 1e19}, {1e19, 1}},
  };
  for (const auto& c : toGrid) {
    SCOPED_TRACE(c.what);
    MapPair g;
    EXPECT_EQ(map.getCellToGridCoords(c.cell.x, c.cell.y, g), c.grid);
  }
  // These results follow x = floor(gx - gy / 2) and y = x + gy - 1. Grid (-1, -3) gives floor(0.5)
  // = 0 and then y = -4; grid (0.5, 2) gives floor(-0.5) = -1 and y = 0.
  const Case toCell[] = {
      {"an odd row", {-1, 1}, {1, 3}},
      {"a negative odd row", {2, 0}, {2, -1}},
      {"a half column", {-1, 0}, {0.5, 2}},
      {"a negative column", {-2, -4}, {-2, -1}},
      {"a negative column, odd row", {0, -4}, {-1, -3}},
  };
  for (const auto& c : toCell) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(map.getGridToCellCoords(c.grid.x, c.grid.y), c.cell);
  }
  // A negative zero keeps its sign through the rounding.
  EXPECT_TRUE(std::signbit(map.getGridToCellCoords(-0.0, 0).x));
  // 0.5 - 1 / 2 is a positive zero, so the sign must come from the input and not be set for every
  // zero result.
  EXPECT_FALSE(std::signbit(map.getGridToCellCoords(0.5, 1).x));
  // Besides NaN, infinities and huge values, the list holds (0.5, 0), whose grid row is 0.5 and so
  // names no tile. Both queries must answer false for such input rather than turn it into an
  // index.
  for (const MapPair& odd : {MapPair{std::nan(""), 0}, MapPair{0, std::nan("")}, MapPair{inf, 0}, MapPair{-inf, 1},
                             MapPair{0.5, 0}, MapPair{1e300, 1e300}}) {
    SCOPED_TRACE(testing::Message() << "cell " << odd.x << "," << odd.y);
    EXPECT_FALSE(map.isCellInGridBounds(odd));
    EXPECT_FALSE(map.isCellFree(odd));
  }
}

// Covers odd and even sums on both sides of zero, where the flooring in one direction has to undo
// that of the other.
TEST_F(MapCoordinates, CellAndGridAreInverseForNegativeCells) {
  for (int x = -40; x <= 40; ++x) {
    for (int y = -40; y <= 40; ++y) {
      const MapPair g = map.getCellToGridCoords(x, y);
      ASSERT_EQ(map.getGridToCellCoords(g.x, g.y), (MapPair{double(x), double(y)})) << x << "," << y;
    }
  }
}

// Cell (0, 0) is grid (1, 1), hence 128 * 1 + 1 = 129. With the width as stride it would be 21.
TEST_F(MapCoordinates, IndexUsesTheRowCountAsStride) {
  EXPECT_EQ(map.getObjectMapIndexFromGridCoords(1, 1), 129);
  EXPECT_EQ(map.getObjectMapIndexFromCell(0, 0), 129);
  EXPECT_EQ(map.getCellFromObjectMapIndex(129), (MapPair{0, 0}));
  EXPECT_EQ(map.getObjectMapIndexFromCellFast(0, 1), 128 * 2 + 1);
  EXPECT_EQ(map.getObjectMapIndexFromCellCoords(MapPair{-1, 1}), 128 * 3 + 1);
  // Out of the grid the index still round-trips through floor division (row 0 and below).
  EXPECT_EQ(map.getCellFromObjectMapIndex(map.getObjectMapIndexFromCell(1, 0)), (MapPair{1, 0}));
  // Cell (5, 1) is grid (4, -3), index -380. Floor division by 128 gives back row -3 and leaves
  // column 4; truncation would give row -2 and a negative column.
  EXPECT_EQ(map.getCellFromObjectMapIndex(map.getObjectMapIndexFromCell(5, 1)), (MapPair{5, 1}));
}

// Pins the lifetime rule for callers: the overloads without a target return a reference to a pair
// that the next conversion of the same kind overwrites, the Fast forms included. Copy the result,
// or pass a target, to keep it across calls.
TEST_F(MapCoordinates, SharedResultsAreRewrittenNewResultsAreNot) {
  const MapPair& grid = map.getCellToGridCoords(0, 0);
  EXPECT_EQ(&grid, &map.getCellToGridCoordsFast(3, 3));
  // The reference was taken for cell (0, 0), yet now reads (4, 1), the grid form of (3, 3) from
  // the call just above.
  EXPECT_EQ(grid, (MapPair{4, 1}));
  const MapPair& cell = map.getGridToCellCoordsFast(1, 1);
  EXPECT_EQ(&cell, &map.getCellFromObjectMapIndexFast(129));
  const MapPair& world = map.getWorldPosFromCell({0, 0});
  EXPECT_EQ(&world, &map.gridToWorld(1, 2));
  EXPECT_EQ(world, (MapPair{128, 72}));
  MapPair target;
  EXPECT_EQ(&map.getCellToGridCoords(0, 1, target), &target);
  EXPECT_EQ(&map.getGridToCellCoords(1, 2, target), &target);
  EXPECT_EQ(target, (MapPair{0, 1}));
}

TEST_F(MapCoordinates, HalfCellWorldPositionIsTheFootprintCentre) {
  // A 2 x 2 footprint anchored at (10, 10) has its centre cell at (9.5, 10.5).
  const std::vector<MapPair> cells = {{10, 10}, {10, 11}, {9, 10}, {9, 11}};
  MapPair mean;
  for (const auto& c : cells) {
    // The reference is used up before the next turn of the loop rewrites the shared pair.
    const MapPair& w = map.getWorldPosFromCell(c);
    mean.x += w.x / 4;
    mean.y += w.y / 4;
  }
  // The four cells have sums 20, 21, 19, 20 and differences 0, 1, 1, 2, averaging 20 and 1. Cell
  // (9.5, 10.5) has the same sum and difference, so both sides are (1344, 72).
  EXPECT_EQ(map.getWorldPosFromCell({9.5, 10.5}), mean);
  // One half-whole coordinate gives a half-whole grid row; two give a whole one.
  EXPECT_FALSE(map.isCellInGridBounds({9.5, 10}));
  // The difference is 1, so the row is the whole number 2, and the column is floored to 11. A
  // passing bounds check therefore does not prove that the cell itself is whole.
  EXPECT_TRUE(map.isCellInGridBounds({9.5, 10.5}));
}

// A 1 x 1 block has its root 48 units, half a tile height, below the tile centre in y, and the way
// back from the root must allow for this shift.
TEST_F(MapCoordinates, ObjectsSnapToTheBottomCornerOfTheirAnchor) {
  auto b = block("b", 1, 1);
  for (const MapPair& cell : {MapPair{0, 0}, MapPair{-3, 7}, MapPair{12, 20}}) {
    map.setObjectCellPos(*b, cell);
    const MapPair world = map.getWorldPosFromCell(cell);
    EXPECT_EQ(b->getRootLocation(), (MapPair{world.x, world.y - 48}));
    EXPECT_EQ(b->getCellPos(), cell);
    // The grid form of the anchor point.
    const MapPair g = map.getCellToGridCoords(cell);
    // The parity of the grid row, which shifts odd rows half a tile to the left. std::fmod keeps
    // the sign of its first argument, so adding 2 and reducing again keeps the result in 0 to 2
    // for negative sums too. For cell (0, 0) it is 1, giving x = 128 - 64 = 64.
    const double mod = std::fmod(std::fmod(cell.x + cell.y + 1, 2) + 2, 2);
    EXPECT_EQ(b->getRootLocation(), (MapPair{g.x * 128 - mod * 64, g.y * 48 - 72}));
    EXPECT_EQ(map.getCellPosFromObjectWorld(*b), cell);
  }
  // Dragging the prop a little still snaps to the same cell.
  b->setRootLocation(b->getRootLocation().x + 20, b->getRootLocation().y + 10);
  EXPECT_EQ(map.getCellPosFromObjectWorld(*b), (MapPair{12, 20}));
}

TEST_F(MapCoordinates, WorldPointsOffTheGridGiveOutOfBoundsCells) {
  for (const MapPair& p : {MapPair{-300, 200}, MapPair{400, -200}, MapPair{-10, -10}}) {
    const MapPair cell = map.getCellPosFromWorld(p);
    EXPECT_FALSE(map.isCellInGridBounds(cell)) << p.x << "," << p.y;
    const MapPair& g = map.getGridPosFromWorld(p);
    EXPECT_TRUE(g.x < 1 || g.y < 1);
  }
}

// A vector has no origin, so the (64, 24) of cell (0, 0) is left out: (x, y) maps to (64 * (x +
// y), 48 * (y - x)). The third argument adds half a tile height to y.
TEST_F(MapCoordinates, OffsetOfACellVector) {
  EXPECT_EQ(map.getOffsetFromCell(1, 0), (MapPair{64, -48}));
  EXPECT_EQ(map.getOffsetFromCell(0, 1), (MapPair{64, 48}));
  EXPECT_EQ(map.getOffsetFromCell(-2, 3, true), (MapPair{64, 240 + 48}));
}

// The footprint runs from the anchor towards smaller x and larger y, with y as the inner loop. The
// first list is compared before the second call because both calls fill the same list.
TEST_F(MapCoordinates, FootprintListsInFootprintOrderIntoOneList) {
  const MapPairs& first = map.getCellIndices({5, 2}, {2, 3});
  EXPECT_EQ(first, (MapPairs{{5, 2}, {5, 3}, {5, 4}, {4, 2}, {4, 3}, {4, 4}}));
  const MapPairs& second = map.getCellIndices({0, 0}, {1, 2});
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second, (MapPairs{{0, 0}, {0, 1}}));
  EXPECT_TRUE(map.getCellIndices({0, 0}, {0, 3}).empty());
  // Sizes are read from documents: a part cell counts only as far as x - (w - 1) reaches.
  EXPECT_TRUE(map.getCellIndices({0, 0}, {0.5, 3}).empty());
  EXPECT_TRUE(map.getCellIndices({0, 0}, {2, 0.9}).empty());
  // With w = 2.5, x runs from 5 down to 5 - 1.5 = 3.5, which takes in 5 and 4 but not 3.
  EXPECT_EQ(map.getCellIndices({5, 2}, {2.5, 1}), (MapPairs{{5, 2}, {4, 2}}));
  // The anchor may be a pair of the list itself.
  const MapPairs& again = map.getCellIndices(map.getCellIndices({7, 7}, {1, 1})[0], {2, 1});
  // The inner call's pair lives in the list that the outer call refills, so the anchor has to be
  // read before the list is cleared or overwritten.
  EXPECT_EQ(again, (MapPairs{{7, 7}, {6, 7}}));
}

// Cells are made by mirroring one quarter four ways. From a whole start the quarters share their
// axes, so the start comes four times and cells on an axis twice; callers that count or act once
// per cell must drop duplicates.
TEST_F(MapCoordinates, CellsInRadius) {
  auto sorted = [](MapPairs v) {
    std::sort(v.begin(), v.end(), [](const MapPair& a, const MapPair& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return v;
  };
  const MapPairs r1 = map.getCellsInRadius({2, 2}, 1);
  EXPECT_EQ(r1, (MapPairs{{2, 2}, {2, 2}, {2, 2}, {2, 2}, {3, 2}, {3, 2}, {1, 2}, {1, 2}, {2, 3}, {2, 1}, {2, 3}, {2, 1}}));
  EXPECT_EQ(map.getCellsInRadius({2, 2}, 0), (MapPairs{{2, 2}, {2, 2}, {2, 2}, {2, 2}}));
  // The nearest whole cells are about 0.71 away, more than the radius, so even the cells around
  // the start are left out.
  EXPECT_TRUE(map.getCellsInRadius({4.5, 5.5}, 0.5).empty());
  // A half-whole start: the four mirrored quarters do not overlap.
  const MapPairs half = sorted(map.getCellsInRadius({4.5, 5.5}, 1.6));
  // The offset (0.5, 1.5) has length 1.58 and is inside 1.6, while (1.5, 1.5) with 2.12 is not:
  // four inner cells and eight outer ones.
  EXPECT_EQ(half, sorted({{4, 5}, {4, 6}, {5, 5}, {5, 6}, {4, 4}, {4, 7}, {5, 4}, {5, 7},
                          {3, 5}, {3, 6}, {6, 5}, {6, 6}}));
  MapPairs distinct = half;
  // std::unique only compares neighbours, so this relies on the sorted order of half.
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
}

TEST(MapRadius, WithinRadiusAnswersAsTheLengthDoes) {
  // Offsets of whole and half cells against radii on, just inside and just beyond their own
  // lengths, and against odd radii: the answer is always std::hypot's.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> rows = {-30.5, -3.0, -0.5, 0.0, 0.5, 4.0, 12.5, 29.0};
  // The squares of 1e-200 and 1e200 underflow to zero and overflow to infinity, so a plain
  // comparison of squares would answer wrongly at these radii. With a NaN radius every answer is
  // false.
  std::vector<double> radii = {0, -1, 0.5, 1, 1.6, 2.9, 5, 13, 36, 40.5, 1e-200, 1e200, inf, nan};
  for (double dx = -30; dx <= 30; dx += 0.5) {
    for (double dy : rows) {
      const double rim = std::hypot(dx, dy);
      // Each rim must count as inside, the next double below it as outside. Only for offset (0, 0)
      // does the step towards zero stay at zero.
      radii.push_back(rim);
      radii.push_back(std::nextafter(rim, 0.0));
      radii.push_back(std::nextafter(rim, inf));
    }
  }
  // Includes offsets whose squares underflow (1e-170) or overflow (1e300) though their lengths are
  // ordinary doubles.
  const std::vector<MapPair> odd = {{nan, 1}, {1, inf}, {-inf, 0}, {1e-170, 1e-170}, {3e150, 4e150}, {1e300, 0}};
  for (double r : radii) {
    for (double dx = -30; dx <= 30; dx += 0.5) {
      for (double dy : rows) {
        ASSERT_EQ(Map::isWithinRadius(dx, dy, r), std::hypot(dx, dy) <= r) << dx << "," << dy << " r " << r;
      }
    }
    for (const MapPair& d : odd) {
      ASSERT_EQ(Map::isWithinRadius(d.x, d.y, r), std::hypot(d.x, d.y) <= r) << d.x << "," << d.y << " r " << r;
    }
  }
}

// The order is y - 1, y + 1, x - 1, x + 1, then the diagonals. The type filter drops cells without
// reordering the rest.
TEST_F(MapCoordinates, NeighboursInFixedOrderFilteredByCachedType) {
  EXPECT_EQ(map.getNeighbors({3, 3}), (MapPairs{{3, 2}, {3, 4}, {2, 3}, {4, 3}}));
  EXPECT_EQ(map.getNeighbors({3, 3}, true),
            (MapPairs{{3, 2}, {3, 4}, {2, 3}, {4, 3}, {2, 2}, {2, 4}, {4, 2}, {4, 4}}));
  for (const MapPair& c : {MapPair{3, 4}, MapPair{4, 3}, MapPair{4, 4}}) {
    const MapPair g = map.getCellToGridCoords(c);
    // Cached values are addressed by grid coordinates, hence the conversion from the cell first.
    map.setObjectGridValue(g.x, g.y, 4);
  }
  EXPECT_EQ(map.getNeighbors({3, 3}, false, {4}), (MapPairs{{3, 4}, {4, 3}}));
  EXPECT_EQ(map.getNeighbors({3, 3}, true, {4, 9}), (MapPairs{{3, 4}, {4, 3}, {4, 4}}));
  // Off the grid there is no cached value, so a typed query finds nothing there.
  EXPECT_TRUE(map.getNeighbors({-60, 0}, true, {1}).empty());
}

// The callback gets each cell, both ends included, and returning false ends the trace with false.
TEST_F(MapCoordinates, TraceWalksRoundedCellsUntilTheEnd) {
  std::vector<MapPair> visited;
  auto record = [&](Map&, double x, double y) {
    visited.push_back({x, y});
    return true;
  };
  EXPECT_TRUE(map.traceTowards(0, 0, 3, 0, record));
  EXPECT_EQ(visited, (std::vector<MapPair>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  visited.clear();
  EXPECT_TRUE(map.traceTowards(0, 0, 1, 2, record));
  // Two steps along the longer axis: the midpoint (0.5, 1) becomes (0, 1), so the half goes down
  // here.
  EXPECT_EQ(visited, (std::vector<MapPair>{{0, 0}, {0, 1}, {1, 2}}));
  visited.clear();
  EXPECT_TRUE(map.traceTowards(4, 4, 4, 4, record));
  EXPECT_EQ(visited.size(), 1u);
  // Start and end are the same, yet the cell is still tested, so a blocked start fails the trace.
  EXPECT_FALSE(map.traceTowards(4, 4, 4, 4, [](Map&, double, double) { return false; }));
  // A blocked cell on the way stops the trace.
  EXPECT_FALSE(map.traceTowards(0, 0, 5, 5, [](Map&, double x, double y) { return !(x == 3 && y == 3); }));
  // Every pair of whole cells in a neighbourhood is reached.
  for (int ex = -6; ex <= 6; ++ex) {
    for (int ey = -6; ey <= 6; ++ey) {
      EXPECT_TRUE(map.traceTowards(0, 0, ex, ey, [](Map&, double, double) { return true; })) << ex << "," << ey;
    }
  }
  // Non-whole ends that the walk steps past end with false instead of walking for ever.
  EXPECT_FALSE(map.traceTowards(0, 0, 1.4, 0.6, [](Map&, double, double) { return true; }));
}

TEST_F(MapCoordinates, DistanceToCentreInGridUnits) {
  // Grid 20 x 128: centre (10, 64).
  const MapPair cell = map.getGridToCellCoords(10, 64);
  EXPECT_DOUBLE_EQ(map.getDistanceToCenter(cell.x, cell.y), 0);
  // Three columns and four rows from the centre give 5, so the distance is measured in grid steps
  // and not in world units, where columns and rows have different sizes.
  const MapPair other = map.getGridToCellCoords(13, 68);
  EXPECT_DOUBLE_EQ(map.getDistanceToCenter(other.x, other.y), 5);
}

}  // namespace
