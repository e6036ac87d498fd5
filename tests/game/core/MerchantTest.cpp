/*
 * Checks how spent credits fill the merchant's piggybank, how its timed offers are drawn, priced
 * and renewed, and how its popup and ship reach the game. The fixture reads the rules from
 * bundle/config/merchant.json, so the thresholds, rewards and prices expected below change with
 * that file. The piggybank, offer and record cases build a Merchant of their own, and claimed
 * rewards arrive at a recording player set on the game. The popup case goes through the game's own
 * merchant, while the ship cases only fire events or load quests and watch what the UiHooks
 * factory is asked to make.
 */
#include "game/core/Merchant.h"

#include <gtest/gtest.h>

#include "kelmora/achievements/AchievementService.h"

#include <cstdlib>
#include <set>
#include <string>

#include "game/core/CoreTestSupport.h"
#include "game/core/Tapjoy.h"
#include "fakes/FakeAdServices.h"
#include "game/core/UiHooks.h"
#include "kelmora/achievements/AchievementService.h"
#include "fakes/FakeSpaceScreens.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/os/Files.h"

namespace korvane::test {
namespace {

using kelmora::config;

// A player whose warehouses record what they are asked to store.
struct StoringPlayer : Player {
  // Books the request and reports success without needing a warehouse on the map, so a claim can
  // be checked by its type and amount alone.
  bool storeMaximumToWarehouse(const std::string& type, double n) override {
    stored.emplace_back(type, n);
    return true;
  }
  std::vector<std::pair<std::string, double>> stored;
};

struct MerchantTest : WorldTest {
  std::shared_ptr<StoringPlayer> p = std::make_shared<StoringPlayer>();
  MerchantTest() {
    // The variable lets the tests run from any directory; without it the path is taken relative to
    // the working directory. An unreadable file leaves the merchant config nil, and the
    // expectations on its numbers then fail.
    const char* src = std::getenv("KEL_SOURCE_DIR");
    auto body = kelmora::platform::files::readText(std::string(src ? src : ".") + "/bundle/config/merchant.json");
    config().set("merchant", body ? kelmora::json::decode(*body) : Value());
    // One item of each category the pricing test needs: wheat gets a price, while the collectable
    // and the special item add nothing to a sum.
    config().set("items", Value::record({{"wheat", Value::record({{"category", "food"}})},
                                         {"lighting", Value::record({{"category", "collectable"}})},
                                         {"spacecash", Value::record({{"category", "special"}})}}));
    game().setPlayer(p);
  }
  // Comparing as JSON checks order, nesting and amounts in one go. An empty table encodes as "{}",
  // not "[]", which is why a queue with no rewards reads that way.
  static std::string text(const Value& v) { return kelmora::json::encode(v); }
};

TEST_F(MerchantTest, ThePiggybankQueuesRewardsCountsClaimsAndPaysThem) {
  recordEvents();
  Merchant m;
  EXPECT_EQ(m.getPiggybankLevel(), 1);
  EXPECT_EQ(text(m.getPiggybankRewards()), "{}");
  // Spending nothing still runs the bookkeeping: the first call puts the first reward in the
  // queue, before any threshold is reached.
  m.spentCredits(0);
  EXPECT_EQ(text(m.getPiggybankRewards()), R"([{"lighting":3}])");
  EXPECT_EQ(m.getPiggybankProgress(), 0);
  EXPECT_FALSE(m.isPiggybankClaimAvailable());

  m.spentCredits(5);
  EXPECT_EQ(events->count("merchant_claim_available"), 0u);
  // 5 + 12 = 17 passes the first threshold at 15: one claim is counted, the event fires once and
  // the next reward joins the end of the queue.
  m.spentCredits(12);
  EXPECT_EQ(m.getSpentCredits(), 17);
  EXPECT_EQ(text(m.getPiggybankRewards()), R"([{"lighting":3},{"photon_capacitor":3}])");
  EXPECT_EQ(events->count("merchant_claim_available"), 1u);
  EXPECT_EQ(m.getClaimCount(), 1);
  EXPECT_EQ(text(m.getPiggybankReward()), R"({"lighting":3})");
  // Progress counts from the threshold last passed: 17 - 15 = 2 of the 15 credits to the next one.
  EXPECT_DOUBLE_EQ(m.getPiggybankProgress(), 2.0 / 15);

  // A claim pays the reward at the front of the queue and removes it, so the photon capacitors
  // queued at 15 move up to be paid next.
  m.claimPiggybank();
  ASSERT_EQ(p->stored.size(), 1u);
  EXPECT_EQ(p->stored[0], std::make_pair(std::string("lighting"), 3.0));
  EXPECT_EQ(m.getPiggybankLevel(), 2);
  EXPECT_FALSE(m.isPiggybankClaimAvailable());
  EXPECT_EQ(text(m.getPiggybankRewards()), R"([{"photon_capacitor":3}])");
}

TEST_F(MerchantTest, OneSpendOverTwoThresholdsCountsOneClaimAndSkipsTheMiddleReward) {
  Merchant m;
  m.spentCredits(10);
  // 10 + 25 = 35 jumps past both 15 and 30. Only the reward for the step now reached is queued, so
  // the pump follows the lighting and the photon capacitors that a stop between 15 and 30 would
  // have queued are left out.
  m.spentCredits(25);
  EXPECT_EQ(m.getClaimCount(), 1);
  EXPECT_EQ(text(m.getPiggybankRewards()), R"([{"lighting":3},{"pump":3}])");
}

TEST_F(MerchantTest, TheLadderWrapsAtItsLastThresholdAndCountsThatClaimNextTime) {
  Merchant m;
  // Queues the first reward, so that each of the nine claims below has one to pay.
  m.spentCredits(0);
  // Each round lands exactly on a threshold, 15, 30 and so on to 135, which shows that reaching it
  // is enough. Claiming in the same round keeps the claim count from piling up.
  for (int step = 1; step <= 9; ++step) {
    m.spentCredits(15);
    ASSERT_TRUE(m.isPiggybankClaimAvailable()) << step;
    m.claimPiggybank();
  }
  EXPECT_EQ(m.getPiggybankLevel(), 10);
  EXPECT_EQ(m.getSpentCredits(), 135);
  // 135 + 15 reaches 150, the end of the ladder, and the total starts again at 0 within the same
  // call. The tenth claim is still owed but not yet visible.
  m.spentCredits(15);
  EXPECT_EQ(m.getSpentCredits(), 0) << "150 drops by 150";
  EXPECT_FALSE(m.isPiggybankClaimAvailable());
  m.spentCredits(0);
  EXPECT_TRUE(m.isPiggybankClaimAvailable()) << "counted at the next call";
  m.claimPiggybank();
  EXPECT_EQ(m.getPiggybankLevel(), 1) << "past the tenth the level starts again";
  ASSERT_EQ(p->stored.size(), 10u);
  // The tenth payment is the reward of the last step, so the wrap loses nothing that was earned.
  EXPECT_EQ(p->stored[9], std::make_pair(std::string("graphene"), 4.0));
}

TEST_F(MerchantTest, MaterialsArePricedInWholeBatchesAtOfferPrices) {
  Merchant m;
  // Giving both times, with the expiry far ahead, keeps this load from drawing random offers,
  // which could change the price of wheat.
  m.deserialize(Value::record({{"tierGenerationTime", 0}, {"tierExpirationTime", 1e12}}));
  // A started batch is charged in full: 20 wheat cost 2, and 25 need a second batch and cost 4.
  EXPECT_EQ(m.getPriceForItems(Value::record({{"wheat", 25}})), 4);
  EXPECT_EQ(m.getPriceForItems(Value::record({{"wheat", 20}})), 2);
  EXPECT_EQ(m.getPriceForItems(Value::record({{"wheat", 0}, {"lighting", 5}, {"spacecash", 9}})), 0);
  m.deserialize(Value::record({{"prices", Value::record({{"wheat", 0}})},
                               {"freeItems", Value::list({"wheat"})},
                               {"discountedItems", Value::list({"wheat"})},
                               {"tierGenerationTime", 0},
                               {"tierExpirationTime", 1e12}}));
  EXPECT_TRUE(m.isItemFree("wheat"));
  // A price of 0 is a real price and makes any number of batches free, whereas an item without an
  // offer, such as meat below, has a nil price.
  EXPECT_EQ(m.getPriceForItems(Value::record({{"wheat", 25}})), 0);
  EXPECT_EQ(m.getPriceForItem("wheat"), Value(0));
  EXPECT_TRUE(m.getPriceForItem("meat").isNil());
  // Using the free offer takes wheat off the free list, so a discounted price made for it
  // afterwards is 1 and no longer 0.
  m.useFree("wheat");
  EXPECT_FALSE(m.isItemFree("wheat"));
  EXPECT_EQ(m.generateDiscountedPriceFor("wheat"), 1);
}

TEST_F(MerchantTest, OffersDrawTwoOneAndOneFromTheTiersWithAtMostOneFree) {
  Value merchant = config()["merchant"];
  Value tiers = merchant["tiers"];
  // Gives the tier that holds an item, or 0 if none does, which matches no expected tier. Lists in
  // a Value count from 1.
  auto tierOf = [&](const Value& item) {
    for (int t = 1; t <= 3; ++t) {
      for (std::size_t i = 1; i <= tiers[t].len(); ++i) {
        if (tiers[t][static_cast<int>(i)] == item) return t;
      }
    }
    return 0;
  };
  Merchant m;
  std::set<double> raised;
  for (double probability : {0.1, 1.0}) {
    // Written through this Value into the table the merchant reads, so the next draw uses it. The
    // fixture decodes the file again for each test, and the change does not reach the others.
    merchant.set("free_item_probability", probability);
    for (int round = 0; round < 100; ++round) {
      m.generateTierItems();
      const Value& d = m.getDiscountedItems();
      const Value& o = m.getOverpricedItems();
      ASSERT_EQ(d.len(), 4u);
      ASSERT_EQ(o.len(), 4u);
      std::set<std::string> all;
      for (int i = 1; i <= 4; ++i) {
        all.insert(d[i].asString());
        all.insert(o[i].asString());
        // A discounted item costs 1, or 0 when it is the free one.
        EXPECT_EQ(m.getPriceForItem(d[i].asString()), Value(m.isItemFree(d[i].asString()) ? 0 : 1));
        raised.insert(m.getPriceForItem(o[i].asString()).asNumber());
      }
      // Four discounted and four overpriced items make eight different names, so no item is drawn
      // twice or stands on both lists.
      EXPECT_EQ(all.size(), 8u);
      // The place in the list tells the tier: places 1 and 2 come from tier 1, place 3 from tier 2
      // and place 4 from tier 3.
      const int expectedTiers[] = {1, 1, 2, 3};
      for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(tierOf(d[i]), expectedTiers[i - 1]);
        EXPECT_EQ(tierOf(o[i]), expectedTiers[i - 1]);
      }
      int free = 0;
      for (int i = 1; i <= 4; ++i) free += m.isItemFree(d[i].asString()) ? 1 : 0;
      EXPECT_LE(free, 1);
      if (probability == 1.0) {
        EXPECT_TRUE(m.isItemFree(d[1].asString())) << "the first discounted item wins";
      }
    }
  }
  // Over all 200 draws the overpriced items cost 2 or 3, and both prices turn up.
  EXPECT_EQ(raised, (std::set<double>{2, 3}));
}

TEST_F(MerchantTest, UpdatesRenewOnceAfterExpiryAndStayQuietOnTheSpaceMap) {
  recordEvents();
  Merchant m;
  m.deserialize(Value());
  EXPECT_EQ(events->count("merchant_items_refreshed"), 1u) << "no record and no offers yet";
  EXPECT_TRUE(m.hasNewItemsToSee());
  m.setSeenNewItems();
  EXPECT_EQ(m.getTimeLeftUntilExpiration(), 14400);
  // Exactly 14400 later no time is left, but the offers stand: they are renewed only once the
  // expiry lies in the past.
  wall->advance(14400);
  m.update();
  EXPECT_EQ(events->count("merchant_items_refreshed"), 1u) << "not before the time has passed";
  // 50000 is more than three whole periods, yet one update renews the offers once and counts the
  // new period from now instead of catching up.
  wall->advance(50000);
  m.update();
  EXPECT_EQ(events->count("merchant_items_refreshed"), 2u);
  EXPECT_EQ(m.getTimeLeftUntilExpiration(), 14400);
  EXPECT_EQ(events->count("merchant_update_indicators"), 2u);
  // With the space map open an update leaves the indicators alone, so their count stays at the 2
  // of the updates before it.
  game().fakeSpaceScreens()->showSpaceMap();
  m.update();
  EXPECT_EQ(events->count("merchant_update_indicators"), 2u);
}

TEST_F(MerchantTest, TheRecordRoundTripsAndMissingKeysTakeTheirFallbacks) {
  Merchant m;
  m.generateTierItems();
  m.spentCredits(17);
  // Goes through JSON text and back, as a saved game would, so a value that does not survive
  // encoding shows up here.
  Value saved = kelmora::json::decode(kelmora::json::encode(m.serialize()));
  EXPECT_TRUE(saved["__id"].isNil());
  Merchant back;
  back.deserialize(saved);
  EXPECT_EQ(kelmora::json::encode(back.serialize()), kelmora::json::encode(m.serialize()));

  Merchant sparse;
  // 20 credits pass the threshold at 15 and leave a claim behind. The load can then show that
  // claimCount falls back to 0 while the spent credits stay.
  sparse.spentCredits(20);
  sparse.deserialize(Value::record({{"tierGenerationTime", 5}, {"tierExpirationTime", 6}}));
  Value r = sparse.serialize();
  EXPECT_EQ(r["claimCount"], Value(0));
  EXPECT_EQ(r["lastClaimIndex"], Value(0));
  EXPECT_EQ(r["spentCredits"], Value(20)) << "kept when absent";
  EXPECT_EQ(r["piggybankLevel"], Value(1));
  EXPECT_EQ(r["tierExpirationTime"], Value(6)) << "both times given: no renewal";
}

TEST_F(MerchantTest, ShowingPushesOneWindowAndAsksForThePlacement) {
  config().set("tapjoy", Value::record({{"placements", Value::record({{"merchant_opened", "Merchant opened"}})}}));
  std::vector<std::shared_ptr<kelmora::Object>> pushed;
  int made = 0;
  UiHooks::get().pushPopup = [&](const std::shared_ptr<kelmora::Object>& popup) { pushed.push_back(popup); };
  // Counts how often a popup is built; showing twice must push the same object, not a second one.
  UiHooks::get().newMerchantPopup = [&made] {
    ++made;
    return std::make_shared<kelmora::Object>();
  };
  auto tapjoy = fakes::readyOfferWall();
  auto& merchant = *game().getMerchant();
  merchant.show();
  merchant.show();
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0], pushed[1]) << "built once and kept";
  EXPECT_EQ(made, 1);
  // The offer wall is asked at every showing, though the popup is built once.
  EXPECT_EQ(tapjoy->placements(), (std::vector<std::string>{"Merchant opened", "Merchant opened"}));
}

