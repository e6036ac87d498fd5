// The colony's road network on the colony map with the shipped road kinds: the shapes and looks
// its tiles take from their neighbours, the price of a path, building paid roads over slower and
// faster ones, the roads a placed building removes, and the saved "roads" record.
#include "game/colony/roads/RoadController.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fakes/Deliveries.h"
#include "fakes/FakeBuildings.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/items/ItemFixture.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Random.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using Look = RoadController::Look;
using kelmora::MapPath;

// The item fixture's catalogue and settings (ItemFixture.h) on the colony tests' world.
struct RoadTest : ColonyTest {
  // Everything the colony reads from config is in place before colony() is called, and
  // player()->setup() comes last, once both the player and the colony exist. The fixed seed makes
  // the general random draws the same on each run.
  RoadTest() {
    kelmora::config().set("items", fixtureCatalogue());
    kelmora::config().set(
        "collectables",
        Value::record({{"tiers", Value::record({{"common", Value::record({{"rarity", 0.8}})},
                                                {"rare", Value::record({{"rarity", 0.15}})},
                                                {"unique", Value::record({{"rarity", 0.05}})},
                                                {"random", Value::record({{"rarity", 0}})}})}}));
    kelmora::config().set("exoskeleton_min_usable_power", 4);
    kelmora::config().set("exoskeleton_power_recharge_per_sec", 0.002361111111111111);
    kelmora::Random::seed(29);
    player();
    const Value shipped = bundleConfig("buildings");
    // Only the three road kinds are kept from the shipped buildings. The tests refer to them by
    // road id: 1 is sand_road, 2 cement_road and 3 tech_road.
    Value roads = Value::table();
    for (const char* type : {"sand_road", "cement_road", "tech_road"}) roads.set(type, shipped[type]);
    kelmora::config().set("buildings", roads);
    Value items = kelmora::config()["items"];
    // Cement is priced in building_block and tech in building_block and cable, so both get item
    // records before the colony is made.
    items.set("building_block", itemRecord("raw"));
    items.set("cable", itemRecord("raw"));
    colony();
    player()->setup();
  }
  BuildingMap& map() { return *game().getMapController()->getMap(); }
  RoadController& roads() { return *map().getRoadController(); }
  // Turns a cell into its object map index. Paths, event tables and saved records name cells by
  // this number, while most other road calls take x and y.
  kelmora::MapIndex index(const MapPair& c) { return map().getObjectMapIndexFromCell(c.x, c.y); }
  MapPath path(std::initializer_list<MapPair> cells) {
    MapPath p;
    for (const MapPair& c : cells) p.push_back(index(c));
    return p;
  }
  // The east-west row of cells from x0 to x1 at y.
  MapPath row(double x0, double x1, double y) {
    MapPath p;
    // Both ends are included, so row(2, 4, 10) gives three indices, and an x1 below x0 gives an
    // empty path.
    for (double x = x0; x <= x1; ++x) p.push_back(index({x, y}));
    return p;
  }
  // Roads of the types on the cells, laid as a load lays them.
  void lay(const std::vector<std::pair<MapPair, int>>& cells) {
    Value record = Value::table();
    for (const auto& [c, id] : cells) record.set(std::to_string(index(c)), id);
    roads().load(record);
  }
};

// Writes a look as its tile number and its flips, so {20, true, true} becomes "20 X Y". The text
// can be kept in a std::set and read in a failure message.
std::string describe(const Look& l) {
  return std::to_string(l.tile) + (l.flipX ? " X" : "") + (l.flipY ? " Y" : "");
}

