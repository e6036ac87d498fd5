// Reachability on the colony map: the flood's diagonal steps and early stop on a small fixture,
// the access flags it writes, its cells per frame by building count and the peep controller's
// pause while it spreads over frames, and the path costs the walkers' one path finder takes
// from it.
#include "game/colony/special/ReachController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/workers/peeps/PeepController.h"
#include "game/colony/roads/RoadController.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Engine.h"

namespace korvane::test {
namespace {

using Store = fakes::FakeWarehouse;
using kelmora::MapIndex;

struct ReachTest : ColonyTest {
  explicit ReachTest(int size = 20) : ReachTest(size, size) {}
  ReachTest(int width, int height) {
    const Value shipped = bundleConfig("buildings");
    Value roads = Value::table();
    for (const char* type : {"sand_road", "cement_road", "tech_road"}) roads.set(type, shipped[type]);
    kelmora::config().set("buildings", roads);
    auto controller = std::make_shared<MapController>();
    const double w = width, h = height, n = std::max(w, h);
    controller->getMap()->initMapObjectGrid({}, {w, h}, {128, 96}, kelmora::MapBox{{0, n / 2}, {2 * n, 2 * n}}, 5,
                                            BuildingMap::TILES::Buildable);
    controller->getMap()->initGrid();
    game().setMapController(controller);
    player();
  }
  BuildingMap& map() { return *game().getMapController()->getMap(); }
  ReachController& reach() { return *map().getReachController(); }
  MapIndex index(const MapPair& c) { return map().getObjectMapIndexFromCell(c.x, c.y); }
  void setKind(const MapPair& c, int kind) {
    const MapPair g = map().getCellToGridCoords(c.x, c.y);
    map().setObjectGridValue(g.x, g.y, kind);
  }
  // Every tile of the grid to the kind.
  void fill(int kind) {
    const auto [w, h] = map().getSize();
    for (int gy = 1; gy <= h; ++gy) {
      for (int gx = 1; gx <= w; ++gx) map().setObjectGridValue(gx, gy, kind);
    }
  }
  // A fake building off to the side whose access cells are the given ones, all 0.
  std::shared_ptr<Store> building(const std::string& id, MapPair cell, std::initializer_list<MapPair> access) {
    auto b = place<Store>(id, cell);
    for (const MapPair& c : access) b->surroundingCells.set(static_cast<double>(index(c)), 0);
    return b;
  }
  Value flag(const std::shared_ptr<Store>& b, const MapPair& c) { return b->surroundingCells[static_cast<double>(index(c))]; }
  PeepController& peeps() { return *game().getPeepController(); }
};

TEST_F(ReachTest, TheFloodStepsDiagonallyBetweenBlockedCellsAndStopsAtTheLastAccessCell) {
  // A corridor east along y = 10 from (2, 10) to (5, 10), a diagonal step up to (6, 11) between
  // the blocked (6, 10) and (5, 11), and on east to (12, 11); everything else blocked.
  fill(BuildingMap::TILES::None);
  for (double x = 2; x <= 5; ++x) setKind({x, 10}, BuildingMap::TILES::Buildable);
  for (double x = 6; x <= 12; ++x) setKind({x, 11}, BuildingMap::TILES::Walkable);
  map().getRoadController()->load(
      Value::record({{std::to_string(index({3, 10})), 2}, {std::to_string(index({10, 11})), 3}}));
  auto store = building("store", {15, 18}, {{8, 11}, {30, 3}});
  store->calls = {};

  reach().start({2, 10}, false, true);
  EXPECT_FALSE(reach().isFlooding());
  EXPECT_TRUE(reach().isFilled({6, 11})) << "entered diagonally";
  EXPECT_TRUE(reach().isFilled({8, 11}));
  EXPECT_FALSE(reach().isFilled({9, 11})) << "pushed, but the flood stopped at the last access cell";
  EXPECT_FALSE(reach().isFilled({12, 11}));
  EXPECT_EQ(reach().getFilledCount(), 7u) << "(2..5, 10) and (6..8, 11)";
  EXPECT_EQ(reach().getAccessCellCount(), 1) << "the blocked access cell does not count";
  EXPECT_DOUBLE_EQ(reach().getFilledIndex(index({3, 10})), 1.5) << "a reached cement road";
  EXPECT_DOUBLE_EQ(reach().getFilledIndex(index({10, 11})), 1) << "a road beyond the stop costs as bare ground";
  EXPECT_DOUBLE_EQ(reach().getFilled({4, 10}), 1);

  EXPECT_EQ(flag(store, {8, 11}), Value(1));
  EXPECT_EQ(flag(store, {30, 3}), Value(0));
  EXPECT_EQ(store->calls.count("checkIsReachable"), 1u);
  EXPECT_FALSE(peeps().isPaused());

  // Flood after flood (more than the working tables and the reached map number before they are
  // emptied) reaches the same cells and flags; emptying the working marks, which share each tile
  // with the reached map, leaves the reached cells as they are, and a cell marked before a flood
  // that does not reach it reads unreached after it, however many floods later.
  reach().markFilled({4, 15}, 2);
  for (int flood = 0; flood < 600; ++flood) {
    store->surroundingCells.set(static_cast<double>(index({8, 11})), 0);
    reach().markFilled({4, 14}, 3);
    ASSERT_TRUE(reach().isFilled({4, 14})) << "flood " << flood;
    reach().start({2, 10}, false, true);
    ASSERT_FALSE(reach().isFilled({4, 14})) << "flood " << flood;
    ASSERT_DOUBLE_EQ(reach().getFilled({4, 14}), 1) << "flood " << flood;
    ASSERT_FALSE(reach().isFilled({4, 15})) << "flood " << flood;
    ASSERT_EQ(reach().getFilledCount(), 7u) << "flood " << flood;
    ASSERT_TRUE(reach().isFilled({6, 11}) && reach().isFilled({8, 11})) << "flood " << flood;
    ASSERT_DOUBLE_EQ(reach().getFilledIndex(index({3, 10})), 1.5) << "flood " << flood;
    ASSERT_EQ(reach().getReachedAccessCellCount(), 1) << "flood " << flood;
    ASSERT_FALSE(reach().isFilled({9, 11})) << "flood " << flood;
    ASSERT_EQ(flag(store, {8, 11}), Value(1)) << "flood " << flood;
  }
}

// The multiply that stands for the index's division by the grid's height: exact for every 32-bit
// number, at the edges of each quotient and of the range, for small, odd, power-of-two and the
// largest divisors.
TEST(RowDividerTest, TheQuotientIsThatOfAPlainDivision) {
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t divisors[] = {1, 2, 3, 7, 10, 40, 96, 97, 128, 641, 1000, 6700417, 65535, 65536, 65537,
                                    0x7FFFFFFF, 0x80000000, 0x80000001, kTop - 1, kTop};
  std::mt19937 random(7);
  for (const std::uint32_t d : divisors) {
    SCOPED_TRACE("divisor " + std::to_string(d));
    const RowDivider rows(d);
    std::vector<std::uint32_t> numbers{0, 1, 2, kTop, kTop - 1, kTop - d, kTop / d * d, kTop / d * d - 1};
    for (std::uint64_t q : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{kTop / d}}) {
      for (const std::int64_t off : {-1, 0, 1}) {
        const std::uint64_t n = q * d + static_cast<std::uint64_t>(off);
        if (n <= kTop) numbers.push_back(static_cast<std::uint32_t>(n));
      }
    }
    for (int i = 0; i < 2000; ++i) numbers.push_back(static_cast<std::uint32_t>(random()));
    for (const std::uint32_t n : numbers) ASSERT_EQ(rows.quotient(n), n / d) << n;
  }
}

// A building's check may hand a later building a new table with the same keys; the later one's
// flags go into the table it holds when its turn comes, not the one the flood's start read.
TEST_F(ReachTest, AFloodsFlagsGoToTheTableEachBuildingHoldsWhenItsTurnComes) {
  struct Swapper : Store {
    using Store::Store;
    std::function<void()> onCheck;
    void checkIsReachable(bool ignoreStaff) override {
      Store::checkIsReachable(ignoreStaff);
      if (onCheck) onCheck();
    }
  };
  auto first = place<Swapper>("first", {15, 18});
  auto second = building("second", {16, 18}, {{3, 10}, {5, 12}});
  first->surroundingCells.set(static_cast<double>(index({4, 10})), 0);
  Value old = second->surroundingCells;
  first->onCheck = [&] {
    Value fresh = Value::table();
    old.tablePtr()->forEach([&](const Value& key, const Value&) { fresh.set(key, 7); });
    second->surroundingCells = fresh;
  };
  fill(BuildingMap::TILES::Buildable);

  for (const bool overFrames : {false, true}) {
    SCOPED_TRACE(overFrames ? "over frames" : "within the call");
    old = second->surroundingCells;
    reach().start({2, 10}, overFrames, true);
    for (int frames = 0; reach().isFlooding() && frames < 100; ++frames) kelmora::Engine::get().step(1.0 / 30);
    ASSERT_FALSE(reach().isFlooding());
    ASSERT_NE(second->surroundingCells.tablePtr(), old.tablePtr());
    EXPECT_EQ(flag(first, {4, 10}), Value(1));
    EXPECT_EQ(flag(second, {3, 10}), Value(1));
    EXPECT_EQ(flag(second, {5, 12}), Value(1));
    EXPECT_EQ(second->surroundingCells.tablePtr()->count(), 2u);
  }
}

TEST_F(ReachTest, WithoutPassableAccessCellsTheFloodEndsAfterItsStartCell) {
  auto walled = building("walled", {10, 12}, {{10, 11}});
  setKind({10, 11}, BuildingMap::TILES::None);
  reach().start({3, 10}, false, true);
  EXPECT_EQ(reach().getAccessCellCount(), 0);
  EXPECT_EQ(reach().getFilledCount(), 1u);
  EXPECT_TRUE(reach().isFilled({3, 10}));
  EXPECT_FALSE(reach().isFilled({4, 10}));
  EXPECT_EQ(flag(walled, {10, 11}), Value(0));

  // A start cell that is blocked gives an empty flood: every flag goes to 0.
  auto open = building("open", {14, 16}, {{13, 16}});
  open->surroundingCells.set(static_cast<double>(index({13, 16})), 1);
  setKind({3, 10}, BuildingMap::TILES::None);
  reach().start({3, 10}, false, true);
  EXPECT_EQ(reach().getFilledCount(), 0u);
  EXPECT_EQ(flag(open, {13, 16}), Value(0));
  EXPECT_EQ(open->calls.count("checkIsReachable"), 1u);
  EXPECT_EQ(walled->calls.count("checkIsReachable"), 2u) << "every building rechecks after each evaluated flood";

  // Without evaluation the flags stay as they were.
  setKind({3, 10}, BuildingMap::TILES::Buildable);
  reach().start({3, 10}, false, false);
  EXPECT_TRUE(reach().isFilled({13, 16}));
  EXPECT_EQ(flag(open, {13, 16}), Value(0));
  EXPECT_EQ(open->calls.count("checkIsReachable"), 1u);
}

TEST_F(ReachTest, AccessKeysNameTheirCellByTheWholeNumberTheyConvertTo) {
  // Saved access tables come back with text keys; a key that converts to no whole index in range
  // names index 0, which is no passable cell.
  const MapIndex at = index({8, 11});
  // The cell of the next index is blocked, so a key rounded up rather than cut names no access cell.
  setKind(map().getCellFromObjectMapIndex(at + 1), BuildingMap::TILES::None);
  struct KeyCase {
    const char* name;
    Value key;
    int flag;
    int counted;
  };
  const KeyCase cases[] = {
      {"the index", Value(static_cast<double>(at)), 1, 1},
      {"its text", Value(std::to_string(at)), 1, 1},
      {"a fraction above it", Value(static_cast<double>(at) + 0.75), 1, 1},
      {"text of a fraction above it", Value(std::to_string(at) + ".5"), 1, 1},
      {"text naming no number", Value("gate"), 0, 0},
      {"too large for an index", Value(1e19), 0, 0},
      {"too small for an index", Value(-1e19), 0, 0},
      {"infinite", Value(std::numeric_limits<double>::infinity()), 0, 0},
      {"not a number in text", Value("nan"), 0, 0},
  };
  auto store = place<Store>("store", {15, 18});
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    store->surroundingCells = Value::table();
    store->surroundingCells.set(c.key, 0);
    reach().start({3, 10}, false, true);
    EXPECT_EQ(reach().getAccessCellCount(), c.counted);
    EXPECT_EQ(store->surroundingCells.tablePtr()->rawGet(c.key), Value(c.flag));
    EXPECT_EQ(reach().isFilled({8, 11}), c.counted == 1);
  }
}

