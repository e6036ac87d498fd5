// The ship and station catalogue as the game loads it from the bundle: entries read the keys they
// lack from their one hull class, level entries get their computed health, the upgrade chains and
// slot layouts, the cost tables after the entries, the part catalogues' checks, what the battle
// record's checksums walk, and the build's handling of broken entries.
#include "game/core/config/ShipCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "game/core/config/ConfigTestSupport.h"
#include "game/core/space/ShipInfoHelper.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::Value;

// Comparing encoded text checks content and key order together.
std::string json(const Value& v) { return kelmora::json::encode(v); }

// The keys of a table as a walk meets them (own keys only).
std::vector<std::string> keysOf(const Value& table) {
  std::vector<std::string> keys;
  // A value that is not a table has no table pointer and gives an empty list. The keys keep the
  // order of the walk, which the tests below rely on.
  if (const auto* t = table.tablePtr()) t->forEach([&](const Value& k, const Value&) { keys.push_back(k.toString()); });
  return keys;
}

// Loads the configuration before each test and keeps its ships table. A load that logs a warning
// or worse fails the test, even if the values it checks are right.
struct ShipCatalogueTest : ::testing::Test {
  void SetUp() override {
    // The capture has to exist before the load, or the lines logged by the load would be missed.
    kelmora::test::LogCapture log;
    ships = loadFresh()["ships"];
    for (const auto& line : log.lines()) {
      if (line.level >= kelmora::LogLevel::Warn) ADD_FAILURE() << "loading logged: " << line.message;
    }
  }
  // Looks up through the catalogue's own function instead of indexing ships. The two differ for
  // the cost tables, which ships holds but entry gives as nil.
  Value entry(const Value& id) { return shipcatalogue::entry(id); }
  Value ships;
};

TEST_F(ShipCatalogueTest, LevelEntriesKeepTheirOwnKeysAndReadTheRestFromTheirClass) {
  Value station = entry("space_station_1");
  // mass, thrust and the other keys read below are absent from this list, so their values can only
  // come from the class.
  EXPECT_EQ(keysOf(station), (std::vector<std::string>{"type", "level", "upgrade", "slots", "health"}));
  EXPECT_EQ(station["health"], Value(500));
  EXPECT_EQ(station["mass"], Value(500));
  EXPECT_EQ(station["thrust"], Value(0));
  EXPECT_EQ(station["lateral_thrust"], Value(60));
  EXPECT_EQ(station["space_station"], Value(true));
  EXPECT_TRUE(station["ui_scale"].isNil()) << "a key neither holds reads as none";
  EXPECT_EQ(json(entry("adventurer_1")), R"({"type":"adventurer","level":1,"upgrade":"adventurer_2",)"
                                          R"("slots":[[-84,0,0],[-26,50,90],[-26,-50,-90]],"health":1000})")
      << "an encoder, like the checksum, meets the own keys alone";
  EXPECT_EQ(entry("adventurer_1")["name"].toString(), "Adventurer");
  EXPECT_EQ(entry("dreadnaught_45")["name"].toString(), "Dreadnought");
}

TEST_F(ShipCatalogueTest, EveryEntryOfAClassSharesItsOneClassRecord) {
  // Class values are read through the link, never copied: two entries give the very same table.
  EXPECT_EQ(entry("adventurer_1")["layers"], entry("enemy_adventurer")["layers"]);
  EXPECT_EQ(entry("space_station_1")["collision_circles"], entry("space_station_50")["collision_circles"]);
  // If layers were missing everywhere, the first comparison would still pass, as nil equals nil.
  // This one would then fail.
  EXPECT_NE(entry("adventurer_1")["layers"], entry("marauder_11")["layers"]);
  for (const char* hullClass : {"adventurer", "marauder", "frigate", "renegade", "dreadnaught", "base_station"}) {
    EXPECT_TRUE(ships[hullClass].isNil()) << hullClass << " is reached only through its entries";
  }
}