TEST_F(RoadTest, ARoadCellTakesTheLooksOfItsShapeFromTheSidesItsNeighboursLieOn) {
  // The centre (5, 10) with roads of its own kind on the named sides (north y + 1, south y - 1,
  // east x + 1, west x - 1); the looks each kind may draw for that shape.
  struct Case {
    // One letter for each side that holds a neighbour. Their order within the text has no effect,
    // since the cells all go into one record before anything is drawn.
    const char* sides;
    std::vector<Look> sand, cement, tech;
  };
  // The sixteen rows are all the subsets of the four sides, and each look is tile, flipX, flipY.
  // Cement and tech have one look per shape. Sand has up to three, as for "NS" with tiles 6, 21
  // and 22, so a sand cell may change its look when it is redrawn.
  const Case cases[] = {
      {"", {{1}}, {{7}}, {{12}}},
      {"N", {{20, true, true}}, {{11, true}}, {{31, true}}},
      {"S", {{20}}, {{26}}, {{16}}},
      {"E", {{5, true, true}}, {{26, true}}, {{16, true}}},
      {"W", {{5}}, {{11}}, {{31}}},
      {"NS", {{6}, {21}, {22}}, {{27}}, {{32}}},
      {"EW", {{6, true}, {21, true}, {22, true}}, {{27, true}}, {{32, true}}},
      {"NE", {{17}}, {{23}}, {{28}}},
      {"ES", {{18}, {2, false, true}}, {{24}}, {{29}}},
      {"SW", {{17, true}}, {{23, true}}, {{28, true}}},
      {"WN", {{18, false, true}, {2}}, {{8}}, {{13}}},
      {"WNE", {{4, false, true}, {19}}, {{25}}, {{30}}},
      {"ESW", {{4, true}, {19, true, true}}, {{10, true}}, {{15, true}}},
      {"NES", {{4}, {19, false, true}}, {{10}}, {{15}}},
      {"SWN", {{4, true, true}, {19, true}}, {{25, true}}, {{30, true}}},
      {"NESW", {{3}}, {{9}}, {{14}}},
  };
  const MapPair centre{5, 10};
  for (const Case& c : cases) {
    for (int id = 1; id <= 3; ++id) {
      const std::vector<Look>& expected = id == 1 ? c.sand : id == 2 ? c.cement : c.tech;
      std::vector<std::pair<MapPair, int>> cells{{centre, id}};
      // An empty text ends the loop at once and leaves the centre alone, which is the case of a
      // road without neighbours. A letter other than N, S or E counts as west.
      for (const char* s = c.sides; *s; ++s) {
        const MapPair d = *s == 'N' ? MapPair{0, 1} : *s == 'S' ? MapPair{0, -1} : *s == 'E' ? MapPair{1, 0} : MapPair{-1, 0};
        cells.push_back({{centre.x + d.x, centre.y + d.y}, id});
      }
      // Every redraw draws one of the looks, and over many redraws each of them shows.
      std::set<std::string> seen, wanted;
      for (const Look& l : expected) wanted.insert(describe(l));
      // If three looks were equally likely, the chance of missing one in forty redraws would be
      // about 3 * (2/3)^40, or 3 in ten million. Comparing whole sets fails both on a look that
      // never shows and on one that is not listed.
      for (int i = 0; i < 40; ++i) {
        lay(cells);
        seen.insert(describe(roads().getTileOnCell(centre.x, centre.y)));
      }
      EXPECT_EQ(seen, wanted) << "sides '" << c.sides << "', road id " << id;
    }
  }
}

TEST_F(RoadTest, KindsJoinEachOtherButEachCellDrawsItsOwnKind) {
  // The cement centre has a road of another kind on each side and still takes the four-way shape.
  // The tech cell at (5, 9) touches only the centre by a side. (4, 10) and (6, 10) lie diagonally
  // to it and do not count as neighbours.
  lay({{{5, 10}, 2}, {{5, 11}, 1}, {{5, 9}, 3}, {{6, 10}, 1}, {{4, 10}, 3}});
  EXPECT_EQ(describe(roads().getTileOnCell(5, 10)), "9") << "cement crossing";
  EXPECT_EQ(describe(roads().getTileOnCell(5, 9)), "31 X") << "a tech end whose one neighbour, north, is cement";
  lay({});
  EXPECT_EQ(roads().getTileOnCell(5, 10).tile, 0) << "a load replaces the drawn roads too";
}

