/*
 * Drives the player's on/off switches and checks each one where it takes effect: in the audio
 * service, in the game's vibration flag and in the stock displays of placed buildings. Those
 * receivers are shared, so a Settings object made inside a test still changes them, and recorded
 * display calls must be cleared between cases. Saving and loading go through a JSON record whose
 * absent keys load as off. A separate test without the world fixture checks the tip texts and,
 * over many seeded draws, how often popups show a building tip.
 */
#include "game/core/player/Settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/CoreTestSupport.h"
#include "game/core/player/TipController.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

namespace korvane::test {
namespace {

using kelmora::AudioService;
using kelmora::config;

// A stock display that remembers what the setting told it.
struct SwitchedDisplay : StockDisplay {
  std::vector<std::string> calls;
  void enable() override { calls.push_back("enable"); }
  void disable() override { calls.push_back("disable"); }
};

struct SettingsTest : WorldTest {
  // Both audio keys are on before any test runs, so a false read from the service later comes from
  // the switch under test and not from the configuration.
  SettingsTest() {
    // The audio service answers only for what the configuration allows at all.
    config().set("audio", Value::record({{"music_on", true}, {"sounds_on", true}}));
  }
  // A stocked building with one display, registered with the game controller.
  std::shared_ptr<SwitchedDisplay> stockedBuilding(const std::string& id, MapPair cell) {
    // The display goes into the building's slotDisplays by hand, and only the display is returned,
    // because the tests read nothing but its recorded calls.
    auto building = place<fakes::FakeWarehouse>(id, cell);
    auto display = std::make_shared<SwitchedDisplay>();
    building->slotDisplays.push_back(display);
    return display;
  }
};

// The record is compared as JSON text, which pins the key order as well as the true values.
TEST_F(SettingsTest, ANewPlayerHasEverySwitchOnAndSavesThemAsBooleans) {
  const auto& settings = player()->getSettings();
  EXPECT_TRUE(settings->isSoundEnabled());
  EXPECT_TRUE(settings->isMusicEnabled());
  EXPECT_TRUE(settings->isVibrationEnabled());
  EXPECT_TRUE(settings->isStockInfoEnabled());
  EXPECT_EQ(kelmora::json::encode(settings->serialize()),
            R"({"sound":true,"music":true,"vibration":true,"stockInfo":true})");
}

// An absent key loads as off although a new player starts with the switch on. The first record has
// no stockInfo, so its display must be told "disable".
TEST_F(SettingsTest, LoadingAppliesEachSavedSwitchAndAMissingKeyLoadsAsOff) {
  auto display = stockedBuilding("logistics_center", {3, 3});
  struct Case {
    const char* record;
    bool sound, music, vibration, stock;
  };
  const Case cases[] = {
      {R"({"sound":false,"music":true,"vibration":true})", false, true, true, false},
      {R"({"sound":true,"music":true,"vibration":true,"stockInfo":true})", true, true, true, true},
      {R"({"stockInfo":true})", false, false, false, true},
      {R"({})", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // One display serves all cases, and the second load at the end of each case reaches it too.
    // Without this clear the exact one-call comparison below would see older calls.
    display->calls.clear();
    Settings settings;
    settings.deserialize(kelmora::json::decode(c.record), {});
    EXPECT_EQ(settings.isSoundEnabled(), c.sound);
    EXPECT_EQ(settings.isMusicEnabled(), c.music);
    EXPECT_EQ(settings.isVibrationEnabled(), c.vibration);
    EXPECT_EQ(settings.isStockInfoEnabled(), c.stock);
    // Loading passed every value on, not only stored it.
    EXPECT_EQ(AudioService::instance().areSoundsOn(), c.sound);
    EXPECT_EQ(AudioService::instance().isMusicOn(), c.music);
    EXPECT_EQ(game().isVibrationEnabled(), c.vibration);
    EXPECT_EQ(display->calls, std::vector<std::string>{c.stock ? "enable" : "disable"});
    // The record written back is the state loaded.
    Settings again;
    again.deserialize(settings.serialize(), {});
    EXPECT_EQ(kelmora::json::encode(again.serialize()), kelmora::json::encode(settings.serialize()));
  }
}

// Each switch goes off first and then on, so both directions are seen and the shared services are
// left switched on.
TEST_F(SettingsTest, EachSwitchTakesEffectAtOnceInWhatItGoverns) {
  struct Case {
    const char* name;
    std::function<void(Settings&, bool)> set;
    std::function<bool()> applied;
  };
  const Case cases[] = {
      {"sound", &Settings::enableSound, [] { return AudioService::instance().areSoundsOn(); }},
      {"music", &Settings::enableMusic, [] { return AudioService::instance().isMusicOn(); }},
      {"vibration", &Settings::enableVibration, [this] { return game().isVibrationEnabled(); }},
  };
  Settings settings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(settings, false);
    EXPECT_FALSE(c.applied());
    c.set(settings, true);
    EXPECT_TRUE(c.applied());
  }
}

// The rock is a plain Thing with no stock displays. It stands among the buildings to show that the
// walk over placed things copes with it.
TEST_F(SettingsTest, TheStockSwitchReachesEveryBuildingsDisplaysAndNothingElse) {
  auto first = stockedBuilding("logistics_center", {3, 3});
  auto second = stockedBuilding("storage_depot", {6, 6});
  place<Thing>("rock", {9, 9});
  auto& settings = *player()->getSettings();
  settings.enableStockInfo(false);
  settings.enableStockInfo(true);
  for (const auto& display : {first, second}) {
    EXPECT_EQ(display->calls, (std::vector<std::string>{"disable", "enable"}));
  }
  EXPECT_TRUE(settings.isStockInfoEnabled());
}

TEST(TipControllerTest, TheDemolitionTipTellsTheShareGivenBackAndPopupsMixInBuildingTips) {
  config().set("wreckage_remains_materials_multiplier", 0.5);
  TipController tips;
  // With a single building tip in the list the next line can expect one exact text. The multiplier
  // 0.5 appears in it as 50%.
  ASSERT_EQ(TipController::BUILDING_TIPS().size(), 1u);
  EXPECT_EQ(tips.getBuildingTip()->get(), "Destroying the building will give you 50% of its construction cost.");
  EXPECT_EQ(tips.getMissionTip()->getKey().rfind("TIP_", 0), 0u);

  // A fixed seed makes the 5000 draws repeat from run to run.
  kelmora::Random::seed(7);
  const int draws = 5000;
  struct Case {
    const char* name;
    std::function<kelmora::LocalizedStringPtr()> tip;
    const TipController::Tips& own;
  };
  const Case cases[] = {
      {"residence", [&] { return tips.getResidenceTip(); }, TipController::RESIDENCE_TIPS()},
      {"production", [&] { return tips.getProductionTip(); }, TipController::PRODUCTION_TIPS()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int building = 0;
    std::map<std::string, int> seen;
    for (int i = 0; i < draws; ++i) {
      auto tip = c.tip();
      ASSERT_TRUE(tip);
      // Compares pointers, not texts: the popup must hand out the very tip object held in the
      // building list.
      if (tip == TipController::BUILDING_TIPS().front()) ++building;
      else ++seen[tip->getKey()];
    }
    // With 5000 draws the standard deviation of the share is at most about 0.007, so 0.02 leaves
    // almost three of them on either side.
    EXPECT_NEAR(double(building) / draws, TipController::BUILDING_TIP_CHANCE, 0.02);
    // Every tip of the popup's own list comes up.
    EXPECT_EQ(seen.size(), c.own.size());
  }
}

}  // namespace
}  // namespace korvane::test
