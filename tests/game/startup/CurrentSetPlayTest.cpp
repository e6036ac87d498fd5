// The current set's colony growth, discoveries, expeditions and production chains played on the
// started game (the real quest engine, tutorial steps, dialogue box, player, tech tree and
// ledger), from loads in which the quests before them are completed. On the way it checks what
// the data decides: the triggers the quests leave set, the gates that open out of the chains'
// order, the places that completions free, and the counts that start only with their step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QuestDriver.h"
#include "game/ui/popups/QuestsPopup.h"
#include "support/Screenshot.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The quests of the set before the colony's growth, up to and without `last` when it is given.
std::vector<std::string> questsBefore(const std::string& last = "") {
  static const std::vector<std::string> ids = {
      "mission_new_home", "mission_friends_and_neighbours", "mission_house1", "mission_house1_2", "mission_veggie",
      "mission_power", "mission_water", "mission_dust", "mission_blocks", "mission_roads", "mission_helpinghands",
      "mission_fruits", "mission_titanium", "mission_low_power", "mission_check_settings", "mission_titanium_smeltery",
      "mission_grains", "mission_shipyard", "mission_food_and_cells", "mission_fusion_cells", "mission_merchant",
      "mission_expand", "mission_back_in_action", "mission_spacestation"};
  std::vector<std::string> out;
  for (const auto& id : ids) {
    if (id == last) break;
    out.push_back(id);
  }
  return out;
}

struct CurrentSetPlay : QuestDriver {
  Value trigger(const std::string& name) { return player()->getPermanentTrigger(name); }
  // The step kind the quest's current level runs now.
  std::string kindOf(const std::string& id) const { return currentStep(id)["id"].asString("done"); }
};

TEST_F(CurrentSetPlay, ColonyGrowthRunsFromTheWorkshopToTheInstitute) {
  QuestDriver& d = *this;
  d.loadCompleted(questsBefore());
  d.seconds(1);
  ASSERT_TRUE(d.isCurrent("mission_beer")) << "the first refill after the fusion cells quest";

  // Level 1's last dialogue allows the generator's extensions again; an extension completed
  // before level 1 is claimed already counts for level 2.
  EXPECT_TRUE(trigger("can_show_dynamic_hints").isNil());
  d.playStep(d.currentStep("mission_beer"));
  d.seconds(0.5);
  d.playStep(d.currentStep("mission_beer"));
  d.seconds(0.5);
  ASSERT_EQ(kindOf("mission_beer"), "speech_popup");
  d.playStep(d.currentStep("mission_beer"));
  d.seconds(0.5);
  EXPECT_EQ(trigger("can_show_dynamic_hints"), Value(true));
  EXPECT_EQ(trigger("disable_powerplant_extensions"), Value(false));
  auto beer = d.quests().getQuest("mission_beer");
  ASSERT_TRUE(beer->isClaimable());
  d.build("power_extension");
  beer->claim();
  EXPECT_EQ(beer->getCurrentLevelNumber(), 2);
  EXPECT_TRUE(beer->getCurrentLevel()->getTask()->getProgress().first >= 1) << "the extension already counted";
  d.complete("mission_beer");
  EXPECT_TRUE(d.tech().isUnlocked("brewery_tech"));
  EXPECT_TRUE(d.tech().isUnlocked("logistics_tech"));

  d.complete("mission_logistics");
  EXPECT_TRUE(d.tech().isUnlocked("ftue")) << "the meat farm's and the parts factory's tech";

  // A colony with a bakery, a juice factory and a restaurant standing finishes the needs as soon
  // as the dialogue ends.
  for (const char* id : {"bakery", "juice_factory", "restaurant"}) d.build(id);
  EXPECT_TRUE(trigger("can_upgrade_residence").isNil());
  d.playStep(d.currentStep("mission_engineeringneeds"));
  d.seconds(1);
  EXPECT_TRUE(d.quests().getQuest("mission_engineeringneeds")->isClaimable());
  d.complete("mission_engineeringneeds");
  ASSERT_TRUE(d.isCurrent("mission_engineeringhousing"));
  EXPECT_EQ(trigger("can_upgrade_residence"), Value(true)) << "set as the housing dialogue starts";
  d.complete("mission_engineeringhousing");
  d.complete("mission_scienceneeds");
  EXPECT_TRUE(d.tech().isUnlocked("intergalactic_transmitter"));
  EXPECT_TRUE(d.isCurrent("mission_messagehome") && d.isCurrent("mission_sciencehousing"));

  // The transmitter's stages 1 to 9 leave the message waiting; the sixth opens the institute's
  // quest beside it; the tenth ends the wait.
  d.playStep(d.currentStep("mission_messagehome"));
  d.seconds(0.5);
  ASSERT_EQ(kindOf("mission_messagehome"), "wait_for_event");
  for (int stage = 1; stage <= 9; ++stage) {
    d.fire("stage_completed", {Value("intergalactic_transmitter_stage_0" + std::to_string(stage))});
  }
  d.seconds(6);
  EXPECT_EQ(kindOf("mission_messagehome"), "wait_for_event");
  EXPECT_TRUE(d.isCurrent("mission_extraterrestrial_knowledge"));
  d.fire("stage_completed", {Value("intergalactic_transmitter_stage_10")});
  d.seconds(0.5);
  EXPECT_EQ(kindOf("mission_messagehome"), "speech_popup");
  for (const char* id : {"mission_messagehome", "mission_extraterrestrial_knowledge", "mission_sciencehousing"}) {
    d.complete(id);
  }
}