TEST_F(RoadTest, APathIsPricedByItsPayingCellsInWholeUnits) {
  struct Case {
    const char* type;
    std::vector<std::pair<MapPair, int>> before;  // roads already on the path's cells
    int cells;                                    // the path: (2, 10) eastwards
    // The path's cells that have no road or a slower one. Cells whose road is as fast or faster
    // are free.
    int paying;
    Value price;
  };
  // Cement is sold in units of two cells for 2 blocks, and a part unit costs a whole one: three
  // paying cells make two units, so 4 blocks, the same as four cells. Tech and sand go cell by
  // cell here, so five tech cells cost 5 blocks and 5 cables. With no paying cell the price is an
  // empty table.
  const Case cases[] = {
      {"cement_road", {}, 1, 1, Value::record({{"building_block", 2}})},
      {"cement_road", {}, 3, 3, Value::record({{"building_block", 4}})},
      {"cement_road", {}, 4, 4, Value::record({{"building_block", 4}})},
      {"tech_road", {}, 5, 5, Value::record({{"building_block", 5}, {"cable", 5}})},
      {"sand_road", {}, 2, 2, Value::record({{"dust", 2}})},
      {"cement_road", {{{2, 10}, 1}, {{3, 10}, 1}}, 3, 3, Value::record({{"building_block", 4}})},
      {"cement_road", {{{2, 10}, 3}, {{3, 10}, 2}}, 3, 1, Value::record({{"building_block", 2}})},
      {"sand_road", {{{2, 10}, 2}, {{3, 10}, 2}}, 2, 0, Value::table()},
      {"tech_road", {{{2, 10}, 3}}, 1, 0, Value::table()},
  };
  for (const Case& c : cases) {
    // Replaces the roads of the case before, so no case depends on those above it.
    lay(c.before);
    // The end of row is inclusive, hence the - 1: three cells run from x = 2 to x = 4.
    auto [price, paying] = roads().getPriceForPath(row(2, 2 + c.cells - 1, 10), c.type);
    EXPECT_EQ(paying, c.paying) << c.type << " over " << c.cells;
    EXPECT_EQ(kelmora::json::encode(price), kelmora::json::encode(c.price)) << c.type << " over " << c.cells;
  }
}

TEST_F(RoadTest, BuildingPaysLaysFasterRoadsAndTellsTheAffectedCells) {
  auto main = place<fakes::FakeMainWarehouse>("main_warehouse", {12, 12});
  // Four blocks cover two units of cement. The first build takes one unit and leaves 2 blocks,
  // which is too little for the longer path tried later.
  fakes::deliverItems(*main, "building_block", 4);
  // With (2, 10) empty, (3, 10) sand and (4, 10) tech, the path meets each case for cement: no
  // road, a slower road and a faster one.
  lay({{{3, 10}, 1}, {{4, 10}, 3}});
  recordEvents();

  const MapPath p = row(2, 4, 10);
  EXPECT_TRUE(roads().canBuyRoadOnPath(p, "cement_road"));
  ASSERT_TRUE(roads().buildRoadOnPath(p, "cement_road"));
  EXPECT_EQ(main->getNumUnreservedContent("building_block"), 2) << "two paying cells, one unit";
  EXPECT_EQ(roads().getRoadOnCell(2, 10), Value("cement_road"));
  EXPECT_EQ(roads().getRoadOnCell(3, 10), Value("cement_road")) << "the sand road gives way";
  EXPECT_EQ(roads().getRoadOnCell(4, 10), Value("tech_road")) << "the faster road stays";
  EXPECT_EQ(describe(roads().getTileOnCell(2, 10)), "26 X") << "a cement end whose one neighbour lies east";
  ASSERT_EQ(events->count(RoadController::EVENTS::BuildRoad), 1u);
  // The event carries the whole path as a list, the affected cells as a table from index to true,
  // and the road type. This reference points into the recorded events, so it is read before the
  // next successful build records another one.
  const kelmora::Args& args = events->fired.back().args;
  EXPECT_EQ(kelmora::json::encode(args[0]),
            kelmora::json::encode(Value::list({static_cast<double>(p[0]), static_cast<double>(p[1]),
                                               static_cast<double>(p[2])})));
  std::set<kelmora::MapIndex> affected;
  args[1].tablePtr()->forEach([&](const Value& k, const Value& v) {
    EXPECT_EQ(v, Value(true));
    affected.insert(static_cast<kelmora::MapIndex>(k.asNumber()));
  });
  // Only the two cells that were laid spread to their sides. Their two groups of five overlap in
  // (2, 10) and (3, 10), which leaves eight cells. The tech cell (4, 10) is among them as a
  // neighbour of (3, 10), though its own road did not change.
  std::set<kelmora::MapIndex> expected;
  for (const MapPair c : {MapPair{2, 10}, MapPair{3, 10}}) {
    for (const MapPair d : {MapPair{0, 0}, MapPair{0, 1}, MapPair{0, -1}, MapPair{1, 0}, MapPair{-1, 0}}) {
      expected.insert(index({c.x + d.x, c.y + d.y}));
    }
  }
  EXPECT_EQ(affected, expected) << "the laid cells and their side neighbours";
  EXPECT_EQ(args[2], Value("cement_road"));

  // Short of blocks: nothing is paid or laid and nothing is told.
  const MapPath far = row(2, 8, 12);
  EXPECT_FALSE(roads().canBuyRoadOnPath(far, "cement_road"));
  EXPECT_FALSE(roads().buildRoadOnPath(far, "cement_road"));
  EXPECT_EQ(main->getNumUnreservedContent("building_block"), 2);
  EXPECT_FALSE(roads().isRoadOnCell(2, 12));
  EXPECT_EQ(events->count(RoadController::EVENTS::BuildRoad), 1u);

  // Wholly on roads as fast or faster: free, nothing changes, and the whole path is still told.
  const MapPath laid = row(2, 4, 10);
  // No cell pays, so the build succeeds at no cost. The event still fires with all three path
  // indices, but its table of affected cells is empty because nothing was laid.
  EXPECT_TRUE(roads().buildRoadOnPath(laid, "sand_road"));
  EXPECT_EQ(roads().getRoadOnCell(2, 10), Value("cement_road"));
  ASSERT_EQ(events->count(RoadController::EVENTS::BuildRoad), 2u);
  EXPECT_EQ(events->fired.back().args[0].len(), 3u);
  EXPECT_EQ(events->fired.back().args[1].tablePtr()->count(), 0u);
}