TEST_F(ReachTest, WalkersPayForEachStepByTheReachedRoadSpeedOfTheCellEntered) {
  Value roads = Value::record({{std::to_string(index({5, 10})), 2}, {std::to_string(index({5, 12})), 3}});
  map().getRoadController()->load(roads);
  // The one access cell is walled in, so the flood fills every other cell.
  auto store = building("store", {15, 16}, {{14, 16}});
  for (double x = 13; x <= 15; ++x) {
    for (double y = 15; y <= 17; ++y) {
      if (x != 14 || y != 16) setKind({x, y}, BuildingMap::TILES::None);
    }
  }
  reach().start({4, 10}, false, false);
  ASSERT_TRUE(reach().isFilled({5, 12}));
  ASSERT_TRUE(reach().isFilled({5, 10}));
  auto& finder = *reach().getPathfinder();
  struct Case {
    MapPair from, to;
    double cost;
  };
  const Case cases[] = {
      {{4, 10}, {5, 10}, 1 / 1.5},            // a side step onto reached cement
      {{4, 11}, {5, 10}, std::sqrt(2) / 1.5},  // a corner step onto it
      {{5, 10}, {4, 10}, 1},                   // off the road: bare ground
      {{4, 12}, {5, 12}, 1 / 1.8},             // reached tech road
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(finder._distance(index(c.from), index(c.to)), c.cost) << c.to.x << "," << c.to.y;
  }
  EXPECT_DOUBLE_EQ(finder._costEstimate(index({2, 10}), index({5, 14})), 7 / 1.8) << "Manhattan over the highest speed";
  EXPECT_FALSE(finder.getPath({4, 10}, {14, 16})) << "walled in";
  auto path = finder.getPath({4, 10}, {8, 12});
  ASSERT_TRUE(path);
  EXPECT_EQ(path->back(), index({8, 12}));
}