TEST_F(MerchantTest, TheShipLandsOnceOnItsCellWhenTheQuestIsDone) {
  colony();
  config().set("buildings", Value::record({{"merchant_ship", Value::record({{"position", Value::list({4, 5})}})}}));
  std::vector<std::shared_ptr<kelmora::MapObject>> made;
  UiHooks::get().newMerchantShip = [&made]() -> std::shared_ptr<kelmora::MapObject> {
    // Made at {0, 0} on purpose: that it ends up at {4, 5} shows that the configured position was
    // applied.
    made.push_back(std::make_shared<Thing>("merchant_ship", MapPair{0, 0}));
    return made.back();
  };
  // Hides the fixture's event recorder of the same name; here the bus itself is needed to fire
  // events.
  auto& events = kelmora::Events::instance();
  auto& quests = kelmora::AchievementService::instance();
  // Neither another quest's completion nor a load notice may bring the ship while its own quest is
  // open.
  events.fire("completed_quest", Value::record({{"_id", "another_quest"}}));
  events.fire("deserialized_achievements");
  EXPECT_TRUE(game().getMapObjects().empty()) << "not before its quest is completed";
  // The engine books a completion before it tells of it.
  quests._registerCompletedQuest("mission_fusion_cells");
  events.fire("completed_quest", Value::record({{"_id", "mission_fusion_cells"}}));
  ASSERT_EQ(game().getMapObjects().size(), 1u);
  auto ship = game().getMapObjects()[0];
  EXPECT_EQ(ship, made.at(0)) << "the colony's merchant ship";
  EXPECT_EQ(ship->getCellPos(), (MapPair{4, 5}));
  // Both triggers come again. The cell is checked first, so a repeated completion or load adds no
  // second ship.
  events.fire("completed_quest", Value::record({{"_id", "mission_fusion_cells"}}));
  events.fire("deserialized_achievements");
  EXPECT_EQ(game().getMapObjects().size(), 1u) << "its cell is taken";
}

