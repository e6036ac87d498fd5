// Building icons as the shop and the popups lay them out: the first skeleton of the first
// footprint, scaled to the footprint's larger side, in a panel of "ui" units.
#include "game/ui/hud/IconLoader.h"

#include <gtest/gtest.h>

#include "game/core/config/GameConfig.h"
#include "game/colony/ColonyBundle.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane::test {
namespace {

using kelmora::Value;

TEST(IconLoader, ABuildingIconIsItsFirstSkeletonScaledToItsFootprint) {
  loadGameConfiguration(sourceBundle());
  kelmora::config()["buildings"].set("tall_test", Value::record({{"rotations", Value::list({Value::record(
      {{"size", Value::list({2, 4})}, {"layers", Value::list({Value::record({{"spine", Value::record({
          {"file", "buildings/test/tall.json"}, {"animations", Value::record({{"idle", "idle_loop"}})}})}})})}})})}}));
  struct Case {
    const char* id;
    double factor;
    const char* file;  // nullptr: no skeleton
    double scale;
    const char* idle;
  };
  const Case cases[] = {
      {"garage", 1, "buildings/other/garage/garage.json", 4.0 / 6, "idle"},
      {"garage", 1.5, "buildings/other/garage/garage.json", 1, "idle"},
      {"main_warehouse", 1, "buildings/other/main_warehouse/main_warehouse.json", 0.4, "idle"},
      {"tall_test", 1, "buildings/test/tall.json", 0.5, "idle_loop"},
      {"sand_road", 1, nullptr, 0, nullptr},
  };
  IconLoader loader;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " x" + std::to_string(c.factor));
    const Value icon = loader.getBuildingIcon(c.id, Value(), 7, Value::list({10, -20}), c.factor);
    EXPECT_EQ(icon["id"], Value("spine_icon"));
    EXPECT_EQ(icon["priority"], Value(7));
    EXPECT_EQ(icon["pos"][2], Value(-20));
    EXPECT_EQ(icon["size"][1], Value(540));
    EXPECT_EQ(icon["size"][2], Value(610));
    EXPECT_EQ(icon["scaler"], Value("ui")) << "sizes and the skeleton scale are ui units";
    if (!c.file) {
      EXPECT_TRUE(icon["spine"].isNil());
      continue;
    }
    EXPECT_EQ(icon["spine"]["file"], Value(c.file));
    EXPECT_NEAR(icon["spine"]["scale"].asNumber(), c.scale, 1e-12);
    EXPECT_EQ(icon["spine"]["animations"]["idle"], Value(c.idle));
  }
}

}  // namespace
}  // namespace korvane::test
