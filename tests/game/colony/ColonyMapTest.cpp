// The colony map built from its markup: the kinds the markup's tile ids stand for and where they
// land on the w by 2h grid, the bundled map holding every fixed place of the colony on ground that
// its background draws in the same place, the placement rule, reachability from the main
// warehouse, removing decorations, unloading, and the culling of objects far from the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "game/core/config/GameConfig.h"
#include "fakes/FakeBuildings.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/roads/RoadController.h"
#include "game/colony/special/ReachController.h"
#include "game/colony/view/ExplorationFog.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/map/TileGrid.h"
#include "kelmora/map/WorldTestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

using kelmora::config;
using T = BuildingMap::TILES;

// A markup document of w x h tile ids.
Value markup(int w, int h, const std::vector<int>& ids) {
  // The ids are appended in the order given, so a w by h layer reads them row by row: tile (x, y)
  // is ids[x + w * y]. The OTHER layer comes first and holds a walkable id, so a reader that took
  // the first layer instead of the one named TILES would see a 1 by 1 map.
  Value data = Value::table();
  for (int id : ids) data.append(id);
  return Value::record({{"orientation", "isometric"},
                        {"layers", Value::list({Value::record({{"name", "OTHER"}, {"width", 1}, {"height", 1},
                                                               {"data", Value::list({43})}}),
                                                Value::record({{"name", "TILES"}, {"width", w}, {"height", h},
                                                               {"data", data}})})}});
}

// Ids 40 and 41 share one kind and 43 gives the walkable one. The neighbours 39, 42 and 44 pin the
// edges of that set, so a range check such as 40 to 43 would fail here.
TEST(ColonyMarkup, TileIdsGiveKindsByFixedNumbers) {
  struct Case {
    Value id;
    int kind;
  };
  // The last two cases are not numbers: a nil id and the text "40" both give no ground, so a text
  // id must not be converted to its number.
  const Case cases[] = {{40, T::UnexploredBuildable}, {41, T::UnexploredBuildable}, {43, T::Walkable},
                        {42, T::None},  {0, T::None},   {39, T::None}, {44, T::None}, {1, T::None},
                        {Value(), T::None}, {"40", T::None}};
  for (const auto& c : cases) EXPECT_EQ(BuildingMap::kindOfMarkupTile(c.id), c.kind) << kelmora::json::encode(c.id);
}

// A tile layer of 4 x 4 becomes a grid of 4 x 8, because the diamond has a row for every half tile
// height. In the cases below the row is 8 - (x + y): tile (0, 0) lands on row 8, (3, 0) and (0, 3)
// on row 5, (1, 1) on row 6 and (3, 3) on row 2. Row numbers therefore fall as the layer goes
// down.
TEST(ColonyMarkup, TheKindLayerLandsOnAGridOfWByTwoHCellsAsADiamond) {
  BuildingMap map;
  // 4 x 4 tiles: the corners of the isometric layer carry their own kinds.
  std::vector<int> ids(16, 0);
  ids[0] = 43;                 // (0, 0): the top corner
  ids[3] = 40;                 // (3, 0): the right corner
  ids[12] = 41;                // (0, 3): the left corner
  ids[15] = 43;                // (3, 3): the bottom corner
  ids[5] = 42;                 // (1, 1): no ground
  map.initialize(Value::table(), markup(4, 4, ids));
  map.initGrid();
  EXPECT_EQ(map.getObjectGridSize(), (kelmora::MapPair{4, 8}));
  struct Case {
    int gx, gy, kind;
  };
  const Case cases[] = {{2, 8, T::Walkable}, {4, 5, T::UnexploredBuildable}, {1, 5, T::UnexploredBuildable},
                        {2, 2, T::Walkable}, {2, 6, T::None}};
  // Counts over the full 32 cells, which catches a tile written twice or to a wrong cell that the
  // cases below don't look at. Each comparison adds 0 or 1.
  int ground = 0;
  for (int gy = 1; gy <= 8; ++gy) {
    for (int gx = 1; gx <= 4; ++gx) ground += map.getCurrentGridValue(gx, gy) != T::None;
  }
  EXPECT_EQ(ground, 4) << "only the four corner tiles carry ground";
  // The same kind is read three ways: by grid coordinates, by the map cell converted from them,
  // and from the permanent copy. A mistake in the conversion between grid and cell shows up as a
  // mismatch in the last two.
  for (const auto& c : cases) {
    EXPECT_EQ(map.getCurrentGridValue(c.gx, c.gy), c.kind) << c.gx << "," << c.gy;
    const MapPair cell = map.getGridToCellCoords(c.gx, c.gy);
    EXPECT_EQ(map.getObjectGridValue(cell.x, cell.y), c.kind) << "cached kind";
    EXPECT_EQ(map.getOriginalObjectGridValue(cell), c.kind) << "permanent kind";
  }
  EXPECT_FALSE(map.findRandomCell(T::Buildable)) << "no ground starts explored";
}

