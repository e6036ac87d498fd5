// Searches on small hand-made maps with exact expected paths, and the path cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapGridProp.h"
#include "kelmora/map/MapTestSupport.h"
#include "kelmora/map/Pathfinder.h"

using namespace kelmora;

namespace {

// A hand-drawn area of cells: rows[ry][rx] for the cell (rx, ry) + origin. '#' cannot be entered,
// 'r' is a road of speed 3, anything else is open ground. Outside the drawing nothing is open.
class Maze {
 public:
  Maze(Map& map, std::vector<std::string> rows, MapPair origin = {0, 40})
      : map_(map), rows_(std::move(rows)), origin_(origin) {}

  char at(double x, double y) const {
    const int rx = static_cast<int>(x - origin_.x), ry = static_cast<int>(y - origin_.y);
    if (ry < 0 || ry >= static_cast<int>(rows_.size()) || rx < 0 || rx >= static_cast<int>(rows_[ry].size())) return '#';
    return rows_[ry][rx];
  }
  MapPair cell(double rx, double ry) const { return {rx + origin_.x, ry + origin_.y}; }
  void apply(Pathfinder& p) const {
    p.setFilterFunc([this](double x, double y) { return at(x, y) != '#'; });
    p.setCostFunc([this](MapIndex i) {
      const MapPair c = map_.getCellFromObjectMapIndex(i);
      return at(c.x, c.y) == 'r' ? 3.0 : 1.0;
    });
    p.setHighestCostDivider(3);
  }
  // The path as cells relative to the drawing.
  std::vector<MapPair> relative(const MapPath& path) const {
    std::vector<MapPair> out;
    for (MapIndex i : path) {
      const MapPair c = map_.getCellFromObjectMapIndex(i);
      out.push_back({c.x - origin_.x, c.y - origin_.y});
    }
    return out;
  }
  MapIndex index(double rx, double ry) const { return map_.getObjectMapIndexFromCell(cell(rx, ry)); }

 private:
  Map& map_;
  std::vector<std::string> rows_;
  MapPair origin_;
};

class PathfinderTest : public ::testing::Test {
 protected:
  void SetUp() override { test::initGrid(map, 80, 128); }
  test::OpenMap map;
};

using Cells = std::vector<MapPair>;

TEST_F(PathfinderTest, CorridorGivesTheOnlyPathInBothNeighbourModes) {
  // Row 0 is the bottom row of the drawing (ry = 0).
  Maze maze(map, {
                     "..#..",
                     "#.#.#",
                     "#...#",
                 });
  for (auto type : {Pathfinder::NeighborType::Direct, Pathfinder::NeighborType::Diagonal}) {
    Pathfinder p(map);
    maze.apply(p);
    p.setNeighborType(type);
    auto path = p.getPath(maze.cell(0, 0), maze.cell(4, 0));
    ASSERT_TRUE(path);
    if (type == Pathfinder::NeighborType::Direct) {
      EXPECT_EQ(maze.relative(*path), (Cells{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 2}, {3, 1}, {3, 0}, {4, 0}}));
    } else {
      EXPECT_EQ(maze.relative(*path), (Cells{{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 0}}));
    }
  }
}

TEST_F(PathfinderTest, OpenGroundPrefersTheStraightDiagonalAndSideStepsWhenDirect) {
  Maze maze(map, {".....", ".....", ".....", ".....", "....."});
  Pathfinder p(map);
  maze.apply(p);
  auto diagonal = p.getPath(maze.cell(0, 0), maze.cell(4, 4));
  ASSERT_TRUE(diagonal);
  EXPECT_EQ(maze.relative(*diagonal), (Cells{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));

  p.setNeighborType(Pathfinder::NeighborType::Direct);
  auto direct = p.getPath(maze.cell(0, 0), maze.cell(4, 4));
  ASSERT_TRUE(direct);
  ASSERT_EQ(direct->size(), 9u);
  const Cells cells = maze.relative(*direct);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    EXPECT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y), 1) << "step " << i;
  }
  // The same search again gives the same route.
  EXPECT_EQ(p.getPath(maze.cell(0, 0), maze.cell(4, 4)), direct);
  Pathfinder other(map);
  maze.apply(other);
  other.setNeighborType(Pathfinder::NeighborType::Direct);
  EXPECT_EQ(other.getPath(maze.cell(0, 0), maze.cell(4, 4)), direct);
}

