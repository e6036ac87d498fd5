// The building catalogue as the game loads it from the bundle: readers' defaults, availability,
// the Extend labels, footprints, the crate pages the wonders and the crate bundles share, and the
// load-time check that leaves a broken record out. (The count rules' prices on the bundled records
// are the colony's building prices: tests/game/colony/buildings/CataloguePricesTest.cpp.)
#include "game/core/config/BuildingCatalogue.h"

#include <gtest/gtest.h>

#include "game/core/config/GameConfig.h"
#include "game/core/CoreTestSupport.h"
#include "game/core/player/TechTree.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

namespace catalogue = buildingcatalogue;
using kelmora::config;

using kelmora::test::sourceBundle;

// Comparing encoded JSON lets one string stand for a number, a list or a whole table, and a key
// that is absent reads as null.
std::string text(const Value& v) { return kelmora::json::encode(v); }

// The bundle is loaded anew for each test, because several tests write into the live config: one
// adds a record named bare, another sets a bonus on copper_mine. Without the reload those writes
// could reach the record count and the defaults checked elsewhere.
struct BuildingCatalogueTest : WorldTest {
  BuildingCatalogueTest() {
    loadGameConfiguration(sourceBundle());
    player();
  }
  TechTree& tech() { return *player()->getTechTree(); }
};

TEST_F(BuildingCatalogueTest, EveryRecordOfTheBundleLoadsWithItsLiveTexts) {
  // The fixture loaded the bundle before this capture began, so the check is run a second time to
  // have its messages caught.
  kelmora::test::LogCapture log;
  Value buildings = config()["buildings"];
  // The check removes the records it refuses from the table it is given. It therefore gets a
  // second outer table, and the count below still tells how many records the load itself kept.
  Value copy = Value::table();
  buildings.tablePtr()->forEach([&](const Value& k, const Value& v) { copy.set(k, v); });
  catalogue::check(copy, config()["items"]);
  EXPECT_FALSE(log.contains("left out")) << "every bundled record is usable";
  EXPECT_EQ(buildings.tablePtr()->count(), 63u);

  auto name = catalogue::name("grain_farm").as<kelmora::LocalizedString>();
  // A record whose name were plain text would give null here, so the test stops before the pointer
  // is used.
  ASSERT_TRUE(name);
  EXPECT_EQ(name->getKey(), "BUILDING_GRAIN_FARM_NAME");
  EXPECT_EQ(name->get(), "Grain Farm");
  auto description = catalogue::description("space_food_factory").as<kelmora::LocalizedString>();
  ASSERT_TRUE(description);
  EXPECT_EQ(description->getKey(), "BUILDING_SPACE_FOOD_FACTORY_DESCRIPTION");
}

TEST_F(BuildingCatalogueTest, AbsentKeysTakeTheReadersDefaults) {
  struct Case {
    const char* id;
    const char* key;
    const char* expected;
  };
  // Some defaults depend on the record, so one key is asked of several ids: construction_staff
  // gives one worker for grain_farm but two for oxygen_extension, and vertical_size gives 5 for
  // water_generator but 3 for house_1.
  const Case cases[] = {
      {"grain_farm", "construction_staff", R"({"worker":1})"},
      {"oxygen_extension", "construction_staff", R"({"worker":2})"},
      {"power_generator", "operation_staff", "{}"},
      {"water_generator", "vertical_size", "5"},
      {"house_1", "vertical_size", "3"},
      {"veggie_extension", "energy", "0"},
      {"grain_extension", "energy", "-2"},
      {"bakery", "input_icon", R"("sun")"},
      {"dust_collector", "input_icon", R"("underground")"},
      {"bakery", "menu_scale", "1.5"},
      {"space_food_factory", "menu_scale", "1"},
      {"main_warehouse", "max_items_per_type", "200"},
      {"logistics_center", "max_items", "700"},
      {"command_center", "max_items_per_type", "100"},
      {"command_center", "territory_radius", "0"},
      {"grain_farm", "progressbar_offset", "[0,0]"},
      {"grain_farm", "resource_boxes_size", "[4,4]"},
      {"shipyard", "resource_boxes_size", "[4,4]"},
      {"bakery", "indicator_offset", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(catalogue::value(c.id, c.key)), c.expected) << c.id << " " << c.key;
  }
  // A record without texts shows its id, and says so for its description.
  config()["buildings"].set("bare", Value::record({{"rotations", Value::list({})}}));
  EXPECT_EQ(catalogue::name("bare"), Value("bare"));
  EXPECT_EQ(catalogue::description("bare"), Value("No description of bare"));
  // A default table is the reader's own.
  catalogue::value("grain_farm", "construction_staff").set("worker", 9);
  // The 9 went into the table returned by the call before. If the reader handed out one shared
  // default, this second read would give 9 as well.
  EXPECT_EQ(text(catalogue::value("grain_farm", "construction_staff")), R"({"worker":1})");
}