TEST(ColonyMarkup, AMarkupWithoutItsKindLayerLeavesTheMapEmptyWithALogLine) {
  // Four ways to lack a usable kind layer: no document, a document without layers, a TILES layer
  // of zero width, and a TILES layer with a size but no data.
  const Value documents[] = {Value(), Value::table(), markup(0, 4, {}),
                             Value::record({{"layers", Value::list({Value::record({{"name", "TILES"}, {"width", 2},
                                                                                   {"height", 2}}) })}})};
  for (const auto& document : documents) {
    BuildingMap map;
    map.initialize(Value::table(), document);
    EXPECT_FALSE(map.isReady()) << kelmora::json::encode(document);
    // Asking for the no-ground kind tells an empty map from a grid filled with that kind: the
    // latter would return a cell.
    EXPECT_FALSE(map.findRandomCell(T::None));
  }
}

// The bundled colony map, as the start-up builds it.
struct BundledColonyMapTest : ColonyTest {
  std::shared_ptr<BuildingMap> map = std::make_shared<BuildingMap>();
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below never touch a map
    // that was not initialized.
    if (!colonyBundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
    loadGameConfiguration(sourceBundle());
    kelmora::test::useGeneratedBundle();
    // Called without a document, unlike in the markup tests, so the configuration and the
    // generated bundle have to be in place first.
    map->initialize();
    map->initGrid();
  }
  // A cell the grid has no value for gives -1, so a place off the map fails its comparison with a
  // printed number instead of reading an empty result.
  int kindOf(const MapPair& cell) const { return map->getObjectGridValue(cell.x, cell.y).value_or(-1); }
};

// Gathers named cells from three parts of the configuration first and checks them in one loop at
// the end, so that a failure tells which place is wrong and where.
TEST_F(BundledColonyMapTest, EveryFixedPlaceAndStartingAreaLiesOnUnexploredGround) {
  std::vector<std::pair<std::string, MapPair>> places;
  const Value buildings = config()["buildings"];
  buildings.tablePtr()->forEach([&](const Value& id, const Value& record) {
    // Buildings without a fixed position are left to the player to place, so they have no ground
    // to check.
    if (!record["position"].isTable()) return;
    // The footprint comes from the first rotation, taken from the first variation when the record
    // has variations and from the record itself otherwise. These lists count from 1.
    const Value rotation = record["variations"].isTable() ? record["variations"][1]["rotations"][1] : record["rotations"][1];
    const MapPair anchor = MapPair::fromValue(record["position"]);
    for (const MapPair& cell : map->getCellIndices(anchor, MapPair::fromValue(rotation["size"]))) {
      places.emplace_back(id.asString(), cell);
    }
  });
  config()["points_of_interest"].tablePtr()->forEach(
      [&](const Value& id, const Value& cell) { places.emplace_back(id.asString(), MapPair::fromValue(cell)); });
  // The ground must also hold for the wider ring that the fog setting adds: an area of radius r is
  // checked out to r + extra_radius. In an area's list, entry 1 is the radius and entries 2 and 3
  // are the centre cell.
  const double extra = config()["exploration_fog"]["extra_radius"].asNumber();
  const Value areas = config()["default_unfogged_areas"];
  for (std::size_t i = 1; i <= areas.len(); ++i) {
    const Value area = areas[static_cast<int>(i)];
    for (const MapPair& cell : map->getCellsInRadius({area[2].asNumber(), area[3].asNumber()}, area[1].asNumber() + extra)) {
      places.emplace_back("starting area " + std::to_string(i), cell);
    }
  }
  // Without this, a configuration that yields few or no places would let the loop below pass
  // without checking anything.
  ASSERT_GT(places.size(), 100u);
  for (const auto& [what, cell] : places) {
    EXPECT_EQ(kindOf(cell), T::UnexploredBuildable) << what << " at " << cell.x << "," << cell.y;
  }
  EXPECT_FALSE(map->findRandomCell(T::Buildable)) << "no ground starts explored";
  auto ground = map->findRandomCell(T::UnexploredBuildable);
  ASSERT_TRUE(ground);
  EXPECT_EQ(kindOf(*ground), T::UnexploredBuildable);
  EXPECT_TRUE(map->findRandomCell(T::Walkable));
}