TEST_F(ReachTest, ClearingForgetsTheReachedCellsAndTheCachedPaths) {
  reach().markFilled({3, 5}, 1.5);
  reach().getPathCache()->cache("a", "b", kelmora::MapPath{1, 2});
  reach().clear();
  EXPECT_FALSE(reach().isFilled({3, 5}));
  EXPECT_DOUBLE_EQ(reach().getFilledIndex(index({3, 5})), 1);
  EXPECT_FALSE(reach().getPathCache()->getPath("a", "b"));

  // However many cells were reached (a few, or most of the grid, some more than once), none is
  // after a clear: neither those written last nor those of a flood before.
  const auto [w, h] = map().getSize();
  for (const int tiles : {3, w * h * 3 / 4, w * h}) {
    reach().start({4, 10}, false, false);
    for (int i = 0; i < tiles; ++i) {
      const MapPair c = map().getGridToCellCoords(1 + i % w, 1 + i / w);
      reach().markFilled(c, 2);
      reach().markFilled(c, 3);
    }
    reach().clear();
    std::size_t reached = 0;
    for (int gy = 1; gy <= h; ++gy) {
      for (int gx = 1; gx <= w; ++gx) reached += reach().isFilled(map().getGridToCellCoords(gx, gy));
    }
    EXPECT_EQ(reached, 0u) << tiles << " cells marked";
    EXPECT_EQ(reach().getFilledCount(), 0u);
  }
}