TEST_F(PathfinderTest, DiagonalStepsMayCutBetweenBlockedCells) {
  Maze maze(map, {".#", "#."});
  Pathfinder p(map);
  maze.apply(p);
  auto path = p.getPath(maze.cell(0, 0), maze.cell(1, 1));
  ASSERT_TRUE(path);
  EXPECT_EQ(maze.relative(*path), (Cells{{0, 0}, {1, 1}}));
  p.setNeighborType(Pathfinder::NeighborType::Direct);
  EXPECT_FALSE(p.getPath(maze.cell(0, 0), maze.cell(1, 1)));
}

TEST_F(PathfinderTest, RoadsAreTakenWhenTheyAreFaster) {
  Maze maze(map, {
                     ".......",
                     ".......",
                     "rrrrrrr",
                 });
  Pathfinder p(map);
  maze.apply(p);
  auto path = p.getPath(maze.cell(0, 0), maze.cell(6, 0));
  ASSERT_TRUE(path);
  const Cells cells = maze.relative(*path);
  // Up onto the road, along it to the far end and down: 1 + sqrt2/3 + 5/3 + 2.
  EXPECT_EQ(cells, (Cells{{0, 0}, {0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {6, 1}, {6, 0}}));
  double cost = 0;
  for (std::size_t i = 1; i < path->size(); ++i) cost += p._distance((*path)[i - 1], (*path)[i]);
  EXPECT_NEAR(cost, 1 + std::sqrt(2.0) / 3 + 5.0 / 3 + 2, 1e-12);
  EXPECT_LT(cost, 6.0);  // cheaper than the six plain side steps along the bottom row
}

TEST_F(PathfinderTest, TileFormsOfTheRulesFindTheSamePaths) {
  Maze maze(map, {
                     "....#......",
                     ".##.#.####.",
                     ".#..#....#.",
                     ".#.###.#.#.",
                     ".#.....#...",
                     "rrrrrr.#rrr",
                 });
  int tileAsks = 0, cellAsksOnTiles = 0, tileCosts = 0;
  auto withTiles = [&](Pathfinder& p) {
    maze.apply(p);
    p.setFilterFunc(
        [&](double x, double y) {
          if (map.getCellTile(std::int64_t(x), std::int64_t(y)).slot >= 0) ++cellAsksOnTiles;
          return maze.at(x, y) != '#';
        },
        [&](std::int64_t slot, double x, double y) {
          ++tileAsks;
          EXPECT_EQ(slot, map.getCellTile(std::int64_t(x), std::int64_t(y)).slot);
          return maze.at(x, y) != '#';
        });
    auto speed = [&](MapIndex i) {
      const MapPair c = map.getCellFromObjectMapIndex(i);
      return maze.at(c.x, c.y) == 'r' ? 3.0 : 1.0;
    };
    p.setCostFunc(speed, [&, speed](MapIndex i, std::int64_t slot) {
      ++tileCosts;
      EXPECT_EQ(slot, map.getTileSlot(i));
      return speed(i);
    });
  };
  struct Route {
    MapPair from, to;
  };
  const std::vector<Route> routes{{{0, 0}, {10, 0}}, {{2, 2}, {10, 5}}, {{0, 5}, {6, 2}}, {{5, 5}, {3, 3}}, {{0, 0}, {4, 0}}};
  for (auto type : {Pathfinder::NeighborType::Direct, Pathfinder::NeighborType::Diagonal}) {
    Pathfinder cells(map), tiles(map);
    maze.apply(cells);
    withTiles(tiles);
    cells.setNeighborType(type);
    tiles.setNeighborType(type);
    for (const Route& r : routes) {
      SCOPED_TRACE(testing::Message() << r.from.x << "," << r.from.y << " -> " << r.to.x << "," << r.to.y);
      const auto expected = cells.getPath(maze.cell(r.from.x, r.from.y), maze.cell(r.to.x, r.to.y));
      EXPECT_EQ(tiles.getPath(maze.cell(r.from.x, r.from.y), maze.cell(r.to.x, r.to.y)), expected);
    }
  }
  EXPECT_GT(tileAsks, 0);
  EXPECT_GT(tileCosts, 0);
  EXPECT_EQ(cellAsksOnTiles, 0);

  // Rules given again without tile forms are asked in their cell form only.
  Pathfinder p(map);
  withTiles(p);
  maze.apply(p);
  tileAsks = tileCosts = 0;
  EXPECT_TRUE(p.getPath(maze.cell(0, 0), maze.cell(10, 0)));
  EXPECT_EQ(tileAsks, 0);
  EXPECT_EQ(tileCosts, 0);
}

TEST_F(PathfinderTest, StepCostsWithoutACostCallback) {
  Pathfinder p(map);
  const MapIndex a = map.getObjectMapIndexFromCell(3, 50), side = map.getObjectMapIndexFromCell(4, 50),
                 corner = map.getObjectMapIndexFromCell(4, 51);
  EXPECT_DOUBLE_EQ(p.getCost(side), 1);
  EXPECT_DOUBLE_EQ(p._distance(a, side), 1);
  EXPECT_DOUBLE_EQ(p._distance(a, corner), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(p._costEstimate(a, corner), 2);
  p.setHighestCostDivider(4);
  EXPECT_DOUBLE_EQ(p._costEstimate(a, corner), 0.5);
  p.setCostFunc([](MapIndex) { return 2.0; });
  EXPECT_DOUBLE_EQ(p._distance(a, corner), std::sqrt(2.0) / 2);
}

TEST_F(PathfinderTest, NeighbourOrderIsFixed) {
  Pathfinder p(map);
  p.setFilterFunc([](double, double) { return true; });
  const MapPair c{5, 50};
  auto cellsOf = [&](const std::vector<MapIndex>& list) {
    Cells out;
    for (MapIndex i : list) out.push_back(map.getCellFromObjectMapIndex(i));
    return out;
  };
  EXPECT_EQ(cellsOf(p._getNeighbors(map.getObjectMapIndexFromCell(c))),
            (Cells{{4, 49}, {4, 50}, {4, 51}, {5, 49}, {5, 51}, {6, 49}, {6, 50}, {6, 51}}));
  p.setNeighborType(Pathfinder::NeighborType::Direct);
  EXPECT_EQ(cellsOf(p._getNeighbors(map.getObjectMapIndexFromCell(c))), (Cells{{5, 51}, {5, 49}, {6, 50}, {4, 50}}));
}

TEST_F(PathfinderTest, StartAndEndCells) {
  Maze maze(map, {"...#"});
  Pathfinder p(map);
  maze.apply(p);
  // The start is never tested: a start on a blocked cell still gives the one-cell path.
  auto same = p.getPath(maze.cell(3, 0), maze.cell(3, 0));
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, (MapPath{maze.index(3, 0)}));
  EXPECT_TRUE(p.getPath(maze.cell(3, 0), maze.cell(0, 0)));
  // A blocked end is never reached...
  EXPECT_FALSE(p.getPath(maze.cell(0, 0), maze.cell(3, 0)));
  // ... unless the early cut-off ends the search first.
  p.setEarlyCutoffFunc([&](const MapPair& cell) { return cell == maze.cell(2, 0); });
  auto cut = p.getPath(maze.cell(0, 0), maze.cell(3, 0));
  ASSERT_TRUE(cut);
  EXPECT_EQ(maze.relative(*cut), (Cells{{0, 0}, {1, 0}, {2, 0}}));
  // The cut-off is asked about the start first.
  p.setEarlyCutoffFunc([](const MapPair&) { return true; });
  auto atStart = p.getPath(maze.cell(0, 0), maze.cell(3, 0));
  ASSERT_TRUE(atStart);
  EXPECT_EQ(*atStart, (MapPath{maze.index(0, 0)}));
}

TEST_F(PathfinderTest, WhitelistOpensRefusedCellsUntilSwitchedOff) {
  Maze maze(map, {"..#.."});
  Pathfinder p(map);
  maze.apply(p);
  EXPECT_FALSE(p.getPath(maze.cell(0, 0), maze.cell(4, 0)));
  Value whitelist = Value::table();
  whitelist.set(Value(maze.index(2, 0)), true);
  p.setWhitelist(whitelist);
  EXPECT_TRUE(p.isWhitelistInUse());
  auto path = p.getPath(maze.cell(0, 0), maze.cell(4, 0));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->size(), 5u);
  // The table is kept, not copied: a false entry closes the cell again.
  whitelist.set(Value(maze.index(2, 0)), false);
  whitelist.set(Value(maze.index(9, 9)), true);
  EXPECT_FALSE(p.getPath(maze.cell(0, 0), maze.cell(4, 0)));
  whitelist.set(Value(maze.index(2, 0)), true);
  EXPECT_TRUE(p.getPath(maze.cell(0, 0), maze.cell(4, 0)));
  p.setWhitelist(Value::table());
  EXPECT_FALSE(p.isWhitelistInUse());
  EXPECT_FALSE(p.getPath(maze.cell(0, 0), maze.cell(4, 0)));
  p.setWhitelist(whitelist);
  p.setWhitelist({});
  EXPECT_FALSE(p.getPath(maze.cell(0, 0), maze.cell(4, 0)));
}

