// Ship and part statistics on the catalogues as the game loads them: statistics by level and
// quality, spread, display values and their names, summary values and points, mass, speed and
// health, scrap and upgrade costs, colour texts, the saved form of empty slots, and records that
// name what no catalogue holds.
#include "game/core/space/ShipInfoHelper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/core/config/ConfigTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using kelmora::config;
using kelmora::Value;
using H = ShipInfoHelper;

std::string json(const Value& v) { return kelmora::json::encode(v); }

// Makes an owned part as a save would hold it: catalogue id, level and quality, by default a
// common one of level 1.
Value part(const char* id, double level = 1, const char* quality = "common") {
  return Value::record({{"id", id}, {"level", level}, {"quality", quality}});
}
// The catalogue's own entry for a part, as opposed to an owned part made by part().
Value record(const char* id) { return config()["space_items"][id]; }
// The items default to an empty map. That is not the same as nil, which some functions take to
// mean the ship's own parts.
Value ship(const char* shipId, const Value& items = Value::table()) {
  return Value::record({{"shipId", shipId}, {"items", items}});
}
// A name that is no localized string comes back in brackets, so a nil name reads "(nil)" and
// cannot be mistaken for a key.
std::string keyOf(const Value& name) {
  auto text = name.as<kelmora::LocalizedString>();
  return text ? text->getKey() : "(" + name.toString() + ")";
}

struct ShipInfoHelperTest : ::testing::Test {
  // Loads the catalogues again before each test, so a test starts from the shipped figures.
  void SetUp() override { loadFresh(); }
};

// A statistic is its base times the growth per level, raised to level minus one, times the
// quality's bonus. For the level 10 epic cannon that is 10 x 1.075^9 = 19.172, then x 1.1 =
// 21.0896. The third field weighs the quality bonus: 0 or absent means quality changes nothing, as
// in the row that stays 40 at elite.
TEST_F(ShipInfoHelperTest, StatisticsFollowLevelAndQuality) {
  struct Row {
    Value stat;
    double level;
    const char* quality;
    double expected;
  };
  Value named = Value::record({{"base", 10}, {"per_level", 1.075}, {"quality", 1}});
  // A named field wins over the number at its position.
  Value mixed = Value::list({5, 1.075, 0});
  // The list now holds 5 by position and 10 by name. The expected 10 shows that the name wins, and
  // the 0 in third place keeps elite from raising it.
  mixed.set("base", 10);
  const Row rows[] = {
      {record("plasma_cannon")["projectile"]["damage"], 1, "common", 10},
      {record("plasma_cannon")["projectile"]["damage"], 1, "elite", 11.5},
      {record("plasma_cannon")["projectile"]["damage"], 10, "epic", 21.089625287266813},
      {named, 10, "epic", 21.089625287266813},
      {record("transam")["thrust"], 1, "rare", 203},
      {Value::list({40, 1.01}), 1, "elite", 40},
      {mixed, 1, "elite", 10},
      {record("plasma_cannon")["range"], 50, "elite", 1550},
      {record("titanium_plates")["health"], 2, "common", 403.125},
  };
  for (const auto& r : rows) {
    // A missing value turns into -1, which no row expects, so it fails the comparison instead of
    // passing unnoticed.
    EXPECT_NEAR(H::getFinalStat(r.stat, r.level, r.quality).asNumber(-1), r.expected, 1e-9)
        << json(r.stat) << " at " << r.level << " " << r.quality;
  }
  // A plain number is returned as it is, and no quality is looked up for it.
  kelmora::test::LogCapture log;
  EXPECT_EQ(H::getFinalStat(40, 30, "mythic"), Value(40));
  EXPECT_TRUE(H::getFinalStat(Value(), 3, "common").isNil());
  // Counted before the unknown quality is really looked up on the next line, so a report of that
  // one cannot be mixed in.
  EXPECT_EQ(log.count(kelmora::LogLevel::Warn), 0u);
  EXPECT_TRUE(H::getFinalStat(named, 1, "mythic").isNil()) << "an unknown quality gives no value";
}