TEST_F(BundledColonyMapTest, TheCameraBoundsShowOnlyGroundOfTheMap) {
  // The two configured corners are completed to a rectangle by mixing them: left x with bottom y,
  // then right x with top y. They are world points, hence the conversion to cells.
  const Value camera = config()["camera"];
  const MapPair corners[] = {MapPair::fromValue(camera["bound_lefttop"]), MapPair::fromValue(camera["bound_rightbottom"]),
                             {camera["bound_lefttop"][1].asNumber(), camera["bound_rightbottom"][2].asNumber()},
                             {camera["bound_rightbottom"][1].asNumber(), camera["bound_lefttop"][2].asNumber()}};
  for (const MapPair& corner : corners) {
    const MapPair cell = map->getCellPosFromWorld(corner);
    // Being on the grid is checked apart from the kind, since a cell outside has no kind to read
    // and kindOf would answer with its fallback.
    EXPECT_TRUE(map->isCellInGridBounds(cell)) << corner.x << "," << corner.y;
    EXPECT_NE(kindOf(cell), T::None) << corner.x << "," << corner.y;
  }
}

TEST_F(BundledColonyMapTest, TheBackgroundDrawsGroundWhereTheMarkupHasItAndSwaysItsDecorations) {
  auto background = std::dynamic_pointer_cast<kelmora::TileGrid>(map->getBackground());
  ASSERT_TRUE(background);
  ASSERT_EQ(background->getGrids().size(), 1u);
  const auto& ground = *background->getGrids().begin()->second;
  const MapPair size = map->getObjectGridSize();
  // The widths must match exactly because both grids are read with the same gx and gy below, while
  // the background may have extra rows beyond the map's own.
  ASSERT_EQ(ground.width, size.x);
  ASSERT_GE(ground.height, size.y);
  // Ground tiles: 1 rock, 2 ground, 3 path.
  for (int gy = 1; gy <= size.y; ++gy) {
    for (int gx = 1; gx <= size.x; ++gx) {
      const int kind = map->getCurrentGridValue(gx, gy), tile = ground.get(gx, gy);
      // Unexplored ground needs tile 2 and walkable ground tile 3. Whatever is left must show rock
      // or an empty tile, so ground drawn where the map has none fails too.
      const bool agrees = kind == T::UnexploredBuildable ? tile == 2 : kind == T::Walkable ? tile == 3 : tile <= 1;
      // Stops at the first mismatch, as a shifted background would otherwise report nearly the
      // whole grid.
      ASSERT_TRUE(agrees) << "grid " << gx << "," << gy << ": kind " << kind << ", tile " << tile;
    }
  }
  EXPECT_GT(map->getObjectGridProp()->getPriority(), map->getBackgroundGridFinalPriority()) << "the overlay is above";
  std::set<std::string> swaying;
  // Many decorations can share one image, so the set counts distinct deck names, not props. Props
  // with another type of deck are passed over.
  for (const auto& prop : background->getProps()) {
    if (auto deck = std::dynamic_pointer_cast<kelmora::BackgroundDeck>(prop->getDeck())) swaying.insert(deck->name);
  }
  EXPECT_EQ(swaying.size(), config()["map"]["wind_effect"].len()) << "every decoration image is on the map";
  // One task per configured image, however many decorations use it.
  EXPECT_EQ(background->getWindTasks().size(), config()["map"]["wind_effect"].len());
}

TEST_F(BundledColonyMapTest, RemovingDecorationsHidesThoseInsideTheBoxOnly) {
  auto background = std::dynamic_pointer_cast<kelmora::TileGrid>(map->getBackground());
  ASSERT_TRUE(background && !background->getProps().empty());
  auto visible = [&] {
    int n = 0;
    for (const auto& p : background->getProps()) n += p->getVisible();
    return n;
  };
  const int all = visible();
  // A box far outside the map holds nothing.
  map->removeMapProps(-100000, -100000, 500, 500);
  EXPECT_EQ(visible(), all);
  std::vector<kelmora::BackgroundPropItem> decorations;
  map->getDecorationTree()->queryRange(kelmora::AABB({0, 0}, {1e9, 1e9}), decorations);
  ASSERT_FALSE(decorations.empty());
  // The test follows a single prop, so the chosen decoration must not be made of several.
  ASSERT_EQ(decorations[0].props.size(), 1u) << "an image decoration, in a list of one";
  const auto target = decorations[0].props[0];
  const auto at = decorations[0].pos;
  map->removeMapProps(at.x, at.y, 1, 1);
  EXPECT_FALSE(target->getVisible());
  // Together with the next check this allows one or two hidden props: the target, and at most one
  // other standing on the same point.
  EXPECT_GE(visible(), all - 2) << "only what stands on that point";
  EXPECT_LT(visible(), all);
}

