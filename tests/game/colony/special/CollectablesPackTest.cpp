// Crates on the colony map with the shipped crate settings: when each family drops, how the lock
// chance grows with the crates opened, where a crate fits, and saved counts and crates read back.
// The chest window and the time away across a save are the root's tests (CrateWindowsTest).
#include "game/colony/special/CollectablesPackController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "game/core/config/GameConfig.h"
#include "game/colony/special/CratesTestSupport.h"
#include "game/core/UiHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/special/CollectablesPack.h"
#include "fakes/FakeSpaceScreens.h"
#include "kelmora/foundation/config/Config.h"
#include "game/colony/ColonyClasses.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"
#include "platform/core/Random.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct CratesTest : CratesTestOn<ColonyTest> {
  // The colony's part of a load of the saved map objects, the map cleared first.
  void load(const Value& objects) {
    // The objects go through the serializer, JSON text and the deserializer before they are
    // loaded, so the loader gets what a save would give it, with each record's "__id" turned into
    // its class.
    const Value record = written(Value::record({{"mapObjects", objects}}));
    game().clearMap();
    game().loadMapObjects(readBack(record)["mapObjects"]);
  }
};

TEST_F(CratesTest, EachFamilyDropsOnItsOwnTimerOnlyWhenItsTriggerIsSetAndNothingElseHoldsItBack) {
  struct Case {
    const char* name;
    bool resourceTrigger, shipTrigger;
    int openedShip;
    bool placing, spaceMap;
    int resourceDrop, shipDrop;  // the second of the first drop, -1 for none in 2000 s
  };
  const Case cases[] = {
      {"resource crates every 600 s", true, false, 0, false, false, 600, -1},
      {"ship parts after 600 s while at most one has been opened", false, true, 1, false, false, -1, 600},
      {"ship parts after 1800 s once two have been opened", false, true, 2, false, false, -1, 1800},
      {"no trigger, no crate", false, false, 0, false, false, -1, -1},
      {"nothing drops while a building is placed", true, true, 0, true, false, -1, -1},
      {"nothing drops while the space map shows", true, true, 0, false, true, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game().setCollectablesPackController(std::make_shared<CollectablesPackController>());
    counts(c.openedShip, 0);
    // Permanent triggers stay on the player between cases, so both are written each time,
    // including the false ones.
    player()->setPermanentTrigger(CollectablesPackController::CAN_HAVE_COLLECTABLES_PACKS_TRIGGER, c.resourceTrigger);
    player()->setPermanentTrigger(CollectablesPackController::CAN_HAVE_SHIP_PART_PACKS_TRIGGER, c.shipTrigger);
    auto buyer = game().getMapController()->getBuildingBuyer();
    if (c.placing) buyer->start("house_1");
    if (c.spaceMap) game().fakeSpaceScreens()->showSpaceMap();

    // The resource family is timed on a controller of its own. The opened counts live in the
    // controller, so they have to be set again after each change of controller.
    auto probe = std::make_shared<CollectablesPackController>();
    game().setCollectablesPackController(probe);
    counts(c.openedShip, 0);
    EXPECT_EQ(secondOfDrop(false, 2000), c.resourceDrop);
    // Another new controller starts the ship-part time at zero. On the first one it would already
    // have run through the steps of the resource check.
    game().setCollectablesPackController(std::make_shared<CollectablesPackController>());
    counts(c.openedShip, 0);
    EXPECT_EQ(secondOfDrop(true, 2000), c.shipDrop);
    if (c.spaceMap) {
      // Nothing dropped, so secondOfDrop ran all its 2000 steps of one second on this controller.
      EXPECT_EQ(crates().getTimeSincePackPickup(), 2000) << "the resource time runs on the space map";
      EXPECT_EQ(crates().getTimeSinceShipParts(), 0) << "the ship-part time does not";
    }
    buyer->abort();
    game().fakeSpaceScreens()->hideSpaceMap();
    // The braced list holds copies of both lists, so removePack can shorten the controller's own
    // while the loop goes over the crates.
    for (const auto& list : {crates().getCollectablesPacks(), crates().getShipPartsPacks()}) {
      for (const auto& crate : list) crates().removePack(crate);
    }
  }
}

TEST_F(CratesTest, AFullMapHoldsBackResourceCratesButNotTheirTime) {
  player()->setPermanentTrigger(CollectablesPackController::CAN_HAVE_COLLECTABLES_PACKS_TRIGGER);
  // Drops at 600, 1200 and 1800 s (a second later where a random cell had no room); then the
  // fourth waits however long.
  for (int s = 0; s < 3000; ++s) crates().update(1);
  EXPECT_EQ(crates().getCollectablesPacks().size(), 3u);
  // The third crate lies from about 1800 s, which leaves some 1200 s of the 3000. The bound of
  // 1100 allows for seconds lost to cells without room.
  EXPECT_GE(crates().getTimeSincePackPickup(), 1100) << "the time runs on";
  EXPECT_EQ(game().getMapObjectsOfType(CollectablesPack::TYPE).size(), 3u) << "registered under the crates' type";
  // Opening one more than 600 s after the last drop: the next drops within a second.
  crates().getCollectablesPacks().front()->onSelect();
  ASSERT_EQ(crates().getCollectablesPacks().size(), 2u);
  crates().update(1);
  EXPECT_EQ(crates().getCollectablesPacks().size(), 3u);
}

TEST_F(CratesTest, SavedCountsOfOpenedCratesAreWholeAndNeverNegative) {
  struct Case {
    double saved;
    int loaded;
  };
  // Values outside the range of an int are brought to its nearest end, with 0 as the lower one:
  // 1e12 loads as 2147483647 and -1e12 as 0.
  const Case cases[] = {{3, 3}, {-1e12, 0}, {1e12, 2147483647}, {-2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    // The record is written out here because counts takes ints and could not carry 1e12.
    crates().deserialize(Value::record({{"openedShipPartPacks", c.saved}, {"openedResourcePacks", c.saved}}), {});
    EXPECT_EQ(crates().getOpenedShipPartPacks(), c.loaded);
    EXPECT_EQ(crates().getOpenedResourcePacks(), c.loaded);
  }
}

TEST_F(CratesTest, TheLockChanceGrowsWithEveryCrateOpenedBeyondTheFreeOnes) {
  struct Case {
    int openedShip, openedResource;
    double chance;
  };
  // The chance counts both families together: 0.03 for each crate opened beyond seven, capped at
  // 1. So 4 + 6 opened gives 3 * 0.03 = 0.09, 10 + 30 gives 33 * 0.03 = 0.99, and 20 + 21 would
  // give 1.02 and is cut to 1.
  const Case cases[] = {{0, 7, 0}, {0, 8, 0.03}, {4, 6, 0.09}, {10, 30, 0.99}, {20, 21, 1}, {50, 50, 1}};
  for (const auto& c : cases) {
    counts(c.openedShip, c.openedResource);
    EXPECT_NEAR(crates().getPackLockChance(), c.chance, 1e-12) << c.openedShip << " + " << c.openedResource;
  }
}

TEST_F(CratesTest, NewCratesAreLockedOnlyBeyondTheFreeOpeningsOfTheirFamily) {
  struct Case {
    const char* name;
    bool shipParts;
    int openedShip, openedResource;
    int lockedOfForty;  // -1: some but not all
  };
  // Resource crates go by the total of both families, so 3 + 5 opened is already past the seven
  // free ones. Ship parts also need more than seven of their own: 7 with 100 resource crates never
  // lock, though the chance is 1 by then, while 8 with 33 lock each time.
  const Case cases[] = {
      {"resource crates with 7 opened", false, 0, 7, 0},
      {"resource crates with 41 opened", false, 0, 41, 40},
      {"resource crates with 8 opened lock now and then", false, 3, 5, -1},
      {"ship parts with 7 of theirs opened, however many crates", true, 7, 100, 0},
      {"ship parts with 8 of theirs opened and 41 in all", true, 8, 33, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    counts(c.openedShip, c.openedResource);
    int locked = 0;
    for (int i = 0; i < 40; ++i) {
      const Value record = kind(c.shipParts ? "ship_parts_pack_common" : "common_resource_pack");
      auto crate = c.shipParts ? crates()._createShipPartsPack(record, MapPair{10, 10})
                               : crates()._createCollectablePack(record, MapPair{10, 10});
      ASSERT_TRUE(crate);
      if (crate->isLocked()) ++locked;
      EXPECT_EQ(crate->getDisappearTime().has_value(), crate->isLocked()) << "only locked crates disappear";
      // All forty crates use the same cell, so each has to go before the next one can be placed
      // there.
      crates().removePack(crate);
    }
    if (c.lockedOfForty < 0) {
      // At a chance of 0.03 about one crate in forty locks, and roughly three runs in ten would
      // see none. The fixed random seed set in SetUp keeps the outcome the same from run to run.
      EXPECT_GT(locked, 0);
      EXPECT_LT(locked, 20);
    } else {
      EXPECT_EQ(locked, c.lockedOfForty);
    }
  }
}

TEST_F(CratesTest, TheDropOrdersGiveTheirOdds) {
  struct Case {
    const char* list;
    std::map<std::string, double> odds;
  };
  const Case cases[] = {
      {"resources", {{"onyx_resource_pack", 0.01}, {"pristine_resource_pack", 0.34}, {"common_resource_pack", 0.65}}},
      {"ship_parts", {{"ship_parts_pack_epic", 0.01}, {"ship_parts_pack_rare", 0.29}, {"ship_parts_pack_common", 0.70}}},
  };
  constexpr int kDraws = 20000;
  for (const auto& c : cases) {
    std::map<std::string, int> seen;
    for (int i = 0; i < kDraws; ++i) {
      // An entry without an id is counted as "none", which makes the number of different ids below
      // come out wrong.
      ++seen[crates().getRandomPackFromList(config()["crate_drop_order"][c.list])["id"].asString("none")];
    }
    // Checked before the loop, since seen[id] inserts ids that were not drawn. It also catches a
    // 0.01 pack that never came up, which the margin of 0.015 would let through. For the larger
    // odds that margin is over four standard deviations at 20000 draws.
    EXPECT_EQ(seen.size(), c.odds.size()) << c.list;
    for (const auto& [id, p] : c.odds) EXPECT_NEAR(seen[id] / double(kDraws), p, 0.015) << id;
  }
}

TEST_F(CratesTest, ACrateIsPlacedOnlyWhereItsFootprintIsFree) {
  auto first = crates()._createCollectablePack(kind("pristine_resource_pack"), MapPair{8, 8});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getContentId(), Value("pristine_resource_pack"));
  EXPECT_EQ(first->getCellSize(), (MapPair{2, 2}));
  EXPECT_EQ(crates().getTimeSincePackPickup(), 0);
  // Moves the time off zero, so that a wrong reset by the refused crate below would show.
  crates().update(5);
  EXPECT_FALSE(crates()._createCollectablePack(kind("common_resource_pack"), MapPair{8, 8})) << "taken";
  EXPECT_EQ(crates().getTimeSincePackPickup(), 5) << "the time is not reset by a crate that was not placed";
  EXPECT_EQ(crates().getCollectablesPacks().size(), 1u);
}

TEST_F(CratesTest, ASavedCrateNamingNoCrateKindIsLeftOutOfTheLoad) {
  struct Case {
    const char* name;
    Value contentId;
    bool loaded;
  };
  // The last case names a key that does exist among the crate settings but holds no crate, so
  // finding the key is not enough to accept it.
  const Case cases[] = {{"no id: the common crate", Value(), true},
                        {"a crate id", "ship_parts_pack_epic", true},
                        {"no such crate", "golden_pack", false},
                        {"a setting, no crate", "max_resource_packs", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value record = Value::record({{"__id", "class korvane.game.map.special.CollectablesPack"},
                                  {"id", "collectablePack"},
                                  {"pos", Value::list({6, 6})},
                                  {"locked", false}});
    // For the first case the field is left out altogether and not saved as nil.
    if (!c.contentId.isNil()) record.set("contentId", c.contentId);
    kelmora::test::LogCapture capture;
    // A new controller starts with empty lists, so the count below covers this load alone.
    game().setCollectablesPackController(std::make_shared<CollectablesPackController>());
    load(Value::list({record}));
    // A crate is held twice, by the map under its type and by the controller in its family's list,
    // and a refused one must appear in neither.
    EXPECT_EQ(game().getMapObjectsOfType(CollectablesPack::TYPE).size(), c.loaded ? 1u : 0u);
    EXPECT_EQ(crates().getCollectablesPacks().size(), c.loaded ? 1u : 0u);
    EXPECT_EQ(capture.contains("names no crate kind"), !c.loaded);
    if (c.loaded) {
      EXPECT_EQ(crates().getCollectablesPacks().front()->getContentId(),
                c.contentId.isNil() ? Value("common_resource_pack") : c.contentId);
    }
  }
}

}  // namespace
}  // namespace korvane::test
