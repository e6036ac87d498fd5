// Crates on the colony map with the root's popups and load: the locked crate's countdown and its
// chest window, paying the lock, an unlocked crate opening into a new window, and a locked crate
// across a save and load that counts the time away.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/colony/special/CratesTestSupport.h"
#include "game/root/GameTestSupport.h"
#include "game/root/GameController.h"
#include "support/LogCapture.h"
#include "game/ui/WindowController.h"
#include "game/ui/popups/ChestClaimPopup.h"

namespace korvane::test {
namespace {

// Runs the shared crate helpers on the full game fixture, with a real window controller in place,
// so that hiding a chest window has its effect on the player's mark and the crate's countdown.
struct CratesTest : CratesTestOn<GameTest> {
  void SetUp() override {
    // The base set-up goes first; the window controller is then handed to the game it prepared.
    CratesTestOn<GameTest>::SetUp();
    popups = std::make_shared<WindowController>();
    game().setPopupController(popups);
  }
  // The colony record written as the save writes it, the map cleared, and the record loaded.
  void load(const Value& colonyRecord) {
    // The record is written while its objects still live, since callers pass the crate and its
    // controller themselves and clearMap destroys map objects. Loading from the text read back
    // yields new objects.
    const Value record = written(colonyRecord);
    game().clearMap();
    game().deserialize(readBack(record), {});
  }
  // Looks at the newest push only: null when nothing was pushed, and also when the newest popup is
  // no chest window.
  std::shared_ptr<ChestClaimPopup> lastChest() {
    return pushed.empty() ? nullptr : std::dynamic_pointer_cast<ChestClaimPopup>(pushed.back());
  }

  std::shared_ptr<WindowController> popups;
};

TEST_F(CratesTest, ALockedCrateDisappearsUnlessItsChestWindowShows) {
  // The first number sets the opened ship-part packs, the second the opened resource packs. After
  // 41 opened resource packs the next crate comes locked, while the test that sets no counts gets
  // an unlocked one.
  counts(0, 41);
  auto crate = crates()._createCollectablePack(kind("common_resource_pack"), MapPair{8, 8});
  ASSERT_TRUE(crate && crate->isLocked());
  ASSERT_TRUE(crate->getPropByName("locked")) << "the lock picture lies over it";
  // Uses up 1000 of the 1800 s, which leaves 800.
  for (int s = 0; s < 1000; ++s) crate->update(1);
  // Selecting a locked crate does not open it. It shows the window with the price and marks the
  // player as touching a chest on the map.
  crate->onSelect();
  auto chest = lastChest();
  ASSERT_TRUE(chest);
  EXPECT_TRUE(chest->isLocked());
  EXPECT_EQ(chest->getUnlockCost(), 1);
  EXPECT_EQ(chest->getChestType(), Value("map_reward"));
  EXPECT_EQ(chest->getSkin(), Value("resources_0"));
  EXPECT_TRUE(player()->getChestTouchOnMap());
  // 5000 s is far more than the 800 left, so a countdown still running behind the window would
  // destroy the crate here.
  for (int s = 0; s < 5000; ++s) crate->update(1);
  EXPECT_FALSE(crate->isDestroyed()) << "the countdown stands while the window shows the crate";
  chest->hide();
  EXPECT_FALSE(player()->getChestTouchOnMap()) << "the window clears the mark when it hides";
  // 799 of the remaining 800 s pass without effect, and the single update after them is the one
  // that ends the crate.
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
  // A fixed seed makes the draws in the loop below repeatable.
  kelmora::Random::seed(1);
  CollectablesPackPtr crate;
  // A ship-parts crate is not locked on every try, so up to 200 are made. Each round removes the
  // last unlocked crate, which frees cell (8, 8), and sets the counts anew so that all tries start
  // alike. The assertion after the loop catches the case that none was locked.
  for (int i = 0; i < 200 && !(crate && crate->isLocked()); ++i) {
    if (crate) crates().removePack(crate);
    counts(8, 33);
    crate = crates()._createShipPartsPack(kind("ship_parts_pack_rare"), MapPair{8, 8});
  }
  ASSERT_TRUE(crate && crate->isLocked());
  // One credit against a price of 2: the unlock is refused, the lock stays and the credit is not
  // taken.
  player()->addCredits(1);
  crate->onSelect();
  auto chest = lastChest();
  ASSERT_TRUE(chest);
  chest->unlock();
  EXPECT_EQ(notEnough, (std::vector<std::string>{"Not enough credits for chest unlock"}));
  EXPECT_TRUE(crate->isLocked());
  EXPECT_EQ(player()->getCredits(), 1);

  player()->addCredits(1);
  // The balance is now 1 + 1 = 2, so the same window's unlock goes through and leaves 0.
  chest->unlock();
  EXPECT_EQ(player()->getCredits(), 0) << "exactly its unlock cost of 2";
  EXPECT_FALSE(chest->isLocked());
  EXPECT_TRUE(chest->isClaimed()) << "opened into the same window";
  EXPECT_FALSE(chest->getPages().empty());
  EXPECT_EQ(pushed.size(), 1u) << "no second window";
  EXPECT_TRUE(crate->isDestroyed());
  // The count was set to 8 before the crate was made, and opening it adds one.
  EXPECT_EQ(crates().getOpenedShipPartPacks(), 9);
  // A ship-parts crate fires its own event in place of the general crate event, so listeners that
  // want both kinds must listen to both.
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
  // Pages are keyed by number, not held in a plain list. Checking that page 1 exists keeps the
  // at(1) below from throwing.
  ASSERT_EQ(chest->getPages().count(1), 1u);
  EXPECT_EQ(chest->getPages().at(1).content.size(), 3u) << "three drops of the common crate";
  EXPECT_EQ(crates().getOpenedResourcePacks(), 1);
  EXPECT_EQ(events->count(CollectablesPack::EVENT_OPENED_COLLECTABLES_PACK), 1u);
  EXPECT_TRUE(crate->isDestroyed());
  EXPECT_TRUE(game().getMapObjectsOfType(CollectablesPack::TYPE).empty());

  // A crate the controller does not hold is refused.
  kelmora::test::LogCapture capture;
  // Built directly on the object layer and not through the controller, so the controller has no
  // record of it. Selecting it logs the refusal, and the opened count stays at 1.
  auto stray = std::make_shared<CollectablesPack>(game().getMapController()->getMap()->getObjectLayer());
  stray->onSelect();
  EXPECT_TRUE(capture.contains("Collectables pack touched, but not initialized on collectables pack controller"));
  EXPECT_EQ(crates().getOpenedResourcePacks(), 1);
}

TEST_F(CratesTest, ALockedCrateKeepsItsLockAndCountdownAcrossASaveCountingTheTimeAway) {
  counts(0, 41);
  auto crate = crates()._createCollectablePack(kind("onyx_resource_pack"), MapPair{8, 8});
  ASSERT_TRUE(crate && crate->isLocked());
  // 1700 of 1800 s have run, so 100 are left. The save lies 30 s back, which leaves 70: 69 updates
  // must spare the crate and the 70th ends it.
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
  // This count travels in the controller's record, not in the crate's, so both have to be loaded
  // for the state to be whole.
  EXPECT_EQ(crates().getOpenedResourcePacks(), 41);
  for (int s = 0; s < 69; ++s) restored->update(1);
  EXPECT_FALSE(restored->isDestroyed());
  restored->update(1);
  EXPECT_TRUE(restored->isDestroyed());
}

}  // namespace
}  // namespace korvane::test