// A plain colony map of 20 x 20 cells of one kind.
struct ColonyMapTest : ColonyTest {
  // The order of these two members matters: the controller is made first, from the base's world,
  // and the map reference is then taken from it.
  std::shared_ptr<MapController> controller = colony();
  BuildingMap& map = *controller->getMap();
  void setKind(const MapPair& cell, int kind) {
    // The grid setter takes grid coordinates, so the cell has to be converted first.
    const MapPair& g = map.getCellToGridCoords(cell.x, cell.y);
    map.setObjectGridValue(g.x, g.y, kind);
  }
};

// A footprint grows from its anchor towards smaller x and larger y. Anchor (6, 11) with size 2 x 2
// covers x 5 to 6 and y 11 to 12, which takes in the rock on (5, 12); anchor (5, 10) with size 1 x
// 3 reaches it with y 12.
TEST_F(ColonyMapTest, PlacementNeedsAFootprintInsideTheGridWithoutObjectsWhateverTheKinds) {
  place("rock", {5, 12});
  struct Case {
    const char* what;
    MapPair anchor, size;
    int kind;
    bool placeable;
  };
  const Case cases[] = {
      {"free ground", {8, 12}, {2, 2}, T::Buildable, true},
      {"walkable ground", {8, 12}, {2, 2}, T::Walkable, true},
      {"no ground", {8, 12}, {2, 2}, T::None, true},
      {"an object on the anchor", {5, 12}, {1, 1}, T::Buildable, false},
      {"an object on the far corner", {6, 11}, {2, 2}, T::Buildable, false},
      {"the footprint's last row on the object", {5, 10}, {1, 3}, T::Buildable, false},
      {"a footprint leaving the grid", {0, 0}, {3, 3}, T::Buildable, false},
  };
  for (const auto& c : cases) {
    // Walks a copy of the list, so the calls on the map inside the loop cannot change what is
    // being iterated.
    for (const MapPair& cell : std::vector<MapPair>(map.getCellIndices(c.anchor, c.size))) {
      if (map.isCellFree(cell)) setKind(cell, c.kind);
    }
    // The probe is only asked about and never added to the map, so one case takes no cells from
    // the next.
    auto object = std::make_shared<Thing>("probe", c.anchor);
    object->setCellSize(c.size);
    EXPECT_EQ(map.canPlaceObject(*object, c.anchor), c.placeable) << c.what;
  }
}

