// The whole current set played through on the started game from a new colony, quest by quest,
// until every quest is completed. On the way: the places that completions free
// and the quests announced in them, the triggers the colony-growth quests leave set, and the
// gates the colony reaches out of the chains' order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CurrentSetDriver.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The set's quests in an order its gates allow: the set's order, with the food chain from the
// butchery on.
const std::vector<std::string>& playOrder() {
  static const std::vector<std::string> ids = {
      "mission_new_home", "mission_friends_and_neighbours", "mission_house1", "mission_house1_2", "mission_veggie",
      "mission_power", "mission_water", "mission_dust", "mission_blocks", "mission_roads", "mission_helpinghands",
      "mission_fruits", "mission_titanium", "mission_low_power", "mission_check_settings", "mission_titanium_smeltery",
      "mission_grains", "mission_shipyard", "mission_food_and_cells", "mission_fusion_cells", "mission_merchant",
      "mission_expand", "mission_back_in_action", "mission_spacestation", "mission_beer", "mission_logistics",
      "mission_engineeringneeds", "mission_engineeringhousing", "mission_scienceneeds", "mission_messagehome",
      "mission_extraterrestrial_knowledge", "mission_sciencehousing", "mission_aliens", "mission_war", "mission_silicon",
      "mission_acid", "mission_copper", "mission_salvaging1", "mission_salvaging2", "mission_salvaging3",
      "mission_jumpdrive1", "mission_jumpdrive2", "missions_butchery", "mission_restaurant", "mission_bakery",
      "mission_juice_factory", "mission_winery", "mission_coffee_house", "mission_pizzeria", "mission_cable",
      "mission_electronics", "mission_battery_factory", "mission_car_factory", "mission_glass", "mission_computer",
      "mission_blaster_factory"};
  return ids;
}

TEST(CurrentSetWholeRun, EveryQuestIsCompletedFromANewColony) {
  CurrentSetDriver d;
  auto announced = std::make_shared<Announcements>();
  kelmora::Events::instance().addEventHandler(announced, {kelmora::AchievementService::EVENTS::NewQuest});
  ASSERT_EQ(d.quests().getCurrentQuestIds(), std::vector<std::string>{"mission_new_home"}) << "a new colony";

  for (const auto& id : playOrder()) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(d.quests().getQuest(id)) << id << " is not a quest of the set";
    // Reached out of the chains' order: a small hive before the beer quest, a copper mine before
    // the copper quest, a juice factory before its quest is claimed, and the car factory's quest
    // waiting for a parts factory.
    if (id == "mission_beer") {
      EXPECT_FALSE(d.isCurrent("mission_aliens"));
      d.discover("small_hive");
      d.seconds(6);
      EXPECT_TRUE(d.isCurrent("mission_aliens")) << "before the beer quest";
    }
    if (id == "mission_silicon") {
      for (const char* object : {"silicon_mine", "acid_pump"}) d.discover(object);
      d.build("copper_mine");
      d.seconds(6);
      EXPECT_TRUE(d.isCurrent("mission_cable")) << "a copper mine before the copper quest";
      EXPECT_FALSE(d.isCurrent("mission_copper"));
      d.discover("copper_mine");
    }
    if (id == "mission_salvaging1") d.tech().unlockMissionTech("short_on_collectible");
    if (id == "mission_jumpdrive1") {
      // Houses up to the colony's 24th construction, then the 25th.
      while (d.ledger().getTotalNumConstructedBuildings() < 24) d.build("house_1");
      d.seconds(6);
      EXPECT_FALSE(d.isCurrent(id)) << "24 constructions";
      d.build("house_1");
      d.seconds(6);
      EXPECT_TRUE(d.isCurrent(id)) << "the 25th construction";
    }
    if (id == "mission_juice_factory") {
      // The engineers' needs put up a juice factory long before: its quest starts at its speech,
      // and the winery's quest came without it.
      ASSERT_TRUE(d.isCurrent(id));
      EXPECT_EQ(d.currentStep(id)["id"], Value("speech_popup"));
      EXPECT_TRUE(d.isCurrent("mission_winery")) << "the winery's quest before the juice quest's claim";
    }
    if (id == "mission_car_factory") {
      d.seconds(6);
      EXPECT_FALSE(d.isCurrent(id)) << "no parts factory yet";
      d.build("parts_factory");
    }

    const auto slots = d.quests().getCurrentQuestIds();
    const std::size_t heard = announced->entries.size();
    d.complete(id);
    if (!d.isCompleted(id)) return;

    // A completion frees its place for the first quest it opens, which is announced there.
    if (id == "mission_grains" || id == "mission_fusion_cells") {
      const int freed = static_cast<int>(std::find(slots.begin(), slots.end(), id) - slots.begin());
      ASSERT_GT(announced->entries.size(), heard);
      EXPECT_EQ(announced->entries[heard].quest, id == "mission_grains" ? "mission_shipyard" : "mission_merchant");
      EXPECT_EQ(announced->entries[heard].slot, freed);
    }
    if (id == "mission_fusion_cells") {
      // The merchant first, then the beer quest; the expansion and the return to action after it.
      const auto& current = d.quests().getCurrentQuestIds();
      const auto at = [&](const char* quest) { return std::find(current.begin(), current.end(), quest) - current.begin(); };
      EXPECT_LT(at("mission_beer"), at("mission_expand"));
      EXPECT_LT(at("mission_beer"), at("mission_back_in_action"));
      EXPECT_LT(at("mission_back_in_action"), static_cast<long>(current.size()));
    }
    // The triggers the colony-growth quests leave set.
    if (id == "mission_beer") {
      EXPECT_EQ(d.player().getPermanentTrigger("can_show_dynamic_hints"), Value(true));
      EXPECT_EQ(d.player().getPermanentTrigger("disable_powerplant_extensions"), Value(false));
    }
    if (id == "mission_engineeringhousing") EXPECT_EQ(d.player().getPermanentTrigger("can_upgrade_residence"), Value(true));

    // The jump drive's quest opens with the colony's 25th construction, wherever the line stands.
    d.seconds(6);
    if (d.ledger().getTotalNumConstructedBuildings() < 25) {
      EXPECT_FALSE(d.isCurrent("mission_jumpdrive1") || d.isCompleted("mission_jumpdrive1"));
    } else {
      EXPECT_TRUE(d.isCurrent("mission_jumpdrive1") || d.isCompleted("mission_jumpdrive1"));
    }
  }
  std::vector<std::string> open;
  for (const auto& id : playOrder()) {
    if (!d.isCompleted(id)) open.push_back(id);
  }
  EXPECT_TRUE(open.empty()) << open.size() << " quests not completed, the first " << (open.empty() ? "" : open[0]);
  EXPECT_TRUE(d.quests().getCurrentQuestIds().empty());
}

}  // namespace
}  // namespace korvane::test
