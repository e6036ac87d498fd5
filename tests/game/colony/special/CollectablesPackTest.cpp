// Crates on the colony map with the shipped crate settings: when each family drops, how the lock
// chance grows with the crates opened, the locked crate's countdown and its chest window, paying
// the lock, and crates across a save and load.
#include "game/colony/special/CollectablesPackController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyTestSupport.h"
#include "game/core/UiHooks.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/special/CollectablesPack.h"
#include "game/core/spacemap/SpaceMap.h"
#include "kelmora/foundation/config/Config.h"
#include "game/colony/ColonyClasses.h"
#include "kelmora/foundation/serialization/Deserializer.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"
#include "platform/core/Random.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/ChestClaimPopup.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct CratesTest : ColonyTest {
  void SetUp() override {
    loadGameConfiguration(sourceBundle());
    kelmora::Random::seed(5);
    colony();
    player();
    place<MainDepot>("main_warehouse", {2, 2});
    popups = std::make_shared<WindowController>();
    game().setPopupController(popups);
    UiHooks::get().pushPopup = [this](const std::shared_ptr<kelmora::Object>& popup) { pushed.push_back(popup); };
    UiHooks::get().showNotEnough = [this](kelmora::LocalizedStringPtr text) { notEnough.push_back(text->get()); };
  }
  CollectablesPackController& crates() { return *game().getCollectablesPackController(); }
  void counts(int openedShip, int openedResource) {
    crates().deserialize(Value::record({{"openedShipPartPacks", openedShip}, {"openedResourcePacks", openedResource}}), {});
  }
  Value kind(const char* id) { return config()["collectables"][id]; }
  // Steps the crates loop a second at a time; the second at which the family's first crate lay
  // on the map, or -1.
  int secondOfDrop(bool shipParts, int limit) {
    for (int s = 1; s <= limit; ++s) {
      crates().update(1);
      if (!(shipParts ? crates().getShipPartsPacks() : crates().getCollectablesPacks()).empty()) return s;
    }
    return -1;
  }
  // The colony record written as the save writes it, the map cleared, and the record loaded.
  void load(const Value& colonyRecord) {
    kelmora::Serializer serializer;
    serializer.setSerializationTable(colonyRecord);
    const Value written = kelmora::json::decode(kelmora::json::encode(serializer.serialize()));
    game().clearMap();
    kelmora::ClassRegistry classes;
    registerColonyClasses(classes);
    kelmora::Deserializer deserializer;
    deserializer.setCreationTable(classes);
    game().deserialize(deserializer.deserialize(written), {});
  }
  std::shared_ptr<ChestClaimPopup> lastChest() {
    return pushed.empty() ? nullptr : std::dynamic_pointer_cast<ChestClaimPopup>(pushed.back());
  }

  std::shared_ptr<WindowController> popups;
  std::vector<std::shared_ptr<kelmora::Object>> pushed;
  std::vector<std::string> notEnough;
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
    player()->setPermanentTrigger(CollectablesPackController::CAN_HAVE_COLLECTABLES_PACKS_TRIGGER, c.resourceTrigger);
    player()->setPermanentTrigger(CollectablesPackController::CAN_HAVE_SHIP_PART_PACKS_TRIGGER, c.shipTrigger);
    auto buyer = game().getMapController()->getBuildingBuyer();
    if (c.placing) buyer->start("house_1");
    if (c.spaceMap) game().getSpaceMap()->enable();

    auto probe = std::make_shared<CollectablesPackController>();
    game().setCollectablesPackController(probe);
    counts(c.openedShip, 0);
    EXPECT_EQ(secondOfDrop(false, 2000), c.resourceDrop);
    game().setCollectablesPackController(std::make_shared<CollectablesPackController>());
    counts(c.openedShip, 0);
    EXPECT_EQ(secondOfDrop(true, 2000), c.shipDrop);
    if (c.spaceMap) {
      EXPECT_EQ(crates().getTimeSincePackPickup(), 2000) << "the resource time runs on the space map";
      EXPECT_EQ(crates().getTimeSinceShipParts(), 0) << "the ship-part time does not";
    }
    buyer->abort();
    game().getSpaceMap()->disable();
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
  const Case cases[] = {{3, 3}, {-1e12, 0}, {1e12, 2147483647}, {-2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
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
      crates().removePack(crate);
    }
    if (c.lockedOfForty < 0) {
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
      ++seen[crates().getRandomPackFromList(config()["crate_drop_order"][c.list])["id"].asString("none")];
    }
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
  crates().update(5);
  EXPECT_FALSE(crates()._createCollectablePack(kind("common_resource_pack"), MapPair{8, 8})) << "taken";
  EXPECT_EQ(crates().getTimeSincePackPickup(), 5) << "the time is not reset by a crate that was not placed";
  EXPECT_EQ(crates().getCollectablesPacks().size(), 1u);
}

