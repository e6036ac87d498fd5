// Placement, tile values, the tile-value cache and the object lookups of the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapTestSupport.h"
#include "platform/core/Assert.h"
#include "platform/core/Switches.h"

using namespace kelmora;
using kelmora::test::block;
using kelmora::test::Block;

namespace {

class MapGrid : public ::testing::Test {
 protected:
  void SetUp() override { test::initGrid(map, 16, 32); }
  int current(const MapPair& cell) {
    const MapPair g = map.getCellToGridCoords(cell);
    return map.getCurrentGridValue(g.x, g.y);
  }
  void setTile(const MapPair& cell, int v, bool permanent = false) {
    const MapPair g = map.getCellToGridCoords(cell);
    map.setObjectGridValue(g.x, g.y, v, permanent);
  }
  test::OpenMap map;
};

// A 2 x 3 footprint anchored at (2, 5), inside the grid.
const MapPairs kFootprint = {{2, 5}, {2, 6}, {2, 7}, {1, 5}, {1, 6}, {1, 7}};

TEST(MapPlacementHook, PlainMapRefusesEveryPlacementUnlessTheHookIsCleared) {
  Map plain;
  test::initGrid(plain, 8, 16);
  auto b = block("b", 1, 1);
  EXPECT_FALSE(plain.canPlaceObject(*b, {3, 3}));
  plain.clearPlacementFilter();
  EXPECT_TRUE(plain.canPlaceObject(*b, {3, 3}));
  EXPECT_FALSE(plain.canPlaceObject(*b, {40, 3}));  // off the grid
}

TEST(MapPlacementHook, NothingIsPlacedBeforeTheObjectGridExists) {
  test::OpenMap map;
  auto b = block("early", 1, 1);
  EXPECT_FALSE(map.addMapObject(b, {0, 0}));
  EXPECT_FALSE(map.removeMapObject(b));
  EXPECT_TRUE(map.getCloseObjects({0, 0}, {5, 5}).empty());
}

TEST_F(MapGrid, PlacingWritesPerCellValuesAndRemovingRestoresThem) {
  setTile({1, 6}, 7, true);  // an original value that is not the fill value
  auto b = block("house", 2, 3, Value::list({3, 3, 3, 4, 4, 4}));
  ASSERT_TRUE(map.addMapObject(b, {2, 5}));
  const std::vector<int> expected = {3, 3, 3, 4, 4, 4};
  for (std::size_t i = 0; i < kFootprint.size(); ++i) {
    EXPECT_EQ(current(kFootprint[i]), expected[i]);
    EXPECT_EQ(map.getObjectGridValue(kFootprint[i].x, kFootprint[i].y), expected[i]);
    EXPECT_EQ(map.getObjectOnCell(kFootprint[i]), b);
  }
  EXPECT_EQ(b->getCellPos(), (MapPair{2, 5}));
  EXPECT_EQ(b->map(), &map);
  EXPECT_EQ(b->adds, 1);
  EXPECT_TRUE(map.isOnMap(*b));

  ASSERT_TRUE(map.removeMapObject(b));
  for (const MapPair& c : kFootprint) {
    const int original = (c == MapPair{1, 6}) ? 7 : 1;
    EXPECT_EQ(current(c), original);
    EXPECT_EQ(map.getObjectGridValue(c.x, c.y), original);
    EXPECT_EQ(map.getObjectOnCell(c), nullptr);
  }
  EXPECT_EQ(b->map(), nullptr);
  EXPECT_EQ(b->removals, 1);
  EXPECT_EQ(b->layerRemovals, 1);
  EXPECT_FALSE(map.isOnMap(*b));
}

TEST_F(MapGrid, ObjectsWithoutOrWithShortPerCellValuesWriteZero) {
  auto plain = block("plain", 2, 2);
  ASSERT_TRUE(map.addMapObject(plain, {3, 3}));
  for (const MapPair& c : map.getCellIndices({3, 3}, {2, 2})) EXPECT_EQ(current(c), 0);
  auto shortList = block("short", 1, 3, Value::list({5}));
  ASSERT_TRUE(map.addMapObject(shortList, {8, 8}));
  EXPECT_EQ(current({8, 8}), 5);
  EXPECT_EQ(current({8, 9}), 0);
  EXPECT_EQ(current({8, 10}), 0);
}

TEST_F(MapGrid, EveryCellOfALargeObjectFindsItAndTheClosestSearchStaysStable) {
  auto big = block("big", 3, 3);
  auto far = std::make_shared<test::Crate>("far", MapPair{1, 1});
  ASSERT_TRUE(map.addMapObject(big, {6, 6}));
  ASSERT_TRUE(map.addMapObject(far, {12, 14}));
  for (const MapPair& c : map.getCellIndices({6, 6}, {3, 3})) EXPECT_EQ(map.getObjectOnCell(c), big);
  EXPECT_EQ(map.getObjectOnCellIndex(map.getObjectMapIndexFromCell(5, 7)), big);

  int examined = 0;
  const MapPair here = big->getRootLocation();
  auto counting = [&](const Map::ObjectRef& o) {
    if (o == big) ++examined;
    return true;
  };
  EXPECT_EQ(map.getClosestObject(&Block::staticClass(), here, counting), big);
  EXPECT_EQ(examined, 9);
  // A class filter, a predicate, and nothing that qualifies.
  EXPECT_EQ(map.getClosestObject(&test::Crate::staticClass(), here), far);
  EXPECT_EQ(map.getClosestObject(&Block::staticClass(), here, [&](const Map::ObjectRef& o) { return o != big; }), far);
  EXPECT_EQ(map.getClosestObject(&Map::staticClass(), here), nullptr);
}

TEST_F(MapGrid, FootprintTests) {
  setTile({2, 2}, 2);
  setTile({2, 3}, 1);
  setTile({1, 2}, 2);
  setTile({1, 3}, 1);
  EXPECT_TRUE(map.areGridCellsFree({2, 2}, {2, 2}));
  setTile({1, 3}, 5);
  EXPECT_FALSE(map.areGridCellsFree({2, 2}, {2, 2}));
  EXPECT_TRUE(map.areGridCellsSpecificValues({2, 2}, {2, 2}, {1, 2, 5}));
  EXPECT_FALSE(map.areGridCellsSpecificValues({2, 2}, {2, 2}, {}));
  // Tiles outside the grid are never free.
  EXPECT_FALSE(map.areGridCellsFree({1, 0}, {1, 1}));
  EXPECT_FALSE(map.areCellsInGridBounds({1, 0}, {1, 1}));
  EXPECT_TRUE(map.areCellsInGridBounds({2, 2}, {2, 2}));
  // An empty footprint.
  EXPECT_TRUE(map.areCellsFree({2, 2}, {0, 1}));
  EXPECT_FALSE(map.areCellsInGridBounds({2, 2}, {0, 1}));
  EXPECT_FALSE(map.areGridCellsFree({2, 2}, {1, 0}));
  EXPECT_FALSE(map.areGridCellsSpecificValues({2, 2}, {0, 0}, {1}));
  // Occupied cells.
  ASSERT_TRUE(map.addMapObject(block("b", 1, 1), {3, 6}));
  EXPECT_FALSE(map.isCellFree({3, 6}));
  EXPECT_FALSE(map.areCellsFree({4, 6}, {2, 1}));
  EXPECT_TRUE(map.areCellsFree({5, 6}, {2, 1}));
  EXPECT_FALSE(map.areCellsFree({5, 3}, {2, 1}));  // (4, 3) lies outside the grid
}

TEST_F(MapGrid, ConversionChangesCachedCurrentAndOriginalValues) {
  const MapPairs cells = {{2, 2}, {2, 3}, {3, 3}, {4, 4}};
  setTile({2, 2}, 5, true);            // both grids 5
  setTile({2, 3}, 5);                  // current 5, original 1
  setTile({3, 3}, 1);
  map.setObjectGridValue(map.getCellToGridCoords(3, 3).x, map.getCellToGridCoords(3, 3).y, 1);
  {
    const MapPair g = map.getCellToGridCoords(3, 3);
    map.setObjectGridValue(g.x, g.y, 5, true);
    map.setObjectGridValue(g.x, g.y, 9);  // current 9, original 5
  }
  map.convertObjectGridAtCells(cells, {{5, 1}});
  EXPECT_EQ(current({2, 2}), 1);
  EXPECT_EQ(map.getOriginalObjectGridValue({2, 2}), 1);
  EXPECT_EQ(current({2, 3}), 1);
  EXPECT_EQ(map.getObjectGridValue(2, 3), 1);
  EXPECT_EQ(current({3, 3}), 9);
  EXPECT_EQ(map.getOriginalObjectGridValue({3, 3}), 1);

  // Not permanent: the original stays. Several pairs chain on what the earlier ones left.
  setTile({4, 4}, 6, true);
  map.convertObjectGridAtCells({{4, 4}}, {{6, 7}, {7, 8}}, false);
  EXPECT_EQ(current({4, 4}), 8);
  EXPECT_EQ(map.getOriginalObjectGridValue({4, 4}), 6);
}

TEST_F(MapGrid, ConversionWritesTheSameWithOrWithoutAfterWriteActions) {
  // The same conversions on twin maps, one of which runs an (idle) action after each write: every
  // cell in and around the grid ends with the same current, original and cached value.
  test::OpenMap watched;
  test::initGrid(watched, 16, 32);
  const MapPairs area = map.getCellsInRadius({6, 12}, 14);  // repeats, and cells off the grid
  // Only the grid's own cells are painted: a value cached off the grid would leave both maps on
  // the general path.
  auto paint = [](Map& m) {
    for (double x = -4; x <= 24; ++x) {
      for (double y = -4; y <= 40; ++y) {
        if (!m.isCellInGridBounds({x, y})) continue;
        const MapPair g = m.getCellToGridCoords(x, y);
        const auto k = static_cast<std::int64_t>(x * 7 + y * 3);
        m.setObjectGridValue(g.x, g.y, static_cast<int>(((k % 4) + 4) % 4 + 5), k % 3 == 0);
      }
    }
  };
  paint(map);
  paint(watched);
  int writes = 0;
  watched.addAfterUpdateGridValueAction([&](Map&, double, double) { ++writes; });
  const std::vector<std::pair<std::vector<std::pair<int, int>>, bool>> conversions = {
      {{{5, 6}, {6, 8}}, true}, {{{8, 5}}, false}, {{{7, 5}, {5, 7}}, true}};
  for (const auto& [pairs, permanent] : conversions) {
    map.convertObjectGridAtCells(area, pairs, permanent);
    watched.convertObjectGridAtCells(area, pairs, permanent);
  }
  EXPECT_GT(writes, 0);
  for (double x = -4; x <= 24; ++x) {
    for (double y = -4; y <= 40; ++y) {
      const MapPair g = map.getCellToGridCoords(x, y);
      EXPECT_EQ(map.getCurrentGridValue(g.x, g.y), watched.getCurrentGridValue(g.x, g.y)) << x << "," << y;
      EXPECT_EQ(map.getOriginalObjectGridValue({x, y}), watched.getOriginalObjectGridValue({x, y})) << x << "," << y;
      EXPECT_EQ(map.getObjectGridValue(x, y), watched.getObjectGridValue(x, y)) << x << "," << y;
    }
  }
}

TEST(MapGridConversion, ConvertsEveryGivenCellWhileAnActionRefillsTheirList) {
  // The cells handed over are the map's own footprint list, or the caller's list, and an action
  // after each write refills or empties that very list: every cell first given is still converted.
  MapPairs mine;
  struct Case {
    const char* name;
    std::function<const MapPairs&(Map&)> cells;
    std::function<void(Map&)> action;
  };
  const Case cases[] = {
      {"the map's footprint list", [](Map& m) -> const MapPairs& { return m.getCellIndices({2, 5}, {2, 3}); },
       [](Map& m) { m.getCellIndices({9, 9}, {1, 1}); }},
      {"the caller's list", [&](Map&) -> const MapPairs& { return mine = kFootprint; }, [&](Map&) { mine.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::OpenMap map;
    test::initGrid(map, 16, 32);
    auto grid = [&](const MapPair& cell) { return map.getCellToGridCoords(cell.x, cell.y); };
    for (const MapPair& cell : kFootprint) map.setObjectGridValue(grid(cell).x, grid(cell).y, 5);
    map.addAfterUpdateGridValueAction([&](Map& m, double, double) { c.action(m); });
    map.convertObjectGridAtCells(c.cells(map), {{5, 1}});
    for (const MapPair& cell : kFootprint) {
      EXPECT_EQ(map.getCurrentGridValue(grid(cell).x, grid(cell).y), 1) << cell.x << "," << cell.y;
    }
  }
}

TEST_F(MapGrid, ConversionSkipsCellsWithoutACachedValueInTheCurrentGrid) {
  Map raw;
  raw.clearPlacementFilter();
  raw.initMapObjectGrid({}, {8, 16}, {128, 96}, MapBox{{0, 0}, {50, 50}}, 5, 5);  // no initGrid
  raw.convertObjectGridAtCells({{2, 2}}, {{5, 1}});
  const MapPair g = raw.getCellToGridCoords(2, 2);
  EXPECT_EQ(raw.getCurrentGridValue(g.x, g.y), 5);
  EXPECT_EQ(raw.getOriginalObjectGridValue({2, 2}), 1);
}

TEST_F(MapGrid, InitGridMirrorsTheCurrentGrid) {
  Map map;
  map.initMapObjectGrid({}, {16, 32}, {128, 96}, MapBox{{0, 24}, {32, 32}}, 5, 3);
  EXPECT_FALSE(map.getObjectGridValue(0, 0).has_value());
  map.initGrid();
  for (int gy = 1; gy <= 32; ++gy) {
    for (int gx = 1; gx <= 16; ++gx) {
      const MapPair c = map.getGridToCellCoords(gx, gy);
      ASSERT_EQ(map.getObjectGridValue(c.x, c.y), 3);
    }
  }
  EXPECT_FALSE(map.getObjectGridValue(1, 0).has_value());
  EXPECT_EQ(map.getGridValues().size(), 16u * 32u);
}

TEST_F(MapGrid, InitGridAgainForgetsWhatTheGridNoLongerHolds) {
  // A cell off the grid taken into the cache, and a tile written since: a second initGrid gives
  // the cache of a first one on the grid as it is now.
  const MapPair outside = map.getGridToCellCoords(40, 3);
  map.setObjectGridValue(40, 3, 7);
  ASSERT_EQ(map.getObjectGridValue(outside.x, outside.y), 7);
  const MapPair tile = map.getGridToCellCoords(4, 6);
  map.setObjectGridValue(4, 6, 9);
  map.initGrid();
  EXPECT_FALSE(map.getObjectGridValue(outside.x, outside.y).has_value());
  EXPECT_EQ(map.getObjectGridValue(tile.x, tile.y), 9);
  EXPECT_EQ(map.getGridValues().size(), 16u * 32u);

  // Another grid size: only its own cells.
  test::initGrid(map, 8, 8, 2);
  EXPECT_EQ(map.getGridValues().size(), 8u * 8u);
  const MapPair corner = map.getGridToCellCoords(8, 8);
  EXPECT_EQ(map.getObjectGridValue(corner.x, corner.y), 2);
}

TEST_F(MapGrid, TileDataIsReadTopRowFirst) {
  // 2 x 3 grid: the list's first row is the top row (gy = 3).
  Map small;
  small.initMapObjectGrid(Value::list({1, 2, 3, 4, 5, 6}), {2, 3}, {128, 96}, MapBox{{0, 0}, {9, 9}});
  std::vector<GridValue> written;
  EXPECT_EQ(small.getCurrentGridValue(1, 3), 1);
  EXPECT_EQ(small.getCurrentGridValue(2, 3), 2);
  EXPECT_EQ(small.getCurrentGridValue(1, 2), 3);
  EXPECT_EQ(small.getCurrentGridValue(2, 1), 6);
  EXPECT_EQ(small.getOriginalObjectGridValue(small.getGridToCellCoords(2, 1)), 6);
  EXPECT_EQ(small.getCurrentGridValue(3, 1), 0);  // outside
}

TEST_F(MapGrid, PreviewValuesAreSavedAndWrittenBack) {
  setTile({1, 7}, 2, true);
  const std::vector<GridValue> saved = map.getObjectGridValues({2, 5}, {2, 3});
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(saved[5].value, 2);
  EXPECT_EQ(&map.getObjectGridValues({2, 5}, {2, 3}), &map.getObjectGridValues({0, 0}, {1, 1}));
  auto preview = block("preview", 2, 3);
  preview->setCellPos({2, 5});
  map.setObjectGrid(*preview, 9, false);
  EXPECT_EQ(current({1, 7}), 9);
  EXPECT_EQ(map.getObjectGridValue(1, 7), 2);  // the cache was not asked to follow
  map.setObjectGridValues(saved);
  for (const MapPair& c : kFootprint) EXPECT_EQ(current(c), (c == MapPair{1, 7} ? 2 : 1));
}

TEST_F(MapGrid, AfterUpdateActionsSeeEveryTileWrite) {
  std::vector<MapPair> seen;
  map.addAfterUpdateGridValueAction([&](Map& m, double gx, double gy) {
    EXPECT_EQ(&m, &map);
    seen.push_back({gx, gy});
  });
  auto b = block("b", 2, 1);
  ASSERT_TRUE(map.addMapObject(b, {3, 3}));
  EXPECT_EQ(seen, (std::vector<MapPair>{map.getCellToGridCoords(3, 3), map.getCellToGridCoords(2, 3)}));
  seen.clear();
  map.removeMapObject(b);
  EXPECT_EQ(seen.size(), 2u);
  seen.clear();
  map.setObjectGridValue(2, 2, 4);
  EXPECT_EQ(seen, (std::vector<MapPair>{{2, 2}}));
}

TEST_F(MapGrid, ObjectsBelowACell) {
  auto left = block("left", 1, 1), mid = block("mid", 1, 1), right = block("right", 1, 1), low = block("low", 1, 1);
  auto behind = block("behind", 1, 1);
  ASSERT_TRUE(map.addMapObject(left, {4, 7}));
  ASSERT_TRUE(map.addMapObject(mid, {5, 8}));
  ASSERT_TRUE(map.addMapObject(right, {6, 9}));
  ASSERT_TRUE(map.addMapObject(low, {6, 7}));     // one step down the screen from the centre cell
  ASSERT_TRUE(map.addMapObject(behind, {5, 9}));  // above it
  EXPECT_EQ(map.getObjectsBelowCell({5, 8}), (std::vector<Map::ObjectRef>{left, mid, right}));
  EXPECT_EQ(map.getObjectsBelowCell({5, 8}, 2), (std::vector<Map::ObjectRef>{left, mid, low, right}));
  EXPECT_EQ(map.getObjectsBelowCell({5, 8}, 1, &test::Crate::staticClass()), std::vector<Map::ObjectRef>{});
  EXPECT_EQ(map.getObjectsBelowCell({5, 8}, 1, nullptr, 1), (std::vector<Map::ObjectRef>{mid}));
}

TEST_F(MapGrid, CloseObjectsComeFromTheBoundedIndex) {
  Map bounded;
  bounded.clearPlacementFilter();
  bounded.initMapObjectGrid({}, {16, 32}, {128, 96}, MapBox{{0, 10}, {4, 4}});
  bounded.initGrid();
  auto near = block("near", 1, 1), edge = block("corner", 1, 1), outside = block("outside", 1, 1);
  ASSERT_TRUE(bounded.addMapObject(near, {0, 10}));
  ASSERT_TRUE(bounded.addMapObject(edge, {3, 13}));
  ASSERT_TRUE(bounded.addMapObject(outside, {5, 10}));  // beyond the index: placed all the same
  EXPECT_EQ(bounded.getObjectOnCell({5, 10}), outside);
  EXPECT_EQ(bounded.getCloseObjects({0, 10}, {5, 5}), (std::vector<Map::ObjectRef>{near, edge}));
  std::vector<Map::ObjectRef> list{outside};
  EXPECT_EQ(&bounded.getCloseObjects({3, 13}, {1, 1}, list), &list);
  EXPECT_EQ(list, (std::vector<Map::ObjectRef>{outside, edge}));
  bounded.removeMapObject(edge);
  EXPECT_EQ(bounded.getCloseObjects({0, 10}, {5, 5}), (std::vector<Map::ObjectRef>{near}));
}

TEST_F(MapGrid, CallbacksOnePerReferenceInOrder) {
  std::vector<std::string> calls;
  map.addMapObjectAddCallback("a", [&](const Map::ObjectRef& o) { calls.push_back("a1 " + o->getId().toString()); });
  map.addMapObjectAddCallback("b", [&](const Map::ObjectRef&) { calls.push_back("b"); });
  map.addMapObjectAddCallback("a", [&](const Map::ObjectRef&) { calls.push_back("a2"); });
  map.addMapObjectRemovalCallback("r", [&](const Map::ObjectRef& o) {
    // Removal callbacks run while the object still knows its map.
    calls.push_back(std::string("r ") + (static_cast<Block&>(*o).map() ? "attached" : "detached"));
  });
  auto b = block("x", 1, 1);
  map.addMapObject(b, {2, 2});
  map.removeMapObject(b);
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b", "r attached"}));
  calls.clear();
  map.removeMapObjectAddCallback("a");
  map.removeMapObjectRemovalCallback("r");
  map.addMapObject(b, {2, 2});
  map.removeMapObject(b);
  EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

// Without the debug switch a refused placement goes on, but never over another object's cells.
TEST_F(MapGrid, ReleasePlacementNeverTakesAnotherObjectsCells) {
  Assertions::installSwitch();
  auto first = block("first", 2, 2, Value::list({3, 3, 3, 3}));
  auto second = block("second", 2, 2, Value::list({4, 4, 4, 4}));
  ASSERT_TRUE(map.addMapObject(first, {5, 5}));
  EXPECT_FALSE(map.addMapObject(second, {6, 6}));  // overlaps (5, 6)
  EXPECT_FALSE(map.isOnMap(*second));
  for (const MapPair& c : map.getCellIndices({5, 5}, {2, 2})) {
    EXPECT_EQ(map.getObjectOnCell(c), first);
    EXPECT_EQ(current(c), 3);
  }
  EXPECT_EQ(current({6, 6}), 1);
  EXPECT_EQ(second->adds, 0);

  // A refused hook alone does not stop it (the plain map refuses everything).
  Map plain;
  test::initGrid(plain, 8, 16);
  auto lone = block("lone", 1, 1);
  EXPECT_TRUE(plain.addMapObject(lone, {2, 2}));
  EXPECT_FALSE(plain.addMapObject(lone, {3, 3}));  // already on the map
  EXPECT_EQ(lone->getCellPos(), (MapPair{2, 2}));
}

// The overlap guard reads the cells at the asked anchor; the object then covers the cells of
// the position and size it reads back once placed, whatever they are.
TEST_F(MapGrid, PlacementCoversTheCellsTheObjectReadsBack) {
  class Snapping : public Block {
   public:
    using Block::Block;
    // Snaps one cell along x, and grows on being placed, as a subclass may.
    void setCellPos(const MapPair& cell) override { Block::setCellPos({cell.x + 1, cell.y}); }
    MapPair getCellSize() const override { return getCellPos().x > 0 ? MapPair{2, 2} : MapPair{1, 1}; }
  };
  auto snapping = std::make_shared<Snapping>("snapping", MapPair{1, 1}, Value::list({7, 7, 7, 7}));
  ASSERT_TRUE(map.addMapObject(snapping, {4, 5}));
  EXPECT_EQ(snapping->getCellPos(), (MapPair{5, 5}));
  for (const MapPair& c : map.getCellIndices({5, 5}, {2, 2})) {
    EXPECT_EQ(map.getObjectOnCell(c), snapping);
    EXPECT_EQ(current(c), 7);
  }
  EXPECT_TRUE(map.removeMapObject(snapping));
  for (const MapPair& c : map.getCellIndices({5, 5}, {2, 2})) EXPECT_EQ(map.getObjectOnCell(c), nullptr);

  // A plain object takes exactly its own footprint.
  auto plain = block("plain", 2, 3, Value::list({2, 2, 2, 2, 2, 2}));
  ASSERT_TRUE(map.addMapObject(plain, {2, 5}));
  for (const MapPair& c : kFootprint) {
    EXPECT_EQ(map.getObjectOnCell(c), plain);
    EXPECT_EQ(current(c), 2);
  }
  EXPECT_EQ(map.getObjectOnCell({3, 5}), nullptr);
  EXPECT_EQ(map.getObjectOnCell({2, 8}), nullptr);
}

TEST_F(MapGrid, RemovingTwiceLeavesTheNextObjectAlone) {
  auto first = block("first", 2, 2);
  ASSERT_TRUE(map.addMapObject(first, {5, 5}));
  ASSERT_TRUE(map.removeMapObject(first));
  auto next = block("next", 2, 2, Value::list({6, 6, 6, 6}));
  ASSERT_TRUE(map.addMapObject(next, {5, 5}));
  EXPECT_FALSE(map.removeMapObject(first));
  for (const MapPair& c : map.getCellIndices({5, 5}, {2, 2})) {
    EXPECT_EQ(map.getObjectOnCell(c), next);
    EXPECT_EQ(current(c), 6);
    EXPECT_EQ(map.getObjectGridValue(c.x, c.y), 6);
  }
  EXPECT_EQ(first->removals, 1);
}

TEST_F(MapGrid, DebugPlacementAssertsWithTheObjectAndTheForeignObject) {
  Assertions::installSwitch();
  ScopedSwitch debug("_DEBUG");
  ASSERT_TRUE(map.addMapObject(block("first", 1, 1), {5, 5}));
  try {
    map.addMapObject(block("second", 1, 1), {5, 5});
    FAIL() << "expected the placement assertion";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(),
                 "Obj id: second obj class: class tests.map.Block, Pos: 5,5, foreign object on pos currently:first");
  }
  Map plain;
  test::initGrid(plain, 8, 16);
  try {
    plain.addMapObject(block("third", 1, 1), {2, 2});
    FAIL() << "expected the placement assertion";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(),
                 "Obj id: third obj class: class tests.map.Block, Pos: 2,2, foreign object on pos currently:[no object]");
  }
}

// A caller that ran the placement test itself is not asked again under the debug switch; the guard
// against taking another object's cells still holds.
TEST_F(MapGrid, CheckedPlacementsSkipTheDebugAssertionButNotTheOverlapGuard) {
  Assertions::installSwitch();
  ScopedSwitch debug("_DEBUG");
  auto first = block("first", 1, 1);
  ASSERT_TRUE(map.addMapObject(first, {5, 5}));
  auto second = block("second", 1, 1);
  EXPECT_FALSE(map.addMapObject(second, {5, 5}, true, true));
  EXPECT_FALSE(map.isOnMap(*second));
  EXPECT_EQ(map.getObjectOnCell({5, 5}), first);
  // The plain map's placement test refuses everything: checked, the placement goes ahead.
  Map plain;
  test::initGrid(plain, 8, 16);
  auto third = block("third", 1, 1);
  EXPECT_TRUE(plain.addMapObject(third, {2, 2}, true, true));
  EXPECT_EQ(plain.getObjectOnCell({2, 2}), third);
}

}  // namespace

TEST_F(MapGrid, TheCacheCopyPerTileFollowsEveryWriteOfTheCache) {
  // Whatever writes the cache, the per-tile copy reads the same for every tile's cell.
  auto agrees = [&](const char* step) {
    const auto [w, h] = map.getSize();
    for (int gy = 1; gy <= h; ++gy) {
      for (int gx = 1; gx <= w; ++gx) {
        const MapPair c = map.getGridToCellCoords(gx, gy);
        const Map::CellTile tile = map.getCellTile(static_cast<std::int64_t>(c.x), static_cast<std::int64_t>(c.y));
        ASSERT_GE(tile.slot, 0) << step;
        const std::optional<int> cached = map.getObjectGridValue(c.x, c.y);
        ASSERT_EQ(map.getObjectGridValueAtSlot(tile.slot), cached.value_or(Map::NO_GRID_VALUE))
            << step << " at " << c.x << "," << c.y;
      }
    }
  };
  agrees("initGrid");
  setTile({3, 4}, 5);
  agrees("setObjectGridValue");
  auto block = std::make_shared<test::Block>("b", MapPair{2, 3}, Value::list({7, 7, 7, 7, 7, 7}));
  ASSERT_TRUE(map.addMapObject(block, {2, 5}));
  agrees("placing");
  map.convertObjectGridAtCells({{3, 4}}, {{5, 6}});
  agrees("conversion");
  map.removeMapObject(block);
  agrees("removing");
  EXPECT_FALSE(map.cachesCellsOutsideTiles());
  map.initGrid();
  agrees("initGrid again");
}

TEST(MapGridReload, RemovingObjectsLeavesWhatItLeavesWithOrWithoutAfterWriteActions) {
  // Twin maps, one running an (idle) action after each tile write: objects placed over painted
  // tiles and then removed newest first, as a colony teardown takes them, must leave every cell
  // in and around the grid with the same object, current, original and cached value, and so must
  // the next initGrid and a second placement of the same objects. A grid wider than tall has
  // columns whose cells wrap onto other tiles.
  struct Size {
    int w, h;
  };
  struct Placed {
    const char* id;
    double w, h;
    MapPair at;
  };
  const std::vector<Placed> objects = {
      // the hall stands partly off the grid (cells kept outside the tiles)
      {"house", 2, 3, {3, 5}}, {"road", 1, 1, {6, 9}}, {"hall", 3, 2, {9, 4}}, {"corner", 1, 2, {1, 1}}};
  for (const Size& size : {Size{16, 32}, Size{24, 8}}) {
    SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
    test::OpenMap map, watched;
    test::initGrid(map, size.w, size.h);
    test::initGrid(watched, size.w, size.h);
    for (test::OpenMap* m : {&map, &watched}) {
      for (int gy = 1; gy <= size.h; ++gy) {
        for (int gx = 1; gx <= size.w; ++gx) {
          const int k = gx * 7 + gy * 3;
          if (k % 5 == 0) m->setObjectGridValue(gx, gy, k % 4 + 5, k % 3 == 0);
        }
      }
      m->initGrid();
    }
    int writes = 0;
    watched.addAfterUpdateGridValueAction([&](Map&, double, double) { ++writes; });
    auto placeAll = [&](test::OpenMap& m) {
      std::vector<std::shared_ptr<Block>> placed;
      for (const Placed& o : objects) {
        auto b = block(o.id, o.w, o.h, Value::list({9, 8, 7, 6, 5, 4}));
        if (m.addMapObject(b, o.at)) placed.push_back(b);
      }
      return placed;
    };
    auto removeAll = [](test::OpenMap& m, std::vector<std::shared_ptr<Block>>& placed) {
      for (auto it = placed.rbegin(); it != placed.rend(); ++it) ASSERT_TRUE(m.removeMapObject(*it));
      placed.clear();
    };
    auto agree = [&](const char* step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(map.getGridValues(), watched.getGridValues());
      EXPECT_EQ(map.cachesCellsOutsideTiles(), watched.cachesCellsOutsideTiles());
      for (double x = -4; x <= size.w + 8; ++x) {
        for (double y = -4; y <= size.h + 8; ++y) {
          const MapPair g = map.getCellToGridCoords(x, y);
          ASSERT_EQ(map.getCurrentGridValue(g.x, g.y), watched.getCurrentGridValue(g.x, g.y)) << x << "," << y;
          ASSERT_EQ(map.getOriginalObjectGridValue({x, y}), watched.getOriginalObjectGridValue({x, y})) << x << "," << y;
          ASSERT_EQ(map.isCellFree(x, y), watched.isCellFree(x, y)) << x << "," << y;
          ASSERT_EQ(map.getObjectOnCell({x, y}) != nullptr, watched.getObjectOnCell({x, y}) != nullptr) << x << "," << y;
          const Map::CellTile tile = map.getCellTile(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
          if (tile.slot < 0) continue;
          ASSERT_EQ(map.getObjectGridValueAtSlot(tile.slot), watched.getObjectGridValueAtSlot(tile.slot)) << x << "," << y;
        }
      }
    };
    auto first = placeAll(map), twin = placeAll(watched);
    ASSERT_EQ(first.size(), objects.size());
    ASSERT_EQ(twin.size(), objects.size());
    agree("placed");
    removeAll(map, first);
    removeAll(watched, twin);
    EXPECT_GT(writes, 0);
    agree("removed");
    EXPECT_TRUE(map.getCloseObjects({0, 0}, {100, 100}).empty());
    for (const Placed& o : objects) EXPECT_EQ(map.getObjectOnCell(o.at), nullptr) << o.id;
    map.initGrid();
    watched.initGrid();
    agree("initGrid");
    first = placeAll(map);
    twin = placeAll(watched);
    EXPECT_EQ(first.size(), objects.size());
    agree("placed again");
    removeAll(map, first);
    removeAll(watched, twin);
    agree("removed again");
  }
}

TEST(MapGridReload, InitGridOverTheSameGridReadsTheTilesAsTheyAreNow) {
  // A load places objects without the cache and builds it once at the end (initGrid again on a
  // grid whose cache already holds every cell): the cache, its per-tile copy and whether it holds
  // cells that are no tile's own must come out as a first pass over that grid gives them. A grid
  // wider than tall has columns whose cells wrap onto other tiles.
  struct Case {
    int w, h;
  };
  for (const Case& size : {Case{16, 32}, Case{24, 8}}) {
    SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
    test::OpenMap map;
    test::initGrid(map, size.w, size.h);
    const bool outsideAtFirst = map.cachesCellsOutsideTiles();
    auto b = block("b", 2, 3, Value::list({7, 6, 5, 4, 3, 2}));
    ASSERT_TRUE(map.addMapObject(b, {3, 5}, false));
    map.setObjectGridValue(2, 2, 9);
    map.initGrid();

    test::OpenMap fresh;
    test::initGrid(fresh, size.w, size.h);
    ASSERT_TRUE(fresh.addMapObject(block("b", 2, 3, Value::list({7, 6, 5, 4, 3, 2})), {3, 5}, false));
    fresh.setObjectGridValue(2, 2, 9);
    // A cache that has to be made anew (a cell off the grid entered it) is the first pass.
    fresh.setObjectGridValue(size.w + 5, 2, 1);
    fresh.initGrid();

    EXPECT_EQ(map.getGridValues(), fresh.getGridValues());
    EXPECT_EQ(map.cachesCellsOutsideTiles(), outsideAtFirst);
    EXPECT_EQ(fresh.cachesCellsOutsideTiles(), outsideAtFirst);
    for (int gy = 1; gy <= size.h; ++gy) {
      for (int gx = 1; gx <= size.w; ++gx) {
        const MapPair c = map.getGridToCellCoords(gx, gy);
        ASSERT_EQ(map.getObjectGridValue(c.x, c.y), map.getCurrentGridValue(gx, gy)) << gx << "," << gy;
        const Map::CellTile tile = map.getCellTile(static_cast<std::int64_t>(c.x), static_cast<std::int64_t>(c.y));
        if (tile.slot < 0) continue;
        ASSERT_EQ(map.getObjectGridValueAtSlot(tile.slot), fresh.getObjectGridValueAtSlot(tile.slot)) << gx << "," << gy;
      }
    }
  }
}

TEST(MapGridReload, InitGridAfterAnyMixOfWritesReadsTheTilesAsAFirstPassDoes) {
  // initGrid passes over a cache that every write since kept in step with the grid; any write that
  // leaves the two apart must make it read the grid again. Each mix runs on a map whose cache was
  // built, and on a fresh one forced into a first pass; both must end alike.
  using Step = std::function<void(test::OpenMap&)>;
  const Step place = [](test::OpenMap& m) {
    ASSERT_TRUE(m.addMapObject(block("p", 2, 3, Value::list({7, 6, 5, 4, 3, 2})), {3, 5}));
  };
  const Step placeUncached = [](test::OpenMap& m) {
    ASSERT_TRUE(m.addMapObject(block("u", 1, 2, Value::list({8, 9})), {6, 9}, false));
  };
  const Step removeAll = [](test::OpenMap& m) {
    for (const MapPair& at : std::vector<MapPair>{{3, 5}, {6, 9}}) {
      if (auto o = m.getObjectOnCell(at)) m.removeMapObject(o);
    }
  };
  const Step convert = [](test::OpenMap& m) { m.convertObjectGridAtCells({{3, 5}, {4, 4}, {6, 9}}, {{1, 4}, {7, 1}}); };
  const Step setValue = [](test::OpenMap& m) { m.setObjectGridValue(2, 2, 9); };
  const Step initGrid = [](test::OpenMap& m) { m.initGrid(); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"placed and removed with the cache", {place, removeAll}},
      {"placed, converted, initGrid, removed", {place, convert, initGrid, removeAll}},
      {"placed without the cache", {place, placeUncached}},
      {"placed without the cache, then removed", {placeUncached, initGrid, removeAll, place}},
      {"a tile set by grid position", {place, initGrid, setValue}},
      {"converted after a set", {setValue, initGrid, convert, place}},
  };
  struct Size {
    int w, h;
  };
  for (const Size& size : {Size{16, 32}, Size{24, 8}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << ": " << c.name);
      test::OpenMap map, fresh;
      test::initGrid(map, size.w, size.h);
      test::initGrid(fresh, size.w, size.h);
      for (const Step& step : c.steps) {
        step(map);
        step(fresh);
      }
      map.initGrid();
      fresh.setObjectGridValue(size.w + 5, 2, 1);  // off the grid: the next pass is a first one
      fresh.initGrid();
      EXPECT_EQ(map.getGridValues(), fresh.getGridValues());
      EXPECT_EQ(map.cachesCellsOutsideTiles(), fresh.cachesCellsOutsideTiles());
      for (int gy = 1; gy <= size.h; ++gy) {
        for (int gx = 1; gx <= size.w; ++gx) {
          const MapPair cell = map.getGridToCellCoords(gx, gy);
          const Map::CellTile tile =
              map.getCellTile(static_cast<std::int64_t>(cell.x), static_cast<std::int64_t>(cell.y));
          if (tile.slot < 0) continue;
          ASSERT_EQ(map.getObjectGridValueAtSlot(tile.slot), fresh.getObjectGridValueAtSlot(tile.slot))
              << gx << "," << gy;
        }
      }
    }
  }
}