TEST_F(PathfinderTest, AbortEndsOnlyTheRunningSearch) {
  Maze maze(map, {"......"});
  Pathfinder p(map);
  maze.apply(p);
  p.abort();  // nothing runs: no effect
  EXPECT_FALSE(p.isSearching());
  EXPECT_TRUE(p.getPath(maze.cell(0, 0), maze.cell(5, 0)));
  int calls = 0;
  p.setCostFunc([&](MapIndex) {
    EXPECT_TRUE(p.isSearching());
    if (++calls == 1) p.abort();
    return 1.0;
  });
  EXPECT_FALSE(p.getPath(maze.cell(0, 0), maze.cell(5, 0)));
  EXPECT_EQ(calls, 1);  // the current node's expansion finished; its only open neighbour cost once
  EXPECT_FALSE(p.isSearching());
  p.setCostFunc({});
  EXPECT_TRUE(p.getPath(maze.cell(0, 0), maze.cell(5, 0)));
}

TEST_F(PathfinderTest, LongSerpentineFarBeyondAThousandNodes) {
  // Walls on every odd column, open alternately at the top and at the bottom.
  const int width = 60, height = 40;
  std::vector<std::string> rows(height, std::string(width, '.'));
  for (int x = 1; x < width; x += 2) {
    for (int y = 0; y < height; ++y) rows[y][x] = '#';
    rows[(x % 4 == 1) ? height - 1 : 0][x] = '.';
  }
  Maze maze(map, rows, {0, 60});
  Pathfinder p(map);
  maze.apply(p);
  p.setNeighborType(Pathfinder::NeighborType::Direct);
  auto path = p.getPath(maze.cell(0, 0), maze.cell(58, 0));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->size(), 30u * 39u + 29u * 2u + 1u);
  EXPECT_EQ(path->front(), maze.index(0, 0));
  EXPECT_EQ(path->back(), maze.index(58, 0));
}