// The exponent is the level minus one, counted over the whole chain and not from the first level
// of the class. A marauder at level 11 therefore gets 2000 * 1.1^10 = 5187.48, stored as 5187, and
// not its base of 2000.
TEST_F(ShipCatalogueTest, LevelEntriesWithoutAHealthOfTheirOwnGetTheClassRule) {
  struct Row {
    const char* hullClass;
    const char* prefix;
    int first, last;
    double base, multiplier;
  };
  const Row rows[] = {{"base_station", "space_station_", 1, 50, 500, 1.085}, {"adventurer", "adventurer_", 1, 10, 1000, 1.1},
                      {"marauder", "marauder_", 11, 20, 2000, 1.1},         {"frigate", "frigate_", 21, 30, 1700, 1.1},
                      {"renegade", "renegade_", 31, 40, 1500, 1.1},         {"dreadnaught", "dreadnaught_", 41, 50, 2500, 1.1}};
  for (const auto& r : rows) {
    for (int level = r.first; level <= r.last; ++level) {
      Value e = entry(Value(r.prefix + std::to_string(level)));
      ASSERT_TRUE(e.isTable()) << r.prefix << level;
      EXPECT_EQ(e["type"], Value(r.hullClass));
      EXPECT_EQ(e["health"], Value(std::floor(r.base * std::pow(r.multiplier, level - 1) + 0.5))) << r.prefix << level;
    }
  }
  EXPECT_EQ(entry("space_station_2")["health"], Value(543)) << "542.5 rounds half up";
  // 1000 * 1.1^9 is 2357.95, which rounds up.
  EXPECT_EQ(entry("adventurer_10")["health"], Value(2358));
}

TEST_F(ShipCatalogueTest, EnemiesOverrideClassKeysAndKeepTheirOwnHealth) {
  Value destroyer = entry("enemy_destroyer");
  EXPECT_EQ(destroyer["mass"], Value(550));
  EXPECT_EQ(destroyer["thrust"], Value(600));
  EXPECT_EQ(destroyer["lateral_thrust"], Value(40));
  EXPECT_EQ(destroyer["health"], Value(48000));
  EXPECT_EQ(destroyer["overall_scale"], Value(1.15));
  // Slot lists count from 1, so index 15 below is the last slot.
  EXPECT_EQ(destroyer["slots"].len(), 15u);
  EXPECT_EQ(json(destroyer["slots"][15]), "[-10,0,180]");

  Value interceptor = entry("enemy_interceptor");
  // The mass is looked up by id, while the speed and turn rate below take plain numbers. A failed
  // lookup becomes 0 and fails the next check.
  double mass = ShipInfoHelper::calculateShipMass(Value("enemy_interceptor")).value_or(0);
  EXPECT_EQ(mass, 180);
  // The interceptor's own thrust of 1000 over a mass of 180, times 100, is 555.56. Its lateral
  // thrust of 90 gives 90 / 180 * 100 = 50 in the same way.
  EXPECT_NEAR(ShipInfoHelper::calculateShipSpeed(interceptor["thrust"].asNumber(), mass), 555.56, 0.01);
  EXPECT_EQ(ShipInfoHelper::calculateShipTurnRate(interceptor["lateral_thrust"].asNumber(), mass), 50);

  // The looks: an enemy without its own shows its class's skeleton, a pirate the pirate skeleton
  // with its animation set.
  auto skeleton = [&](const char* id) { return entry(id)["layers"][1]["spine"]["file"].asString(""); };
  EXPECT_EQ(skeleton("enemy_adventurer"), "spacecrafts/ship.json");
  EXPECT_EQ(skeleton("enemy_chieftain"), "spacecrafts/pirate_ships.json");
  EXPECT_EQ(entry("enemy_cruiser")["layers"][1]["spine"]["animations"]["glow"], Value("player_glow_ship_05"));
  EXPECT_EQ(entry("enemy_interceptor")["layers"][1]["spine"]["animations"]["glow"], Value("player_glow_ship_02"));

  // The seventh dreadnaught slot has no facing: readers take 0.
  Value seventh = entry("enemy_dreadnaught")["slots"][7];
  EXPECT_EQ(json(seventh), "[111,0]");
}