TEST_F(CratesTest, ALockedCrateDisappearsUnlessItsChestWindowShows) {
  counts(0, 41);
  auto crate = crates()._createCollectablePack(kind("common_resource_pack"), MapPair{8, 8});
  ASSERT_TRUE(crate && crate->isLocked());
  ASSERT_TRUE(crate->getPropByName("locked")) << "the lock picture lies over it";
  for (int s = 0; s < 1000; ++s) crate->update(1);
  crate->onSelect();
  auto chest = lastChest();
  ASSERT_TRUE(chest);
  EXPECT_TRUE(chest->isLocked());
  EXPECT_EQ(chest->getUnlockCost(), 1);
  EXPECT_EQ(chest->getChestType(), Value("map_reward"));
  EXPECT_EQ(chest->getSkin(), Value("resources_0"));
  EXPECT_TRUE(player()->getChestTouchOnMap());
  for (int s = 0; s < 5000; ++s) crate->update(1);
  EXPECT_FALSE(crate->isDestroyed()) << "the countdown stands while the window shows the crate";
  chest->hide();
  EXPECT_FALSE(player()->getChestTouchOnMap()) << "the window clears the mark when it hides";
  for (int s = 0; s < 799; ++s) crate->update(1);
  EXPECT_FALSE(crate->isDestroyed());
  crate->update(1);
  EXPECT_TRUE(crate->isDestroyed()) << "1800 s of countdown in all";
  EXPECT_TRUE(crates().getCollectablesPacks().empty());
  EXPECT_TRUE(game().getMapObjects().size() == 1u) << "only the warehouse is left";
}

TEST_F(CratesTest, UnlockingPaysTheExactPriceAndOpensTheCrateIntoItsWindow) {
  recordEvents();
  counts(8, 0);
  kelmora::Random::seed(1);
  CollectablesPackPtr crate;
  for (int i = 0; i < 200 && !(crate && crate->isLocked()); ++i) {
    if (crate) crates().removePack(crate);
    counts(8, 33);
    crate = crates()._createShipPartsPack(kind("ship_parts_pack_rare"), MapPair{8, 8});
  }
  ASSERT_TRUE(crate && crate->isLocked());
  player()->addCredits(1);
  crate->onSelect();
  auto chest = lastChest();
  ASSERT_TRUE(chest);
  chest->unlock();
  EXPECT_EQ(notEnough, (std::vector<std::string>{"Not enough credits for chest unlock"}));
  EXPECT_TRUE(crate->isLocked());
  EXPECT_EQ(player()->getCredits(), 1);

  player()->addCredits(1);
  chest->unlock();
  EXPECT_EQ(player()->getCredits(), 0) << "exactly its unlock cost of 2";
  EXPECT_FALSE(chest->isLocked());
  EXPECT_TRUE(chest->isClaimed()) << "opened into the same window";
  EXPECT_FALSE(chest->getPages().empty());
  EXPECT_EQ(pushed.size(), 1u) << "no second window";
  EXPECT_TRUE(crate->isDestroyed());
  EXPECT_EQ(crates().getOpenedShipPartPacks(), 9);
  EXPECT_EQ(events->count(ShipPartsPack::EVENT_OPENED_SHIP_PARTS_PACK), 1u);
  EXPECT_EQ(events->count(CollectablesPack::EVENT_OPENED_COLLECTABLES_PACK), 0u);
}