TEST_F(PathfinderTest, DefaultFilterAvoidsPlacedObjectsAndTheGridEdge) {
  // A wall of objects across cells (3, 40) .. (3, 46), open at (3, 47).
  for (int y = 40; y <= 46; ++y) ASSERT_TRUE(map.addMapObject(test::block("w" + std::to_string(y), 1, 1), {3, double(y)}));
  Pathfinder p(map);
  p.setNeighborType(Pathfinder::NeighborType::Direct);
  auto path = p.getPath({1, 40}, {5, 40});
  ASSERT_TRUE(path);
  for (MapIndex i : *path) EXPECT_TRUE(map.isCellFree(map.getCellFromObjectMapIndex(i)));
  EXPECT_EQ(path->size(), 7u);  // round the wall's open end at (3, 39) below it
  // Cells beyond the grid edge (gy < 1 when x > y) cannot be entered.
  EXPECT_FALSE(p.getPath({0, 0}, {1, 0}));
}

TEST_F(PathfinderTest, DebugOverlayMarksReachedAndPathCells) {
  Pathfinder::DEBUG = true;
  Maze maze(map, {"...."});
  Pathfinder p(map, "debug_tiles.png");
  Pathfinder::DEBUG = false;
  ASSERT_TRUE(p.getDebugProp());
  EXPECT_TRUE(map.getObjectLayer()->hasProp(p.getDebugProp()));
  EXPECT_EQ(p.getDebugProp()->getPriority(), 1000000);
  maze.apply(p);
  auto path = p.getPath(maze.cell(0, 0), maze.cell(3, 0));
  ASSERT_TRUE(path);
  auto tile = [&](double rx, double ry) {
    const MapPair g = map.getCellToGridCoords(maze.cell(rx, ry));
    return p.getDebugTile(g.x, g.y);
  };
  EXPECT_EQ(tile(0, 0), 1);  // reached again from its neighbour, never marked as part of the path
  EXPECT_EQ(tile(1, 0), 3);
  EXPECT_EQ(tile(3, 0), 3);
  EXPECT_EQ(tile(0, 1), 0);
  // A new search starts from a clear overlay.
  p.getPath(maze.cell(3, 0), maze.cell(3, 0));
  EXPECT_EQ(tile(1, 0), 0);
  // Without the switch there is no overlay.
  Pathfinder quiet(map);
  EXPECT_FALSE(quiet.getDebugProp());
  maze.apply(quiet);
  quiet.getPath(maze.cell(0, 0), maze.cell(3, 0));
  const MapPair g = map.getCellToGridCoords(maze.cell(1, 0));
  EXPECT_EQ(quiet.getDebugTile(g.x, g.y), 0);
}