TEST_F(ShipCatalogueTest, UpgradesLeadLevelByLevelThroughTheClassesWithTheirSlots) {
  // The full layouts of the classes, as the enemies carry them.
  const std::pair<const char*, std::size_t> full[] = {
      {"adventurer", 7}, {"marauder", 9}, {"frigate", 10}, {"renegade", 12}, {"dreadnaught", 14}};
  // Follows the upgrade links from the first ship instead of building ids, so a broken or
  // misdirected link shows up as a missing entry or a wrong level.
  Value e = entry("adventurer_1");
  for (int level = 1; level <= 50; ++level) {
    ASSERT_TRUE(e.isTable()) << level;
    EXPECT_EQ(e["level"], Value(level));
    // Integer division gives ten levels to each class: levels 1 to 10 pick index 0, level 11 picks
    // 1 and level 50 picks 4.
    const auto& [hullClass, slots] = full[(level - 1) / 10];
    EXPECT_EQ(e["type"], Value(hullClass)) << level;
    // Full at a class's last two levels, one slot fewer for every two levels below.
    std::size_t expected = slots - static_cast<std::size_t>((10 - ((level - 1) % 10 + 1)) / 2);
    // At level 11 the marauder's 9 slots lose (10 - 1) / 2 = 4, leaving 5. At levels 19 and 20 the
    // division gives 0 and all 9 are there.
    ASSERT_EQ(e["slots"].len(), expected) << level;
    // Only the last slot is compared, the one that a growing layout adds. It has to equal the slot
    // at the same position in the enemy's layout, so new slots are appended in that order.
    Value layout = entry(Value(std::string("enemy_") + hullClass))["slots"];
    EXPECT_EQ(json(e["slots"][static_cast<int>(expected)]), json(layout[static_cast<int>(expected)])) << level;
    // After level 50 there is no upgrade key, so the lookup gets nil and has to return nil, which
    // the check after the loop expects.
    e = entry(e["upgrade"]);
  }
  EXPECT_TRUE(e.isNil()) << "the last level offers no upgrade";
  EXPECT_EQ(entry("adventurer_10")["slots"].len(), 7u);
  EXPECT_EQ(entry("adventurer_1")["slots"].len(), 3u);
}

TEST_F(ShipCatalogueTest, StationSlotsStandOnTheirCircleOneMoreEverySecondLevel) {
  Value e = entry("space_station_1");
  for (int level = 1; level <= 50; ++level) {
    ASSERT_TRUE(e.isTable()) << level;
    // Level 7 has 7 / 2 + 2 = 5 slots. The cap of 12 is reached at level 20 and holds from there
    // to level 50.
    std::size_t expected = level == 1 ? 2 : std::min<std::size_t>(12, static_cast<std::size_t>(level / 2 + 2));
    Value slots = e["slots"];
    ASSERT_EQ(slots.len(), expected) << level;
    EXPECT_EQ(json(slots[1]), "[0,240,90]") << level;
    for (std::size_t i = 1; i <= expected; ++i) {
      Value slot = slots[static_cast<int>(i)];
      double x = slot[1].asNumber(), y = slot[2].asNumber();
      // The tolerance leaves room for coordinates rounded to whole numbers.
      EXPECT_NEAR(std::hypot(x, y), 240, 1.5) << level << " slot " << i;
      // Facing outward, clockwise from the top.
      double facing = 90 - 360.0 * static_cast<double>(i - 1) / static_cast<double>(expected);
      // Three slots face 90, -30 and -150. The angle is not wrapped at -180: the last of twelve
      // slots faces 90 - 330 = -240.
      EXPECT_NEAR(slot[3].asNumber(), facing, 0.5) << level << " slot " << i;
    }
    e = entry(e["upgrade"]);
  }
  EXPECT_TRUE(e.isNil());
}