// The reached map keeps one speed per object-map index, whichever table holds it: on grids wider
// than tall, taller than wide and square, every index from below the first row to beyond the last
// (negative ones, tiles' own, those of the last columns that wrap onto the next row) is marked with
// a speed of its own through its cell, and each reads back its own, none another's. The largest
// grid holds more distinct speeds than a tile's byte names; marked again with one shared speed, or
// a tile's own cell with 0 (unreached), each reads that back.
TEST_F(ReachTest, EveryIndexKeepsItsOwnSpeed) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{12, 7}, {7, 12}, {9, 9}, {24, 21}}) {
    auto controller = std::make_shared<MapController>();
    const double n = std::max(w, h);
    controller->getMap()->initMapObjectGrid({}, {static_cast<double>(w), static_cast<double>(h)}, {128, 96},
                                            kelmora::MapBox{{0, n / 2}, {2 * n, 2 * n}}, 5, BuildingMap::TILES::Buildable);
    controller->getMap()->initGrid();
    game().setMapController(controller);
    reach().clear();
    const MapIndex first = -2 * h - 3, last = static_cast<MapIndex>(h) * (h + 3);
    const auto speedOf = [&](MapIndex i) { return 2 + static_cast<double>(i - first) / 1000; };
    std::size_t tiles = 0;
    for (MapIndex i = first; i <= last; ++i) {
      const MapPair cell = map().getCellFromObjectMapIndex(i);
      ASSERT_EQ(index(cell), i) << w << "x" << h;
      reach().markFilled(cell, speedOf(i));
      tiles += map().getTileSlot(i) >= 0;
    }
    // An index's column is below the row length h, so a tile of a later column has none of its own.
    EXPECT_EQ(tiles, static_cast<std::size_t>(h * std::min(w, h - 1))) << w << "x" << h;
    EXPECT_EQ(reach().getFilledCount(), static_cast<std::size_t>(last - first + 1)) << w << "x" << h;
    for (MapIndex i = first; i <= last; ++i) {
      EXPECT_DOUBLE_EQ(reach().getFilledIndex(i), speedOf(i)) << w << "x" << h << " index " << i;
    }
    for (MapIndex i = first; i <= last; ++i) reach().markFilled(map().getCellFromObjectMapIndex(i), i % 2 ? 0.5 : 0);
    // A tile's own cell marked with 0 reads as unreached.
    for (MapIndex i = first; i <= last; ++i) {
      if (i % 2 == 0 && map().getTileSlot(i) < 0) continue;
      const MapPair cell = map().getCellFromObjectMapIndex(i);
      EXPECT_EQ(reach().isFilled(cell), i % 2 != 0) << w << "x" << h << " index " << i;
      EXPECT_DOUBLE_EQ(reach().getFilledIndex(i), i % 2 ? 0.5 : 1) << w << "x" << h << " index " << i;
    }
  }
}

// A flood pinned cell by cell on small maps drawn by grid position (row gy = 1 first, column gx = 1
// first): '#' no tile kind, '.' buildable, 'w' walkable, 'u' unbuildable. The result draws a
// reached cell 'o' ('*' on a road that speeds walkers up), an unreached passable cell '.' and the
// rest '#'. Square maps have a last column whose cells are no tile's own, so the flood crosses
// cells kept outside the per-tile tables there. Buildings stand on '#' tiles; each check of a
// building notes its id and the access flags of every building at that moment, so the log pins
// both the flags and the order in which flags are written and buildings check.
struct GoldenCase {
  const char* name;
  int w, h;
  std::vector<std::string> kinds;
  MapPair start;  // grid position
  struct Site {
    MapPair at;  // grid position
    // Grid positions; one off the grid has the index of another cell (a tile's, or one of the last
    // column's), whose reach its flag then takes.
    std::vector<MapPair> access;
  };
  std::vector<Site> buildings;
  std::vector<std::pair<MapPair, int>> roads;  // grid position -> road kind
  std::vector<std::string> reached;
  std::size_t filled;
  int accessCells;
  const char* checks;
};

struct LoggedStore : Store {
  LoggedStore(const std::string& id, MapPair cell) : Store(id, cell) {}
  void checkIsReachable(bool ignoreStaff) override;
  std::function<void(const std::string&)> onCheck;
};
void LoggedStore::checkIsReachable(bool ignoreStaff) {
  Store::checkIsReachable(ignoreStaff);
  if (onCheck) onCheck(getId().asString());
}

