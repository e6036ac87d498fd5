// Prices and construction times by building count: the rules the bundle's two data files name,
// on fixture catalogue records that give the listed prices, through BuildingUtil.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/core/config/ConfigFiles.h"
#include "game/core/config/ConfigFunctions.h"
#include "game/core/config/ListedPrices.h"
#include "game/colony/buildings/BuildingUtil.h"
#include "game/core/CoreTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

using colony::BuildingUtil;
using kelmora::config;

Value m(std::initializer_list<std::pair<Value, Value>> entries) { return Value::record(entries); }

// The records carry different sets of material fields for the price rules to draw on.
// logistics_center costs its first_time_materials at count 0, the second progression entry (35
// building_block, 15 tool) at count 1 and the third at count 2. command_center has no progression,
// so its plain materials stand once the first-time price is past. The tests below compare whole
// prices as text, so a changed amount here changes their expected strings.
Value fixtureBuildings() {
  return m({
      {"house_1", m({{"construction_time", 500},
                     {"materials", m({{"building_block", 2}})},
                     {"materials_progression", Value::list({m({{"building_block", 2}}), m({{"building_block", 2}}),
                                                            m({{"building_block", 2}}), m({{"building_block", 15}}),
                                                            m({{"building_block", 15}}),
                                                            m({{"building_block", 15}, {"optical_kit", 1}})})}})},
      {"logistics_center",
       m({{"construction_time", 3000},
          {"first_time_materials", m({{"beer", 100}, {"veggie", 100}})},
          {"materials", m({{"air_well", 1}, {"building_block", 45}, {"tool", 25}})},
          {"materials_progression",
           Value::list({m({{"building_block", 25}}), m({{"building_block", 35}, {"tool", 15}}),
                        m({{"air_well", 1}, {"building_block", 45}, {"tool", 25}})})},
          {"extra_materials", m({{"air_well", 1}, {"building_block", 10}, {"tool", 10}})}})},
      {"oxygen_generator",
       m({{"construction_time", 2000},
          {"first_time_materials", m({{"graphene", 1}, {"lighting", 2}})},
          {"materials", m({{"building_block", 20}})},
          {"materials_progression",
           Value::list({m({{"building_block", 25}, {"graphene", 2}, {"lighting", 6}}),
                        m({{"building_block", 35}, {"graphene", 3}, {"lighting", 7}, {"titanium", 30}})})},
          {"extra_materials", m({{"building_block", 20}, {"graphene", 1}, {"lighting", 1}, {"titanium", 20}})}})},
      {"titanium_smeltery",
       m({{"construction_time", 3000},
          {"first_time_materials", m({{"building_block", 15}, {"graphene", 1}, {"titanium_ore", 10}})},
          {"materials", m({{"building_block", 30}, {"graphene", 5}, {"titanium_ore", 20}})},
          {"materials_progression", Value::list({m({{"building_block", 30}, {"graphene", 3}, {"titanium_ore", 20}}),
                                                 m({{"building_block", 30}, {"graphene", 4}, {"titanium_ore", 20}})})}})},
      {"fruit_farm", m({{"construction_time", 1000}, {"materials", m({{"building_block", 5}})}})},
      {"command_center", m({{"construction_time", 100},
                            {"first_time_materials", m({{"tool", 1}})},
                            {"materials", m({{"building_block", 9}})}})},
  });
}

// The catalogue records are the fixture's, while the rules are read from the bundle's own data
// files, so the tests hold both against the listed prices.
struct DynamicBuildingTest : WorldTest {
  DynamicBuildingTest() {
    // Without KEL_SOURCE_DIR the bundle is looked for under the working directory.
    const char* source = std::getenv("KEL_SOURCE_DIR");
    const std::string bundle = std::string(source ? source : ".") + "/bundle/";
    config().set("buildings", fixtureBuildings());
    // Each key serves twice, as the config section the rules are found in and as the name of the
    // JSON file they are read from.
    for (const char* key : {"dynamic_building_cost", "dynamic_building_construction_time"}) {
      config().set(key, configfiles::read(bundle, std::string("config/") + key + ".json"));
    }
    player();
  }
  static std::string text(const Value& v) { return kelmora::json::encode(v); }
};

TEST_F(DynamicBuildingTest, PricesFollowTheCount) {
  std::vector<ListedPrice> cases = listedPrices();
  // Neither rule: the first-time materials at 0, else the catalogue's materials.
  cases.push_back({"command_center", 0, R"({"tool":1})"});
  // At count 5 the first-time materials no longer apply, and the catalogue's materials stand
  // unchanged.
  cases.push_back({"command_center", 5, R"({"building_block":9})"});
  // The price is asked for without a copy, so it is turned into text at once, before the next case
  // refills a shared record.
  for (const auto& c : cases) EXPECT_EQ(text(BuildingUtil::getBuildingCost(c.id, false, c.count)), c.price) << c.id << " " << c.count;
}