// The angle is the base less one step per level above the first, times 0.6. With base 50 and step
// 1, level 10 gives (50 - 9) x 0.6 = 24.6, and level 50 still leaves 0.6.
TEST_F(ShipInfoHelperTest, SpreadFallsLinearlyWithLevelWhateverTheQuality) {
  Value spread = record("plasma_cannon")["spread_angle"];
  const std::pair<double, double> rows[] = {{1, 30}, {2, 29.4}, {10, 24.6}, {50, 0.6}};
  for (const auto& [level, degrees] : rows) {
    for (const char* quality : {"common", "elite"}) {
      EXPECT_NEAR(H::getSpreadAngle(spread, level, quality).value_or(-1), degrees, 1e-9) << level << quality;
    }
  }
  // The same base and step written as a list give the same 29.4 degrees at level 2.
  EXPECT_EQ(H::getSpreadAngle(Value::list({50, 1}), 2), H::getSpreadAngle(spread, 2));
  // A plain number has no step, so the level does not matter: 25 x 0.6 = 15.
  EXPECT_EQ(H::getSpreadAngle(25, 9), 15);
  EXPECT_FALSE(H::getSpreadAngle(record("plasma_beam")["spread_angle"], 1)) << "the laser has no spread";
}

TEST_F(ShipInfoHelperTest, DisplayStatisticsAreRoundedToOnePlaceWithTheirNames) {
  struct Row {
    const char* part;
    const char* stat;
    double level;
    const char* quality;
    std::optional<double> value;
    const char* nameKey;
  };
  const Row rows[] = {
      {"plasma_cannon", "cdamage", 1, "common", 10, "STAT_NAME_CANNON_DAMAGE"},
      {"plasma_cannon", "cdamage", 2, "common", 10.8, "STAT_NAME_CANNON_DAMAGE"},
      {"plasma_beam", "ldamage", 1, "common", 40, "STAT_NAME_LASER_DAMAGE"},
      {"plasma_cannon", "range", 50, "elite", 1550, "STAT_NAME_RANGE"},
      {"plasma_beam", "range", 7, "epic", 900, "STAT_NAME_RANGE"},
      {"plasma_cannon", "rate", 1, "common", 1.4, "STAT_NAME_ATK_RATE"},
      {"protector", "shield", 1, "rare", 288.8, "STAT_NAME_SHIELD"},
      {"protector", "regen", 1, "common", 10, "STAT_NAME_REGENERATION"},
      {"transam", "thrust", 1, "rare", 203, "STAT_NAME_THRUST"},
      {"transam", "lateral_thrust", 1, "common", 40, "STAT_NAME_LATERAL_THRUST"},
      {"titanium_plates", "health", 1, "common", 375, "STAT_NAME_ARMOR"},
      {"plasma_beam", "mass", 30, "elite", 40, "STAT_NAME_MASS"},
      {"plasma_cannon", "spread_angle", 10, "epic", 24.6, "STAT_NAME_SPREAD_ANGLE"},
      // A statistic the record lacks: no value, with the name.
      {"plasma_beam", "spread_angle", 1, "common", std::nullopt, "STAT_NAME_SPREAD_ANGLE"},
      {"protector", "range", 1, "common", std::nullopt, "STAT_NAME_RANGE"},
  };
  for (const auto& r : rows) {
    auto stat = H::getItemStat(record(r.part), r.stat, r.level, r.quality);
    // An assertion, because the next line reads the value and must not be reached when only one
    // side has one.
    ASSERT_EQ(stat.value.has_value(), r.value.has_value()) << r.part << " " << r.stat;
    if (r.value) EXPECT_NEAR(*stat.value, *r.value, 1e-9) << r.part << " " << r.stat;
    EXPECT_EQ(keyOf(stat.name), r.nameKey) << r.part << " " << r.stat;
  }
  // The name is a localized string that also resolves to the shown text, not just to its key.
  EXPECT_EQ(H::getItemStat(record("plasma_cannon"), "range", 1, "common").name.toString(), "Range");
  auto other = H::getItemStat(record("plasma_cannon"), "speed", 1, "common");
  EXPECT_FALSE(other.value);
  EXPECT_EQ(other.name, Value("")) << "a statistic outside the table has the empty name";
}