TEST_F(ShipCatalogueTest, TheCostTablesFollowTheEntriesAndAreNoEntries) {
  std::vector<std::string> keys = keysOf(ships);
  ASSERT_EQ(keys.size(), 113u) << "50 station and 50 ship levels, 10 enemies, 3 cost tables";
  EXPECT_EQ(keys.front(), "space_station_1");
  // This list counts from 0, so the 100 level entries fill 0 to 99 and the first enemy follows at
  // 100.
  EXPECT_EQ(keys[100], "enemy_interceptor");
  EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
            (std::vector<std::string>{"ship_upgrade_cost", "space_station_upgrade_cost", "ship_upgrade_resources"}));
  // With no fallback, a key that a cost table lacks reads as nil and is not looked up in a class.
  EXPECT_FALSE(ships["ship_upgrade_cost"].tablePtr()->hasIndexFallback());
  EXPECT_TRUE(entry("ship_upgrade_cost").isNil());

  EXPECT_EQ(ships["ship_upgrade_cost"].len(), 50u);
  EXPECT_EQ(ships["ship_upgrade_cost"][5], Value(100));
  EXPECT_EQ(ships["space_station_upgrade_cost"][50], Value(15000));
  // Resources besides scraps only at the four class changes, found by the level number.
  Value resources = ships["ship_upgrade_resources"];
  // JSON can only write object keys as text, yet the lookups below use numbers. The loaded table
  // therefore needs number keys, which the encoder turns back into text.
  EXPECT_EQ(json(resources), R"({"11":{"titanium":200},"21":{"cable":200},"31":{"battery":200},"41":{"power_tool":200}})");
  EXPECT_EQ(resources[11]["titanium"], Value(200));
  EXPECT_EQ(resources[41]["power_tool"], Value(200));
  EXPECT_TRUE(resources[12].isNil());
}

TEST_F(ShipCatalogueTest, TheStartingRecordsFitTheirEntries) {
  Value ship = config()["starting_ship"];
  EXPECT_EQ(ship["shipId"], Value("adventurer_10"));
  EXPECT_EQ(ship["items"].len(), entry("adventurer_10")["slots"].len()) << "every slot of the starting ship is fitted";
  // Each fitted part must also exist in the space_items catalogue, or the starting ship would
  // refer to an unknown part.
  for (std::size_t i = 1; i <= ship["items"].len(); ++i) {
    EXPECT_TRUE(config()["space_items"][ship["items"][static_cast<int>(i)]["id"]].isTable()) << i;
  }
  EXPECT_TRUE(entry(config()["starting_space_station"]["shipId"]).isTable());
}

TEST_F(ShipCatalogueTest, TheChecksumsWalkOwnKeysWithoutPresentation) {
  using shipcatalogue::checksumCopy;
  struct Row {
    Value record;
    const char* expected;
  };
  const Row rows[] = {
      // The upgrade link is left out; inherited class keys are not the entry's own.
      {entry("space_station_1"), R"({"type":"base_station","level":1,"slots":[[0,240,90],[0,-240,-90]],"health":500})"},
      // An enemy's own look is left out, its own numbers kept.
      {entry("enemy_interceptor"),
       R"({"type":"marauder","health":850,"lateral_thrust":90,"thrust":1000,"overall_scale":0.85,)"
       R"("slots":[[55,50,90],[-8,0,0],[105,0,0]]})"},
      // Texts, images, icons, sounds and looks go; the effect name and the projectile stay.
      {config()["space_items"]["plasma_cannon"],
       R"({"type":"weapon","mass":10,"range":{"base":1550,"per_level":1,"quality":0},"angle":180,"turn_rate":65,)"
       R"("attack_rate":1.4,"accuracy":0,"spread_angle":{"base":50,"per_level":1},"shoot_gfx":"big_glow",)"
       R"("projectile":{"type":"bullet","damage":[10,1.075,1],"speed":600,"lifetime":6,"offset":42,"size":45,)"
       R"("align_to_target":true}})"},
      {config()["space_items"]["titanium_plates"], R"({"type":"hull","mass":25,"health":[375,1.075,1]})"},
      // Functions and other objects are dropped like texts.
      {Value::record({{"a", 1}, {"f", Value::function([](const kelmora::Args&) { return Value(); })},
                      {"texture", "x.png"}, {"n", Value::record({{"sfx", "boom"}, {"b", false}})}}),
       R"({"a":1,"n":{"b":false}})"},
  };
  // The comparison is on text, so a changed key order in the copy fails as well as a changed
  // value.
  for (const auto& r : rows) EXPECT_EQ(json(checksumCopy(r.record)), r.expected);

  // The whole catalogue: every entry and the three cost tables, no class record.
  Value copy = checksumCopy(ships);
  EXPECT_EQ(keysOf(copy), keysOf(ships));
  // The original entry reads its mass from the class. The copy has no such link, so it shows only
  // what the entry itself holds.
  EXPECT_TRUE(copy["adventurer_10"]["mass"].isNil());
  EXPECT_EQ(json(copy["ship_upgrade_resources"]), json(ships["ship_upgrade_resources"]));
}