TEST(MapGridCells, EveryCellIsPlacedFoundAndFreedWhereTheConversionsNameIt) {
  // One 1 x 1 object at a time on every whole cell around the grid, then at cells that are not
  // whole or lie far off: the object map, the tile values, the cache and its per-tile copy must
  // answer as the conversions say. The tiles' own cells go first, while the cache holds just the
  // grid's cells; a cell off the grid then enters it. A grid wider than tall has whole cells in
  // the grid whose object-map index wraps onto another tile.
  struct Case {
    int w, h;
  };
  for (const Case& size : {Case{16, 32}, Case{24, 8}, Case{7, 13}}) {
    SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
    test::OpenMap map;
    test::initGrid(map, size.w, size.h);
    MapPairs own, others;
    for (int x = -size.h / 2 - 3; x <= size.w + 3; ++x) {
      for (int y = -3; y <= size.w + size.h / 2 + 3; ++y) {
        const Map::CellTile tile = map.getCellTile(x, y);
        (tile.slot >= 0 ? own : others).push_back({double(x), double(y)});
      }
    }
    ASSERT_EQ(own.size(), static_cast<std::size_t>(std::min(size.w, size.h - 1) * size.h));
    for (const MapPair& odd : MapPairs{{2.5, 3}, {3, 4.5}, {-0.5, -0.5}, {1e12, 3}, {-1e10, 5}, {4, 3e9}}) {
      others.push_back(odd);
    }
    MapPairs cells = own;
    cells.insert(cells.end(), others.begin(), others.end());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const MapPair c = cells[i];
      SCOPED_TRACE(testing::Message() << "cell " << c.x << "," << c.y);
      // The geometry as the map documents it.
      const MapPair g{std::floor((c.x + c.y) / 2) + 1, c.y - c.x + 1};
      const bool inGrid = g.x == std::floor(g.x) && g.y == std::floor(g.y) && g.x >= 1 && g.x <= size.w && g.y >= 1 &&
                          g.y <= size.h;
      const auto index = static_cast<MapIndex>(std::floor(size.h * g.y + g.x));
      ASSERT_EQ(map.getCellToGridCoords(c), g);
      ASSERT_EQ(map.getObjectMapIndexFromCell(c), index);
      ASSERT_EQ(map.isCellInGridBounds(c), inGrid);
      ASSERT_EQ(map.isGridPosInBounds(g.x, g.y), inGrid);
      // The tile an index names: its remainder and quotient by the row count, rounded down.
      const MapIndex column = ((index % size.h) + size.h) % size.h, row = (index - column) / size.h;
      const std::int64_t indexTile =
          column >= 1 && column <= size.w && row >= 1 && row <= size.h ? (row - 1) * size.w + (column - 1) : -1;
      ASSERT_EQ(map.getTileSlot(index), indexTile);
      // The object map keeps the cell at its index's tile, which for a wrapping index is not the
      // tile whose value the cell has: that tile then stays free.
      const std::int64_t ownTile = inGrid ? static_cast<std::int64_t>((g.y - 1) * size.w + (g.x - 1)) : -1;
      const bool takesItsTile = inGrid && indexTile == ownTile;
      ASSERT_EQ(map.isCellFree(c), inGrid);
      auto b = block("b", 1, 1, Value::list({7}));
      ASSERT_TRUE(map.addMapObject(b, c, true, true));
      ASSERT_EQ(map.getObjectOnCellIndex(index), b);
      ASSERT_EQ(map.getObjectOnCell(c), b);
      ASSERT_EQ(map.isCellFree(c), inGrid && !takesItsTile);
      // The refusal logs a line: asked of a sample, and of the odd cells at the end.
      if (i % 16 == 0 || i + 6 >= cells.size()) {
        ASSERT_FALSE(map.addMapObject(block("other", 1, 1), c, true, true)) << "the cell is taken";
      }
      ASSERT_EQ(map.getCurrentGridValue(g.x, g.y), inGrid ? 7 : 0);
      ASSERT_EQ(map.getObjectGridValue(c.x, c.y), inGrid ? 7 : 0);
      if (i < own.size()) {
        ASSERT_TRUE(takesItsTile);
        ASSERT_EQ(map.getObjectGridValueAtSlot(ownTile), 7);
      }
      ASSERT_TRUE(map.removeMapObject(b));
      ASSERT_EQ(map.getObjectOnCell(c), nullptr);
      ASSERT_EQ(map.isCellFree(c), inGrid);
      ASSERT_EQ(map.getCurrentGridValue(g.x, g.y), inGrid ? 1 : 0);
      ASSERT_EQ(map.getObjectGridValue(c.x, c.y), inGrid ? 1 : 0);
    }
    EXPECT_TRUE(map.cachesCellsOutsideTiles());
  }
}