// An alien hive found early opens the alien quest before the beer quest; its speech step hands
// out the 40 blasters each time it starts, also again after a load.
TEST_F(CurrentSetPlay, AHiveFoundEarlyOpensTheAlienWarAtOnce) {
  QuestDriver& d = *this;
  d.loadCompleted(questsBefore("mission_fusion_cells"));
  d.settle();
  d.seconds(6);
  EXPECT_FALSE(d.isCurrent("mission_beer"));
  EXPECT_FALSE(d.isCurrent("mission_aliens"));
  const double before = d.ledger().getNumItems("blaster");
  d.discover("small_hive");
  d.seconds(6);
  ASSERT_TRUE(d.isCurrent("mission_aliens"));
  EXPECT_FALSE(d.isCurrent("mission_beer"));
  EXPECT_EQ(d.ledger().getNumItems("blaster"), before + 40);

  d.reloadQuests();
  d.seconds(1);
  EXPECT_EQ(d.ledger().getNumItems("blaster"), before + 80) << "the restarted speech step hands them out again";

  d.complete("mission_aliens");
  ASSERT_TRUE(d.isCurrent("mission_war"));
  d.complete("mission_war");
  EXPECT_TRUE(d.tech().isUnlocked("space_tech"));
}

// The deposits' quests wait for both the discovery and the logistics quest; a mine completed
// while the opening dialogue runs does not count; the mines' buildings open the industry's
// quests, also when the mine came before its quest.
TEST_F(CurrentSetPlay, DepositsWaitForTheirDiscoveryAndTheLogisticsQuest) {
  QuestDriver& d = *this;
  std::vector<std::string> done = questsBefore();
  done.push_back("mission_beer");
  d.loadCompleted(done);
  d.discover("silicon_mine");
  d.seconds(6);
  EXPECT_FALSE(d.isCurrent("mission_silicon")) << "discovered, but the logistics quest is running";
  d.complete("mission_logistics");
  d.seconds(6);
  EXPECT_TRUE(d.isCurrent("mission_silicon"));
  EXPECT_FALSE(d.isCurrent("mission_acid")) << "completed logistics, but no acid lake discovered";

  // A copper mine before the copper quest: the cable quest opens at the next refill.
  d.build("copper_mine");
  d.seconds(6);
  EXPECT_TRUE(d.isCurrent("mission_cable"));
  EXPECT_FALSE(d.isCurrent("mission_copper"));
  EXPECT_FALSE(d.isCompleted("mission_copper"));

  ASSERT_EQ(kindOf("mission_silicon"), "speech_popup");
  d.build("silicon_mine");
  d.playStep(d.currentStep("mission_silicon"));
  d.seconds(0.5);
  ASSERT_EQ(kindOf("mission_silicon"), "building");
  EXPECT_EQ(d.quests().getQuest("mission_silicon")->getProgress(), (kelmora::AchievementTask::Progress{0, 1}))
      << "the mine completed during the dialogue";
  d.complete("mission_silicon");
  d.seconds(6);
  EXPECT_TRUE(d.isCurrent("mission_glass"));
  EXPECT_TRUE(d.isCurrent("mission_electronics")) << "a silicon and a copper mine";

  d.discover("acid_pump");
  d.discover("copper_mine");
  d.seconds(6);
  for (const char* id : {"mission_acid", "mission_copper", "mission_cable", "mission_glass", "mission_electronics"}) {
    d.complete(id);
  }
  d.seconds(6);
  EXPECT_TRUE(d.isCurrent("mission_battery_factory")) << "an acid pump and a cable factory";
}