TEST_F(ColonyMapTest, ReachStartsBelowTheMainWarehousesRingAndOnlyWithOne) {
  auto& reach = *map.getReachController();
  // A cell marked by hand shows that the re-evaluation clears old reach even when there is no
  // warehouse to start a new flood from.
  reach.markFilled({6, 9});
  map.reevaluateReach(false);
  EXPECT_FALSE(reach.isFilled({6, 9})) << "reach is cleared";
  EXPECT_FALSE(reach.isFlooding());
  EXPECT_EQ(reach.getFilledCount(), 0u) << "no main warehouse, no flood";

  // No ground but one cell: only a flood that starts there reaches it.
  for (int gy = 1; gy <= 20; ++gy) {
    for (int gx = 1; gx <= 20; ++gx) map.setObjectGridValue(gx, gy, T::None);
  }
  setKind({6, 9}, T::Buildable);
  auto warehouse = place<MainDepot>("main_warehouse", {8, 10});
  // The smallest x is 6, from (6, 11), and the smallest y is 9, from (9, 9) and (7, 9). The start
  // (6, 9) is not in this list itself, so a flood begun from a listed cell would stand on no
  // ground and leave (6, 9) unfilled.
  for (const MapPair& cell : std::vector<MapPair>{{9, 9}, {9, 12}, {6, 11}, {7, 9}, {8, 12}}) {
    warehouse->surroundingCells.set(static_cast<double>(map.getObjectMapIndexFromCell(cell)), 0);
  }
  struct Case {
    const char* what;
    std::function<void()> run;
    bool overFrames;
  };
  const Case cases[] = {{"at once", [&] { map.reevaluateReach(false); }, false},
                        {"over frames", [&] { map.reevaluateReach(true); }, true},
                        {"road costs", [&] { map.recalculateRoadCosts(); }, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each way of starting has to fill the cell anew, without help from the case before.
    reach.clear();
    c.run();
    EXPECT_EQ(reach.isFlooding(), c.overFrames);
    // The flood at once is already finished and takes no step; the other two get up to five
    // frames, and a flood still running after that fails the checks below.
    for (int i = 0; i < 5 && reach.isFlooding(); ++i) kelmora::Engine::get().step(1.0 / 60);
    EXPECT_TRUE(reach.isFilled({6, 9})) << "the smallest x and the smallest y of the ring";
    // The surrounding cells have no ground, so a higher count would mean the flood spread onto it.
    EXPECT_EQ(reach.getFilledCount(), 1u);
  }
}

TEST_F(ColonyMapTest, UnloadingEmptiesTheServicesAndSwitchesDrawingOffUntilEnabled) {
  // The road placed below is named by its catalogue id, so the catalogue needs an entry for it
  // first.
  config().set("buildings", Value::record({{"sand_road", Value::record({{"roadId", 1}, {"speed", 1.2}})}}));
  auto& roads = *map.getRoadController();
  roads.initialize(map, map.getObjectLayer(), map.getObjectGridSize(), map.getCellSize());
  roads.placeRoadOnCell(5, 12, "sand_road");
  ASSERT_TRUE(roads.isRoadOnCell(5, 12));
  map.getReachController()->markFilled({5, 13});
  map.unload();
  EXPECT_FALSE(roads.isRoadOnCell(5, 12));
  EXPECT_EQ(map.getReachController()->getFilledCount(), 0u);
  // The fog's switch stands for the map's drawing here: unloading turns it off, and it stays off
  // until rendering is enabled again.
  EXPECT_FALSE(map.getFog()->isEnabled());
  map.enableRendering();
  EXPECT_TRUE(map.getFog()->isEnabled());
  map.disableRendering();
  EXPECT_FALSE(map.getFog()->isEnabled());
}

TEST_F(ColonyMapTest, CullingShowsTheObjectsAnchoredNearTheViewAndHidesTheRest) {
  kelmora::Engine::resetForTest();
  auto near = place("near", {5, 12});
  auto far = place("far", {12, 20});
  // A view of about 3 by 3 cells around a world point.
  MapPair look = map.getWorldPosFromCell({5, 12});
  // The view captures look by reference, so assigning look later moves the view without setting it
  // again. It spans 384 by 288 world units, which is 3 x 128 by 3 x 96, the cell size of this map.
  map.setCullingView([&] { return kelmora::RenderBounds{look.x - 192, look.y + 144, look.x + 192, look.y - 144}; });
  map.enableObjectCulling();
  EXPECT_TRUE(near->isVisible()) << "nothing changes before the task runs";
  // The culling task does its work in an engine step, so each move of the view needs one step
  // before visibility is checked.
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_TRUE(near->isVisible());
  EXPECT_FALSE(far->isVisible());
  EXPECT_EQ(map.getCulledVisibleCount(), 1u);

  look = map.getWorldPosFromCell({12, 20});
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_FALSE(near->isVisible()) << "its anchor left the enlarged view";
  EXPECT_TRUE(far->isVisible());

  look = map.getWorldPosFromCell({5, 12});
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_TRUE(near->isVisible()) << "back in view";
  EXPECT_FALSE(far->isVisible());

  map.disableObjectCulling();
  // The view moves to the far object while culling is off. A task still running would hide the
  // near one in the next step.
  look = map.getWorldPosFromCell({12, 20});
  kelmora::Engine::get().step(1.0 / 60);
  EXPECT_TRUE(near->isVisible()) << "stopped culling leaves objects as they are";
  EXPECT_FALSE(map.isCullingEnabled());

  // Restarting hides everything first, then shows what is in view.
  map.enableObjectCulling();
  kelmora::Engine::get().step(1.0 / 60);
  // The near object was left visible when culling stopped and the view has stayed on the far one,
  // so it can only be hidden now by the restart.
  EXPECT_FALSE(near->isVisible());
  EXPECT_TRUE(far->isVisible());
}

}  // namespace
}  // namespace korvane::test