TEST_F(ShipCatalogueTest, BrokenEntriesAreLoggedAndLeftOut) {
  // Each record carries its own fault: odd is a number, nowhere_1 names a class that does not
  // exist, hull_1 appears under both levels and enemies, and drifter has neither level nor health.
  // One of the cost tables checked below is absent too.
  Value module = kelmora::json::decode(R"({
    "hull_classes": {"hull": {"mass": 10, "health_base": 100, "health_multiplier": 2}},
    "levels": {"hull_1": {"type": "hull", "level": 3}, "odd": 5, "nowhere_1": {"type": "ghost", "level": 1}},
    "enemies": {"drifter": {"type": "hull"}, "hull_1": {"type": "hull", "health": 7}},
    "ship_upgrade_cost": [1, 2]
  })");
  kelmora::test::LogCapture log;
  Value built = shipcatalogue::build(module);
  // hull_1 keeps its first place although its record is replaced later. drifter stays in the
  // result despite its error, while odd and nowhere_1 are dropped.
  EXPECT_EQ(keysOf(built), (std::vector<std::string>{"hull_1", "drifter", "ship_upgrade_cost"}));
  EXPECT_TRUE(log.contains("odd", kelmora::LogLevel::Error));
  EXPECT_TRUE(log.contains("nowhere_1", kelmora::LogLevel::Error));
  EXPECT_TRUE(log.contains("hull_1", kelmora::LogLevel::Warn)) << "an id given twice";
  // The level record would have computed 100 * 2^2 = 400 at level 3, so 7 can only come from the
  // enemy record.
  EXPECT_EQ(built["hull_1"]["health"], Value(7)) << "the later entry replaces the earlier";
  EXPECT_TRUE(built["drifter"]["health"].isNil()) << "no level, no health to compute";
  EXPECT_EQ(built["drifter"]["mass"], Value(10));
  EXPECT_TRUE(log.contains("drifter", kelmora::LogLevel::Error));
  EXPECT_TRUE(log.contains("space_station_upgrade_cost", kelmora::LogLevel::Error));

  // Drops the earlier lines, so that the next check can only be met by the second build.
  log.clear();
  // Input that is not a table still gives an empty table and not nil, so callers can index the
  // result.
  EXPECT_TRUE(shipcatalogue::build(Value("nonsense")).tablePtr()->empty());
  EXPECT_TRUE(log.contains("not a record", kelmora::LogLevel::Error));
}

TEST_F(ShipCatalogueTest, PartCataloguesAreCheckedAgainstEachOtherAndTheItems) {
  // gun is the faultless part. rock, sail and wing each break one rule, and the last check shows
  // that gun is not reported along with them.
  Value parts = kelmora::json::decode(R"({"gun": {"type": "weapon"}, "rock": {"type": "stone"}, "sail": {"type": "engine"},
                                          "wing": {"type": "engine"}})");
  Value costs = kelmora::json::decode(R"({"gun": {"items": ["titanium", "dust", "parts"], "use_default": true},
                                          "wing": {"items": ["titanium", "moonbeam", "parts"], "use_default": true}})");
  kelmora::test::LogCapture log;
  // The findings are read from the log alone, so the capture has to be in place before this call.
  // The item types come from the loaded configuration, not from a fixture.
  shipcatalogue::checkParts(parts, costs, config()["items"]);
  EXPECT_TRUE(log.contains("rock", kelmora::LogLevel::Error)) << "an unknown kind";
  EXPECT_TRUE(log.contains("sail", kelmora::LogLevel::Error)) << "no cost record";
  EXPECT_TRUE(log.contains("moonbeam", kelmora::LogLevel::Error)) << "an item type that does not exist";
  EXPECT_FALSE(log.contains("gun"));
}

}  // namespace
}  // namespace korvane::test