// With false as the second argument the caller gets the rule's current_cost record itself, which
// the next price for that building overwrites. Code that keeps a price across calls has to ask for
// a copy.
TEST_F(DynamicBuildingTest, ThePriceIsTheRulesOwnRecordUnlessCopied) {
  Value first = BuildingUtil::getBuildingCost("house_1", false, 1);
  Value second = BuildingUtil::getBuildingCost("house_1", false, 6);
  EXPECT_EQ(first.identity(), second.identity());
  // The first result was asked for at count 1 and read 2 building_block then; the call at count 6
  // has since rewritten the same record.
  EXPECT_EQ(text(first), R"({"building_block":15,"optical_kit":1})") << "holding the second result";
  EXPECT_EQ(first.identity(), config()["dynamic_building_cost"]["house_1"]["current_cost"].identity());
  // The shared record still holds the optical_kit of count 6 here, yet the new price has none, so
  // a lookup clears the old entries before it fills in its own.
  Value kept = BuildingUtil::getBuildingCost("house_1", true, 1);
  BuildingUtil::getBuildingCost("house_1", false, 6);
  EXPECT_EQ(text(kept), R"({"building_block":2})") << "a copy keeps its price";
  // Called directly, the fill function adds to the record without clearing it: the tool joins the
  // 15 building_block and 1 optical_kit left by the call at count 6.
  config()["dynamic_building_cost"]["house_1"]["fill_current_cost_with"].call({m({{"tool", 2}})});
  EXPECT_EQ(text(second), R"({"building_block":15,"optical_kit":1,"tool":2})");
}

// The same building is priced at map counts 0 and 2, with the placed_on_map events standing in for
// real buildings.
TEST_F(DynamicBuildingTest, WithoutACountTheBuildingsOnTheMapCount) {
  auto& events = kelmora::Events::instance();
  player()->setup();
  EXPECT_EQ(text(BuildingUtil::getBuildingCost("logistics_center")), R"({"beer":100,"veggie":100})");
  events.fire("placed_on_map", Value("logistics_center"));
  events.fire("placed_on_map", Value("logistics_center"));
  // Two placements make the count 2, which selects the third progression entry.
  EXPECT_EQ(text(BuildingUtil::getBuildingCost("logistics_center")), R"({"air_well":1,"building_block":45,"tool":25})");
  EXPECT_EQ(text(BuildingUtil::getBuildingCost("logistics_center", false, 1)), R"({"building_block":35,"tool":15})")
      << "a given count wins over the map's";
  // getCount returns its second argument when there is one and the map's count otherwise, which is
  // how a given count wins.
  EXPECT_EQ(config()["dynamic_building_construction_time"]["getCount"].call({Value("logistics_center")}), Value(2));
  EXPECT_EQ(config()["dynamic_building_construction_time"]["getCount"].call({Value("logistics_center"), Value(7)}), Value(7));
  // At count 2 the time is 5000, not the 3000 of the catalogue record.
  EXPECT_EQ(BuildingUtil::getConstructionTime("logistics_center"), Value(5000));
}

// A time rule steps up with the count and then stays at its last step: fruit_farm goes 1000, 3000,
// 5000 and is still 5000 at count 9. command_center has no such steps and keeps its catalogue time
// of 100.
TEST_F(DynamicBuildingTest, ConstructionTimesFollowTheCount) {
  struct Case {
    const char* id;
    double count;
    double time;
  };
  const Case cases[] = {{"fruit_farm", 0, 1000}, {"fruit_farm", 1, 3000}, {"fruit_farm", 2, 5000}, {"fruit_farm", 9, 5000},
                        {"titanium_smeltery", 0, 3000}, {"titanium_smeltery", 1, 6000}, {"titanium_smeltery", 4, 6000},
                        {"command_center", 0, 100}, {"command_center", 3, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(BuildingUtil::getConstructionTime(c.id, c.count), Value(c.time)) << c.id << " " << c.count;
  }
  // The n = 0 time is the catalogue's, read at every call.
  config()["buildings"]["fruit_farm"].set("construction_time", 1200);
  EXPECT_EQ(BuildingUtil::getConstructionTime("fruit_farm", 0), Value(1200));
  const auto* section = config()["dynamic_building_construction_time"].tablePtr();
  std::size_t rules = 0;
  // The section also holds the getCount helper, which is a function but not a building's rule, so
  // it is left out of the sum.
  section->forEach([&](const Value& key, const Value& v) { rules += v.isFunction() && key != Value("getCount"); });
  // This number is tied to the bundled data file: adding or removing a building's time rule there
  // means changing it here.
  EXPECT_EQ(rules, 22u);
}

// Names are resolved in place, at nested levels too. An unknown name leaves nil behind and does
// not keep the other names from being resolved.
TEST_F(DynamicBuildingTest, AnUnknownRuleNameIsLoggedAndLeftOut) {
  kelmora::test::LogCapture capture;
  Value data = kelmora::json::decode(R"({"a":{"_fn":"no_such_rule"},"b":{"c":{"_fn":"fill_current_cost"}}})");
  configfunctions::resolveFunctions(data);
  EXPECT_TRUE(data["a"].isNil());
  EXPECT_TRUE(data["b"]["c"].isFunction());
  EXPECT_TRUE(capture.contains("no_such_rule", kelmora::LogLevel::Error));
}

}  // namespace
}  // namespace korvane::test