// The salvaging quests start with the short-on-collectible answer; the third counts only the
// launches made while it is current. The jump drive's quest comes with the 25th construction.
TEST_F(CurrentSetPlay, ExpeditionsCountTheirOwnLaunchesAndTheJumpDriveComesWithTheTwentyFifthBuilding) {
  QuestDriver& d = *this;
  d.loadCompleted(questsBefore());
  d.settle();
  d.seconds(6);
  EXPECT_FALSE(d.isCurrent("mission_salvaging1"));
  d.tech().unlockMissionTech("short_on_collectible");
  d.seconds(6);
  ASSERT_TRUE(d.isCurrent("mission_salvaging1"));
  d.complete("mission_salvaging1");
  EXPECT_TRUE(d.tech().isUnlocked("expedition_tech"));
  d.complete("mission_salvaging2");
  ASSERT_TRUE(d.isCurrent("mission_salvaging3"));
  EXPECT_EQ(d.quests().getQuest("mission_salvaging3")->getProgress(), (kelmora::AchievementTask::Progress{0, 5}));
  const double scanners = d.ledger().getNumItems("scanner");
  d.complete("mission_salvaging3");
  EXPECT_EQ(d.ledger().getNumItems("scanner"), scanners + 1);

  const double constructed = d.ledger().getTotalNumConstructedBuildings();
  ASSERT_LT(constructed, 24) << "the run starts below the jump drive's count";
  while (d.ledger().getTotalNumConstructedBuildings() < 24) d.build("house_1");
  d.seconds(6);
  EXPECT_FALSE(d.isCurrent("mission_jumpdrive1")) << "24 constructions";
  d.build("house_1");
  d.seconds(6);
  ASSERT_TRUE(d.isCurrent("mission_jumpdrive1")) << "the 25th";
  d.complete("mission_jumpdrive1");
  EXPECT_TRUE(d.tech().isUnlocked("jump_tech"));
  d.complete("mission_jumpdrive2");
}

// The food and industry chains: a winery's quest opens with the juice factory before the juice
// quest is claimed, the coffee house's first level claims itself, and the car factory's quest
// waits for a parts factory that no quest asks for.
// A person looks at build/screenshots/current_set/missions.png: the missions popup over the
// colony, its storyline rows with the chains' titles ("Engineering Needs", "Butchery", "Silicon
// Valley" and the like), each with its placeholder picture, its description and its credit.
TEST_F(CurrentSetPlay, TheProductionChainsOpenByTheirBuildings) {
  QuestDriver& d = *this;
  std::vector<std::string> done = questsBefore();
  done.push_back("mission_beer");
  d.loadCompleted(done);
  d.complete("mission_logistics");
  d.discover("silicon_mine");
  d.seconds(6);
  while (d.readDialogues(6) > 0) {
  }
  auto popup = std::make_shared<QuestsPopup>();
  d.game().setQuestsPopup(popup);
  d.game().getPopupController()->push(popup);
  d.seconds(2);
  EXPECT_FALSE(d.game().getTutorialWrapper()->isShowingDialog());
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("current_set", "missions.png"));
  d.game().getPopupController()->remove(popup);

  d.complete("missions_butchery");
  ASSERT_TRUE(d.isCurrent("mission_restaurant"));
  d.complete("mission_restaurant");
  d.complete("mission_bakery");
  ASSERT_TRUE(d.isCurrent("mission_juice_factory"));
  EXPECT_FALSE(d.isCurrent("mission_winery"));
  d.build("juice_factory");
  d.seconds(6);
  EXPECT_TRUE(d.isCurrent("mission_winery"));
  EXPECT_FALSE(d.isCompleted("mission_juice_factory")) << "its quest not yet claimed";
  d.complete("mission_juice_factory");
  d.complete("mission_winery");

  auto coffee = d.quests().getQuest("mission_coffee_house");
  d.build("coffee_farm");
  d.seconds(1);
  d.playStep(d.currentStep("mission_coffee_house"));
  d.seconds(1);
  EXPECT_EQ(coffee->getCurrentLevelNumber(), 2) << "level 1 has no reward: it is claimed without the player";
  d.complete("mission_coffee_house");
  d.seconds(6);
  EXPECT_TRUE(d.isCurrent("mission_pizzeria") && d.isCurrent("mission_computer"));
  for (const char* id : {"mission_pizzeria", "mission_computer"}) d.complete(id);

  d.discover("copper_mine");
  d.discover("acid_pump");
  d.seconds(6);
  for (const char* id : {"mission_copper", "mission_acid", "mission_cable", "mission_battery_factory"}) d.complete(id);
  d.seconds(6);
  EXPECT_TRUE(d.isCurrent("mission_blaster_factory"));
  EXPECT_FALSE(d.isCurrent("mission_car_factory")) << "no parts factory yet";
  d.build("parts_factory");
  d.seconds(6);
  ASSERT_TRUE(d.isCurrent("mission_car_factory"));
  d.complete("mission_car_factory");
  d.complete("mission_blaster_factory");
}

}  // namespace
}  // namespace korvane::test
