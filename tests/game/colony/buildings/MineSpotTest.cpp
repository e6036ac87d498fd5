// Mine spots on the real colony map: the ground they restore unexplored, their save record, the
// drawing shown only while placing, and spots whose id names no mine drawing left out of a load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/GameWorld.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/buildings/ColonyBuildingFixture.h"
#include "game/colony/buildings/ColonyRecords.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "kelmora/map/Map.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using colony::UnbuiltMine;
using kelmora::MapPair;
using kelmora::Value;

// Each test starts from a spot record at cell {9, 9}, read through the same path as a save, and
// then checks either the object it yields or the colony map around it. The base set-up has to run
// first, because it can skip the test; nothing after that check may touch the map.
class MineSpotTest : public test::ColonyBuildingWorldFixture {
 protected:
  void SetUp() override {
    test::ColonyBuildingWorldFixture::SetUp();
    if (IsSkipped()) return;
    const Value shipped = test::bundleConfig("buildings");
    Value mine = shipped["silicon_mine"];
    mine.set("name", "Silicon Mine");
    // The catalogue holds just two kinds, and both are needed: silicon_mine has a mine drawing,
    // while command_center is a known kind without one. An id outside these two, such as
    // demolished_kind, is the unknown case.
    useCatalogue(Value::record({{"silicon_mine", shipped["silicon_mine"]}, {"command_center", shipped["command_center"]}}));
    kelmora::config().set("mine_indicator", test::bundleConfig("settings/presentation")["mine_indicator"]);
  }
  kelmora::Map& colonyMap() { return *GameWorld::instance().getColonyMap(); }

  // The extra text goes in right before the closing brace, so it must begin with a comma, as in
  // ,"data":{...}. The position is fixed, which is why the ground checks use a 3 by 3 footprint at
  // {9, 9}.
  static std::string spot(const std::string& id, const std::string& more = "") {
    return R"({"__id":"class korvane.game.map.buildings.UnbuiltMine","id":")" + id +
           R"(","variation":1,"rotation":1,"pos":[9,9])" + more + "}";
  }
};

TEST_F(MineSpotTest, ARestoredSpotsGroundIsUnexploredWhateverItsKindWas) {
  const MapPair size{3, 3};
  const kelmora::MapPairs cells = colonyMap().getCellIndices({9, 9}, size);
  // Walkable, unbuildable and buildable ground under one footprint.
  using Kinds = BuildingMap::TILES;
  const std::vector<int> before = {Kinds::Walkable, Kinds::Unbuildable, Kinds::Buildable};
  // The three kinds repeat over the footprint: cells 0, 3 and 6 become walkable, 1, 4 and 7
  // unbuildable, 2, 5 and 8 buildable. The conversion maps a cell's present value to the new kind,
  // so the present value is looked up cell by cell.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int kind = before[i % before.size()];
    colonyMap().convertObjectGridAtCells({cells[i]}, {{colonyMap().getOriginalObjectGridValue(cells[i]), kind}}, true);
    // Without this check the test could pass on ground that had never been changed.
    ASSERT_EQ(colonyMap().getOriginalObjectGridValue(cells[i]), kind);
  }
  // Lists read from a record count from 1, so [1] is the first and here the sole entry.
  auto mine = test::readRecord("[" + spot("silicon_mine") + "]")[1].as<UnbuiltMine>();
  ASSERT_TRUE(mine && !mine->isDestroyed());
  for (const MapPair& cell : cells) {
    EXPECT_EQ(colonyMap().getOriginalObjectGridValue(cell), Kinds::UnexploredBuildable) << cell.x << "," << cell.y;
    // The original grid and the current one are separate, and the spot has to change both.
    EXPECT_EQ(colonyMap().getObjectGridValue(cell.x, cell.y), Kinds::UnexploredBuildable);
  }
}