TEST_F(CratesTest, AnUnlockedCrateOpensAtOnceAndCountsAfterTheOpening) {
  recordEvents();
  auto crate = crates()._createCollectablePack(kind("common_resource_pack"), MapPair{8, 8});
  ASSERT_TRUE(crate && !crate->isLocked());
  crate->onSelect();
  auto chest = lastChest();
  ASSERT_TRUE(chest) << "a new chest window with what it granted";
  EXPECT_EQ(chest->getChestType(), Value("map_reward"));
  ASSERT_EQ(chest->getPages().count(1), 1u);
  EXPECT_EQ(chest->getPages().at(1).entries.len(), 3u) << "three drops of the common crate";
  EXPECT_EQ(crates().getOpenedResourcePacks(), 1);
  EXPECT_EQ(events->count(CollectablesPack::EVENT_OPENED_COLLECTABLES_PACK), 1u);
  EXPECT_TRUE(crate->isDestroyed());
  EXPECT_TRUE(game().getMapObjectsOfType(CollectablesPack::TYPE).empty());

  // A crate the controller does not hold is refused.
  kelmora::test::LogCapture capture;
  auto stray = std::make_shared<CollectablesPack>(game().getMapController()->getMap()->getObjectLayer());
  stray->onSelect();
  EXPECT_TRUE(capture.contains("Collectables pack touched, but not initialized on collectables pack controller"));
  EXPECT_EQ(crates().getOpenedResourcePacks(), 1);
}

TEST_F(CratesTest, ALockedCrateKeepsItsLockAndCountdownAcrossASaveCountingTheTimeAway) {
  counts(0, 41);
  auto crate = crates()._createCollectablePack(kind("onyx_resource_pack"), MapPair{8, 8});
  ASSERT_TRUE(crate && crate->isLocked());
  for (int s = 0; s < 1700; ++s) crate->update(1);
  // Saved 30 s ago: 70 s of countdown are left after the load.
  load(Value::record({{"collectablesPackController", game().getCollectablesPackController()},
                      {"mapObjects", Value::list({Value(crate)})},
                      {"deviceTimeAtThisSave", game().getTime() - 30}}));
  ASSERT_EQ(crates().getCollectablesPacks().size(), 1u) << "the restored crate registered with the restored controller";
  auto restored = crates().getCollectablesPacks().front();
  EXPECT_NE(restored, crate);
  EXPECT_TRUE(restored->isLocked());
  EXPECT_EQ(restored->getContentId(), Value("onyx_resource_pack"));
  EXPECT_EQ(restored->getCellPos(), (MapPair{8, 8}));
  EXPECT_EQ(crates().getOpenedResourcePacks(), 41);
  for (int s = 0; s < 69; ++s) restored->update(1);
  EXPECT_FALSE(restored->isDestroyed());
  restored->update(1);
  EXPECT_TRUE(restored->isDestroyed());
}

TEST_F(CratesTest, ASavedCrateNamingNoCrateKindIsLeftOutOfTheLoad) {
  struct Case {
    const char* name;
    Value contentId;
    bool loaded;
  };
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
    if (!c.contentId.isNil()) record.set("contentId", c.contentId);
    kelmora::test::LogCapture capture;
    game().setCollectablesPackController(std::make_shared<CollectablesPackController>());
    load(Value::record({{"mapObjects", Value::list({record})}}));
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