struct GoldenReachTest : ReachTest, testing::WithParamInterface<GoldenCase> {
  GoldenReachTest() : ReachTest(GetParam().w, GetParam().h) {}
  MapPair cellOf(const MapPair& g) { return map().getGridToCellCoords(g.x, g.y); }
  std::string flags() {
    std::string out;
    for (std::size_t i = 0; i < stores.size(); ++i) {
      if (i) out += '/';
      for (const MapPair& g : GetParam().buildings[i].access) {
        const Value mark = stores[i]->surroundingCells[static_cast<double>(map().getObjectMapIndexFromGridCoords(g.x, g.y))];
        out += mark == Value(1) ? '1' : mark == Value(0) ? '0' : '?';
      }
    }
    return out;
  }
  std::vector<std::string> drawn() {
    std::vector<std::string> rows;
    const auto [w, h] = map().getSize();
    for (int gy = 1; gy <= h; ++gy) {
      std::string row;
      for (int gx = 1; gx <= w; ++gx) {
        const MapPair c = cellOf({static_cast<double>(gx), static_cast<double>(gy)});
        if (reach().isFilled(c)) {
          row += reach().getFilled(c) != 1 ? '*' : 'o';
        } else {
          row += reach()._canWalkOnCell(c.x, c.y) ? '.' : '#';
        }
      }
      rows.push_back(row);
    }
    return rows;
  }
  void build() {
    const GoldenCase& c = GetParam();
    for (int gy = 1; gy <= c.h; ++gy) {
      for (int gx = 1; gx <= c.w; ++gx) {
        const char k = c.kinds[static_cast<std::size_t>(gy - 1)][static_cast<std::size_t>(gx - 1)];
        const int kind = k == '.' ? BuildingMap::TILES::Buildable
                         : k == 'w' ? BuildingMap::TILES::Walkable
                         : k == 'u' ? BuildingMap::TILES::Unbuildable
                                    : BuildingMap::TILES::None;
        map().setObjectGridValue(gx, gy, kind);
      }
    }
    for (std::size_t i = 0; i < c.buildings.size(); ++i) {
      auto b = place<LoggedStore>(std::string(1, static_cast<char>('a' + i)), cellOf(c.buildings[i].at));
      for (const MapPair& g : c.buildings[i].access) {
        b->surroundingCells.set(static_cast<double>(map().getObjectMapIndexFromGridCoords(g.x, g.y)), 0);
      }
      b->onCheck = [this](const std::string& id) { log += id + "{" + flags() + "} "; };
      stores.push_back(b);
    }
    Value roads = Value::table();
    for (const auto& [g, kind] : c.roads) {
      roads.set(std::to_string(map().getObjectMapIndexFromGridCoords(g.x, g.y)), kind);
    }
    map().getRoadController()->load(roads);
  }
  std::vector<std::shared_ptr<LoggedStore>> stores;
  std::string log;
};