TEST(PathCacheTest, ServesReversedRoutesAndKeepsTheFirstPath) {
  PathCache cache;
  const MapPath ab{1, 2, 3};
  cache.cache(10, 20, ab);
  cache.cache(10, 20, MapPath{9, 9});
  EXPECT_EQ(cache.getPath(10, 20), ab);
  EXPECT_EQ(cache.getPath(20, 10), (MapPath{3, 2, 1}));
  // Both directions are stored now and each keeps its own direction.
  EXPECT_EQ(cache.getPath(10, 20), ab);
  EXPECT_EQ(cache.getPath(20, 10), (MapPath{3, 2, 1}));
  EXPECT_FALSE(cache.getPath(10, 30));
  // Nothing stores nothing.
  cache.cache(10, 30, std::nullopt);
  EXPECT_FALSE(cache.getPath(10, 30));
  cache.invalidatePaths();
  EXPECT_FALSE(cache.getPath(10, 20));
  EXPECT_FALSE(cache.getPath(20, 10));
}

TEST(PathCacheTest, CallersMayConsumeTheirCopy) {
  PathCache cache;
  cache.cache(1, 2, MapPath{1, 5, 2});
  auto walker = cache.getPath(1, 2);
  ASSERT_TRUE(walker);
  walker->erase(walker->begin());  // a walker trims the steps it has taken
  walker->clear();
  EXPECT_EQ(cache.getPath(1, 2), (MapPath{1, 5, 2}));
  auto back = cache.getPath(2, 1);
  back->pop_back();
  EXPECT_EQ(cache.getPath(2, 1), (MapPath{2, 5, 1}));
  // Keys are plain values: texts work as well as numbers.
  cache.cache("home", "mine", MapPath{7});
  EXPECT_EQ(cache.getPath("mine", "home"), (MapPath{7}));
}

}  // namespace

