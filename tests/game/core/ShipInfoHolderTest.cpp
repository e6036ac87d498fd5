/*
 * Checks the ship and station records from several sides: health and repair, item slots, new parts
 * and their rarity, upgrade limits and the station's build timer. A holder works directly on a
 * record from the configuration, so a change made through the ship shows in that table as well.
 * Time passes only when a test calls the player's update, which drives both the repair and the
 * timer. Permanent triggers decide whether either of them runs. Parts made by the player go into
 * its inventory, and their random draws can be repeated by seeding the shared source.
 */
#include "game/core/ShipInfoHolder.h"

#include <gtest/gtest.h>

#include <set>

#include "game/core/CoreTestSupport.h"
#include "game/core/ShipPartsInventory.h"
#include "game/core/UiHooks.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

namespace korvane::test {
namespace {

using kelmora::config;

struct ShipTest : WorldTest {
  ShipTest() {
    config().set("credit_per_repair_time", 150);
    config().set("max_ship_level", 50);
    config().set("ship_upgrade_every_campaign_levels", 10);
    config().set("space_quality_order", Value::list({"common", "rare", "epic", "elite"}));
    config().set("space_qualities", Value::record({{"common", Value::record({{"chance", 1}, {"multiplier", 1}})},
                                                   {"rare", Value::record({{"chance", 0.1}, {"multiplier", 1.05}})},
                                                   {"epic", Value::record({{"chance", 0.02}, {"multiplier", 1.1}})},
                                                   {"elite", Value::record({{"chance", 0.001}, {"multiplier", 1.15}})}}));
    // The health of 0.3 is there to be overwritten: a new holder is expected to set it to 1.
    config().set("starting_ship", Value::record({{"shipId", "cruiser"}, {"level", 10}, {"health", 0.3}, {"items", Value::table()}}));
    config().set("starting_space_station", Value::record({{"shipId", "station"}, {"level", 1}, {"items", Value::table()}}));
    // A hull of 1000 whose one plate adds 200 at level 1 "common".
    config().set("ships", Value::record({{"cruiser", Value::record({{"health", 1000}, {"slots", Value::list({1, 2, 3, 4})}})}}));
    // Only the plate adds health. The late gun needs level 20, which puts it out of reach of a
    // level 10 ship.
    config().set("space_items", Value::record({{"plate", Value::record({{"type", "hull"}, {"health", 200}})},
                                               {"gun", Value::record({{"type", "weapon"}})},
                                               {"late_gun", Value::record({{"type", "weapon"}, {"min_level", 20}})}}));
  }
  ShipInfoHolder& ship() { return *player()->getShip(); }
  Value part(const char* id, double level = 1, const char* quality = "common") {
    return Value::record({{"id", id}, {"level", level}, {"quality", quality}});
  }
  // The value the next draw of the shared random source gives, the source left as it was.
  static double nextDraw(std::uint64_t seed) {
    // Seeds twice with the same number: once to look at the draw and once to put the source back.
    // The code called next then gets that same value, provided nothing else draws in between.
    kelmora::Random::seed(seed);
    double u = kelmora::Random::next();
    kelmora::Random::seed(seed);
    return u;
  }
};

TEST_F(ShipTest, HoldersKeepTheStartingRecordsThemselvesAtFullHealth) {
  // The handle shares the table with the configuration, so later reads through it show what the
  // holders write.
  Value starting = config()["starting_ship"];
  EXPECT_EQ(player()->getShipConfig(), starting);
  EXPECT_EQ(starting["health"], Value(1));
  EXPECT_EQ(player()->getSpaceStationConfig(), config()["starting_space_station"]);
  ship().setShipHealth(0.4, true);
  EXPECT_EQ(starting["health"], Value(0.4)) << "a change to the ship is a change to the record";
  EXPECT_EQ(Player().getShipConfig()["health"], Value(1)) << "a later player starts from it at full health";
}

TEST_F(ShipTest, RepairsOverTimeOnlyWithTheTriggerAndOutOfBattle) {
  ship().setShipHealth(0.5, true);
  player()->update(1);
  EXPECT_EQ(ship().getShipHealth(), 0.5) << "no trigger yet";
  player()->setPermanentTrigger("can_repair_ship");
  player()->update(1);
  // One second adds 0.002, so a repair from nothing takes 500 seconds. The sum is not exact in
  // floating point, hence the tolerance.
  EXPECT_NEAR(ship().getShipHealth(), 0.502, 1e-12);
  game().fakeSpaceScreens()->inCombat = true;
  player()->update(1);
  EXPECT_NEAR(ship().getShipHealth(), 0.502, 1e-12);
  game().fakeSpaceScreens()->inCombat = false;
  // 249 seconds add 0.498, which takes 0.502 to full health.
  ship().attemptRepairShip(249);
  EXPECT_EQ(ship().getShipHealth(), 1);
  player()->getSpaceStation()->setShipHealth(0.5, true);
  player()->update(100);
  EXPECT_EQ(player()->getSpaceStation()->getShipHealth(), 0.5) << "the station does not repair";
}

TEST_F(ShipTest, InstantRepairCostsByRepairTimeAndDeductsOnlyWhenAffordable) {
  struct Case {
    bool trigger;
    double health;
    double cost;
  };
  // With the trigger on, the price is the remaining repair time over 150, rounded up. Health 0.5
  // leaves 250 seconds, or 1.67, and costs 2; health 0 leaves 500, or 3.33, and costs 4. At full
  // health nothing is charged. With the trigger off, the same half health costs 3.
  const Case cases[] = {{false, 0.5, 3}, {true, 0.5, 2}, {true, 0.1, 3}, {true, 0, 4}, {true, 1, 0}};
  for (const auto& c : cases) {
    player()->setPermanentTrigger("can_repair_ship", c.trigger);
    ship().setShipHealth(c.health, true);
    EXPECT_EQ(ship().getShipRepairCost(), c.cost) << c.trigger << " " << c.health;
  }
  auto ga = analytics();
  player()->setPermanentTrigger("can_repair_ship");
  ship().setShipHealth(0.1, true);
  // Leaves 2 credits where the repair costs 3, so the attempt must fail without touching the
  // health. The one credit added below makes it exactly affordable.
  player()->deductCredits(player()->getCredits() - 2);
  EXPECT_FALSE(ship().attemptManualShipRepair());
  EXPECT_EQ(ship().getShipHealth(), 0.1);
  player()->addCredits(1);
  // Read only now, because the deduction that set up the balance counts as spending too.
  double spent = player()->getTotalSpentCredits();
  EXPECT_TRUE(ship().attemptManualShipRepair());
  EXPECT_EQ(ship().getShipHealth(), 1);
  EXPECT_EQ(player()->getCredits(), 0);
  EXPECT_EQ(player()->getTotalSpentCredits(), spent + 3);
}

TEST_F(ShipTest, HitPointsBecomeAFractionOfTheMaximumHealth) {
  // The hull's 1000 plus the plate's 200 make 1200, and the gun adds nothing. 300 hit points are
  // then 300 / 1200 = 0.25, and 5000 are held at 1. With the second argument true, the number is
  // taken as the fraction itself.
  ship().getConfig()["items"].set(2, part("plate"));
  ship().getConfig()["items"].set(3, part("gun"));
  EXPECT_EQ(ship().getMaxShipHealth(), 1200);
  ship().setShipHealth(300);
  EXPECT_EQ(ship().getShipHealth(), 0.25);
  ship().setShipHealth(5000);
  EXPECT_EQ(ship().getShipHealth(), 1);
  ship().setShipHealth(0.4, true);
  EXPECT_EQ(ship().getShipHealth(), 0.4);
}

TEST_F(ShipTest, EmptySlotsAreWrittenFalseAndReadBackEmpty) {
  Value items = ship().getConfig()["items"];
  items.set(1, part("gun"));
  items.set(3, part("plate"));
  // Writes false into slots 2 and 4 of the live table, so that the list has no holes when it is
  // encoded. The restore must follow, or those marks would stay where parts are expected.
  ship().prepareShipItemsForSave();
  EXPECT_EQ(kelmora::json::encode(items),
            R"([{"id":"gun","level":1,"quality":"common"},false,{"id":"plate","level":1,"quality":"common"},false])");
  ship().restoreShipItems();
  // Counting the entries shows that the marks were removed, not merely read as empty.
  EXPECT_EQ(items.asTable()->count(), 2u);
  EXPECT_TRUE(items[2].isNil());
  EXPECT_TRUE(items[4].isNil());
  EXPECT_EQ(items[3]["id"], Value("plate"));
}

TEST_F(ShipTest, NewPartsTakeLevelsUpToTwoAboveTheShipAndSkipPartsAboveTheirMinimumLevel) {
  struct Case {
    double shipLevel;
    double top;
  };
  // The top level is the ship's plus 2, held at the maximum of 50: level 49 gives 50, level 10
  // gives 12.
  for (const auto& c : {Case{49, 50}, Case{10, 12}}) {
    ship().getConfig().set("level", c.shipLevel);
    std::set<double> levels;
    std::set<std::string> ids;
    // The checks below want both the lowest and the highest level to turn up, so the number of
    // draws must be large compared with the range of at most 50 levels.
    for (int i = 0; i < 600; ++i) {
      auto made = player()->createShipItem();
      levels.insert(made.level);
      ids.insert(made.id.asString());
    }
    EXPECT_EQ(*levels.begin(), 1);
    EXPECT_EQ(*levels.rbegin(), c.top) << c.shipLevel;
    EXPECT_EQ(ids.count("late_gun"), c.shipLevel > 20 ? 1u : 0u) << c.shipLevel;
  }
  // Two rounds of 600 parts: each one made joins the inventory, and equal parts are not merged.
  EXPECT_EQ(player()->getShipParts().len(), 1200u);
}

TEST_F(ShipTest, AGrantedPartJoinsTheInventoryAndTheGrantedList) {
  Value granted = Value::table();
  // A chance of 1 settles the rarity, a list of one id settles the part, and the level of 7 is
  // used instead of a drawn one. The granted table is filled in place, with "type" and "rarity"
  // where the inventory uses "id" and "quality".
  auto made = player()->createShipItem(granted, Value::list({Value::record({{"chance", 1}, {"rarity", "epic"}})}),
                                       Value::list({"gun"}), 7);
  EXPECT_EQ(made.id, Value("gun"));
  EXPECT_EQ(made.rarity, Value("epic"));
  EXPECT_EQ(kelmora::json::encode(granted), R"([{"num":1,"type":"gun","rarity":"epic","level":7}])");
  EXPECT_EQ(kelmora::json::encode(player()->getShipParts()), R"([{"id":"gun","level":7,"quality":"epic"}])");
}

TEST_F(ShipTest, DefaultRarityDrawReadsTheQualitiesFromEliteDown) {
  int seen = 0;
  for (std::uint64_t seed = 1; seed < 400; ++seed) {
    double u = nextDraw(seed);
    // The rarest quality has to be tested first. A draw of 0.0005 lies under all four chances, and
    // starting with common, whose chance is 1, would accept every draw.
    const char* expected = u <= 0.001 ? "elite" : u <= 0.02 ? "epic" : u <= 0.1 ? "rare" : "common";
    Value rarity = Player::getRandomShipItemRarity();
    EXPECT_EQ(rarity, Value(expected)) << u;
    if (rarity != Value("common")) ++seen;
  }
  // Guards the loop above: if every seed had drawn common, the order of the rarer qualities would
  // not have been tested.
  EXPECT_GT(seen, 0);
  Value list = Value::list({Value::record({{"chance", 0.5}, {"rarity", "rare"}})});
  for (std::uint64_t seed = 1; seed < 50; ++seed) {
    double u = nextDraw(seed);
    Value rarity = Player::getRandomShipItemRarity(list);
    EXPECT_EQ(rarity, u <= 0.5 ? Value("rare") : Value()) << "a list that runs out gives no rarity";
  }
}

TEST_F(ShipTest, PartsWithoutIdLevelOrQualityAreRefusedAndPositionsInsert) {
  ShipPartsInventory inventory;
  EXPECT_TRUE(inventory.addShipPart("a", 1, "common"));
  EXPECT_TRUE(inventory.addShipPart("b", 1, "common"));
  // Position 1 is the front of the list, so "c" pushes "a" and "b" back, as the encoded list
  // shows.
  EXPECT_TRUE(inventory.addShipPart("c", 2, "rare", 1));
  EXPECT_FALSE(inventory.addShipPart("d", 1, Value()));
  EXPECT_FALSE(inventory.addShipPart(Value(), 1, "rare"));
  EXPECT_FALSE(inventory.addShipPart("e", Value(), "rare"));
  EXPECT_EQ(kelmora::json::encode(inventory.serialize()),
            R"({"shipParts":[{"id":"c","level":2,"quality":"rare"},{"id":"a","level":1,"quality":"common"},)"
            R"({"id":"b","level":1,"quality":"common"}]})");
  Value before = inventory.getShipParts();
  inventory.deserialize(Value::table());
  EXPECT_EQ(inventory.getShipParts(), before) << "a record without a list keeps the current one";
}

TEST_F(ShipTest, UpgradesReachTheNextTenCampaignLevelsUpToTheShipMaximum) {
  // The campaign level is rounded up to a multiple of 10, with 10 as the least and 50 as the most.
  // 15 gives 20, 10 stays at 10, and 500 is held at 50.
  const std::pair<int, double> cases[] = {{0, 10}, {1, 10}, {10, 10}, {15, 20}, {500, 50}};
  for (const auto& [campaign, limit] : cases) {
    game().fakeSpaceScreens()->campaignLevel = campaign;
    EXPECT_EQ(player()->getMaximumUpgradeLevel(), limit) << campaign;
  }
}

TEST_F(ShipTest, TheStationIsBuiltOnTheSixtiethTickOfItsTimer) {
  config().set("misc", Value::record({{"spacestation_build_time", 60}}));
  // The colony map's selection, as the selection hook clears it.
  std::shared_ptr<kelmora::MapObject> selected;
  UiHooks::get().deselectBuilding = [&selected] { selected.reset(); };
  auto shipyard = place<fakes::FakeBuilding>("shipyard", {3, 3});
  selected = shipyard;
  recordEvents();
  // Without the start trigger an update stores no remaining time, while the shipyard's progress
  // already shows the full 60.
  player()->update(1);
  EXPECT_FALSE(player()->getSpaceStationTimeLeft()) << "the timer waits for the shipyard's button";
  EXPECT_EQ(player()->getShipyardProgress(), 60);
  player()->setPermanentTrigger("spacestation_started_building");
  // This loop makes 59 updates, which leave 1 second. The station must not count as built until
  // the next one.
  for (int tick = 1; tick < 60; ++tick) player()->update(1);
  EXPECT_EQ(player()->getSpaceStationTimeLeft(), 1);
  EXPECT_EQ(player()->getShipyardProgress(), 1);
  EXPECT_FALSE(player()->getPermanentTrigger("spacestation_built"));
  EXPECT_EQ(events->count("built_spacestation"), 0u);
  EXPECT_EQ(selected, shipyard) << "the selection stands while the timer runs";
  // The sixtieth update does it all at once: it sets the built trigger, fires the event, clears
  // the selection and moves the PvP state on.
  player()->update(1);
  EXPECT_TRUE(player()->getPermanentTrigger("spacestation_built"));
  EXPECT_EQ(events->count("built_spacestation"), 1u);
  EXPECT_FALSE(selected) << "the finished station drops the selection";
  EXPECT_EQ(player()->getPvpState(), Player::PVP_STATE::QuestDone);
  // Selects the shipyard again, so that a second run of the finishing step would show as a lost
  // selection as well as a second event.
  selected = shipyard;
  player()->update(1);
  EXPECT_EQ(events->count("built_spacestation"), 1u);
  EXPECT_EQ(selected, shipyard) << "and only once";
}

}  // namespace
}  // namespace korvane::test