TEST_F(RoadTest, ABuildingPlacedAcrossARoadCutsItIntoTwoEnds) {
  lay({});
  std::vector<std::pair<MapPair, int>> cells;
  for (double x = 2; x <= 9; ++x) cells.push_back({{x, 10}, 2});
  lay(cells);
  // A 2 by 2 footprint at (6, 10) covers columns 5 and 6, not 6 and 7. The row from 2 to 9 is left
  // as 2 to 4 and 7 to 9, and the cells beside the gap have to be redrawn as ends.
  roads().demolishRoads({6, 10}, {2, 2});
  EXPECT_FALSE(roads().isRoadOnCell(5, 10));
  EXPECT_FALSE(roads().isRoadOnCell(6, 10));
  EXPECT_EQ(roads().getTileOnCell(6, 10).tile, 0);
  EXPECT_EQ(describe(roads().getTileOnCell(4, 10)), "11") << "EndWest: its one neighbour lies west";
  EXPECT_EQ(describe(roads().getTileOnCell(7, 10)), "26 X") << "EndEast";
  EXPECT_EQ(describe(roads().getTileOnCell(3, 10)), "27 X") << "the rest stays straight";
}

TEST_F(RoadTest, TheSavedRecordListsEveryRoadOfTheGridRowByRow) {
  lay({});
  EXPECT_EQ(kelmora::json::encode(roads().save()), "{}");
  const MapPair size = map().getObjectGridSize();
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  // The kinds are held in one slot for each cell of the grid, whether or not it has a road.
  ASSERT_EQ(roads().getKindsAtSlots().size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Eighteen columns keep column 17, the highest fixed column in the list below, off the last
  // column, whose cells do not come back from a record.
  ASSERT_GE(w, 18);
  // The grid's first cell, runs across and between eight-cell stretches of a row, a row's end
  // beside the next row's start, and the last row's end. (The last column's indices are those of
  // the next row's column 0: its cells do not come back from a record.)
  std::vector<std::pair<int, int>> cells = {{1, 1},         {2, 1},         {8, 1},          {9, 1},
                                            {16, 1},        {17, 1},        {w - 1, 1},      {1, 2},
                                            {w - 2, h / 2}, {w - 1, h / 2}, {1, h / 2 + 1}, {w - 8, h},
                                            {w - 1, h}};
  Value record = Value::table();
  for (const auto& [gx, gy] : cells) {
    // Gives ids 1 to 3 that differ between nearby cells, so a kind saved under the wrong index
    // shows: (1, 1) gets 3, (2, 1) gets 1 and (9, 1) gets 2.
    record.set(std::to_string(map().getObjectMapIndexFromGridCoords(gx, gy)), 1 + (gx + gy) % 3);
  }
  roads().load(record);
  // Taken away again: saved no more.
  const MapPair gone = map().getCellFromObjectMapIndex(map().getObjectMapIndexFromGridCoords(9, 1));
  roads().demolishRoads(gone, {1, 1});
  ASSERT_FALSE(roads().isRoadOnCell(gone.x, gone.y));
  // The expected text is built by walking the rows and the columns within them. Comparing text
  // rather than tables makes the order of the saved entries count as well as their content.
  std::string expected = "{";
  for (int gy = 1; gy <= h; ++gy) {
    for (int gx = 1; gx <= w; ++gx) {
      if (gx == 9 && gy == 1) continue;
      // In the last column this looks up the index of the next row's column 0. None of the listed
      // cells lies in column 0, so no entry is written twice.
      const Value id = record[std::to_string(map().getObjectMapIndexFromGridCoords(gx, gy))];
      if (id.isNil()) continue;
      // The opening brace is one character, so a longer text already holds an entry and needs a
      // comma.
      if (expected.size() > 1) expected += ',';
      expected += '"' + std::to_string(map().getObjectMapIndexFromGridCoords(gx, gy)) + "\":" + id.toString();
    }
  }
  expected += '}';
  EXPECT_EQ(kelmora::json::encode(roads().save()), expected);
  roads().unload();
  EXPECT_EQ(kelmora::json::encode(roads().save()), "{}");
}

TEST_F(RoadTest, TheSavedRecordComesBackAndBadEntriesAreLeftOut) {
  lay({{{3, 10}, 1}, {{4, 10}, 2}, {{5, 10}, 3}});
  const Value saved = roads().save();
  EXPECT_EQ(saved.tablePtr()->count(), 3u);
  EXPECT_EQ(saved[std::to_string(index({4, 10}))], Value(2)) << "the decimal text of the index -> the roadId";
  roads().unload();
  EXPECT_FALSE(roads().isRoadOnCell(4, 10));
  EXPECT_EQ(roads().getTileOnCell(4, 10).tile, 0);
  roads().load(saved);
  EXPECT_EQ(kelmora::json::encode(roads().save()), kelmora::json::encode(saved));
  EXPECT_EQ(roads().getRoadOnCell(5, 10), Value("tech_road"));

  struct Case {
    Value key;
    bool logged;
  };
  // Keys that name no cell: text that is not purely a whole number, such as "north", "12.5" or "
  // 7", whole numbers off the grid, such as 0, -41 and 999999, and a key that is a fractional
  // number rather than text.
  const Case bad[] = {{"north", true}, {"12.5", true}, {"", true}, {" 7", true}, {"999999", true},
                      {"0", true},     {"-41", true},  {12.5, true}};
  for (const Case& c : bad) {
    // A new capture for each key, so a warning caused by an earlier key cannot satisfy this check.
    kelmora::test::LogCapture capture;
    Value record = Value::record({{std::to_string(index({6, 10})), 1}});
    record.set(c.key, 1);
    roads().load(record);
    EXPECT_TRUE(capture.containsFrom("korvane.game.map.roads.RoadController", "not a cell", kelmora::LogLevel::Warn))
        << c.key.toString();
    EXPECT_EQ(roads().save().tablePtr()->count(), 1u) << c.key.toString() << ": the good entry stays";
  }
  kelmora::test::LogCapture capture;
  // Both keys are valid cells and only the ids are wrong: 9 belongs to no kind, and "1" is text
  // where a number is needed.
  roads().load(Value::record({{std::to_string(index({6, 10})), 9}, {std::to_string(index({7, 10})), "1"}}));
  EXPECT_FALSE(roads().isRoadOnCell(6, 10)) << "an id no road kind carries";
  EXPECT_FALSE(roads().isRoadOnCell(7, 10));
  EXPECT_EQ(capture.count(kelmora::LogLevel::Warn), 0u) << "unknown ids are dropped without a message";
}

// A load replaces the whole network, whatever laid the roads before it, and draws the looks of
// its cells in the grid's order, whatever order the record lists them in.
TEST_F(RoadTest, ALoadReplacesWhateverWasLaidAndDrawsItsCellsInGridOrder) {
  struct Before {
    const char* what;
    std::function<void()> lay;
  };
  // The states a load may find, including two where a single-cell call changed the roads without
  // redrawing them. Inside these lambdas lay is the fixture's method, not the field of Before.
  const std::vector<Before> befores = {
      {"nothing", [] {}},
      {"a loaded network", [&] { lay({{{3, 12}, 1}, {{4, 12}, 1}, {{4, 13}, 2}}); }},
      {"a road placed without a redraw", [&] { roads().placeRoadOnCell(4, 12, "tech_road"); }},
      {"a drawn road taken away without a redraw",
       [&] {
         lay({{{4, 12}, 1}, {{5, 12}, 1}});
         roads().removeRoadOnCell(4, 12);
       }},
      {"an unloaded network", [&] {
         lay({{{4, 12}, 3}});
         roads().unload();
       }},
  };
  // A sand diagonal of ten: its middle cells pick among three looks.
  std::vector<MapPair> diagonal;
  // The ten cells share x = 6, so each middle one has neighbours to the north and south. The two
  // ends have a single look each, which leaves eight random picks to compare.
  for (double y = 10; y < 20; ++y) diagonal.push_back({6, y});
  // Filled by the first run. Each later run has to draw the same looks.
  std::vector<Look> expected;
  for (const Before& before : befores) {
    for (const bool reversed : {false, true}) {
      roads().load(Value::table());
      before.lay();
      Value record = Value::table();
      for (std::size_t i = 0; i < diagonal.size(); ++i) {
        const MapPair& c = diagonal[reversed ? diagonal.size() - 1 - i : i];
        record.set(std::to_string(index(c)), 1);
      }
      // The looks have a generator of their own, seeded after the setup so that the draws made
      // there do not shift the ones compared. If the cells were drawn in the record's order, the
      // backward listing would hand the same draws to the opposite cells.
      kelmora::Random::looks().seed(77);
      roads().load(record);
      // The cells that the setups touch, none of them in the new network. A road left at (5, 12)
      // would also give (6, 12) a western neighbour and change its shape.
      for (const MapPair c : {MapPair{3, 12}, MapPair{4, 12}, MapPair{5, 12}, MapPair{4, 13}}) {
        EXPECT_FALSE(roads().isRoadOnCell(c.x, c.y)) << before.what;
        EXPECT_EQ(roads().getTileOnCell(c.x, c.y), Look{}) << before.what << ": nothing drawn at " << c.x << "," << c.y;
      }
      std::vector<Look> drawn;
      for (const MapPair& c : diagonal) drawn.push_back(roads().getTileOnCell(c.x, c.y));
      if (expected.empty()) expected = drawn;
      EXPECT_EQ(drawn, expected) << before.what << (reversed ? ", listed backwards" : "");
      EXPECT_EQ(roads().save().tablePtr()->count(), diagonal.size()) << before.what;
    }
  }
  // Without this, runs that all drew nothing would agree with each other and pass.
  EXPECT_NE(expected.front().tile, 0);
}

TEST_F(RoadTest, TheFastestKindSetsTheHighestSpeed) {
  // The highest speed belongs to the kinds on offer rather than to the roads laid: 1.8 is expected
  // before this test lays anything, while the cement laid next gives only 1.5.
  EXPECT_DOUBLE_EQ(roads().getHighestSpeed(), 1.8);
  lay({{{3, 10}, 2}});
  EXPECT_DOUBLE_EQ(roads().getSpeedAtIndex(index({3, 10})), 1.5);
  // A cell without a road has speed 1.
  EXPECT_DOUBLE_EQ(roads().getSpeedAtIndex(index({4, 10})), 1);
  // The same rule as in the price of a path: only a faster kind than the one lying there costs
  // anything.
  EXPECT_TRUE(roads().willRoadCostOnCell(3, 10, "tech_road"));
  EXPECT_FALSE(roads().willRoadCostOnCell(3, 10, "cement_road"));
  EXPECT_FALSE(roads().willRoadCostOnCell(3, 10, "sand_road"));
  EXPECT_EQ(roads().getRoadFromId(3), Value("tech_road"));
  EXPECT_TRUE(roads().getRoadFromId(4).isNil());
  // Returns the kind it took away, so a second call on the now empty cell returns nil.
  EXPECT_EQ(roads().removeRoadOnCell(3, 10), Value("cement_road"));
  EXPECT_TRUE(roads().removeRoadOnCell(3, 10).isNil());
}

struct RoadScreenshotTest : RoadTest {
  RoadScreenshotTest() { kelmora::test::useGeneratedBundle(); }
};

TEST_F(RoadScreenshotTest, RoadsOfEveryKindJoinOnTheMap) {
  constexpr int W = 1600, H = 800;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("roads", W, H));
  // The texture's name is set before initialize is called, and the roads are laid after it.
  kelmora::config().set("map", Value::record({{"road_texture", "general/roads.png"}}));
  roads().initialize(map(), map().getObjectLayer(), map().getObjectGridSize(), map().getCellSize());
  // A sand loop, a cement cross and a tech line that meets the cross.
  std::vector<std::pair<MapPair, int>> cells;
  for (double x = 2; x <= 5; ++x) cells.push_back({{x, 10}, 1}), cells.push_back({{x, 13}, 1});
  for (double y = 11; y <= 12; ++y) cells.push_back({{2, y}, 1}), cells.push_back({{5, y}, 1});
  for (double x = 8; x <= 12; ++x) cells.push_back({{x, 15}, 2});
  // The row above already holds (10, 15), the middle of the cross, so the column leaves it out.
  for (double y = 13; y <= 17; ++y) {
    if (y != 15) cells.push_back({{10, y}, 2});
  }
  for (double y = 15; y <= 20; ++y) cells.push_back({{13, y}, 3});
  lay(cells);
  ASSERT_TRUE(roads().getGridProp());
  EXPECT_EQ(roads().getGridProp()->getPriority(), map().getBackgroundGridFinalPriority() + 10);

  const auto& layer = map().getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto view = std::make_shared<kelmora::platform::gfx::Camera>();
  // The bounds start inside out, so the first cell sets all four.
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const auto& [cell, id] : cells) {
    const MapPair p = map().getWorldPosFromCell(cell);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const MapPair middle{(minX + maxX) / 2, (minY + maxY) / 2};
  view->setLoc(middle.x, middle.y);
  layer->setCamera(view);
  const kelmora::platform::gfx::Image img = kelmora::test::drawOnce({layer});
  auto drawnAt = [&](const MapPair& cell) {
    const MapPair p = map().getWorldPosFromCell(cell);
    // The camera looks at the middle of the roads, and one world unit is one pixel. World y grows
    // upwards and image rows grow downwards, so y is subtracted: a cell 100 to the right of the
    // middle and 50 above it is read at pixel (900, 349).
    const auto c = img.at(static_cast<int>(W / 2 + p.x - middle.x), static_cast<int>(H / 2 - 1 - (p.y - middle.y)));
    // Sums how far the three channels lie from the colour (0.1, 0.12, 0.1) and counts more than
    // 0.2 as drawn. The cell without a road, checked below, has to stay within that limit.
    return std::abs(c.r - 0.1) + std::abs(c.g - 0.12) + std::abs(c.b - 0.1) > 0.2;
  };
  for (const auto& [cell, id] : cells) EXPECT_TRUE(drawnAt(cell)) << cell.x << "," << cell.y;
  EXPECT_FALSE(drawnAt({8, 12})) << "no road, nothing drawn";
  EXPECT_EQ(describe(roads().getTileOnCell(12, 15)), "27 X") << "the cement runs on into the tech line";
  EXPECT_EQ(describe(roads().getTileOnCell(13, 15)), "13") << "the tech corner to the west and north";
  EXPECT_TRUE(kelmora::test::keepScreenshot("roads", "roads.png"));
}

}  // namespace
}  // namespace korvane::test