TEST_P(GoldenReachTest, TheFloodReachesExactlyTheseCellsAndFlagsTheseAccessCells) {
  const GoldenCase& c = GetParam();
  build();
  reach().start(cellOf(c.start), false, true);
  EXPECT_EQ(drawn(), c.reached);
  EXPECT_EQ(reach().getFilledCount(), c.filled);
  EXPECT_EQ(reach().getAccessCellCount(), c.accessCells);
  EXPECT_EQ(log, c.checks);

  // A second flood over the same ground reaches the same cells and leaves the same flags: the
  // working tables of the first leave nothing behind.
  const std::string before = flags();
  reach().start(cellOf(c.start), false, true);
  EXPECT_EQ(drawn(), c.reached) << "again";
  EXPECT_EQ(reach().getFilledCount(), c.filled) << "again";
  EXPECT_EQ(flags(), before) << "again";
}

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const GoldenCase kGoldenCases[] = {
    {"OpenGroundStopsAtTheLastAccessCell", 8, 8,
     {"........",
      "........",
      "........",
      "...#....",
      "........",
      "........",
      "........",
      "........"},
     {2, 2}, {{{4, 4}, {{5, 4}, {4, 6}}}}, {},
     {"o....ooo",
      ".ooooooo",
      "o....ooo",
      "o..#oooo",
      "oooooooo",
      "oooooooo",
      "oooooooo",
      "oooooooo"},
     52, 2, "a{11} "},
    {"WallsRoadsAndAWalledInAccessCell", 8, 8,
     {".#......",
      ".#.#####",
      ".#.#####",
      "...##.##",
      "##.#####",
      "w#.#####",
      "w..uuuu.",
      "ww####.."},
     {1, 1}, {{{2, 2}, {{1, 3}, {6, 4}}}, {{4, 8}, {{3, 7}, {8, 7}}}, {{2, 5}, {{1, 8}}}},
     {{{3, 3}, 2}, {{3, 4}, 3}, {{5, 7}, 1}, {{7, 1}, 2}},
     {"o#oooo*o",
      "o#o#####",
      "o#*#####",
      "oo*##.##",
      "##o#####",
      "o#o#####",
      "oooo*ooo",
      "oo####oo"},
     29, 4, "a{10/00/0} b{10/11/0} c{10/11/1} "},
    {"ABlockedStartReachesNothing", 8, 8,
     {"#.......",
      "........",
      "........",
      "........",
      "........",
      "....#...",
      "........",
      "........"},
     {1, 1}, {{{5, 6}, {{5, 5}, {9, 3}}}},
     {},
     {"#.......",
      "........",
      "........",
      "........",
      "........",
      "....#...",
      "........",
      "........"},
     0, 2, "a{00} "},
    {"ATallGridLikeTheColonys", 6, 14,
     {"......",
      "......",
      "..#...",
      "......",
      "###.##",
      "###.##",
      "......",
      "...#..",
      "......",
      "......",
      "##.###",
      "##.###",
      "......",
      "......"},
     {3, 2}, {{{3, 3}, {{2, 3}, {4, 9}}}, {{4, 8}, {{4, 7}, {5, 8}}}, {{1, 11}, {{2, 13}, {0, 12}}}},
     {{{2, 2}, 3}},
     {".ooooo",
      "..oooo",
      ".o#ooo",
      "...ooo",
      "###o##",
      "###o##",
      "oooooo",
      "ooo#oo",
      "oooooo",
      "oooooo",
      "##o###",
      "##o###",
      "oooooo",
      "oooooo"},
     55, 5, "a{11/00/00} b{11/11/00} c{11/11/10} "},
    {"AccessCellsOffTheGridShareOtherCellsIndices", 8, 8,
     {"........",
      "........",
      "........",
      "........",
      "........",
      "...#....",
      "........",
      "........"},
     {3, 3}, {{{4, 6}, {{9, 4}, {0, 5}}}},
     {},
     {"oo.....o",
      "o......o",
      "o.oooooo",
      "o......o",
      "oo......",
      ".oo#oo.o",
      "...o..o.",
      "...oo.oo"},
     27, 1, "a{11} "},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Maps, GoldenReachTest, testing::ValuesIn(kGoldenCases),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// Random ground, roads and buildings on grids narrower than tall (every cell on the grid is a
// tile's own), each flooded by the controller and by a plain flood written out by the rule: depth
// first from the start, the eight neighbours x outer and y inner, each cell looked at once, the end
// once every passable access cell is reached. Both must reach the same cells at the same speeds and
// flag the same access cells, within the call and over frames.
struct RandomReachTest : ReachTest {
  RandomReachTest() : ReachTest(23, 40) {}
  struct Plain {
    std::map<MapIndex, double> reached;
    int accessCells = 0;
  };
  Plain plainFlood(const MapPair& start, const std::vector<std::shared_ptr<Store>>& stores) {
    Plain out;
    auto walkable = [&](const MapPair& c) { return reach()._canWalkOnCell(c.x, c.y); };
    std::set<MapIndex> access, looked;
    for (const auto& store : stores) {
      store->surroundingCells.tablePtr()->forEach([&](const Value& key, const Value&) {
        const auto at = static_cast<MapIndex>(key.asNumber());
        if (walkable(map().getCellFromObjectMapIndex(at))) access.insert(at);
      });
    }
    out.accessCells = static_cast<int>(access.size());
    std::vector<MapPair> open;
    if (walkable(start)) {
      looked.insert(index(start));
      open.push_back(start);
    }
    std::size_t left = access.size();
    while (!open.empty()) {
      const MapPair c = open.back();
      open.pop_back();
      const MapIndex at = index(c);
      out.reached[at] = map().getRoadController()->getSpeedAtIndex(at);
      if (access.count(at)) --left;
      for (double x = c.x - 1; x <= c.x + 1; ++x) {
        for (double y = c.y - 1; y <= c.y + 1; ++y) {
          if (!map().isCellInGridBounds({x, y}) || !looked.insert(index({x, y})).second) continue;
          if (walkable({x, y})) open.push_back({x, y});
        }
      }
      if (left == 0) break;
    }
    return out;
  }
};

TEST_F(RandomReachTest, TheFloodMatchesAPlainFloodByTheRule) {
  const auto [w, h] = map().getSize();
  const int kinds[] = {BuildingMap::TILES::Buildable, BuildingMap::TILES::Walkable, BuildingMap::TILES::Unbuildable,
                       BuildingMap::TILES::BuildFilter, BuildingMap::TILES::None, BuildingMap::TILES::None};
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto draw = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    // From open ground to mostly blocked, so that some floods fill everything and some end early.
    const int blocked = draw(0, 6);
    for (int gy = 1; gy <= h; ++gy) {
      for (int gx = 1; gx <= w; ++gx) {
        map().setObjectGridValue(gx, gy, draw(0, 9) < blocked ? BuildingMap::TILES::None : kinds[draw(0, 3)]);
      }
    }
    Value roads = Value::table();
    for (int i = draw(0, 40); i > 0; --i) {
      roads.set(std::to_string(map().getObjectMapIndexFromGridCoords(draw(1, w), draw(1, h))), draw(1, 3));
    }
    map().getRoadController()->load(roads);
    std::vector<std::shared_ptr<Store>> stores;
    std::set<std::pair<int, int>> taken;
    for (int b = draw(0, 5); b > 0; --b) {
      const int gx = draw(1, w), gy = draw(1, h);
      if (!taken.insert({gx, gy}).second) continue;
      auto store = place<Store>("s" + std::to_string(seed) + "_" + std::to_string(b), map().getGridToCellCoords(gx, gy));
      for (int a = draw(1, 8); a > 0; --a) {
        const MapPair g{static_cast<double>(draw(1, w)), static_cast<double>(draw(1, h))};
        store->surroundingCells.set(static_cast<double>(map().getObjectMapIndexFromGridCoords(g.x, g.y)), 0);
      }
      stores.push_back(store);
    }
    const MapPair start = map().getGridToCellCoords(draw(1, w), draw(1, h));
    const Plain plain = plainFlood(start, stores);

    for (const bool overFrames : {false, true}) {
      SCOPED_TRACE(overFrames ? "over frames" : "within the call");
      reach().start(start, overFrames, true);
      for (int frames = 0; reach().isFlooding() && frames < 100; ++frames) kelmora::Engine::get().step(1.0 / 30);
      ASSERT_FALSE(reach().isFlooding());
      EXPECT_EQ(reach().getFilledCount(), plain.reached.size());
      EXPECT_EQ(reach().getAccessCellCount(), plain.accessCells);
      for (int gy = 1; gy <= h; ++gy) {
        for (int gx = 1; gx <= w; ++gx) {
          const MapPair c = map().getGridToCellCoords(gx, gy);
          const auto it = plain.reached.find(index(c));
          ASSERT_EQ(reach().isFilled(c), it != plain.reached.end()) << "grid " << gx << "," << gy;
          ASSERT_EQ(reach().getFilled(c), it != plain.reached.end() ? it->second : 1) << "grid " << gx << "," << gy;
        }
      }
      for (const auto& store : stores) {
        store->surroundingCells.tablePtr()->forEach([&](const Value& key, const Value& mark) {
          EXPECT_EQ(mark, Value(plain.reached.count(static_cast<MapIndex>(key.asNumber())) ? 1 : 0)) << store->getId().asString();
        });
      }
    }
    for (const auto& store : stores) game().removeMapObject(store);
  }
}

