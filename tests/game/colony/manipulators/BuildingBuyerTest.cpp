// Placing buildings on the real colony map: the placement test in its order, the anchor shift of
// a rotation, the placement filters and their undo, a confirmation the map refuses, the menu
// state, and a fixture map whose cells outside each new footprint keep their kinds over random
// placements, rotations and aborts.
#include "game/colony/manipulators/BuildingBuyer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/GameWorld.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/Player.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/MapController.h"
#include "game/buildings/UnbuiltMine.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/Foundation.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Random.h"
#include "support/Rotations.h"

namespace korvane::test {
namespace {

using kelmora::MapPair;
using kelmora::Value;
using T = BuildingMap::TILES;

using kelmora::test::footprint;

// The list keeps the order of the sizes, and a turn steps through it and wraps at the end. A
// single entry such as {1, 1} therefore turns into itself, while {2, 3}, {3, 2} alternates.
Value rotations(std::initializer_list<std::pair<double, double>> sizes) {
  Value list = Value::table();
  for (const auto& [w, h] : sizes) list.append(footprint(w, h));
  return list;
}

// The kinds of one cell: drawn, cached, permanent.
struct Kinds {
  int drawn = 0;
  std::optional<int> cached;
  int permanent = 0;
  // Snapshots are compared as whole maps, so equality has to cover all three kinds. A cell that is
  // drawn as before but differs in its cached or permanent kind still counts as changed.
  bool operator==(const Kinds&) const = default;
};

struct BuyerTest : ColonyTest {
  static constexpr int N = 20;
  std::shared_ptr<MapController> controller;
  std::shared_ptr<BuildingMap> map;
  std::shared_ptr<BuildingBuyer> buyer;

  // One test calls this again for each of its cases, so everything a case can alter on the map has
  // to be built here and not in a constructor.
  void SetUp() override {
    recordEvents();
    // Replaces the whole catalogue with a small one in which each entry serves a placement rule:
    // plain sizes for the footprint and rotation tests, and typed entries for the residence,
    // extension, mine and port rules.
    kelmora::config().set(
        "buildings",
        Value::record({
            {"hut", Value::record({{"rotations", rotations({{1, 1}})}})},
            {"shed", Value::record({{"rotations", rotations({{2, 2}})}})},
            {"long_hall", Value::record({{"rotations", rotations({{2, 3}, {3, 2}})}})},
            {"bar", Value::record({{"rotations", rotations({{1, 3}, {3, 1}})}})},
            {"square", Value::record({{"rotations", rotations({{2, 2}, {2, 2}})}})},
            {"house", Value::record({{"type", "residence"}, {"rotations", rotations({{1, 1}})}})},
            {"oxygen_generator", Value::record({{"type", "oxygenplant"}, {"residence_distance_limit", 3},
                                                {"rotations", rotations({{1, 1}})}})},
            {"farm", Value::record({{"type", "production"}, {"extension", "farm_bed"}, {"extension_distance", 2},
                                    {"max_extensions", 3}, {"rotations", rotations({{2, 2}})}})},
            {"farm_bed", Value::record({{"type", "extension"}, {"rotations", rotations({{1, 1}})}})},
            {"iron_mine", Value::record({{"type", "production"}, {"mine", true}, {"rotations", rotations({{2, 2}})}})},
            {"copper_mine", Value::record({{"type", "production"}, {"mine", true}, {"rotations", rotations({{2, 2}})}})},
            {"shipyard", Value::record({{"type", "shipyard"}, {"rotations", rotations({{2, 2}})}})},
        }));
    player();
    controller = colony();
    map = controller->getMap();
    // Every cell starts as Buildable, so a test only has to name the cells that differ.
    map->initMapObjectGrid({}, {N, N}, {128, 96}, kelmora::MapBox{{0, N}, {2 * N, 2 * N}}, 5, T::Buildable);
    map->initGrid();
    buyer = controller->getBuildingBuyer();
  }

