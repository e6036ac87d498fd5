/*
 * Loads the game's configuration from the source bundle, often under a fake device, and checks the
 * resulting table: environment sections, sizes and variants that depend on the device, the item
 * catalogue, shared records and live texts. It also exercises the helpers that pick by chance and
 * that turn markers in the files into texts and references. A fake device has to be in force
 * before loadFresh, because the load itself chooses the blur scale and the crate variant. The load
 * leaves config.game empty, so tests that need it call pickedGame afterwards. Identity checks tell
 * a shared record from an equal copy.
 */
#include "game/core/config/GameConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "game/core/config/Chances.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/config/ConfigTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"
#include "platform/core/Singleton.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Files.h"
#include "support/LogCapture.h"

namespace korvane {
namespace {

using kelmora::config;
using kelmora::Value;
using kelmora::platform::FakeDeviceFacts;
using kelmora::platform::PixelSize;
using kelmora::platform::ScopedDeviceFacts;

using kelmora::test::sourceBundle;
using test::loadFresh;

// The picked environment's config.game, as the main entry builds it after the module.
Value pickedGame() {
  // Needs a loadFresh before it: the load fills the environment sections but leaves config.game an
  // empty table, and this step builds it from the picked one.
  kelmora::Config::loadConfiguration(kelmora::Config::pickEnvironment());
  return config()["game"];
}

std::string text(const Value& v) { return v.toString(); }

TEST(GameConfig, EveryFileItNamesIsInTheBundleAndLoadsWithoutComplaint) {
  // A key names both the file and the place in the configuration: "marketplace" stands for
  // config/marketplace.json here and for c["marketplace"] after the load. Reading the files
  // directly first means that a missing or malformed one is reported by name.
  for (const auto& key : dataModuleKeys()) {
    std::string name = "config/" + key + ".json";
    auto body = kelmora::platform::files::readText(sourceBundle() + "/" + name);
    // Has to stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(body) << name;
    EXPECT_TRUE(kelmora::json::decode(*body).isTable()) << name;
  }
  for (const auto& name : settingsFiles()) {
    EXPECT_TRUE(kelmora::platform::files::fileExists(sourceBundle() + "/" + name)) << name;
  }
  // The capture must exist before the load, or warnings logged during it would go uncounted.
  kelmora::test::LogCapture logs;
  Value c = loadFresh();
  EXPECT_EQ(logs.count(kelmora::LogLevel::Warn), 0u);
  for (const auto& key : dataModuleKeys()) EXPECT_TRUE(c[Value(key)].isTable()) << key;
  // The number of modules and both ends of the list are fixed here, so adding a module, or moving
  // another to the front or back, means changing these lines too.
  EXPECT_EQ(dataModuleKeys().size(), 24u);
  EXPECT_EQ(dataModuleKeys().front(), "marketplace");
  EXPECT_EQ(dataModuleKeys().back(), "audio");
}

TEST(GameConfig, WritesEnvironmentSectionsAndNeverConfigGame) {
  Value c = loadFresh();
  EXPECT_TRUE(c["game"].tablePtr()->empty()) << "the environment pick builds config.game later";
  Value all = c["configurations"]["all"];
  EXPECT_EQ(all["loading_texture"], Value("loading.png"));
  EXPECT_EQ(all["default_resolution_suffix"], Value("DEVICE_MEDIUM")) << "the framework's keys stay";
  EXPECT_EQ(all["resolution_force"]["iPhone4s"]["any_res"], Value(true));
  // The multipliers are stored as functions and worked out when called, so readers must call them
  // rather than take them as numbers.
  EXPECT_TRUE(all["size_multipliers"]["ui"].isFunction());

  Value fonts = c["fonts"];
  EXPECT_EQ(fonts.tablePtr()->count(), 2u);
  EXPECT_EQ(fonts["default"], Value("fonts/DIN_Condensed_Bold.ttf"));
  EXPECT_EQ(fonts["kelmora"], Value("fonts/arial.ttf"));
  EXPECT_EQ(c["atlases"].len(), 27u);
  // Lists count from 1, so this is the nineteenth atlas, not the twentieth.
  EXPECT_EQ(c["atlases"][19]["atlas"], Value("spacecrafts/spacecrafts_4.atlas"));
  EXPECT_EQ(c["atlases"][19]["cache"], Value(true));
  EXPECT_EQ(c["data"]["user_data"], Value("user_data.json"));
  EXPECT_TRUE(c["merge_tables"].isTable());
  EXPECT_TRUE(c["merge_tables"].tablePtr()->empty());
}

TEST(GameConfig, ServerOfTheGameIsThePickedEnvironmentsRecordAlone) {
  struct Case {
    const char* name;
    std::shared_ptr<FakeDeviceFacts> device;
  };
  // One load per device, each with its own fake facts in force until the end of the round.
  for (const Case& k : {Case{"desktop", std::make_shared<FakeDeviceFacts>()}, Case{"iOS", FakeDeviceFacts::asIPhone()},
                        Case{"Android", FakeDeviceFacts::asAndroid()}}) {
    ScopedDeviceFacts d(k.device);
    loadFresh();
    Value server = pickedGame()["server"];
    EXPECT_EQ(server["connect_timeout"], Value(10)) << k.name;
    EXPECT_TRUE(server["url"].isString()) << k.name;
    EXPECT_EQ(server["offline_timeout"], Value(15)) << k.name;
    // The three keys are exactly those checked above. A fourth would mean that keys of the
    // framework's server record had been mixed in.
    EXPECT_EQ(server.tablePtr()->count(), 3u) << k.name;
    EXPECT_NE(server.identity(), config()["configurations"]["all"]["server"].identity())
        << k.name << ": the environment's own record, never mixed with the framework's";
  }
}

TEST(GameConfig, SizeMultipliersFollowTheDevice) {
  struct Case {
    const char* model;  // nullptr: the device reports none
    PixelSize screen;
    double popups, verticalUi, parallax;
  };
  // vertical_ui is the screen height over 1536: 768 gives 0.5 and 640 about 0.417. popups is 0.5
  // on the small screens, raised by 1.25 for the iPad to 0.625 and by 1.1 for the iPhone and iPod
  // to 0.55. On the 2048 by 1536 screen both are 1 whatever the model.
  const Case cases[] = {
      {"iPad4,4", {1024, 768}, 0.5 * 1.25, 0.5, 1.2},
      {"iPad4,4", {2048, 1536}, 1, 1, 2.4},  // the iPad factor is for the small screen only
      {"iPhone8,1", {1136, 640}, 0.5 * 1.1, 640 / 1536.0, 1},
      {"iPod7,1", {960, 640}, 0.5 * 1.1, 640 / 1536.0, 1},
      {nullptr, {2048, 1536}, 1, 1, 2.4},  // no model counts as a desktop
      {nullptr, {1024, 768}, 0.5, 0.5, 1.2},
  };
  for (const Case& k : cases) {
    auto device = FakeDeviceFacts::asIPhone(k.screen);
    if (k.model) {
      device->model = k.model;
    } else {
      // Only the model is cleared and the other iPhone facts stay, so the last two rows show that
      // the model name decides on the extra factor: 1024 by 768 gives 0.5 here but 0.625 as an
      // iPad4,4.
      device->model.reset();
    }
    ScopedDeviceFacts d(device);
    Value m = loadFresh()["configurations"]["all"]["size_multipliers"];
    std::string label = std::string(k.model ? k.model : "no model") + " " + std::to_string(k.screen.width);
    // The functions are called while the fake device is still in force. The comparison allows for
    // rounding, because a value such as 640 / 1536.0 has no exact binary form.
    EXPECT_DOUBLE_EQ(m["popups"].call().asNumber(), k.popups) << label;
    EXPECT_DOUBLE_EQ(m["vertical_ui"].call().asNumber(), k.verticalUi) << label;
    EXPECT_DOUBLE_EQ(m["parallax"].call().asNumber(), k.parallax) << label;
  }
}

TEST(GameConfig, ForcedResolutionClassesByModelAndScreen) {
  struct Case {
    const char* model;
    int width, height;
    const char* expected;
  };
  // The same screen can end in different classes because a matching model entry goes before the
  // height: at 1136 by 640 an iPod5,1 is small while an iPhone5,2 is medium. An entry may also
  // depend on the screen.
  const Case cases[] = {
      {"iPhone4,1", 2048, 1536, "DEVICE_SMALL"},  // any resolution
      {"iPhone5,2", 1136, 640, "DEVICE_MEDIUM"},  // no entry: classed by height
      {"iPod5,1", 1136, 640, "DEVICE_SMALL"},
      {"iPod4,1", 960, 640, "DEVICE_SMALL"},
      {"iPod7,1", 1334, 750, "DEVICE_MEDIUM"},
      {"iPad2,5", 1024, 768, "DEVICE_SMALL"},
      {"", 960, 640, "DEVICE_MEDIUM"},  // no model name is never forced
  };
  // These facts serve the load alone. Each row passes its own Device to chooseResolutionClass, so
  // a single load is enough for the whole table.
  ScopedDeviceFacts d(FakeDeviceFacts::asIPhone());
  loadFresh();
  Value game = pickedGame();
  for (const Case& k : cases) {
    kelmora::BundleFiles::Device device;
    device.width = k.width;
    device.height = k.height;
    device.platformId = "ios";
    device.model = k.model;
    EXPECT_EQ(kelmora::BundleFiles::chooseResolutionClass(game, device), k.expected) << k.model << " " << k.width;
  }
}

TEST(GameConfig, BlurScaleByScreenWidth) {
  // The limit lies between 1200 and 1201: a width of exactly 1200 still gets 8. The scale is a
  // plain number fixed by the load, so each width needs a new device and a new load.
  for (auto [width, scale] : {std::pair{1200, 8}, std::pair{1201, 16}, std::pair{960, 8}, std::pair{2048, 16}}) {
    ScopedDeviceFacts d(FakeDeviceFacts::asAndroid({width, 640}));
    EXPECT_EQ(loadFresh()["blur"]["ui_scale"], Value(scale)) << width;
  }
}

TEST(GameConfig, CrateSettingsOfThePlatformAreChosenBeforeTheirReaders) {
  // A device that reports no brand must get the same weights as the desktop and iOS, not the
  // Android ones.
  auto noBrand = std::make_shared<FakeDeviceFacts>();
  noBrand->brand.reset();
  struct Case {
    const char* name;
    std::shared_ptr<FakeDeviceFacts> device;
    int resourceWeight, scrapsWeight;
  };
  for (const Case& k : {Case{"desktop", std::make_shared<FakeDeviceFacts>(), 8, 9}, Case{"no brand", noBrand, 8, 9},
                        Case{"iOS", FakeDeviceFacts::asIPhone(), 8, 9}, Case{"Android", FakeDeviceFacts::asAndroid(), 7, 6}}) {
    ScopedDeviceFacts d(k.device);
    Value c = loadFresh();
    Value collectables = c["collectables"];
    // The choice replaces the table of variants with the records of the chosen one, so pack names
    // stand directly under collectables and the platform names are gone.
    EXPECT_TRUE(collectables["ios"].isNil()) << k.name << ": only one variant is kept";
    Value drops = collectables["common_resource_pack"]["content"]["item_drop_range"]["items"];
    EXPECT_EQ(drops["veggie"]["range"], Value(k.resourceWeight)) << k.name;
    EXPECT_EQ(drops["scraps"]["range"], Value(k.scrapsWeight)) << k.name;
    // The drop order refers to pack records in collectables, so the variant has to be chosen
    // before those references are resolved. In the other order it could not hold the very records
    // that the weights above were read from.
    EXPECT_EQ(c["crate_drop_order"]["resources"][3]["pack_config"].identity(),
              collectables["common_resource_pack"].identity())
        << k.name << ": the drop order holds the chosen variant's records";
  }
}

// The space map's branch: its keys, the first eight background layers as stored (0.7 is the
// stored 0.7000000000000001), every layer's texture the very record of space_map_parallax, and
// enough opponent places for the opponents shown at once.
TEST(GameConfig, TheSpaceMapBranchHoldsItsKeysAndSharesItsTextures) {
  Value c = loadFresh();
  Value map = c["space_map"];
  EXPECT_EQ(map["max_campaign_level"], Value(50));
  EXPECT_EQ(map["max_pvp_ships"], Value(6));
  struct Pair {
    const char* key;
    double x, y;
  };
  for (const Pair& p : {Pair{"level_buttons_offset", 400, 0}, Pair{"return_home_button_position", 0, -200},
                        Pair{"manage_ship_button_position", -200, 50}, Pair{"manage_space_station_button_position", 200, 150}}) {
    // Positions are lists with x at 1 and y at 2.
    EXPECT_EQ(map[p.key][1], Value(p.x)) << p.key;
    EXPECT_EQ(map[p.key][2], Value(p.y)) << p.key;
  }
  EXPECT_TRUE(map["campaign_levels"].isTable());
  for (const char* spine : {"move_marker", "campaign_level", "mission_arrows", "enemy", "return_home", "manage_ship",
                            "manage_space_station"}) {
    EXPECT_TRUE(map["spines"][spine]["layers"][1]["spine"]["file"].isString()) << spine;
  }
  EXPECT_GE(map["position_preset"].len(), 6u);
  EXPECT_GE(map["ship_colors"].len(), 1u);

  const Value textures = c["space_map_parallax"];
  const Value screen = map["space_map_parallax"]["main_screen"];
  // The loop below indexes eight layers, so a shorter list stops the test here. More layers are
  // allowed and not compared with the table.
  ASSERT_GE(screen.len(), 8u);
  struct Layer {
    const char* type;
    const char* texture;
    double distance, scale;
  };
  const Layer first[] = {{"background", "bg", 0.5, 0.7},
                         {"moving_stars", "moving_stars", 0.5, 0.81},
                         {"star", "star", 0.7000000000000001, 0.4},
                         {"star", "star", 0.7000000000000001, 0.5},
                         {"starblock", "starblock", 0.7000000000000001, 0.4},
                         {"starblock", "starblock", 0.7000000000000001, 0.5},
                         {"korvane", "korvane", 3, 0.6},
                         {"korvane", "korvane", 2, 0.65}};
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    // The configuration's list counts from 1 and the C++ array from 0.
    const Layer& l = first[i - 1];
    EXPECT_EQ(screen[i]["type"], Value(l.type));
    EXPECT_EQ(screen[i]["distance"], Value(l.distance));
    EXPECT_EQ(screen[i]["scale"], Value(l.scale));
    // A copied texture would have equal content but another identity, and would fail here.
    EXPECT_EQ(screen[i]["texture"].identity(), textures[l.texture].identity());
  }
  EXPECT_EQ(screen[2]["object_type"], Value("moving_wrapping_parallax"));
  EXPECT_EQ(screen[7]["instances"], Value(2));
  EXPECT_EQ(screen[7]["travel"]["duration"], Value(75));
  EXPECT_EQ(screen[8]["travel"]["randomize_progress"], Value(true));
  EXPECT_EQ(screen[8]["travel"]["y_end"], Value(-490));
  for (const char* list : {"main_screen", "combat"}) {
    const Value layers = map["space_map_parallax"][list];
    // An empty list would make the loop below pass without checking anything.
    ASSERT_GE(layers.len(), 1u) << list;
    for (std::size_t i = 1; i <= layers.len(); ++i) {
      const Value texture = layers[static_cast<int>(i)]["texture"];
      bool shared = false;
      // No texture names are listed for the layers beyond the first eight or for `combat`, so each
      // texture is searched for by identity among all entries of the top-level space_map_parallax.
      textures.tablePtr()->forEach([&](const Value&, const Value& t) { shared = shared || t.identity() == texture.identity(); });
      EXPECT_TRUE(shared) << list << " " << i << ": a texture of space_map_parallax, not a copy";
    }
  }
}

TEST(GameConfig, SharedRecordsAreTheSameTables) {
  Value c = loadFresh();
  Value textures = c["space_map_parallax"];
  Value layers = c["asteroid_parallax"];
  ASSERT_EQ(layers.len(), 13u);
  // Thirteen layers use eleven textures, as `star` and `starblock` serve two each. A change to one
  // of those records therefore shows in both of its layers.
  const char* expected[] = {"bg",       "star",     "star",     "starblock", "starblock", "korvane", "nebula_1",
                            "nebula_2", "nebula_3", "nebula_4", "nebula_5",  "nebula_6",  "colorer"};
  for (int i = 1; i <= 13; ++i) {
    EXPECT_EQ(layers[i]["texture"].identity(), textures[expected[i - 1]].identity()) << i;
  }
  // Writing through this layer's position would change the top-level record as well. A layer that
  // needs another place must hold its own record, as layer 10 does.
  EXPECT_EQ(layers[1]["base_position"].identity(), c["asteroid_parallax_base_position"].identity());
  EXPECT_EQ(layers[10]["base_position"][1], Value(9665.6259765625)) << "layer 10 has its own";
  EXPECT_TRUE(layers[13]["base_position"].isNil());

  Value ship = c["crate_drop_order"]["ship_parts"];
  EXPECT_EQ(ship[1]["pack_config"].identity(), c["collectables"]["ship_parts_pack_epic"].identity());
  EXPECT_EQ(ship[2]["pack_config"].identity(), c["collectables"]["ship_parts_pack_rare"].identity());

  // Floats as stored, not as they read.
  EXPECT_EQ(layers[2]["distance"], Value(0.7000000000000001));
  // The two literals are different doubles, and Value compares without tolerance. Rounding the
  // number in the JSON file, even in its last digit, makes the check above fail.
  EXPECT_NE(layers[2]["distance"], Value(0.7));
  EXPECT_EQ(layers[11]["distance"], Value(0.7999999999999999));
  EXPECT_EQ(c["exoskeleton_power_recharge_per_sec"], Value(0.002361111111111111));
}

TEST(GameConfig, DailyListHoldsTheCatalogueRecordsOfProducibleGoods) {
  Value c = loadFresh();
  Value items = c["items"];
  Value daily = c["daily_producible_item_list"];
  ASSERT_EQ(items.tablePtr()->count(), 50u);
  // entries() gives a C++ sequence counted from 0, unlike Value lists, so wheat at 10 is the
  // eleventh item.
  auto entries = items.tablePtr()->entries();
  EXPECT_EQ(entries.front().first, Value("spacecash")) << "the catalogue keeps its order";
  EXPECT_EQ(entries[10].first, Value("wheat"));
  EXPECT_EQ(entries.back().first, Value("jumpdrive"));
  // These twenty ids are the ones left out, so thirty of the fifty catalogue items must be in the
  // daily list. A new item that is not producible has to be added here.
  std::set<std::string> expectedOut = {"spacecash", "credits", "scraps", "exoskeleton", "scanner", "jumpdrive",
                                       "sun", "underground", "energy", "oxygen", "photon_capacitor", "air_well",
                                       "lighting", "graphene", "circuit_board", "hydraulic_parts", "pump",
                                       "optical_kit", "space_food", "fusion_cell"};
  items.tablePtr()->forEach([&](const Value& id, const Value& item) {
    bool out = expectedOut.count(id.asString()) > 0;
    // Checks both directions: a listed id must be absent, and any other must be present. An item
    // that slips in or drops out is reported by its id.
    EXPECT_EQ(daily[id].isNil(), out) << id.asString();
    if (!out) {
      EXPECT_EQ(daily[id].identity(), item.identity()) << id.asString() << ": the same record";
    }
  });
  EXPECT_FALSE(daily["car"].isNil()) << "transport is producible";
  EXPECT_FALSE(daily["bread"].isNil()) << "food without the flag is producible";
}

TEST(GameConfig, ProcessingLevelsOfTheCatalogue) {
  Value items = loadFresh()["items"];
  std::map<int, std::set<std::string>> levels;
  items.tablePtr()->forEach([&](const Value& id, const Value& item) {
    // Items without a numeric level are skipped rather than filed under 0. The levels hold 11, 10
    // and 7 items, 28 of the catalogue's 50, and the size check below rules out a fourth level.
    if (item["procession"].isNumber()) levels[item["procession"].asInt()].insert(id.asString());
  });
  EXPECT_EQ(levels[1], (std::set<std::string>{"wheat", "titanium_ore", "meat", "dust", "fruit", "veggie", "acid", "copper",
                                              "water", "coffee_beans", "silicon"}));
  EXPECT_EQ(levels[2], (std::set<std::string>{"building_block", "titanium", "bread", "glass", "tool", "parts", "cable",
                                              "beer", "juice", "soup"}));
  EXPECT_EQ(levels[3], (std::set<std::string>{"power_tool", "wine", "coffee", "chip", "battery", "computer", "pizza"}));
  EXPECT_EQ(levels.size(), 3u);
  EXPECT_EQ(items["dust"]["drop_range"][2], Value(10));
  EXPECT_EQ(items["blaster"]["data"]["attack_gfx"]["sfx"]["hit"], Value("blaster_hit"));
}

TEST(GameConfig, CatalogueTextsAreLiveAndEveryItemShowsItsOwnName) {
  Value items = loadFresh()["items"];
  auto textOf = [&](const char* id, const char* field) { return text(items[id][field]); };
  EXPECT_TRUE(kelmora::LocalizedString::isLocalizedString(items["wheat"]["singular"]));
  // Pairs that once shared keys: each item shows its own text, and the first keeps its keys.
  EXPECT_EQ(textOf("titanium_ore", "singular"), "Titanium ore");
  EXPECT_EQ(textOf("titanium", "singular"), "Titanium");
  EXPECT_EQ(textOf("titanium", "plural"), "Titanium");
  EXPECT_EQ(textOf("coffee_beans", "singular"), "Coffee beans");
  EXPECT_EQ(textOf("coffee", "singular"), "Coffee");
  EXPECT_EQ(textOf("bread", "singular"), "Bread");
  EXPECT_EQ(textOf("bread", "plural"), "Breads");
  // The key does not match the text: the ore's name is registered under ITEM_SINGULAR_Titanium, so
  // a translation of "Titanium ore" belongs under that key. As the first registration of a key
  // wins, titanium itself needs a different one, or it would show the ore's name.
  EXPECT_EQ(items["titanium_ore"]["singular"].as<kelmora::LocalizedString>()->getKey(), "ITEM_SINGULAR_Titanium");
  EXPECT_EQ(items["coffee_beans"]["plural"].as<kelmora::LocalizedString>()->getKey(), "ITEM_PLURAL_Coffee");
  EXPECT_EQ(items["bread"]["singular"].as<kelmora::LocalizedString>()->getKey(), "ITEM_SINGULAR_Bread");

  EXPECT_EQ(text(items["wine"]["description"]), "Château d'Astéroïde, 3015 vintage");
  EXPECT_EQ(text(items["fruit"]["description"]), "Banana grapes - or \"grananapes\" - are Dr. Robert's pride and joy");
  EXPECT_EQ(text(items["sun"]["category_name"]), "global");
  // An item may have a category text and yet no singular, so code that shows names must be ready
  // for nil.
  EXPECT_TRUE(items["sun"]["singular"].isNil());
  EXPECT_EQ(text(items["pump"]["tier_name"]), "rare");
  // The catalogue registered first: a screen's later default for the same key does not win.
  EXPECT_EQ(kelmora::_T("CREDITS", "Money")->get(), "Credits");
  EXPECT_EQ(items["wheat"]["name"], Value("Wheat"));
}

TEST(GameConfig, ServiceKeysComeFromThePlatformSettingsAndNeverFromTheBundle) {
  Value c = loadFresh();
  EXPECT_EQ(c["tapjoy"]["android_key"], Value(""));
  EXPECT_EQ(c["supersonic"]["ios_key"], Value(""));
  EXPECT_EQ(c["misc"]["gp_gcm_sender_id"], Value(""));
  ::setenv("KORVANE_TAPJOY_ANDROID_KEY", "from-settings", 1);
  ::setenv("KORVANE_GP_GCM_SENDER_ID", "123456", 1);
  // The variables are read during the load and their values kept in the table. They can therefore
  // be unset straight afterwards, which keeps them out of later tests, while the checks below
  // still find them.
  c = loadFresh();
  ::unsetenv("KORVANE_TAPJOY_ANDROID_KEY");
  ::unsetenv("KORVANE_GP_GCM_SENDER_ID");
  EXPECT_EQ(c["tapjoy"]["android_key"], Value("from-settings"));
  EXPECT_EQ(c["misc"]["gp_gcm_sender_id"], Value("123456"));
  EXPECT_EQ(c["tapjoy"]["placements"]["game_start"], Value("Game Start"));
  auto tapjoy = c["tapjoy"].tablePtr()->entries();
  EXPECT_EQ(tapjoy[0].first, Value("android_key")) << "the keys stand where the table has them";
  EXPECT_EQ(tapjoy[1].first, Value("ios_key"));
  EXPECT_EQ(tapjoy[2].first, Value("init_delay"));

  for (const auto& name : settingsFiles()) {
    std::string body = *kelmora::platform::files::readText(sourceBundle() + "/" + name);
    for (const char* secret : {"android_key", "ios_key", "gp_gcm_sender_id"}) {
      // This is a plain text search, so the names may not occur anywhere in a settings file, not
      // even inside a longer key.
      EXPECT_EQ(body.find(secret), std::string::npos) << name << " names " << secret;
    }
  }
}

TEST(GameConfig, ReleaseLoggersLogWarningsButNotInfo) {
  Value c = loadFresh();
  EXPECT_EQ(c["log"]["loggers"]["korvane"]["level"], Value(20));
  EXPECT_TRUE(c["log"]["handlers"]["console"].isTable()) << "the framework's handlers stay";
  // The level checked above is that of the table as loaded. The release table is put into c first,
  // and only then is the log section handed to the logging service, so that the logger below
  // follows the release settings.
  kelmora::Logging::putReleaseTableInPlace(c);
  kelmora::Logging::instance().setConfig(c["log"]);
  auto logger = kelmora::Logging::instance().getLogger("korvane.game.Something");
  EXPECT_TRUE(logger->enabled(kelmora::Logger::WARN));
  EXPECT_FALSE(logger->enabled(kelmora::Logger::INFO));
}

TEST(Chances, FirstEntryWhoseChanceReachesTheDraw) {
  Value c = loadFresh();
  Value resources = c["crate_drop_order"]["resources"];
  Value packs = c["collectables"];
  struct Case {
    double draw;
    const char* pack;
  };
  // The chances are running limits, not separate shares: the first entry whose chance is at least
  // the draw is taken. With limits of 0.01 and 0.35, a draw of 0.01 still gives onyx, 0.010000001
  // moves on to pristine, and 0.3500001 falls to common. Pristine's real share is thus 0.34, and
  // the entries must stand in rising order.
  for (const Case& k : {Case{0, "onyx_resource_pack"}, Case{0.01, "onyx_resource_pack"},
                        Case{0.010000001, "pristine_resource_pack"}, Case{0.35, "pristine_resource_pack"},
                        Case{0.3500001, "common_resource_pack"}, Case{0.9999999, "common_resource_pack"}}) {
    EXPECT_EQ(pickByChance(resources, k.draw)["pack_config"].identity(), packs[k.pack].identity()) << k.draw;
  }
  EXPECT_TRUE(pickByChance(Value::table(), 0.5).isNil());
  // A draw above the last limit picks nothing: 0.6 against 0.5 gives nil. Callers get a sure
  // result only from a list whose last chance covers the highest draw.
  EXPECT_TRUE(pickByChance(Value::list({Value::record({{"chance", 0.5}})}), 0.6).isNil());

  // The fixed seed makes the run repeatable. A limit of 0.01 leads to about 100 onyx packs in
  // 10000 draws, and the bounds of 50 and 150 leave ample room around that.
  kelmora::Random::seed(7);
  int onyx = 0;
  for (int i = 0; i < 10000; ++i) onyx += pickByChance(resources)["pack_config"] == packs["onyx_resource_pack"];
  EXPECT_GT(onyx, 50);
  EXPECT_LT(onyx, 150);
}

TEST(Chances, RandomWholeNumbersFromOne) {
  kelmora::Random::seed(11);
  // A fractional limit is rounded up: 2.5 yields 1, 2 and 3, just as 3.0 does, and 1.0 yields
  // nothing but 1. Comparing whole sets catches a number that is out of range as well as one that
  // is not drawn in 2000 tries.
  for (double m : {3.0, 2.5, 1.0}) {
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(randomWholeNumber(m));
    std::set<std::int64_t> expected;
    for (int v = 1; v <= std::ceil(m); ++v) expected.insert(v);
    EXPECT_EQ(seen, expected) << m << ": from 1 up to ceil(m)";
  }
}

TEST(ConfigFiles, MarkersBecomeTextsAndSharedRecordsAndBadOnesAreLogged) {
  kelmora::test::LogCapture logs;
  Value root = Value::record({{"shared", Value::record({{"x", 1}})}});
  // One good and one bad marker of each kind, plus a record that merely contains `_ref`. The good
  // reference points into `root`, since `file` has no `shared` of its own.
  Value file = kelmora::json::decode(R"({
    "a": {"_T": ["CONFIG_TEST_KEY", "Hello"]},
    "b": [{"_ref": "shared"}, {"_ref": "missing.path"}],
    "c": {"_T": ["only a key"]},
    "d": {"_ref": "shared", "other": 1}
  })");
  configfiles::registerTexts(file);
  configfiles::resolveReferences(file, root);
  EXPECT_EQ(text(file["a"]), "Hello");
  EXPECT_EQ(file["b"][1].identity(), root["shared"].identity());
  // A marker that cannot be resolved is logged and becomes nil instead of staying in the table,
  // and the rest of the file is still processed.
  EXPECT_TRUE(file["b"][2].isNil());
  EXPECT_TRUE(logs.contains("Configuration reference to nothing", kelmora::LogLevel::Error));
  EXPECT_TRUE(file["c"].isNil());
  EXPECT_TRUE(logs.contains("A text marker needs a key and a default", kelmora::LogLevel::Error));
  EXPECT_EQ(file["d"]["other"], Value(1)) << "a record with more keys is no marker";

  // Empties the capture so that the message expected below can come only from the read of the
  // absent file.
  logs.clear();
  EXPECT_TRUE(configfiles::read(sourceBundle(), "config/no_such_module.json").isNil());
  EXPECT_TRUE(logs.contains("Missing configuration file", kelmora::LogLevel::Error));
}

}  // namespace
}  // namespace korvane
