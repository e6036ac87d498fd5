/*
 * Checks the default configuration tree, the choice of environment from the device, and the
 * folders and size factors that follow from both. config() hands out the live tree, so a change
 * made through one Value is seen by later readers. The "game" section starts empty and is filled
 * by loadConfiguration, which lays the named environment over the "all" record. Tests for a
 * certain device first swap in fake device facts and then reset the services, before they ask for
 * anything that depends on the device.
 */
#include "kelmora/foundation/config/Config.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/system/System.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora {
namespace {

using platform::FakeDeviceFacts;
using platform::ScopedDeviceFacts;

TEST(Config, DefaultsOfTheFrameworkSections) {
  Value c = config();
  EXPECT_TRUE(c["achievements"].isTable());
  EXPECT_EQ(c["audio"]["music_on"], Value(true));
  EXPECT_EQ(c["audio"]["sounds_on"], Value(true));
  EXPECT_TRUE(c["game"].isTable());
  EXPECT_TRUE(c["game"].tablePtr()->empty());
  // Lists count from 1, so this is the second zoom value.
  EXPECT_EQ(c["camera"]["zoom"][2], Value(8));
  EXPECT_EQ(c["camera"]["scale_base"][1], Value(1136));
  Value all = c["configurations"]["all"];
  EXPECT_EQ(all["default_path"], Value("default/"));
  EXPECT_EQ(all["default_resolution_suffix"], Value("DEVICE_MEDIUM"));
  EXPECT_EQ(all["override_resolution_suffix"], Value(false));
  EXPECT_EQ(all["server"]["connect_timeout"], Value(10));
  EXPECT_EQ(all["server"]["offline_timeout"], Value(15));
  EXPECT_EQ(all["server"]["url"], Value(""));
  EXPECT_EQ(all["resolution_suffix"]["DEVICE_LARGE"]["height"], Value(1080));
  EXPECT_EQ(all["resolution_suffix"]["DEVICE_SMALL"]["suffix"], Value("--small"));
  EXPECT_EQ(all["spine_dialogs"]["zoom_factor"], Value(1.2));
  EXPECT_EQ(c["log"]["loggers"][""]["level"], Value(20));
  EXPECT_EQ(c["log"]["levelnames"][35], Value("TODO"));
  EXPECT_EQ(c["log"]["formatters"]["simple"]["colors"][30], Value("\x1b[33m"));
}

TEST(Config, EveryFreshWorldStartsFromTheDefaults) {
  config().set("scratch", 1);
  EXPECT_EQ(config()["scratch"], Value(1));
  // Builds the tree anew, so keys added at run time are gone afterwards.
  Config::rebuild();
  EXPECT_TRUE(config()["scratch"].isNil());
}

TEST(Config, EnvironmentByPlatform) {
  // No device is swapped in here: the plain test machine counts as development.
  EXPECT_EQ(Config::pickEnvironment(), "development");
  {
    ScopedDeviceFacts d(FakeDeviceFacts::asIPhone());
    // Comes after the swap, so services are set up again under the new device facts and not kept
    // from the previous ones.
    Services::get().resetAll();
    EXPECT_EQ(Config::pickEnvironment(), "mobile_ios");
  }
  {
    ScopedDeviceFacts d(FakeDeviceFacts::asAndroid());
    Services::get().resetAll();
    EXPECT_EQ(Config::pickEnvironment(), "mobile_android");
  }
  {
    auto noBrand = std::make_shared<FakeDeviceFacts>();
    // A device that reports no brand is taken for iOS and does not fall back to development.
    noBrand->brand.reset();
    ScopedDeviceFacts d(noBrand);
    Services::get().resetAll();
    EXPECT_EQ(Config::pickEnvironment(), "mobile_ios");
  }
}

TEST(Config, DevelopmentGetsItsPathsAndLocalConfig) {
  Config::loadConfiguration(Config::pickEnvironment());
  Value game = config()["game"];
  EXPECT_EQ(game["bundle_path"], Value("../resources/Bundle"));
  EXPECT_EQ(game["localconfig"], Value(true));
  // "all" has false for this key, so the value shows that the environment's own entry wins.
  EXPECT_EQ(game["override_resolution_suffix"], Value(true));
  EXPECT_EQ(game["default_texture"], Value("empty.png"));
  EXPECT_TRUE(Config::hasLocalConfig());
  std::string bundle = Config::getBundlePath();
  // The relative "../resources/Bundle" comes back as an absolute path with ".." resolved and a
  // slash at the end, so a file name can be appended directly.
  EXPECT_EQ(bundle.front(), '/');
  EXPECT_EQ(bundle.back(), '/');
  EXPECT_NE(bundle.find("resources/Bundle/"), std::string::npos);
  EXPECT_EQ(bundle.find(".."), std::string::npos);
}

TEST(Config, PhonesGetThePlatformFolders) {
  struct Case {
    std::shared_ptr<FakeDeviceFacts> device;
    const char* env;
    const char* cache;
    const char* resources;
    const char* documents;
  };
  Case cases[] = {
      {FakeDeviceFacts::asIPhone(), "mobile_ios", "/var/mobile/Caches/", "/var/mobile/Caches/resources/",
       "/var/mobile/Documents/"},
      {FakeDeviceFacts::asAndroid(), "mobile_android", "/data/files/cache/", "/data/files/resources/",
       "/data/files/"},
  };
  // The swap lasts for one pass of the loop. Environment, configuration and paths are all read
  // within it, while the same device is in place.
  for (auto& c : cases) {
    ScopedDeviceFacts d(c.device);
    Services::get().resetAll();
    std::string env = Config::pickEnvironment();
    EXPECT_EQ(env, c.env);
    Config::loadConfiguration(env);
    EXPECT_EQ(config()["game"]["bundle_path"], Value("../Bundle"));
    // The phone environments leave the key out, and hasLocalConfig() treats the missing value as
    // false.
    EXPECT_TRUE(config()["game"]["localconfig"].isNil());
    EXPECT_EQ(Config::getCachePath(), c.cache);
    EXPECT_EQ(Config::getResourcesPath(), c.resources);
    EXPECT_EQ(Config::getDocumentsPath(), c.documents);
    EXPECT_FALSE(Config::hasLocalConfig());
  }
}

TEST(Config, LoadIsAShallowCopyOverAll) {
  Value c = config();
  c["game"].set("written_before", true);
  Value devServer = Value::record({{"url", "wss://dev"}});
  c["configurations"]["development"].set("server", devServer);
  Config::loadConfiguration("development");
  Value game = c["game"];
  // A load starts "game" afresh, so whatever was written there before is lost.
  EXPECT_TRUE(game["written_before"].isNil());
  // Whole records replace, never merge.
  EXPECT_EQ(game["server"], devServer);
  // The default of 10 seconds in "all" is not filled in: an environment that brings its own server
  // record has to carry every key it needs.
  EXPECT_TRUE(game["server"]["connect_timeout"].isNil());
  // Shared with "all": later additions are visible.
  Value all = c["configurations"]["all"];
  EXPECT_EQ(game["size_multipliers"], all["size_multipliers"]);
  all["size_multipliers"].set("parallax", Value::function([](const Args&) { return Value(0.7); }, "parallax"));
  EXPECT_EQ(game["size_multipliers"]["parallax"].call(), Value(0.7));
}

TEST(Config, UnknownEnvironmentLeavesAll) {
  Config::loadConfiguration("nowhere");
  Value game = config()["game"];
  Value all = config()["configurations"]["all"];
  // With equal counts, nothing beyond "all" was added; an unknown name still loads the common
  // settings.
  EXPECT_EQ(game.tablePtr()->count(), all.tablePtr()->count());
  EXPECT_EQ(game["server"], all["server"]);
  EXPECT_TRUE(game["bundle_path"].isNil());
}

// Some sizes have fixed factors, such as 0.5 for 960x640, where width / 2048 would give about
// 0.47. Ratios of 1.6 and 16:9 scale with width / 1136: 1280x800 gives 0.5 * 1280 / 1136, about
// 0.56. A ratio of exactly 2 uses 0.4 instead of 0.5. The other sizes fall back to width / 2048:
// 1780x900 has a ratio of about 1.98 and gives about 0.87.
TEST(Config, UiMultiplierRules) {
  struct Case {
    double w, h, expected;
  } cases[] = {
      {2048, 1536, 1},
      {1024, 768, 0.5},
      {960, 640, 0.5},
      {1136, 640, 0.5},
      {480, 320, 0.25},
      {1280, 800, 0.5 * 1280 / 1136},   // ratio exactly 1.6
      {1920, 1080, 0.5 * 1920 / 1136},  // 16:9
      {2160, 1080, 0.4 * 2160 / 1136},  // exactly 2
      {2436, 1125, 2436.0 / 2048},
      {800, 600, 800.0 / 2048},
      {1600, 1000, 0.5 * 1600 / 1136},
      {1780, 900, 1780.0 / 2048},  // between the 16:9 band and 2
  };
  for (auto& c : cases) EXPECT_DOUBLE_EQ(uiMultiplierFor(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(Config, SizeMultiplierFunctionsFollowTheDevice) {
  struct Case {
    std::shared_ptr<FakeDeviceFacts> device;
    double ui, popups;
  };
  auto ipad = FakeDeviceFacts::asIPhone({1024, 768});
  ipad->model = "iPad2,1";
  auto ipadRetina = FakeDeviceFacts::asIPhone({2048, 1536});
  ipadRetina->model = "iPad4,1";
  auto android = FakeDeviceFacts::asAndroid({1280, 800});
  Case cases[] = {
      {FakeDeviceFacts::asIPhone({1136, 640}), 0.5, 0.75},
      {ipad, 0.5, 0.625},
      {ipadRetina, 1, 1},
      {android, 0.5 * 1280 / 1136, 0.5 * 1280 / 1136},
  };
  for (auto& c : cases) {
    ScopedDeviceFacts d(c.device);
    Services::get().resetAll();
    Value m = config()["configurations"]["all"]["size_multipliers"];
    double w = c.device->view.width;
    EXPECT_DOUBLE_EQ(m["ui"].call().asNumber(), c.ui);
    EXPECT_DOUBLE_EQ(m["shadow_scale"].call().asNumber(), c.ui);
    EXPECT_DOUBLE_EQ(m["popups"].call().asNumber(), c.popups);
    // The plain share of the 2048 reference width, without the special sizes: 1136 gives about
    // 0.55 where "ui" gives 0.5.
    EXPECT_DOUBLE_EQ(m["ui_width"].call().asNumber(), w / 2048);
    EXPECT_EQ(m["default"].call(), Value(1));
  }
}

TEST(Config, DesktopWithoutModelCountsAsIMac) {
  // 800 x 600 desktop: no model, so no phone bonus.
  Value m = config()["configurations"]["all"]["size_multipliers"];
  // About 0.39, the same as the plain ui factor for this size.
  EXPECT_DOUBLE_EQ(m["popups"].call().asNumber(), 800.0 / 2048);
}

// Each key is repeated as often as its number says: a=2, b=0, c=1 gives a, a, c. Zero leaves the
// key out, and nil stays nil instead of becoming an empty list.
TEST(ConfigUtil, DictToArray) {
  EXPECT_TRUE(ConfigUtil::dictToArray(Value()).isNil());
  Value list = ConfigUtil::dictToArray(Value::record({{"a", 2}, {"b", 0}, {"c", 1}}));
  ASSERT_EQ(list.len(), 3u);
  EXPECT_EQ(list[1], Value("a"));
  EXPECT_EQ(list[2], Value("a"));
  EXPECT_EQ(list[3], Value("c"));
}

}  // namespace
}  // namespace kelmora