  // Tests speak in cells, while the object grid is written by grid position, so the cell is
  // converted first. Passing the cell straight through would change some other place on the map.
  void setKind(const MapPair& cell, int kind) {
    const MapPair g = map->getCellToGridCoords(cell.x, cell.y);
    map->setObjectGridValue(g.x, g.y, kind, true);
  }
  int drawn(const MapPair& cell) {
    const MapPair g = map->getCellToGridCoords(cell.x, cell.y);
    return map->getCurrentGridValue(g.x, g.y);
  }
  // Every in-grid cell's kinds, by grid position.
  std::map<std::pair<int, int>, Kinds> snapshot() {
    // Grid positions run from 1 to N inclusive, which gives 400 entries. The drawn kind is read by
    // grid position but the cached and permanent kinds by cell, so both coordinates are needed for
    // each entry.
    std::map<std::pair<int, int>, Kinds> out;
    for (int gy = 1; gy <= N; ++gy) {
      for (int gx = 1; gx <= N; ++gx) {
        const MapPair cell = map->getGridToCellCoords(gx, gy);
        out[{gx, gy}] = {map->getCurrentGridValue(gx, gy), map->getObjectGridValue(cell.x, cell.y),
                         map->getOriginalObjectGridValue(cell)};
      }
    }
    return out;
  }
  // A finished building of the id on the map.
  std::shared_ptr<korvane::Building> standing(const std::string& id, MapPair cell) {
    // Goes straight into the game without asking canBuild, so a test can stand an oxygen plant or
    // a blocking hut wherever it needs one, whatever the placement rules say.
    auto b = buyer->getBuildingFactory()->create(id);
    game().addMapObject(b, cell);
    return b;
  }
  // Built by hand as an ExtendableBuilding, because the tests pass it to the buyer as the owner
  // and read its construction flag. The farm entry gives it farm_bed as extension and a distance
  // of 2.
  std::shared_ptr<colony::ExtendableBuilding> owner(MapPair cell) {
    auto farm = std::make_shared<colony::ExtendableBuilding>(map->getObjectLayer());
    farm->loadConfig(Value("farm"), kelmora::config()["buildings"]["farm"]);
    game().addMapObject(farm, cell);
    return farm;
  }
  // The spot loads the config of the mine it is meant for, so it carries that mine's id. This is
  // what separates a mine over its own spot from one over another mine's.
  std::shared_ptr<UnbuiltMine> spot(const std::string& id, MapPair cell) {
    auto m = std::make_shared<UnbuiltMine>(map->getObjectLayer());
    m->loadConfig(Value(id), kelmora::config()["buildings"][id]);
    game().addMapObject(m, cell);
    return m;
  }
};

TEST_F(BuyerTest, CanBuildAsksItsRulesInOrder) {
  struct Case {
    const char* name;
    const char* id;
    MapPair cell;
    // Prepares the map for one case. It runs after the fresh SetUp and before the purchase starts.
    std::function<void(BuyerTest&)> ground;
    bool expected;
  };
  const Case cases[] = {
      {"free buildable ground", "shed", {8, 18}, [](BuyerTest&) {}, true},
      {"a walkable cell under the footprint", "shed", {8, 18}, [](BuyerTest& t) { t.setKind({7, 18}, T::Walkable); }, false},
      {"ground under the fog", "hut", {8, 18}, [](BuyerTest& t) { t.setKind({8, 18}, T::UnexploredBuildable); }, false},
      {"another building on the footprint", "shed", {8, 18}, [](BuyerTest& t) { t.standing("hut", {8, 19}); }, false},
      {"a footprint leaving the grid", "shed", {0, 0}, [](BuyerTest&) {}, false},
      {"forced cell, whatever the ground", "hut", {8, 18},
       [](BuyerTest& t) {
         // The ground alone would refuse the hut here, so the expected true can only come from the
         // forced cell.
         t.setKind({8, 18}, T::Walkable);
         t.buyer->setForceBuildCoordinates(8, 18);
       },
       true},
      {"forced elsewhere, on good ground", "hut", {8, 18}, [](BuyerTest& t) { t.buyer->setForceBuildCoordinates(9, 18); }, false},
      {"a port building on any ground", "shipyard", {8, 18}, [](BuyerTest& t) { t.setKind({8, 18}, T::Walkable); }, true},
      {"a residence with no oxygen plant", "house", {8, 18}, [](BuyerTest&) {}, false},
      {"a residence near an oxygen plant", "house", {8, 18}, [](BuyerTest& t) { t.standing("oxygen_generator", {10, 18}); }, true},
      {"a residence too far from it", "house", {8, 18}, [](BuyerTest& t) { t.standing("oxygen_generator", {2, 10}); }, false},
      {"a mine with no spot", "iron_mine", {8, 18}, [](BuyerTest&) {}, false},
      {"a mine over its spot", "iron_mine", {8, 18}, [](BuyerTest& t) { t.spot("iron_mine", {8, 18}); }, true},
      {"a mine over another mine's spot", "iron_mine", {8, 18}, [](BuyerTest& t) { t.spot("copper_mine", {8, 18}); }, false},
      {"a mine over a spot under the fog", "iron_mine", {8, 18},
       [](BuyerTest& t) {
         // One fogged cell of the two by two footprint is enough to refuse the mine, even though
         // the matching spot is there.
         t.setKind({7, 18}, T::UnexploredBuildable);
         t.spot("iron_mine", {8, 18});
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the colony for each case, so ground kinds set by an earlier case cannot decide a
    // later one.
    SetUp();
    // Forced coordinates outrank the ground, so they are cleared before and after each case. One
    // left over would refuse every placement on another cell.
    buyer->resetForceBuildCoordinates();
    c.ground(*this);
    buyer->start(c.id, nullptr, c.cell);
    // A purchase starts even where the building may not stand. Bad ground shows in canBuild and
    // the tint, not as a refused start.
    ASSERT_TRUE(buyer->isBuying());
    EXPECT_EQ(buyer->getPreviewCell(), c.cell);
    EXPECT_EQ(buyer->canBuild(), c.expected);
    EXPECT_EQ(buyer->isPreviewPlaceable(), c.expected) << "the tint follows the test";
    buyer->abort();
    buyer->resetForceBuildCoordinates();
    // Walks a copy, because removeMapObject changes the list that is being walked. The copied
    // pointer also keeps the object alive until its destroy call.
    for (const auto& o : std::vector<GameWorld::MapObjectPtr>(game().getMapObjects())) {
      game().removeMapObject(o);
      o->destroy();
    }
  }
}

TEST_F(BuyerTest, ARotationThatChangesTheSizeShiftsTheAnchor) {
  struct Case {
    const char* id;
    MapPair first;   // after one rotation
    MapPair second;  // after turning back
  };
  // The shift is floor(old height / 2) - floor(old width / 2) on both axes.
  const Case cases[] = {
      {"long_hall", {8, 18}, {8, 18}},  // {2, 3} -> {3, 2}: 1 - 1; back: 1 - 1, no shift either way
      {"bar", {9, 19}, {8, 18}},        // {1, 3} -> {3, 1}: 1 - 0; back: 0 - 1
      {"square", {8, 18}, {8, 18}},     // the same size keeps the anchor
      {"hut", {8, 18}, {8, 18}},        // one rotation turns into itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    buyer->start(c.id, nullptr, MapPair{8, 18});
    // Turning reports success even for the hut, whose only rotation leads back to itself.
    ASSERT_TRUE(buyer->rotate());
    EXPECT_EQ(buyer->getPreviewCell(), c.first);
    // The preview cell and the building's own cell have to move together. If only one followed the
    // shift, the site would be shown on one cell and placed on another.
    EXPECT_EQ(buyer->getBuilding()->getCellPos(), c.first);
    ASSERT_TRUE(buyer->rotate());
    EXPECT_EQ(buyer->getPreviewCell(), c.second);
    buyer->abort();
  }
}

TEST_F(BuyerTest, IdleOperationsRefuse) {
  EXPECT_FALSE(buyer->rotate());
  EXPECT_FALSE(buyer->confirm());
  EXPECT_FALSE(buyer->abort());
  // An id without a catalogue entry leaves the buyer idle instead of opening a purchase with no
  // building.
  buyer->start("no_such_building");
  EXPECT_FALSE(buyer->isBuying());
}

TEST_F(BuyerTest, AConfirmedSitePlacesOnceAndClearsTheMenuState) {
  buyer->start("shed", nullptr, MapPair{8, 18});
  const Value state = game().getPlayer()->getMenuState();
  EXPECT_EQ(state["id"], Value("building_buyer"));
  EXPECT_EQ(state["buildingId"], Value("shed"));
  EXPECT_EQ(MapPair::fromValue(state["cellPos"]), (MapPair{8, 18}));
  EXPECT_EQ(events->count("begin_buying_building"), 1u);
  // Taken before the confirmation, since the purchase is over afterwards and the site is still
  // needed for the check on the map.
  auto site = buyer->getBuilding();
  ASSERT_TRUE(buyer->confirm());
  EXPECT_FALSE(buyer->isBuying());
  EXPECT_TRUE(map->isOnMap(*site));
  // Comparing the full argument list checks the count as well: a second placement event would make
  // the list longer and fail here.
  EXPECT_EQ(events->argsOf("placed_on_map"), (std::vector<Value>{Value("shed")}));
  EXPECT_TRUE(game().getPlayer()->getMenuState()["id"].isNil());
  EXPECT_EQ(drawn({8, 18}), T::None) << "the site covers its footprint";
}

TEST_F(BuyerTest, AnExtensionStandsInItsOwnersRegionAndAnAbortTellsTheOwner) {
  auto farm = owner({8, 18});
  ASSERT_TRUE(farm);
  buyer->start("farm_bed", farm, MapPair{10, 18});
  EXPECT_TRUE(buyer->isUsingFilter());
  EXPECT_TRUE(buyer->canBuild()) << "two cells from the owner is inside its region";
  EXPECT_EQ(MapPair::fromValue(game().getPlayer()->getMenuState()["buildingOwner"]), (MapPair{8, 18}));
  buyer->abort();
  EXPECT_FALSE(farm->isConstructingExtension());
  // The farm's extension distance is 2, so a bed at x 10 is two cells from the owner at x 8 and
  // passes, while one at x 12 is four cells away and fails.
  buyer->start("farm_bed", farm, MapPair{12, 18});
  EXPECT_FALSE(buyer->canBuild()) << "four cells is outside it";
  // The refused purchase is still open at this point, so start also has to replace a running
  // purchase with a new one.
  buyer->start("farm_bed", farm, MapPair{10, 18});
  ASSERT_TRUE(buyer->confirm());
  EXPECT_TRUE(farm->isConstructingExtension());
}

// A port building passes canBuild on any ground, but the hut already occupies the cell, so the
// refusal comes only when the map is asked to take the site. That is the one way here to reach a
// failing confirm after a passing canBuild.
TEST_F(BuyerTest, AConfirmationTheMapRefusesEndsThePlacementWithNothingPlaced) {
  auto farm = owner({4, 12});
  standing("hut", {8, 18});
  // Taken after the farm and the hut stand, so both belong to the state that the refused
  // confirmation must leave untouched.
  const auto before = snapshot();
  const std::size_t objects = game().getMapObjects().size();
  // Set by hand so that the flag is certainly true beforehand, and finding it false later shows
  // that the failed confirmation cleared it.
  farm->setIsConstructingExtension(true);
  buyer->start("shipyard", farm, MapPair{8, 18});
  ASSERT_TRUE(buyer->canBuild()) << "port buildings pass on any ground";
  EXPECT_FALSE(buyer->confirm());
  EXPECT_FALSE(buyer->isBuying());
  EXPECT_FALSE(farm->isConstructingExtension());
  EXPECT_EQ(events->count("placed_on_map"), 0u);
  EXPECT_EQ(game().getMapObjects().size(), objects);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(game().getPlayer()->getMenuState()["id"].isNil());
  EXPECT_FALSE(buyer->buildWithoutConfirmation("shipyard", farm, {8, 18}));
  EXPECT_EQ(game().getMapObjects().size(), objects);
  // Same building and owner as the refused call, only on other cells, which shows that the
  // occupied cell was the reason for the refusal.
  EXPECT_TRUE(buyer->buildWithoutConfirmation("shipyard", farm, {12, 20})) << "on free cells it stands";
}

TEST_F(BuyerTest, CellsOutsideANewFootprintKeepTheirKindsOverRandomPlacements) {
  // A fixed seed makes the sequence repeatable, so a failing round, named by the trace, fails
  // again on the next run.
  kelmora::Random::seed(41);
  // Mixed ground: some walkable and fogged cells, an oxygen plant for the residence filter.
  for (int i = 0; i < 40; ++i) {
    const MapPair cell = map->getGridToCellCoords(double(kelmora::Random::nextInt(1, N)), double(kelmora::Random::nextInt(1, N)));
    setKind(cell, kelmora::Random::nextInt(0, 1) ? T::Walkable : T::UnexploredBuildable);
  }
  standing("oxygen_generator", {9, 16});
  const char* ids[] = {"hut", "shed", "long_hall", "bar", "house"};
  // The running expectation. It starts with the mixed ground and the oxygen plant in place and is
  // changed only by the footprints of confirmed sites.
  auto expected = snapshot();
  int placed = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::string id = ids[kelmora::Random::nextInt(0, 4)];
    // Keeps the starting cell at least two cells in from the grid's edge, as the longest footprint
    // measures three cells.
    const MapPair cell = map->getGridToCellCoords(double(kelmora::Random::nextInt(3, N - 3)), double(kelmora::Random::nextInt(3, N - 3)));
    buyer->start(id, nullptr, cell);
    ASSERT_TRUE(buyer->isBuying());
    for (int turns = int(kelmora::Random::nextInt(0, 2)); turns > 0; --turns) buyer->rotate();
    // Forces the cell the purchase started on, not the one it may have turned to. A bar started on
    // {8, 18} and turned once stands on {9, 19}, so it is then forced elsewhere and refused; an
    // unturned one passes on any ground.
    if (kelmora::Random::nextInt(0, 1)) buyer->setForceBuildCoordinates(cell.x, cell.y);
    auto site = buyer->getBuilding();
    // About one round in three tries to place. The random draw comes first, so the other rounds go
    // straight to the abort, as does a round whose ground or map refuses the site.
    if (kelmora::Random::nextInt(0, 2) == 0 && buyer->canBuild() && buyer->confirm()) {
      ++placed;
      // The site's own footprint changes; every other cell is as before.
      auto now = snapshot();
      // Only the cells under the site, at its final place and rotation, are copied into the
      // expectation. The comparison of the full maps then fails on a change anywhere else.
      for (const MapPair& c : map->getCellIndices(site->getCellPos(), site->getCellSize())) {
        const MapPair g = map->getCellToGridCoords(c.x, c.y);
        expected[{int(g.x), int(g.y)}] = now[{int(g.x), int(g.y)}];
      }
      EXPECT_EQ(now, expected);
    } else {
      // After a refused confirmation the purchase has already ended and this merely returns false.
      // The snapshot has to match in either case.
      buyer->abort();
      EXPECT_EQ(snapshot(), expected);
    }
    buyer->resetForceBuildCoordinates();
  }
  // Without a single placement the footprint check would never have run and the test would pass
  // while proving nothing.
  EXPECT_GT(placed, 0) << "the sequence placed something";
}

}  // namespace
}  // namespace korvane::test