// Exact routes where several are equally short: the search's order of ties decides them, and
// they must not change.
TEST_F(PathfinderTest, TiesAreBrokenTheSameWayOnEveryMaze) {
  using T = Pathfinder::NeighborType;
  struct Case {
    std::vector<std::string> rows;
    MapPair from, to;
    T type;
    Cells path;
  } cases[] = {
      {{".....", ".....", ".....", ".....", "....."}, {0, 0}, {4, 4}, T::Direct, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
      {{".....", ".....", ".....", ".....", "....."}, {4, 0}, {0, 4}, T::Direct, {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4}, {1, 4}, {0, 4}}},
      {{".....", ".....", "....."}, {0, 1}, {4, 1}, T::Diagonal, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{"......", ".#..#.", ".#..#.", "......"}, {0, 0}, {5, 3}, T::Diagonal, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}}},
      {{"......", ".#..#.", ".#..#.", "......"}, {0, 3}, {5, 0}, T::Direct, {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {{"..r...", ".#r##.", ".#r...", "..rr.."}, {0, 0}, {5, 3}, T::Diagonal, {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}}},
      {{"........", ".######.", ".#....#.", ".#.##.#.", ".#..#...", ".####.#.", "........"}, {3, 2}, {0, 6},
       T::Diagonal, {{3, 2}, {4, 2}, {5, 3}, {5, 4}, {5, 5}, {4, 6}, {3, 6}, {2, 6}, {1, 6}, {0, 6}}},
      {{"........", ".######.", ".#....#.", ".#.##.#.", ".#..#...", ".####.#.", "........"}, {3, 2}, {7, 0},
       T::Direct, {{3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}, {6, 4}, {7, 4}, {7, 3}, {7, 2}, {7, 1}, {7, 0}}},
  };
  for (const auto& c : cases) {
    Maze maze(map, c.rows);
    Pathfinder p(map);
    maze.apply(p);
    p.setNeighborType(c.type);
    auto path = p.getPath(maze.cell(c.from.x, c.from.y), maze.cell(c.to.x, c.to.y));
    ASSERT_TRUE(path);
    EXPECT_EQ(maze.relative(*path), c.path);
  }
}

// Many routes over a scattered field in both neighbour modes, summed into one fingerprint: any
// change in which of several equal routes is taken changes it.
TEST_F(PathfinderTest, RoutesOverAScatteredFieldKeepTheirFingerprint) {
  std::vector<std::string> rows(60, std::string(60, '.'));
  std::uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (auto& row : rows) {
    for (auto& c : row) c = next() % 5 == 0 ? '#' : (next() % 9 == 0 ? 'r' : '.');
  }
  Maze maze(map, rows, {0, 20});
  std::uint64_t fingerprint = 1469598103934665603ull;
  int found = 0;
  for (auto type : {Pathfinder::NeighborType::Diagonal, Pathfinder::NeighborType::Direct}) {
    Pathfinder p(map);
    maze.apply(p);
    p.setNeighborType(type);
    for (int i = 0; i < 150; ++i) {
      const double ax = next() % 60, ay = next() % 60, bx = next() % 60, by = next() % 60;
      if (maze.at(ax, ay + 20) == '#' || maze.at(bx, by + 20) == '#') continue;
      auto path = p.getPath(maze.cell(ax, ay), maze.cell(bx, by));
      if (!path) continue;
      ++found;
      for (MapIndex index : *path) fingerprint = (fingerprint ^ static_cast<std::uint64_t>(index)) * 1099511628211ull;
    }
  }
  EXPECT_GT(found, 150);
  EXPECT_EQ(fingerprint, 4109920660655618633ull);
}

TEST(PathfinderDefaultFilterTest, RoutesAmongPlacedObjectsKeepTheirFingerprint) {
  // Wider than high, so that columns from the row count on have indices naming other tiles (or
  // none): the default filter's routes there, at the edges and between the objects stay as they are.
  test::OpenMap map;
  test::initGrid(map, 40, 24);
  std::uint32_t seed = 11;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  int id = 0;
  for (int gy = 1; gy <= 24; ++gy) {
    for (int gx = 1; gx <= 40; ++gx) {
      if (next() % 5 == 0) map.addMapObject(test::block("r" + std::to_string(++id), 1, 1), map.getGridToCellCoords(gx, gy));
    }
  }
  std::uint64_t fingerprint = 1469598103934665603ull;
  int found = 0;
  for (auto type : {Pathfinder::NeighborType::Diagonal, Pathfinder::NeighborType::Direct}) {
    Pathfinder p(map);
    p.setNeighborType(type);
    for (int i = 0; i < 200; ++i) {
      const MapPair a = map.getGridToCellCoords(1 + next() % 40, 1 + next() % 24);
      const MapPair b = map.getGridToCellCoords(1 + next() % 40, 1 + next() % 24);
      auto path = p.getPath(a, b);
      if (!path) continue;
      ++found;
      for (MapIndex index : *path) fingerprint = (fingerprint ^ static_cast<std::uint64_t>(index)) * 1099511628211ull;
    }
  }
  EXPECT_GT(found, 100);
  EXPECT_EQ(fingerprint, 4695922736169450640ull);
}
