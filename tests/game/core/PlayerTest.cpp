/*
 * Checks how a player's currencies, permanent triggers and listeners behave, reading both the
 * balances and the events that changes fire. A new Player takes its starting amounts from the
 * configuration, so a test sets them before making one. Normally a change goes straight to the
 * stored balance, but while the space map is shown most currencies collect in a temporary
 * inventory until it is transferred. Event recording has to start before the calls whose events
 * are counted. Listeners depend on the game world: making a player current registers its parts,
 * and replacing it removes them.
 */
#include "game/core/Player.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "game/core/WonderBonusHelper.h"
#include "game/core/player/FriendManager.h"
#include "game/core/player/TechTree.h"
#include "fakes/FakeSpaceScreens.h"
#include "platform/core/Switches.h"

namespace korvane::test {
namespace {

using kelmora::config;

// The caps are low enough to be passed with one or two additions.
struct PlayerTest : WorldTest {
  PlayerTest() {
    config().set("max_fusion_cells", 5);
    config().set("max_space_food", 150);
    config().set("scraps_per_credit", 10);
  }
};

TEST_F(PlayerTest, StartsWithTheConfiguredCurrencies) {
  config().set("starting_credits", 250);
  config().set("starting_spacecash", 12);
  Player p;
  EXPECT_EQ(p.getCredits(), 250);
  EXPECT_EQ(p.getSpacecash(), 12);
  EXPECT_EQ(p.getScraps(), 0);
  EXPECT_EQ(p.getRateState(), Player::RATE_STATE::NotRated);
  EXPECT_EQ(p.getPvpState(), Player::PVP_STATE::None);
  EXPECT_TRUE(p.getGroup().isNil());
}

TEST_F(PlayerTest, FusionCellsAndSpaceFoodAreCappedUnlessOverLimit) {
  struct Case {
    double start;
    double add;
    bool overLimit;
    double expected;
  };
  // In the third case 7 + 1 gives 5: without the flag, an amount already over the limit is pulled
  // down to the cap. The last case shows that a negative amount is subtracted as usual, 5 - 2 = 3.
  const Case cases[] = {{4, 3, false, 5}, {4, 3, true, 7}, {7, 1, false, 5}, {5, -2, false, 3}};
  recordEvents();
  for (const auto& c : cases) {
    auto p = std::make_shared<Player>();
    // The start is added with the flag set, because a start of 7 would otherwise be cut to 5
    // before the case begins.
    p->addFusionCells(c.start, true);
    p->addFusionCells(c.add, c.overLimit);
    EXPECT_EQ(p->getFusionCells(), c.expected) << c.start << " + " << c.add;
    EXPECT_EQ(events->argsOf("fusion_cell_count_changed").back(), Value(c.expected));
  }
  Player p;
  p.addSpaceFood(149);
  // 149 + 5 would be 154, so the cap of 150 takes effect, and the event carries the capped amount.
  p.addSpaceFood(5);
  EXPECT_EQ(p.getSpaceFood(), 150);
  EXPECT_EQ(events->argsOf("space_food_count_changed").back(), Value(150));
}

TEST_F(PlayerTest, DeductionsGoBelowZeroFireAndReportWhatWasBought) {
  auto ga = analytics();
  config().set("misc", Value::record({{"analytics", Value::record({{"deduct_credits",
                                                                    Value::record({{"category", "economy"},
                                                                                   {"action", "deduct_credits"}})}})}}));
  recordEvents();
  Player p;
  p.addCredits(3);
  // 3 - 5 leaves -2: the deduction does not check whether the player can pay, so callers must ask
  // hasCredits first. The whole 5 counts as spent.
  p.deductCredits(5, "ship_repair");
  EXPECT_EQ(p.getCredits(), -2);
  EXPECT_EQ(p.getTotalSpentCredits(), 5);
  EXPECT_EQ(events->argsOf("credit_count_changed"), (std::vector<Value>{Value(3), Value(-2)}));
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(ga->calls[0].operation, "sendEvent");
  EXPECT_EQ(ga->calls[0].args[2], Value("ship_repair"));

  // The flag silences the event but the balance still moves, from -2 to 8. The two checks below
  // then show that exactly the needed amount is enough.
  p.addCredits(10, true);
  EXPECT_EQ(events->count("credit_count_changed"), 2u) << "suppressed";
  EXPECT_FALSE(p.hasCredits(9));
  EXPECT_TRUE(p.hasCredits(8));
}

TEST_F(PlayerTest, SpaceCashFiresOnlyWhenDeducted) {
  recordEvents();
  Player p;
  p.addSpacecash(10);
  EXPECT_EQ(events->count("spacecash_count_changed"), 0u);
  p.deductSpacecash(4, "boost");
  EXPECT_EQ(events->argsOf("spacecash_count_changed"), (std::vector<Value>{Value(6)}));
}

TEST_F(PlayerTest, OnTheSpaceMapCurrenciesGoToTheTemporaryInventory) {
  auto ga = analytics();
  auto p = player();
  p->addCredits(100);
  p->addSpacecash(20);
  p->addFusionCells(4);
  // The balances are added before the map opens, so they are stored in the player. Changes made
  // from here on are pending ones.
  game().fakeSpaceScreens()->showSpaceMap();
  recordEvents();
  auto inventory = game().fakeSpaceScreens()->inventory;

  p->deductCredits(10, "refill");
  EXPECT_EQ(p->getCredits(), 90);
  EXPECT_EQ(inventory->getCreditChange(), -10);
  EXPECT_EQ(p->getTotalSpentCredits(), 10) << "counted on the space map too";
  EXPECT_TRUE(ga->calls.empty()) << "no analytics in space";
  EXPECT_EQ(events->argsOf("credit_count_changed"), (std::vector<Value>{Value(90)}))
      << "the inventory fires with the sum";

  p->addFusionCells(5);
  EXPECT_EQ(p->getFusionCells(), 9) << "no cap on the pending change";
  p->addScraps(7);
  p->deductScraps(2);
  EXPECT_EQ(inventory->getScrapChange(), 5);
  p->addSpaceFood(3);
  EXPECT_EQ(inventory->getSpaceFoodChange(), 3);

  p->deductSpacecash(5);
  EXPECT_EQ(p->getSpacecash(), 15) << "space cash is never redirected";

  // With the map hidden, reads no longer include the pending change, so the credits show the
  // stored 100. The transfer then applies it: 100 - 10 = 90. The fusion cells come to 4 + 5 = 9
  // and stop at 5.
  game().fakeSpaceScreens()->hideSpaceMap();
  EXPECT_EQ(p->getCredits(), 100) << "the stored balance is untouched";
  inventory->transferToPlayer();
  EXPECT_EQ(p->getCredits(), 90);
  EXPECT_EQ(p->getFusionCells(), 5) << "capped at the hand-over";
  EXPECT_EQ(p->getScraps(), 5);
}

TEST_F(PlayerTest, AllFreeReadsEveryCurrencyAsPlenty) {
  kelmora::ScopedSwitch free("_ALL_FREE");
  Player p;
  for (double v : {p.getCredits(), p.getSpacecash(), p.getScraps(), p.getFusionCells(), p.getSpaceFood()}) {
    EXPECT_EQ(v, Player::ALL_FREE_AMOUNT);
  }
}

TEST_F(PlayerTest, TriggersStoreTrueByDefaultAndFireEveryTime) {
  recordEvents();
  Player p;
  EXPECT_TRUE(p.getPermanentTrigger("crashed_ship").isNil());
  // Storing the same value again fires again, which gives three events for the three calls.
  // Listeners must therefore cope with repeats.
  p.setPermanentTrigger("crashed_ship");
  p.setPermanentTrigger("crashed_ship");
  p.setPermanentTrigger("level", 3);
  EXPECT_EQ(p.getPermanentTrigger("crashed_ship"), Value(true));
  EXPECT_EQ(p.getPermanentTriggers()["level"], Value(3));
  EXPECT_EQ(events->count("updated_permanent_trigger"), 3u);
  EXPECT_EQ(events->count("UPDATED_PERMANENT_TRIGGER"), 0u);
  EXPECT_EQ(events->fired.back().args, (kelmora::Args{"level", 3}));
  // Switched on only now, since under it a trigger that was never set reads true, and the nil
  // check at the start would fail.
  kelmora::ScopedSwitch unlocked("_UNLOCKED");
  EXPECT_EQ(p.getPermanentTrigger("never_set"), Value(true));
}

TEST_F(PlayerTest, ScrapPurchasesCostAtLeastOneCredit) {
  Player p;
  // The price is the scraps divided by 10, rounded up, and at least 1: 11 scraps give 1.1 and cost
  // 2, 95 give 9.5 and cost 10, and 0 still costs 1.
  const std::pair<double, double> cases[] = {{1, 1}, {10, 1}, {11, 2}, {0, 1}, {95, 10}};
  for (auto [scraps, credits] : cases) EXPECT_EQ(p.getCreditCostForScrapPurchase(scraps), credits) << scraps;
}

TEST_F(PlayerTest, TheTimeAdjustmentIsTheServersLead) {
  Player p;
  // The server's time goes in and the difference to the local clock is kept. The exact 30 needs
  // the clock to read the same in both calls.
  p.setTimeAdjustment(GameWorld::getUTCTime() + 30);
  EXPECT_EQ(p.getTimeAdjustment(), 30);
}

TEST_F(PlayerTest, SetupRegistersTheListenersAndDestroyTakesThemBack) {
  auto first = std::make_shared<Player>();
  game().setPlayer(first);
  auto& bus = kelmora::Events::instance();
  EXPECT_TRUE(bus.isRegistered(first->getTechTree().get()));
  EXPECT_TRUE(bus.isRegistered(first->getFriendManager().get()));
  first->getFriendManager()->deserialize(
      Value::record({{"friends", Value::record({{"u1", Value::record({{"userid", "u1"}})}})}}), Value());
  bus.fire("Gift", Value::record({{"id", "n1"}, {"originid", "u1"}, {"payload", Value::record({{"wood", 2}})}}));
  EXPECT_EQ(first->getFriendManager()->getUnclaimedGiftsCount(), 1) << "friends hear gifts";

  // The local pointer keeps the first player alive after it is replaced, so its parts can still be
  // looked up on the bus.
  game().setPlayer(std::make_shared<Player>());
  EXPECT_FALSE(bus.isRegistered(first->getTechTree().get()));
  EXPECT_FALSE(bus.isRegistered(first->getFriendManager().get()));
}

}  // namespace
}  // namespace korvane::test
