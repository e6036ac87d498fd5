/*
 * Checks how the player's tech tree gains, reports, saves and restores what has been unlocked or
 * discovered. Unlocks reach it by direct calls, by rewards that wait in the space inventory, and
 * by colony events on the shared bus. The event recorder and the analytics bridge show which of
 * these are announced. A load fills the sets from the record and also builds the index that finds
 * points of interest by cell, so that configuration must be in place before it.
 */
#include "game/core/player/TechTree.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "fakes/FakeSpaceScreens.h"
#include "kelmora/map/Map.h"

namespace korvane::test {
namespace {

using kelmora::config;

// The analytics entries are configured before the recording bridge is fetched, so unlocks and
// sightings in every test can be timed.
struct TechTreeTest : WorldTest {
  std::shared_ptr<kelmora::RecordingBridge> ga;
  TechTreeTest() {
    config().set("misc", Value::record({{"analytics", Value::record({{"tech_unlocked", Value::record({{"category", "tech"}, {"name", "unlocked"}})},
                                                                    {"discovered_object", Value::record({{"category", "map"}, {"name", "discovered"}})}})}}));
    ga = analytics();
  }
  // Reached through player(), so the tree under test is the one the game itself uses.
  TechTree& tree() { return *player()->getTechTree(); }
};

TEST_F(TechTreeTest, UnlockReportsTheFirstTimeAndAnnouncesEveryTime) {
  recordEvents();
  tree().unlock("house_tech");
  tree().unlock("house_tech");
  EXPECT_TRUE(tree().isUnlocked("house_tech"));
  // The second unlock changes nothing in the set but still fires the event, while the timing call
  // below is made for the first one only.
  EXPECT_EQ(events->count("UNLOCKED_TECH"), 2u);
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(ga->calls[0].operation, "sendTiming");
  EXPECT_EQ(ga->calls[0].args[3], Value("house_tech"));
}

TEST_F(TechTreeTest, RewardsUnlockQuietlyAndWaitWhileInSpace) {
  recordEvents();
  // While the space map is shown a reward goes into the ship's inventory instead of the tree.
  // Hiding the map does not deliver it; the transfer does.
  game().fakeSpaceScreens()->showSpaceMap();
  tree().unlockFromReward("space_tech");
  EXPECT_FALSE(tree().isUnlocked("space_tech"));
  game().fakeSpaceScreens()->hideSpaceMap();
  game().fakeSpaceScreens()->inventory->transferToPlayer();
  EXPECT_TRUE(tree().isUnlocked("space_tech"));
  // Even after delivery a reward gives neither an event nor a timing call, unlike a direct unlock.
  EXPECT_EQ(events->count("UNLOCKED_TECH"), 0u);
  EXPECT_TRUE(ga->calls.empty());
}

TEST_F(TechTreeTest, ABuildingNeedsEveryRequiredTech) {
  // The first building names no required tech and so is always allowed. The second needs both
  // entries of its list.
  config().set("buildings", Value::record({{"cable_factory", Value::table()},
                                          {"assembly", Value::record({{"required_tech", Value::list({"parts_factory", "cable_factory"})}})}}));
  EXPECT_TRUE(tree().haveTechForBuilding("cable_factory"));
  EXPECT_FALSE(tree().haveTechForBuilding("assembly"));
  tree().unlock("parts_factory");
  EXPECT_FALSE(tree().haveTechForBuilding("assembly")) << "one of two is not enough";
  tree().unlock("cable_factory");
  EXPECT_TRUE(tree().haveTechForBuilding("assembly"));
}

TEST_F(TechTreeTest, ColonyEventsUnlockWhatTheBuildingAllows) {
  auto& bus = kelmora::Events::instance();
  // The player has to exist before the bus fires, since its tree is what reacts to the events.
  player();
  auto mine = std::make_shared<fakes::FakeBuilding>("silicon_mine");
  auto site = std::make_shared<fakes::FakeBuilding>("foundation");
  // A building may refuse to unlock its tech, and the tree has to ask it before adding the id.
  site->unlocks = false;
  bus.fire("building_built", Value(site));
  EXPECT_FALSE(tree().isUnlocked("foundation"));
  bus.fire("item_produced", Value(mine), Value("silicon"));
  EXPECT_TRUE(tree().isUnlocked("silicon_mine"));
  recordEvents();
  bus.fire("item_produced", Value(mine));
  EXPECT_EQ(events->count("UNLOCKED_TECH"), 0u) << "an unlocked id changes nothing";
  // This event carries the id itself as text, not a building to ask for one.
  bus.fire("stage_completed", Value("wonder_stage_2"));
  EXPECT_TRUE(tree().isUnlocked("wonder_stage_2"));
  bus.fire("building_removed", Value(mine));
  // The one event counted is the completed stage; removing the mine added none.
  EXPECT_EQ(events->count("UNLOCKED_TECH"), 1u);
}

TEST_F(TechTreeTest, TheSaveRecordRoundTripsAndMissingSetsLoadEmpty) {
  tree().unlock("house_tech");
  tree().unlockMissionTech("short_on_collectible");
  tree().discoveredVisible("rocky_mountain");
  tree().discoveredVisible("rocky_mountain");
  tree().discoveredBuildable("middle_earth");
  // The repeated sighting, the mission tech and the buildable discovery are not timed.
  EXPECT_EQ(ga->calls.size(), 2u) << "one unlock and one first sighting";
  Value saved = tree().serialize();
  std::vector<std::string> keys;
  for (const auto& [k, v] : saved.asTable()->entries()) keys.push_back(k.asString());
  EXPECT_EQ(keys, (std::vector<std::string>{"unlocked", "missionTech", "discoveredVisible", "discoveredBuildable"}));

  TechTree loaded;
  loaded.deserialize(saved, {});
  EXPECT_TRUE(loaded.isUnlocked("house_tech"));
  EXPECT_TRUE(loaded.haveMissionTech("short_on_collectible"));
  EXPECT_TRUE(loaded.isDiscoveredVisible("rocky_mountain"));
  EXPECT_TRUE(loaded.isDiscoveredBuildable("middle_earth"));

  TechTree partial;
  partial.deserialize(Value::record({{"unlocked", Value::record({{"house_tech", true}})}}), {});
  EXPECT_FALSE(partial.haveMissionTech("short_on_collectible"));
  // A set absent from the record must still accept new entries after the load.
  partial.unlockMissionTech("x");
  EXPECT_TRUE(partial.haveMissionTech("x"));
}

TEST_F(TechTreeTest, PointsOfInterestAreFoundByTheirCellAfterALoad) {
  colony();
  // A point may be written with named x and y or as a plain pair, and both forms must end up in
  // the index.
  config().set("points_of_interest", Value::record({{"middle_earth", Value::record({{"x", 3}, {"y", 5}})},
                                                   {"rocky_mountain", Value::list({7, 2})}}));
  EXPECT_TRUE(tree().getPOIOnCell({3, 5}).isNil()) << "the index is built by a load";
  // Even an empty record builds the index, because the cells come from the configuration and not
  // from the save.
  tree().deserialize(Value::table(), {});
  EXPECT_EQ(tree().getPOIOnCell({3, 5}), Value("middle_earth"));
  EXPECT_EQ(tree().getPOIOnCell({7, 2}), Value("rocky_mountain"));
  EXPECT_TRUE(tree().getPOIOnCell({3, 6}).isNil());
}

}  // namespace
}  // namespace korvane::test