namespace {

// A removed object keeps no reference of the map's: alone, among others, or in a bulk removal
// (where the tree lets go when it ends), the caller's is the last one, and the removal hooks ran
// while the object was alive.
TEST_F(MapGrid, ARemovalLeavesTheCallersReferenceTheLastOne) {
  struct Case {
    const char* name;
    bool bulk;
    int removed;  // index of the object removed, in placement order
  };
  const std::vector<Case> cases = {
      {"alone, the last placed", false, 2}, {"alone, the first placed", false, 0},
      {"in a bulk, the last placed", true, 2}, {"in a bulk, the middle one", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::OpenMap m;
    test::initGrid(m, 16, 32);
    std::vector<std::shared_ptr<Block>> placed = {block("a", 1, 1), block("b", 2, 2), block("c", 1, 2)};
    const std::vector<MapPair> at = {{2, 3}, {6, 8}, {10, 4}};
    for (std::size_t i = 0; i < placed.size(); ++i) ASSERT_TRUE(m.addMapObject(placed[i], at[i]));
    std::shared_ptr<Block> gone = placed[static_cast<std::size_t>(c.removed)];
    placed[static_cast<std::size_t>(c.removed)].reset();
    if (c.bulk) m.beginBulkRemoval();
    ASSERT_TRUE(m.removeMapObject(gone));
    EXPECT_EQ(gone->removals, 1);
    EXPECT_EQ(gone->layerRemovals, 1);
    EXPECT_EQ(gone->map(), nullptr);
    EXPECT_FALSE(m.isOnMap(*gone));
    EXPECT_EQ(m.getObjectOnCell(gone->getCellPos()), nullptr);
    if (c.bulk) m.endBulkRemoval();
    EXPECT_EQ(gone.use_count(), 1);
    // The others stay placed, found on their cells and by the tree.
    for (const auto& other : placed) {
      if (!other) continue;
      EXPECT_TRUE(m.isOnMap(*other));
      EXPECT_EQ(m.getObjectOnCell(other->getCellPos()), other);
      const auto near = m.getCloseObjects(other->getCellPos(), {0.5, 0.5});
      EXPECT_NE(std::find(near.begin(), near.end(), other), near.end());
    }
    EXPECT_FALSE(m.removeMapObject(gone));
  }
}

}  // namespace