// A markup wider than the object grid leaves walkable kinds in the cache beyond it; a walker on
// the grid's edge still never steps off the grid, nor does the flood spread there. The grid is
// narrower than tall by more than the ring, so every cell of the ring has an index of its own.
struct TallReachTest : ReachTest {
  TallReachTest() : ReachTest(12, 20) {}
};

TEST_F(TallReachTest, AWalkerAtTheGridsEdgeNeverStepsBeyondIt) {
  const auto [w, h] = map().getSize();
  auto inside = [&](int gx, int gy) { return gx >= 1 && gx <= w && gy >= 1 && gy <= h; };
  for (int gy = -1; gy <= h + 2; ++gy) {
    for (int gx = -1; gx <= w + 2; ++gx) {
      if (!inside(gx, gy)) map().setObjectGridValue(gx, gy, BuildingMap::TILES::Walkable);
    }
  }
  for (int gy = -1; gy <= h + 2; ++gy) {
    for (int gx = -1; gx <= w + 2; ++gx) {
      const MapPair c = map().getGridToCellCoords(gx, gy);
      EXPECT_EQ(reach()._canWalkOnCell(c.x, c.y), inside(gx, gy)) << "grid " << gx << "," << gy;
    }
  }
  struct Case {
    const char* name;
    MapPair from, to;  // grid positions
    bool found;
  };
  const Case cases[] = {
      {"off the east edge", {static_cast<double>(w), 5}, {static_cast<double>(w) + 2, 5}, false},
      {"off the west edge", {1, 5}, {-1, 5}, false},
      {"off the north edge", {5, 1}, {5, -1}, false},
      {"along the east edge", {static_cast<double>(w), 2}, {static_cast<double>(w), static_cast<double>(h) - 1}, true},
  };
  auto& finder = *reach().getPathfinder();
  for (const Case& c : cases) {
    const MapPair from = map().getGridToCellCoords(c.from.x, c.from.y), to = map().getGridToCellCoords(c.to.x, c.to.y);
    const auto path = finder.getPath(from, to);
    EXPECT_EQ(static_cast<bool>(path), c.found) << c.name;
    if (!path) continue;
    for (const MapIndex step : *path) {
      const MapPair g = map().getCellToGridCoords(map().getCellFromObjectMapIndex(step));
      EXPECT_TRUE(inside(static_cast<int>(g.x), static_cast<int>(g.y))) << c.name << ": a step at " << g.x << "," << g.y;
    }
  }
  // A building on the edge: its ring cell beyond the grid is no access cell, the one inside is.
  const MapPair in = map().getGridToCellCoords(w, 8), out = map().getGridToCellCoords(w + 1, 8);
  auto store = building("store", map().getGridToCellCoords(w - 1, 8), {in, out});
  reach().start(map().getGridToCellCoords(w, 5), false, true);
  EXPECT_EQ(reach().getAccessCellCount(), 1);
  EXPECT_EQ(flag(store, in), Value(1));
  EXPECT_EQ(flag(store, out), Value(0));
}