TEST_F(MineSpotTest, TheRecordKeepsTheMineDataAndTheOffsetOnlyWhenThereAreAny) {
  struct Case {
    const char* name;
    std::string saved;
    std::string written;
  };
  // The head has no closing brace, so that a case can add its optional keys before closing it.
  const std::string head = R"({"__id":"class korvane.game.map.buildings.UnbuiltMine","id":"silicon_mine","variation":1,"rotation":1,"pos":[9,9])";
  const std::vector<Case> cases = {
      {"data and offset", spot("silicon_mine", R"(,"data":{"fastMiningCount":3},"objectOffset":[12,-4])"),
       head + R"(,"data":{"fastMiningCount":3},"objectOffset":[12,-4]})"},
      {"neither", spot("silicon_mine"), head + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value tree = test::readRecord("[" + c.saved + "]");
    auto mine = tree[1].as<UnbuiltMine>();
    ASSERT_TRUE(mine);
    // The comparison is on text, so key order counts as well as content. In the second case it
    // also proves that absent data and offset are not written as empty keys.
    EXPECT_EQ(test::writeRecord(Value::list({Value(mine)})), "[" + c.written + "]");
    EXPECT_EQ(mine->getName(), "Silicon Mine");
    EXPECT_EQ(mine->getType(), "unbuilt_mine");
  }
}

TEST_F(MineSpotTest, ASpotWhoseIdNamesNoMineDrawingIsLeftOutOfTheLoad) {
  kelmora::test::LogCapture sink;
  game().clearMap();
  const Value tree = test::readRecord("[" + spot("silicon_mine") + "," + spot("demolished_kind") + "," +
                                      spot("command_center") + "]");
  game().loadMapObjects(tree);
  const auto& objects = GameWorld::instance().getMapObjects();
  ASSERT_EQ(objects.size(), 1u);
  // The kept object is the very one the record produced, not a second one made during the load.
  EXPECT_EQ(objects[0], tree[1].as<UnbuiltMine>());
  EXPECT_TRUE(sink.contains("demolished_kind", kelmora::LogLevel::Error));
  EXPECT_TRUE(sink.contains("command_center", kelmora::LogLevel::Error)) << "a record without a spine layer";
  // The colony load's grid set-up keeps the kept spot's ground unexplored.
  for (const MapPair& cell : kelmora::MapPairs(colonyMap().getCellIndices({9, 9}, {3, 3}))) {
    EXPECT_EQ(colonyMap().getOriginalObjectGridValue(cell), BuildingMap::TILES::UnexploredBuildable);
  }
}

TEST_F(MineSpotTest, TheDrawingShowsOnlyWhilePlacingAndTheMarkerStaysWithTheSpot) {
  auto mine = test::readRecord("[" + spot("silicon_mine") + "]")[1].as<UnbuiltMine>();
  ASSERT_TRUE(mine && mine->getBuildingSpine());
  // The prop is fetched once and read again after each change, so the calls below must recolour
  // this prop rather than replace it.
  const auto drawing = mine->getBuildingSpine()->mainProp();
  EXPECT_DOUBLE_EQ(drawing->getColor().a, 0) << "invisible while nobody places a mine";
  mine->showMine();
  // 0.55 has no exact binary form, hence the float comparison; the alphas 0 and 1 are exact.
  EXPECT_FLOAT_EQ(drawing->getColor().r, 0.55f);
  EXPECT_DOUBLE_EQ(drawing->getColor().a, 1);
  mine->hideMine();
  EXPECT_DOUBLE_EQ(drawing->getColor().a, 0);
  ASSERT_TRUE(mine->getIndicator());
  EXPECT_EQ(mine->getPropByName(UnbuiltMine::INDICATOR_ID), mine->getIndicator()->getChildren().front().prop)
      << "the marker's layer is one of the spot's";
  mine->destroy();
  // This passes if the marker's layer can no longer be found by name or if the spot has no
  // children left; either one is enough.
  EXPECT_FALSE(mine->getPropByName(UnbuiltMine::INDICATOR_ID) && !mine->getChildren().empty());
  mine->destroy();  // twice is harmless
}

}  // namespace
}  // namespace korvane