// These are the unrounded values that a ship's points are summed from. A plate counts a fiftieth
// of its health: 375 gives 7.5, and 403.125 at level 2 gives 8.0625.
TEST_F(ShipInfoHelperTest, SummaryValuesOfTheFiveParts) {
  struct Row {
    Value entry;
    std::optional<double> value;
  };
  const Row rows[] = {
      {part("plasma_cannon"), 11},   {part("plasma_beam"), 9}, {part("protector"), 11},
      {part("titanium_plates"), 7.5}, {part("transam"), 60},
      {part("titanium_plates", 2), 8.0625},
      // Nothing the catalogues do not hold, and nothing for a record without a level.
      {part("graviton_lance"), std::nullopt}, {part("plasma_cannon", 1, "mythic"), std::nullopt},
      {Value::record({{"id", "plasma_cannon"}, {"quality", "common"}}), std::nullopt}, {Value(false), std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(H::calculateItemValue(r.entry), r.value) << json(r.entry);
}

// The hull's share and the parts' values are added first and rounded at the end. The station's
// hull gives 10 toughness, so two plates make 10 + 7.5 + 7.5 = 25.
TEST_F(ShipInfoHelperTest, SummaryPointsRoundOnlyTheirTotal) {
  struct Row {
    const char* shipId;
    Value items;
    const char* point;
    std::optional<double> value;
    const char* nameKey;
  };
  Value twoCannons = Value::list({part("plasma_cannon"), part("plasma_cannon")});
  // Each plate is worth 7.5: rounded one by one they would make 26.
  Value twoPlates = Value::list({part("titanium_plates"), part("titanium_plates")});
  const Row rows[] = {
      {"space_station_1", twoCannons, "damage", 22, "SHIP_STAT_DAMAGE"},
      {"space_station_1", twoCannons, "toughness", 10, "SHIP_STAT_TOUGHNESS"},
      {"space_station_1", twoCannons, "maneuverability", 12, "SHIP_STAT_MANEUVERABILITY"},
      {"space_station_1", twoCannons, "mass", 520, "SHIP_STAT_MASS"},
      {"space_station_1", twoPlates, "toughness", 25, "SHIP_STAT_TOUGHNESS"},
      // A fitted engine counts through its value alone: 60 + 600 / 140 x 100 + 40 / 140 x 100.
      {"adventurer_1", Value::list({part("transam")}), "maneuverability", 517, "SHIP_STAT_MANEUVERABILITY"},
      {"adventurer_1", Value::table(), "damage", 0, "SHIP_STAT_DAMAGE"},
      {"space_station_1", twoCannons, "charm", 0, "(nil)"},
      {"ghost_ship_1", twoCannons, "damage", std::nullopt, "SHIP_STAT_DAMAGE"},
  };
  for (const auto& r : rows) {
    // The ship record is made without parts and the part map is passed beside it, so the points
    // must come from the map. An unknown point gives 0 and no name, while an unknown ship gives no
    // value but keeps the point's name.
    auto point = H::calculateShipStat(ship(r.shipId), r.items, r.point);
    EXPECT_EQ(point.value, r.value) << r.shipId << " " << r.point;
    EXPECT_EQ(keyOf(point.name), r.nameKey) << r.shipId << " " << r.point;
  }
  // Without a part map the record's own parts count.
  Value station = ship("space_station_1", twoCannons);
  // Nil is what selects the record's own parts: 11 + 11 = 22.
  EXPECT_EQ(H::calculateShipStat(station, Value(), "damage").value, 22);
}

TEST_F(ShipInfoHelperTest, MassSpeedAndHealthOfAShip) {
  Value starting = config()["starting_ship"];
  EXPECT_EQ(H::calculateShipMass(starting), 280) << "the hull's 120 and the seven parts' 160";
  // An empty map counts as a map, so the ship is weighed without the parts in its record and only
  // the hull remains.
  EXPECT_EQ(H::calculateShipMass(starting, Value::table()), 120);
  // The ship may be given by its id, as here, or by its record, as on the next line.
  EXPECT_EQ(H::getShipStat("enemy_destroyer", "mass"), Value(550));
  EXPECT_EQ(H::getShipStat(starting, "thrust"), Value(600));
  // Speed is thrust over mass times 100: 600 / 120 x 100 = 500. The turn rate uses the lateral
  // thrust in the same way: 40 / 160 x 100 = 25.
  EXPECT_EQ(H::calculateShipSpeed(600, 120), 500);
  EXPECT_EQ(H::calculateShipTurnRate(40, 160), 25);
  // A mass of zero gives 0 and is not divided by.
  EXPECT_EQ(H::calculateShipSpeed(600, 0), 0);

  // The hull's 500 plus one level 2 plate of 403.125. Health is not rounded here.
  EXPECT_EQ(H::getMaxShipHealth(ship("space_station_1", Value::list({part("titanium_plates", 2)}))), 903.125);
  EXPECT_NEAR(H::getMaxShipHealth(starting).value_or(0), 3184.809173193983, 1e-9);
  // Parts that are not hull plates, false marks, junk and unknown parts add nothing.
  Value mixed = Value::record({{1, part("protector", 10)}, {2, false}, {3, "junk"}, {4, part("graviton_lance")}});
  EXPECT_EQ(H::getMaxShipHealth(ship("space_station_1", mixed)), 500);
  // A ship missing from the catalogue gives no value at all, so a caller can tell it from a ship
  // with zero health or mass.
  EXPECT_FALSE(H::getMaxShipHealth(ship("ghost_ship_1")));
  EXPECT_FALSE(H::calculateShipMass(ship("ghost_ship_1")));
}

// Scrap is the listed cost for the part's level times 1, 2, 3 or 4 for common, rare, epic and
// elite. Level 5 costs 10, so an epic part gives 30; level 50 costs 1600, so an elite one gives
// 6400. A level between two entries takes the lower: 4.5 is priced as level 4, which is 8.
TEST_F(ShipInfoHelperTest, ScrapFollowsTheShipUpgradeCostOfThePartsLevel) {
  struct Row {
    double level;
    const char* quality;
    std::optional<double> scraps;
  };
  const Row rows[] = {
      {1, "common", 1}, {1, "rare", 2}, {1, "epic", 3}, {1, "elite", 4}, {5, "epic", 30}, {50, "elite", 6400},
      // Levels the list does not reach are priced at its ends.
      {80, "elite", 6400}, {0, "common", 1}, {-3, "rare", 2}, {4.5, "common", 8},
      {1, "mythic", std::nullopt},
  };
  for (const auto& r : rows) {
    // The quality alone can leave the result empty: an unknown one gives no value even at a valid
    // level.
    EXPECT_EQ(H::calculateScrapForItem(part("plasma_cannon", r.level, r.quality)), r.scraps) << r.level << r.quality;
  }
  EXPECT_FALSE(H::calculateScrapForItem(part("graviton_lance")));
}

// The ingredients do not all rise at every level: from 1 to 2 only the cannon's silicon goes up,
// from 2 to 3 only its blaster. Nor is quality one factor for every row: the plates' dust goes
// from 12 to 38 between common and elite while their ore goes from 2 to 8. A new row therefore
// cannot be made by multiplying a common one.
TEST_F(ShipInfoHelperTest, UpgradeCostsByLevelAndQuality) {
  struct Row {
    const char* part;
    double level;
    const char* quality;
    const char* costs;
  };
  const Row rows[] = {
      {"plasma_cannon", 1, "common", R"({"blaster":2,"titanium":4,"silicon":2})"},
      {"plasma_cannon", 2, "common", R"({"blaster":2,"titanium":4,"silicon":4})"},
      {"plasma_cannon", 3, "common", R"({"blaster":4,"titanium":4,"silicon":4})"},
      {"plasma_cannon", 10, "common", R"({"blaster":8,"titanium":10,"silicon":8})"},
      {"plasma_cannon", 49, "common", R"({"blaster":34,"titanium":36,"silicon":34})"},
      {"plasma_cannon", 1, "rare", R"({"blaster":4,"titanium":8,"silicon":4})"},
      {"plasma_cannon", 2, "rare", R"({"blaster":4,"titanium":8,"silicon":8})"},
      {"plasma_cannon", 3, "rare", R"({"blaster":8,"titanium":8,"silicon":8})"},
      {"titanium_plates", 1, "elite", R"({"titanium_ore":8,"dust":38,"power_tool":8})"},
      {"titanium_plates", 49, "elite", R"({"titanium_ore":72,"dust":166,"power_tool":72})"},
      {"titanium_plates", 1, "common", R"({"titanium_ore":2,"dust":12,"power_tool":4})"},
      {"transam", 1, "epic", R"({"battery":6,"computer":10,"parts":6})"},
      {"plasma_beam", 1, "common", R"({"blaster":2,"titanium":4,"copper":2})"},
      {"protector", 1, "elite", R"({"glass":8,"acid":12,"silicon":8})"},
  };
  // Comparing the JSON text also fixes the order in which the ingredients are listed.
  for (const auto& r : rows) EXPECT_EQ(json(H::getUpgradeCost(r.part, r.level, r.quality)), r.costs) << r.part << r.level;

  // The caller's map is filled in place; other entries stay.
  Value costs = Value::record({{"credits", 5}, {"blaster", 99}});
  // The result is the caller's own map. Its blaster entry of 99 is replaced by 2, not added to,
  // and the credits, which are no ingredient, stay.
  EXPECT_EQ(H::getUpgradeCost("plasma_cannon", 1, "common", costs), costs);
  EXPECT_EQ(json(costs), R"({"credits":5,"blaster":2,"titanium":4,"silicon":2})");
  // What no table holds gives nothing and leaves the map alone.
  for (auto [id, quality] : {std::pair{"graviton_lance", "common"}, {"plasma_cannon", "mythic"},
                             {"titanium_plates", "mythic"}, {"default_function", "common"}}) {
    EXPECT_TRUE(H::getUpgradeCost(id, 1, quality, costs).isNil()) << id << " " << quality;
  }
  // Nothing may be written before the lookup has succeeded, or a failed call would leave a
  // half-changed price with the caller.
  EXPECT_EQ(json(costs), R"({"credits":5,"blaster":2,"titanium":4,"silicon":2})");
}

// A zero difference gives an empty text. Otherwise the colour follows whether the change is good
// for that statistic, so a lower mass gets the gain colour and lower damage the loss colour.
// BattlePoints and DarkColours use a second pair of colours. The sign flag governs only the plus:
// -3 keeps its minus either way. Numbers are cut to two places, 1.256 to 1.26, but colour and plus
// come from the unrounded value, so 0.004 reads +0.
TEST_F(ShipInfoHelperTest, ColourTextsOfDifferences) {
  struct Row {
    double value;
    const char* key;
    bool withSign;
    const char* text;
  };
  const Row rows[] = {
      {0, "mass", true, ""},
      {0, "BattlePoints", false, ""},
      {-3, "mass", true, "<c:accb4a>-3</>"},
      {-3, "damage", true, "<c:f3aca9>-3</>"},
      {-3, "damage", false, "<c:f3aca9>-3</>"},
      {2, "BattlePoints", true, "<c:B1D923>+2</>"},
      {-2, "DarkColours", true, "<c:D63122>-2</>"},
      {5, "range", false, "<c:accb4a>5</>"},
      {0.8, "Default", true, "<c:accb4a>+0.8</>"},
      {1.256, "spread_angle", true, "<c:f3aca9>+1.26</>"},
      {0.004, "range", true, "<c:accb4a>+0</>"},
      {-0.004, "range", false, "<c:f3aca9>0</>"},
  };
  for (const auto& r : rows) EXPECT_EQ(H::getStatValueColor(r.value, r.key, r.withSign), r.text) << r.value << r.key;
  // Where less is better zero falls on the gain side, and for every other key on the loss side.
  // This matters only to direct callers, since the text above is empty for zero.
  EXPECT_EQ(H::pickValidColor(0, "mass"), "accb4a");
  EXPECT_EQ(H::pickValidColor(0.1, "mass"), "f3aca9");
  EXPECT_EQ(H::pickValidColor(0, "anything"), "f3aca9");
}

// The two levels are rounded before they are subtracted: 10 and 10.75 show as 10 and 10.8, so the
// text says +0.8 and not +0.75. This keeps it in step with the figures the player sees.
TEST_F(ShipInfoHelperTest, UpgradeTextsCompareTheRoundedStatisticsOfTwoLevels) {
  struct Row {
    const char* part;
    const char* stat;
    bool withSign;
    const char* text;
  };
  const Row rows[] = {
      {"plasma_cannon", "cdamage", true, "<c:accb4a>+0.8</>"},
      {"plasma_cannon", "cdamage", false, "<c:accb4a>0.8</>"},
      {"plasma_cannon", "mass", true, ""},
      // A spread that falls is a gain.
      {"plasma_cannon", "spread_angle", true, "<c:accb4a>-0.6</>"},
      {"plasma_beam", "spread_angle", true, ""},
      {"protector", "health", true, ""},
      {"protector", "charm", true, ""},
  };
  // The level passed is the current one, and it is compared with the next. An unchanged statistic
  // and one that the part lacks both give an empty text.
  for (const auto& r : rows) EXPECT_EQ(H::getUpgradeStat(record(r.part), r.stat, 1, "common", r.withSign), r.text) << r.part << r.stat;
}

TEST_F(ShipInfoHelperTest, PartsOfOneKindShareOneList) {
  Value cannon = part("plasma_cannon"), beam = part("plasma_beam"), plate = part("titanium_plates");
  Value owned = Value::list({cannon, plate, part("graviton_lance"), beam});
  // Kept as a reference on purpose, to watch what a later call does to the list.
  const Value& weapons = H::getAllItemsOfType(owned, "weapon");
  // The plate is of another kind and the unknown part has no kind, so neither is listed. List
  // entries count from 1.
  ASSERT_EQ(weapons.len(), 2u);
  EXPECT_EQ(weapons[1], cannon) << "the entries themselves, in list order";
  EXPECT_EQ(weapons[2], beam);
  // A slot map with a false mark; the same list is emptied and refilled.
  const Value& hulls = H::getAllItemsOfType(Value::record({{1, false}, {3, plate}}), "hull");
  EXPECT_EQ(&hulls, &weapons);
  ASSERT_EQ(weapons.len(), 1u);
  EXPECT_EQ(weapons[1], plate);
  // A kind that no part has gives an empty list, not nil, so the result can be measured without a
  // check.
  EXPECT_EQ(H::getAllItemsOfType(owned, "sail").len(), 0u);
}

// Saving puts false into each empty slot that the ship's catalogue entry has, and restoring takes
// the marks out again. With slots 1 and 2 both filled the keys run without a gap and encode as a
// JSON list; a part in slot 4 leaves a gap at 3, so that map encodes as an object with text keys.
TEST_F(ShipInfoHelperTest, EmptySlotsAreSavedAsFalseOnePerSlotOfTheEntry) {
  struct Row {
    const char* shipId;
    Value items;
    const char* saved;
    const char* restored;
  };
  const Row rows[] = {
      {"space_station_1", Value::record({{2, part("protector")}}), R"([false,{"id":"protector","level":1,"quality":"common"}])",
       R"({"2":{"id":"protector","level":1,"quality":"common"}})"},
      {"adventurer_1", Value::table(), "[false,false,false]", "{}"},
      // A slot beyond the entry's is left as it is.
      {"space_station_1", Value::record({{4, part("transam")}}), R"({"1":false,"2":false,"4":{"id":"transam","level":1,"quality":"common"}})",
       R"({"4":{"id":"transam","level":1,"quality":"common"}})"},
      // A ship id without an entry marks nothing.
      {"ghost_ship_1", Value::table(), "{}", "{}"},
  };
  for (const auto& r : rows) {
    Value s = ship(r.shipId, r.items);
    // Changes the record in place, so a ship still in use needs the restore step afterwards to
    // lose the marks.
    H::prepareShipItemsForSave(s);
    EXPECT_EQ(json(s["items"]), r.saved) << r.shipId;
    H::restoreShipItems(s);
    EXPECT_EQ(json(s["items"]), r.restored) << r.shipId;
  }
  // The decoded form: a list of false reads back as an empty part map.
  Value decoded = kelmora::json::decode(R"({"shipId":"space_station_1","items":[false,false]})");
  // Loading needs the same step, since the marks come back from the file as ordinary false
  // entries.
  H::restoreShipItems(decoded);
  EXPECT_TRUE(decoded["items"].tablePtr()->empty());
}

// The helper remembers which ids it has reported. These two ids are used by no other test here, so
// an earlier report cannot swallow the line expected now.
TEST_F(ShipInfoHelperTest, AnUnknownIdIsReportedOnce) {
  kelmora::test::LogCapture log;
  // Both lookups fail in every round, so each id has three chances to be reported.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(H::calculateItemValue(part("ion_flute")));
    EXPECT_FALSE(H::getMaxShipHealth(ship("flute_barge_1")));
  }
  // Counts log lines by the id inside the message, so the check does not depend on the wording
  // around it.
  auto lines = [&](const std::string& text) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.message.find(text) != std::string::npos ? 1 : 0;
    return n;
  };
  EXPECT_EQ(lines("ion_flute"), 1);
  EXPECT_EQ(lines("flute_barge_1"), 1);
  EXPECT_TRUE(log.containsFrom(H::CLASS_NAME, "ion_flute", kelmora::LogLevel::Warn));
}

}  // namespace
}  // namespace korvane::test