TEST_F(BuildingCatalogueTest, AvailabilityFollowsTheRequiredTechsAndTheMaximum) {
  EXPECT_TRUE(catalogue::isAvailable("house_2", tech())) << "no required techs";
  EXPECT_FALSE(catalogue::isAvailable("power_workshop", tech()));
  tech().unlockFromReward("parts_factory");
  // One of the two required techs is unlocked at this point, which separates a rule that needs
  // both from one that is content with either.
  EXPECT_FALSE(catalogue::isAvailable("power_workshop", tech())) << "both techs are needed";
  tech().unlockFromReward("cable_factory");
  EXPECT_TRUE(catalogue::isAvailable("power_workshop", tech()));

  tech().unlockFromReward("expedition_tech");
  struct Case {
    const char* id;
    double count;
    bool offered;
  };
  // The count is how many of the building there are already, so a maximum of two shows as offered
  // at 0 and 1 and refused at 2. main_warehouse stops at 1, while power_workshop, whose techs were
  // unlocked above, is still offered at 40.
  const Case cases[] = {
      {"expedition_center", 0, true}, {"expedition_center", 1, true}, {"expedition_center", 2, false},
      {"main_warehouse", 0, true},    {"main_warehouse", 1, false},   {"power_workshop", 40, true},
      {"shipyard", 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(catalogue::isOffered(c.id, tech(), c.count), c.offered) << c.id << c.count;
}

TEST_F(BuildingCatalogueTest, ExtendLabelsStateTheGain) {
  struct Case {
    const char* owner;
    const char* label;
  };
  const Case cases[] = {{"power_generator", "+40"}, {"oxygen_generator", "+3"}, {"grain_farm", "+10%"},
                        {"veggie_farm", "+20%"},    {"water_generator", "+20%"}};
  for (const auto& c : cases) {
    // The label is asked of the extension, not of its owner, so the extension's id is first read
    // from the owner's record. The type is asserted before the label is, since a wrong id would
    // make the label comparison meaningless.
    Value extension = catalogue::record(c.owner)["extension"];
    ASSERT_TRUE(catalogue::record(extension.asString())["type"] == Value("extension")) << c.owner;
    EXPECT_EQ(catalogue::extendLabel(extension.asString()), c.label) << c.owner;
  }
}

TEST_F(BuildingCatalogueTest, FootprintsRotationsAndVariations) {
  struct Case {
    const char* id;
    int variation;
    int rotation;
    int w, h;
    int rotations;
    const char* firstSpineFile;
  };
  // The cases mix square and oblong footprints (crashed_ship is 4 by 8), one and two rotations,
  // and a second variation, so a swapped width and height or a variation that is ignored gives a
  // wrong size.
  const Case cases[] = {
      {"grain_farm", 1, 2, 4, 4, 1, "buildings/farms/grain_farm/grain_farm.json"},
      {"copper_mine", 1, 2, 3, 3, 2, "buildings/mines/copper_mine/copper_mine.json"},
      {"house_3", 2, 1, 3, 3, 1, "buildings/houses/house.json"},
      {"intergalactic_transmitter", 1, 1, 14, 14, 1, "buildings/other/intergalactic_transmitter/intergalactic_transmitter.json"},
      {"crashed_ship", 1, 1, 4, 8, 1, "buildings/other/main_ship/main_ship_crashed.json"},
      {"water_extension", 1, 1, 1, 1, 1, "buildings/generators/water_extension/water_extension.json"},
  };
  for (const auto& c : cases) {
    kelmora::MapObject object(kelmora::RenderService::instance().createLayer());
    object.loadConfig(Value(c.id), catalogue::record(c.id), c.variation, c.rotation);
    EXPECT_EQ(object.getCellSize().x, c.w) << c.id;
    EXPECT_EQ(object.getCellSize().y, c.h) << c.id;
    EXPECT_EQ(object.getRotationCount(), c.rotations) << c.id;
    // The object and the catalogue reader have to agree on the height, also for records that leave
    // the key out and depend on the default.
    EXPECT_EQ(object.getVerticalSize(), catalogue::value(c.id, "vertical_size").asNumber()) << c.id;
  }
  // The layer records behind those objects: what the graphics Parts look for by name.
  Value copper = catalogue::record("copper_mine")["rotations"];
  // Lists in a Value count from 1, so these are the first and the second rotation. The second one
  // flips the spine horizontally and the first carries no flip at all.
  EXPECT_EQ(text(copper[1]["layers"][2]["spine"]["flip"]), "null");
  EXPECT_EQ(text(copper[2]["layers"][2]["spine"]["flip"]), "[true,false]");
  EXPECT_EQ(copper[2]["layers"][2]["name"], Value("spine"));
  Value house2 = catalogue::record("house_2")["variations"];
  EXPECT_EQ(text(house2[1]["rotations"][1]["layers"][1]["size"]), "[-388,293]") << "levels 2 to 4 mirror the slab";
  EXPECT_EQ(house2[2]["rotations"][1]["layers"][2]["spine"]["animations"]["idle"], Value("idle_lvl_2_2"));
  Value warehouse = catalogue::record("main_warehouse")["variations"][1]["rotations"][1]["layers"];
  for (int bay = 1; bay <= 3; ++bay) {
    // The bays follow two other layers: bay 1 is layer 3, bay 2 is layer 4 and bay 3 is layer 5.
    // Moving a layer in front of them breaks the numbering.
    EXPECT_EQ(warehouse[bay + 2]["name"], Value("bot_" + std::to_string(bay)));
    EXPECT_EQ(warehouse[bay + 2]["priority"], Value(5));
  }
  for (const char* id : {"logistics_center", "expedition_center", "dust_collector"}) {
    Value layers = catalogue::record(id)["rotations"][1]["layers"];
    // The flag and the layer belong together: a record that asks for its foundation to be hidden
    // needs a first layer of that name.
    EXPECT_EQ(layers[1]["name"], Value("foundation")) << id << " has a slab to hide";
    EXPECT_TRUE(catalogue::value(id, "hide_foundation").truthy()) << id;
  }
}

TEST_F(BuildingCatalogueTest, CratePagesShareTheCrateContentAndWondersAndBundlesHoldThePages) {
  const char* pages[][3] = {{"commonResourceCratePage", "resources_0", "common_resource_pack"},
                            {"levelTwoProcessionCratePage", "resources_1", "pristine_resource_pack"},
                            {"levelThreeProcessionCratePage", "resources_2", "onyx_resource_pack"},
                            {"commonWeaponCratePage", "weapon_0", "ship_parts_pack_common"},
                            {"rareCratePage", "weapon_1", "ship_parts_pack_rare"},
                            {"epicCratePage", "weapon_2", "ship_parts_pack_epic"}};
  for (const auto& [page, skin, crate] : pages) {
    Value record = config()["crates"][page];
    EXPECT_EQ(record["skin"], Value(skin)) << page;
    ASSERT_TRUE(record["items"].isTable()) << page;
    // The page and the crate it shows have to hold the same items, so a change to a crate's
    // content shows on its page without a second edit.
    EXPECT_EQ(record["items"], config()["collectables"][crate]["content"]) << page << " is the crate's own table";
  }
  // Both wonders are held to the same pages at the same stages, so a change to the shared reward
  // pages has to suit the two of them.
  for (const char* wonder : {"intergalactic_transmitter", "institute_of_extraterrestrial_sciences"}) {
    Value stages = catalogue::record(wonder)["stages"];
    ASSERT_EQ(stages.len(), 10u);
    Value first = stages[1]["rewards"]["content"]["pages"];
    EXPECT_EQ(first.len(), 5u);
    EXPECT_EQ(first[1], config()["crates"]["commonResourceCratePage"]) << wonder;
    EXPECT_EQ(stages[7]["rewards"]["content"]["pages"][2], config()["crates"]["epicCratePage"]) << wonder;
    EXPECT_EQ(stages[4]["rewards"]["description"], Value("2000"));
  }
  EXPECT_EQ(catalogue::record("institute_of_extraterrestrial_sciences")["stages"][5]["input"]["circuit_board"], Value(5));

  Value packs = config()["resource_conversion_packs"];
  ASSERT_EQ(packs.len(), 6u);
  Value master = packs[3];
  EXPECT_EQ(master["id"], Value("Master Resource Pack"));
  EXPECT_EQ(master["credits_cost"], Value(30));
  Value masterPages = master["content"]["pages"];
  ASSERT_EQ(masterPages.len(), 5u);
  // The five pages are split three to two: pages 1 to 3 carry the skin resources_2, pages 4 and 5
  // are the shared page of the level below.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(masterPages[i]["skin"], Value("resources_2"));
  for (int i = 4; i <= 5; ++i) EXPECT_EQ(masterPages[i], config()["crates"]["levelTwoProcessionCratePage"]);
  EXPECT_EQ(packs[6]["ship_content"]["pages"][1], config()["crates"]["epicCratePage"]);
  EXPECT_TRUE(packs[6]["content"].isNil()) << "a parts bundle holds ship content only";
}

TEST_F(BuildingCatalogueTest, RunTimeWritesIntoTheRecordsAreSeenByEveryReader) {
  // The returned record is the live table and not a copy, so the write is found again when the
  // config is read from its root. Code that sets values at run time depends on this.
  Value mine = catalogue::record("copper_mine");
  mine.set("bonus", 1.5);
  EXPECT_EQ(config()["buildings"]["copper_mine"]["bonus"], Value(1.5));
  Value port = catalogue::record("fusion_cells_factory");
  Value recipe = port["recipes"][2];
  // The second recipe is put in place in two steps: the buffer takes the recipe's inputs, the
  // building takes their total. The reader then has to give that total.
  port["buffers"][1].set("input", recipe["inputs"]);
  port.set("input", recipe["total_input"]);
  EXPECT_EQ(text(catalogue::value("fusion_cells_factory", "input")), R"({"cable":4,"parts":2,"silicon":4})");
}

// Needs no fixture: the check works on the two tables it is handed, so small hand-built ones are
// enough.
TEST(BuildingCatalogueCheck, BrokenRecordsAreLoggedAndLeftOut) {
  auto m = [](std::initializer_list<std::pair<Value, Value>> e) { return Value::record(e); };
  // One usable rotation is shared by the records below, so a record that is refused is refused for
  // its own fault and not for its layout.
  Value rotation = Value::list({m({{"size", Value::list({2, 2})}, {"layers", Value::list({})}})});
  Value items = m({{"dust", m({})}});
  // A record needs either rotations or variations, not both and not neither, but a road passes
  // with none. Sizes, material ids and extension ids are checked too. The last record is sound in
  // itself and falls because the one it names falls, so a single look at whether the id exists at
  // the start would not be enough.
  Value buildings = m({
      {"good", m({{"rotations", rotation}, {"materials", m({{"dust", 2}})}})},
      {"road", m({{"type", "road"}, {"materials", m({{"dust", 1}})}})},
      {"both", m({{"rotations", rotation}, {"variations", Value::list({m({{"rotations", rotation}})})}})},
      {"neither", m({{"materials", m({})}})},
      {"sizeless", m({{"rotations", Value::list({m({{"layers", Value::list({})}})})}})},
      {"empty_variation", m({{"variations", Value::list({m({{"rotations", Value::list({})}})})}})},
      {"unknown_item", m({{"rotations", rotation}, {"materials", m({{"unobtainium", 1}})}})},
      {"unknown_extension", m({{"rotations", rotation}, {"extension", "nowhere"}})},
      // Named by a record that is itself left out, so it goes too.
      {"owner_of_broken", m({{"rotations", rotation}, {"extension", "both"}})},
  });
  kelmora::test::LogCapture log;
  buildingcatalogue::check(buildings, items);
  EXPECT_TRUE(buildings["good"].isTable());
  EXPECT_TRUE(buildings["road"].isTable());
  for (const char* id :
       {"both", "neither", "sizeless", "empty_variation", "unknown_item", "unknown_extension", "owner_of_broken"}) {
    EXPECT_TRUE(buildings[id].isNil()) << id;
    // The message has to carry the id at error level, so that whoever edits the catalogue can find
    // the record.
    EXPECT_TRUE(log.contains(std::string("left out: ") + id, kelmora::LogLevel::Error)) << id;
  }
  // For an unknown material the item's own name is logged as well, not just the building that asks
  // for it.
  EXPECT_TRUE(log.contains("unobtainium"));
}

}  // namespace
}  // namespace korvane::test