// A load restores the completed quests and then fires "deserialized_achievements": the ship comes
// back for a colony past the quest, and stays away from one that is not.
TEST_F(MerchantTest, ALoadBringsTheShipBackOnlyPastTheQuest) {
  colony();
  config().set("buildings", Value::record({{"merchant_ship", Value::record({{"position", Value::list({4, 5})}})}}));
  int made = 0;
  UiHooks::get().newMerchantShip = [&made]() -> std::shared_ptr<kelmora::MapObject> {
    ++made;
    return std::make_shared<Thing>("merchant_ship", MapPair{0, 0});
  };
  auto& quests = kelmora::AchievementService::instance();
  // The service is one instance for the whole process, so a quest completed by another test could
  // bring the ship too early here. The reset at the end does the same for the tests that follow.
  quests.reset();
  quests.deserialize(Value::record({{"completedQuests", Value::record({{"mission_food_and_cells", true}})}}), Value());
  EXPECT_EQ(made, 0) << "the quest before it";
  quests.deserialize(Value::record({{"completedQuests", Value::record({{"mission_fusion_cells", true}})}}), Value());
  ASSERT_EQ(game().getMapObjects().size(), 1u);
  EXPECT_EQ(game().getMapObjects()[0]->getCellPos(), (MapPair{4, 5}));
  quests.deserialize(Value::record({{"completedQuests", Value::record({{"mission_fusion_cells", true}})}}), Value());
  EXPECT_EQ(made, 1) << "a ship already on its cell is not made again";
  quests.reset();
}

}  // namespace
}  // namespace korvane::test
