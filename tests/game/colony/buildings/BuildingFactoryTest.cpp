// The building factory: catalogue kinds to classes, object offsets set before the record loads,
// random variations, and the first-time cost the prices start from.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/colony/ColonyTestSupport.h"
#include "game/colony/buildings/Building.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/BuildingUtil.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/workers/tasks/TaskQueue.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "support/Rotations.h"

namespace korvane::test {
namespace {

using colony::BuildingFactory;

using kelmora::test::rotation;

// The colony is made before the factory is initialized, because the factory takes its layer from
// the map of the world's map controller.
struct BuildingFactoryTest : ColonyTest {
  BuildingFactoryTest() {
    colony();
    player();
    // Three identical variations: only their number tells them apart, so the draw is judged by
    // getVariation alone.
    Value variations = Value::table();
    for (int i = 0; i < 3; ++i) variations.append(Value::record({{"rotations", rotation(1, 1)}}));
    // The records differ in what they lack: odd_kind names a type no class is registered for,
    // no_kind has no type at all, and dome has variations but neither a type nor rotations of its
    // own.
    kelmora::config().set(
        "buildings",
        Value::record({
            {"command_center", Value::record({{"type", "command_center"}, {"rotations", rotation(1, 1)}})},
            {"odd_kind", Value::record({{"type", "no_such_kind"}, {"rotations", rotation(1, 1)}})},
            {"no_kind", Value::record({{"rotations", rotation(1, 1)}})},
            {"block_factory", Value::record({{"type", "production"},
                                             {"rotations", rotation(1, 1)},
                                             {"first_time_materials", Value::record({{"building_block", 5}})},
                                             {"materials", Value::record({{"building_block", 40}})}})},
            {"dome", Value::record({{"variations", variations}})},
        }));
    factory.initialize(game().getMapController()->getMap()->getObjectLayer());
  }
  BuildingFactory factory;
};

TEST_F(BuildingFactoryTest, KindsWithoutAClassOfTheirOwnMakeAPlainBuilding) {
  // Kinds whose classes are not among the registered ones fall back too, until they land.
  for (const char* id : {"command_center", "odd_kind", "no_kind"}) {
    SCOPED_TRACE(id);
    auto building = factory.create(id);
    ASSERT_TRUE(building);
    EXPECT_TRUE(std::dynamic_pointer_cast<colony::Building>(building));
    // The cast above would also accept a class derived from Building, so the class name is what
    // pins the exact class.
    EXPECT_STREQ(building->className(), "korvane.game.map.buildings.Building");
    EXPECT_EQ(building->getId(), Value(id));
    EXPECT_EQ(building->getLayer(), factory.getLayer());
    // This is not the record's type: the command center's record says "command_center", and the
    // building still answers "building".
    EXPECT_EQ(building->getType(), "building");
  }
  EXPECT_FALSE(factory.create("no_such_id")) << "an id without a record makes nothing";
  // A kind whose class has landed makes that class, with the colony's queue where it takes one.
  auto production = std::dynamic_pointer_cast<colony::ProductionBuilding>(factory.create("block_factory"));
  ASSERT_TRUE(production);
  EXPECT_STREQ(production->className(), "korvane.game.map.buildings.ProductionBuilding");
  EXPECT_TRUE(BuildingFactory::kinds().at("production").takesQueue);
  // The warehouse has no record in this fixture's catalogue; the table of kinds belongs to the
  // class and does not depend on the configuration.
  EXPECT_FALSE(BuildingFactory::kinds().at("warehouse").takesQueue);
}

TEST_F(BuildingFactoryTest, TheObjectOffsetIsSetBeforeTheRecordLoadsAndSaved) {
  auto building = std::dynamic_pointer_cast<colony::Building>(factory.create("command_center", 1, 1, std::pair{12.0, -4.0}));
  ASSERT_TRUE(building);
  // The pair goes in as doubles and is written as whole numbers, so 12.0 is saved as 12.
  EXPECT_EQ(kelmora::json::encode(building->serialize()["objectOffset"]), "[12,-4]");
  auto plain = std::dynamic_pointer_cast<colony::Building>(factory.create("command_center"));
  EXPECT_TRUE(plain->serialize()["objectOffset"].isNil()) << "absent when none";
}

TEST_F(BuildingFactoryTest, ARandomVariationIsDrawnUniformly) {
  // A fixed seed makes the counts the same on every run, so the tolerance below cannot fail by
  // chance from one run to the next.
  kelmora::Random::seed(7);
  std::map<int, int> seen;
  constexpr int draws = 3000;
  // The map starts each new variation at 0, so its size afterwards is the number of different
  // variations drawn.
  for (int i = 0; i < draws; ++i) ++seen[factory.createRandomVariation("dome")->getVariation()];
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [variation, count] : seen) {
    SCOPED_TRACE(variation);
    EXPECT_GE(variation, 1);
    EXPECT_LE(variation, 3);
    // The expected count is 1000 each, and 900 to 1100 is accepted. The standard deviation is
    // about 26, so an even draw stays well within that, while a variation favoured by a few
    // percentage points does not.
    EXPECT_NEAR(count, draws / 3.0, 100);
  }
  EXPECT_EQ(factory.createRandomVariation("command_center")->getVariation(), 1) << "none without variations";
}

TEST_F(BuildingFactoryTest, TheFirstCostIsOnlyForTheFirstBuilding) {
  // The second argument decides: 0 gives the first-time price of 5, 1 gives nil. Nil also stands
  // for a building without such a price, so callers must be ready for it.
  EXPECT_EQ(colony::BuildingUtil::getFirstCost("block_factory", 0)["building_block"], Value(5));
  EXPECT_TRUE(colony::BuildingUtil::getFirstCost("block_factory", 1).isNil());
  EXPECT_TRUE(colony::BuildingUtil::getFirstCost("command_center", 0).isNil()) << "no first-time cost";
  EXPECT_EQ(colony::BuildingUtil::getBuildingCost("block_factory", false, 1)["building_block"], Value(40));
  Value own = kelmora::config()["buildings"]["block_factory"]["materials"];
  // Without the flag the very table of the configuration comes back, so writing into the result
  // would change the catalogue for everyone. With the flag set it is a different table.
  EXPECT_EQ(colony::BuildingUtil::getBuildingCost("block_factory", false, 1).identity(), own.identity());
  EXPECT_NE(colony::BuildingUtil::getBuildingCost("block_factory", true, 1).identity(), own.identity());
}

}  // namespace
}  // namespace korvane::test