struct WideReachTest : ReachTest {
  WideReachTest() : ReachTest(64) {}
};

TEST_F(WideReachTest, CellsPerFrameFallWithTheNumberOfBuildings) {
  struct Case {
    int buildings;
    int reps;
  };
  const Case cases[] = {{0, 1500}, {3, 1500}, {4, 1450}, {10, 1150}, {22, 550}, {23, 500}, {30, 500}};
  int placed = 0;
  for (const Case& c : cases) {
    for (; placed < c.buildings; ++placed) {
      building("b" + std::to_string(placed), {20.0 + placed % 10 * 2, 40.0 + placed / 10 * 2}, {});
    }
    reach().start({10, 20}, false, false);
    EXPECT_EQ(reach().getRepsPerFrame(), c.reps) << c.buildings << " buildings";
  }
}

TEST_F(WideReachTest, AFloodOverFramesPausesThePeepsAndTakesRPlusOneCellsAFrame) {
  // One building with an access cell beside the start and one walled in, so the flood fills the
  // whole map over several frames.
  auto store = building("store", {30, 50}, {{29, 50}, {11, 20}});
  for (double x = 28; x <= 30; ++x) {
    for (double y = 49; y <= 51; ++y) {
      if (x != 29 || y != 50) setKind({x, y}, BuildingMap::TILES::None);
    }
  }
  reach().getPathCache()->cache("a", "b", kelmora::MapPath{1, 2});
  reach().start({10, 20});
  EXPECT_TRUE(reach().isFlooding());
  EXPECT_TRUE(peeps().isPaused());
  EXPECT_FALSE(reach().getPathCache()->getPath("a", "b")) << "the old costs are gone at once";
  EXPECT_EQ(reach().getFilledCount(), 0u) << "the task starts at the next frame";
  const std::size_t perFrame = 1501;
  std::size_t before = 0;
  int frames = 0;
  while (reach().isFlooding() && frames < 100) {
    kelmora::Engine::get().step(1.0 / 30);
    ++frames;
    const std::size_t now = reach().getFilledCount();
    if (reach().isFlooding()) {
      EXPECT_EQ(now - before, perFrame) << "frame " << frames;
      EXPECT_TRUE(peeps().isPaused());
      EXPECT_TRUE(store->calls.count("checkIsReachable") == 0);
    }
    before = now;
  }
  EXPECT_FALSE(reach().isFlooding());
  EXPECT_GT(frames, 1);
  EXPECT_FALSE(peeps().isPaused());
  EXPECT_EQ(flag(store, {11, 20}), Value(1));
  EXPECT_EQ(flag(store, {29, 50}), Value(0));
  EXPECT_EQ(store->calls.count("checkIsReachable"), 1u);

  // A flood stopped on its way neither evaluates nor resumes the peeps, until one ends.
  reach().start({10, 20});
  kelmora::Engine::get().step(1.0 / 30);
  reach().clear();
  EXPECT_FALSE(reach().isFlooding());
  for (int i = 0; i < 20; ++i) kelmora::Engine::get().step(1.0 / 30);
  EXPECT_TRUE(peeps().isPaused());
  EXPECT_EQ(store->calls.count("checkIsReachable"), 1u);
  reach().start({10, 20}, false);
  EXPECT_FALSE(peeps().isPaused());
  EXPECT_EQ(store->calls.count("checkIsReachable"), 2u);
}

TEST_F(WideReachTest, AFloodOverFramesReachesTheSameCellsAsOneWithinTheCall) {
  // Scattered blocked tiles and access cells far apart, so the flood runs over several frames and
  // stops early, before the whole map is filled.
  const auto [w, h] = map().getSize();
  for (int gy = 1; gy <= h; ++gy) {
    for (int gx = 1; gx <= w; ++gx) {
      if ((gx * 7 + gy * 13) % 11 == 0 || (gx % 9 == 4 && gy % 17 > 3)) map().setObjectGridValue(gx, gy, 0);
    }
  }
  auto store = building("store", {40, 60}, {{30, 45}, {52, 70}, {10, 40}});
  auto reached = [&] {
    std::vector<MapIndex> cells;
    for (int gy = 1; gy <= h; ++gy) {
      for (int gx = 1; gx <= w; ++gx) {
        const MapPair c = map().getGridToCellCoords(gx, gy);
        if (reach().isFilled(c)) cells.push_back(index(c));
      }
    }
    return cells;
  };
  reach().start({20, 30}, false, true);
  const std::vector<MapIndex> once = reached();
  const std::size_t filled = reach().getFilledCount();
  ASSERT_GT(filled, 3000u);
  ASSERT_LT(filled, static_cast<std::size_t>(w * h) - 500);

  reach().start({20, 30});
  int frames = 0;
  while (reach().isFlooding() && frames < 100) {
    kelmora::Engine::get().step(1.0 / 30);
    ++frames;
  }
  EXPECT_GT(frames, 2);
  EXPECT_EQ(reach().getFilledCount(), filled);
  EXPECT_EQ(reached(), once);
  EXPECT_EQ(store->calls.count("checkIsReachable"), 2u);
}

}  // namespace
}  // namespace korvane::test
