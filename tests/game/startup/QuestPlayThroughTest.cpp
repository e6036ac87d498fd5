// The current quest set played on the whole game from the colony's first house to its space
// station, and what the played quests leave behind: the build shop's restriction, the HUD
// buttons, the player's triggers, the quests opened side by side, the saves, and the merchant.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/startup/QuestDriver.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/ui/hud/shop/ShopController.h"

namespace korvane::test {
namespace {

using kelmora::Value;

const std::vector<std::string> OPENING = {"mission_new_home", "mission_friends_and_neighbours"};
// What the opening quests leave set: the crash, the first battle, the space map's home button.
const std::vector<std::string> OPENING_TRIGGERS = {"crashed_ship", "finished_ftue_batle", "first_space_fight"};
Value openingHud() {
  return Value::record({{"boost_button", false}, {"build_button", false}, {"dailygoals_button", false},
                        {"home_button", true}, {"leaderboards_button", false}, {"marketplace_button", false},
                        {"merchant_button", false}, {"missions_button", false}, {"social_button", false},
                        {"space_button", false}, {"spacecraft_button", false}});
}

const std::vector<std::string> COLONY_BASICS = {
    "mission_house1", "mission_house1_2", "mission_veggie", "mission_power", "mission_water", "mission_dust",
    "mission_blocks", "mission_roads", "mission_helpinghands", "mission_fruits", "mission_titanium",
    "mission_low_power", "mission_check_settings", "mission_titanium_smeltery", "mission_grains"};

struct QuestPlayThrough : QuestDriver {
  ShopController& shop() { return *game().getShopController(); }
  bool trigger(const char* name) { return player()->getPermanentTrigger(name).truthy(); }
  bool hud(const char* flag) { return game().getUIState()[flag].truthy(); }
  std::vector<std::string> current() const { return quests().getCurrentQuestIds(); }
};

// The colony basics in the set's order, each met through the game: the restriction of the build
// shop moves from building to building and is lifted after the block factory; the power
// generators can be extended only between the titanium mine and the one extension; two quests
// open at once after the block factory and after the extension.
TEST_F(QuestPlayThrough, TheColonyBasicsLeaveTheShopTheHudAndTheTriggersAsTheStoryGoesOn) {
  startAfter(OPENING, OPENING_TRIGGERS, openingHud());
  ASSERT_EQ(current(), (std::vector<std::string>{"mission_house1"}));
  EXPECT_EQ(game().getUIState()["home_button"], Value(true));

  // Quest, step about to be met -> the one building the shop offers then (none once the count
  // stands) and one it refuses.
  struct Offer {
    const char* quest;
    int step;
    const char* offered;
    const char* refused;
  };
  const Offer offers[] = {
      {"mission_house1", 8, "oxygen_generator", "house_1"},
      {"mission_house1", 9, nullptr, "oxygen_generator"},
      {"mission_house1_2", 3, "house_1", "oxygen_generator"},
      {"mission_house1_2", 8, "house_1", "veggie_farm"},
      {"mission_veggie", 1, nullptr, "house_1"},
      {"mission_veggie", 2, "veggie_farm", "power_generator"},
      {"mission_power", 2, "power_generator", "water_generator"},
      {"mission_water", 2, "water_generator", "dust_collector"},
      {"mission_dust", 2, "dust_collector", "block_factory"},
      {"mission_blocks", 1, "block_factory", "house_1"},
  };
  int offersSeen = 0;
  // Quest, step about to be met (its settings applied) -> whether power generators may be extended.
  const std::vector<std::pair<std::pair<const char*, int>, bool>> extensible = {
      {{"mission_power", 1}, true},    {{"mission_power", 2}, false},     {{"mission_titanium", 2}, false},
      {{"mission_titanium", 3}, true}, {{"mission_low_power", 2}, true},  {{"mission_low_power", 3}, false},
      {{"mission_titanium_smeltery", 1}, false}};
  int extensibleSeen = 0;
  for (const auto& id : COLONY_BASICS) {
    SCOPED_TRACE(id);
    if (id == "mission_roads") {
      EXPECT_TRUE(isCurrent("mission_roads") && isCurrent("mission_helpinghands")) << "both open after the blocks";
    }
    if (id == "mission_check_settings") {
      EXPECT_TRUE(isCurrent("mission_check_settings") && isCurrent("mission_titanium_smeltery"))
          << "both open after the extension";
    }
    play(id, [&](int step) {
      for (const auto& o : offers) {
        if (id != o.quest || step != o.step) continue;
        ++offersSeen;
        if (o.offered) EXPECT_TRUE(shop()._isItemAllowed(o.offered)) << o.quest << " step " << step << " offers " << o.offered;
        EXPECT_FALSE(shop()._isItemAllowed(o.refused)) << o.quest << " step " << step << " refuses " << o.refused;
      }
      for (const auto& [at, open] : extensible) {
        if (id != at.first || step != at.second) continue;
        ++extensibleSeen;
        EXPECT_EQ(trigger("disable_powerplant_extensions"), !open) << at.first << " step " << step;
        if (auto generator = std::dynamic_pointer_cast<colony::Powerplant>(objectById("power_generator"))) {
          EXPECT_EQ(generator->canExtend(), open) << "the generator itself, " << at.first << " step " << step;
        }
      }
    });
    if (id == "mission_blocks") EXPECT_FALSE(shop().areRestrictionsEnabled()) << "lifted by the block factory's quest";
  }
  EXPECT_EQ(offersSeen, static_cast<int>(std::size(offers))) << "every restriction was looked at";
  EXPECT_EQ(extensibleSeen, static_cast<int>(extensible.size()));

  for (const char* on : {"build_button", "home_button", "missions_button", "social_button"}) EXPECT_TRUE(hud(on)) << on;
  for (const char* off : {"boost_button", "dailygoals_button", "leaderboards_button", "marketplace_button",
                          "merchant_button", "space_button", "spacecraft_button"}) {
    EXPECT_FALSE(hud(off)) << off;
  }
  for (const char* set : {"not_delayed_quest_open", "can_have_collectables_packs_trigger", "can_show_dynamic_hints",
                          "disable_powerplant_extensions"}) {
    EXPECT_TRUE(trigger(set)) << set;
  }
  auto& tree = *player()->getTechTree();
  for (const char* tech : {"house_tech", "veggie_farm_tech", "power_generator_tech", "water_generator_tech",
                           "dust_collector_tech", "block_factory_tech", "mission_blocks_tech", "mission_roads_tech",
                           "fruit_farm_tech", "titanium_mine_tech", "titanium_smeltery_tech", "grain_farm_tech"}) {
    EXPECT_TRUE(tree.isUnlocked(tech)) << tech;
  }
  EXPECT_TRUE(isCurrent("mission_shipyard")) << "the ship's repair follows the grain farm";
}

}  // namespace
}  // namespace korvane::test
