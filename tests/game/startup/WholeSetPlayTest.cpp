// The whole current quest set played from a new game on one colony: every quest completed in turn
// on the real quest engine, tutorial wrapper, game controller, player, tech tree and ledger, the
// gates of the chains reached as a player reaches them.
#include <gtest/gtest.h>

#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "QuestDriver.h"

namespace korvane::test {
namespace {

using kelmora::Value;

struct WholeSetPlay : QuestDriver {
  // The quests from which on every level is claimed through the quest.
  std::string claimThroughQuestsFrom;
  bool claimingThroughQuests = false;
  std::shared_ptr<Announcements> announced = std::make_shared<Announcements>();

  void SetUp() override {
    QuestDriver::SetUp();
    if (IsSkipped()) return;
    kelmora::Events::instance().addEventHandler(announced, {kelmora::AchievementService::EVENTS::NewQuest});
  }
  void TearDown() override {
    kelmora::Events::instance().removeEventHandler(announced);
    QuestDriver::TearDown();
  }

  Value trigger(const std::string& name) { return player()->getPermanentTrigger(name); }
  double constructions() { return ledger().getTotalNumConstructedBuildings(); }

  // Plays each quest in turn once it is current (a refill may come first); `each` looks at the
  // quest before every act, with its id and the step about to be met.
  void playAll(const std::vector<std::string>& ids, const std::function<void(const std::string&, int)>& each = nullptr) {
    for (const auto& id : ids) {
      SCOPED_TRACE(id);
      for (int i = 0; i < 12 && !isCurrent(id) && !isCompleted(id); ++i) seconds(0.5);
      if (id == claimThroughQuestsFrom) claimingThroughQuests = true;
      if (claimingThroughQuests) engineClaims.insert(id);
      play(id, [&](int step) {
        // The jump drive's quest waits for the colony's 25th construction, wherever it stands.
        if (constructions() < 25) EXPECT_FALSE(isCurrent("mission_jumpdrive1")) << constructions() << " constructions";
        if (each) each(id, step);
      });
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(WholeSetPlay, ANewGameCompletesEveryQuestOfTheSet) {
  announcedDrops = {"transam"};
  // The missions popup's claim takes no finger under the beer quest's speech (the expansion, as in
  // the ship's story) and from the station's quest on, once the colony has been loaded again from
  // the space map: those levels are claimed through the quest.
  engineClaims = {"mission_expand"};
  claimThroughQuestsFrom = "mission_spacestation";
  reportedBuildings = {"silicon_mine", "acid_pump", "copper_mine"};
  startAfter({}, {}, Value());
  ASSERT_EQ(quests().getCurrentQuestIds(), (std::vector<std::string>{"mission_new_home"}));
  playAll({"mission_new_home", "mission_friends_and_neighbours", "mission_house1", "mission_house1_2", "mission_veggie",
           "mission_power", "mission_water", "mission_dust", "mission_blocks", "mission_roads", "mission_helpinghands",
           "mission_fruits", "mission_titanium", "mission_low_power", "mission_check_settings",
           "mission_titanium_smeltery"});
  if (HasFatalFailure()) return;

  // The ship's repair is announced in the place that the grain farm's quest leaves.
  const int grainsSlot = slotOf("mission_grains");
  ASSERT_GE(grainsSlot, 0);
  playAll({"mission_grains"});
  auto announcedAt = [this](const std::string& id, std::size_t from) {
    for (std::size_t i = from; i < announced->entries.size(); ++i) {
      if (announced->entries[i].quest == id) return static_cast<int>(i);
    }
    return -1;
  };
  const int shipyard = announcedAt("mission_shipyard", 0);
  ASSERT_GE(shipyard, 0) << "the repair is announced as a new quest";
  EXPECT_EQ(announced->entries[shipyard].slot, grainsSlot);
  playAll({"mission_shipyard", "mission_food_and_cells"});
  if (HasFatalFailure()) return;

  // A hive found before the beer quest opens the alien quest at once, with its 40 blasters.
  const double blasters = ledger().getNumItems("blaster");
  discover("small_hive");
  for (int i = 0; i < 12 && !isCurrent("mission_aliens"); ++i) seconds(0.5);
  EXPECT_TRUE(isCurrent("mission_aliens"));
  EXPECT_FALSE(isCurrent("mission_beer") || isCompleted("mission_beer"));
  EXPECT_EQ(ledger().getNumItems("blaster"), blasters + 40);
  playAll({"mission_aliens"});

  // The merchant's quest is announced in the place that the fusion cells' quest leaves; the beer
  // quest comes next, then the other quests that the completion opened.
  const int fusionSlot = slotOf("mission_fusion_cells");
  ASSERT_GE(fusionSlot, 0);
  const std::size_t before = announced->entries.size();
  playAll({"mission_fusion_cells"});
  for (int i = 0; i < 12 && announced->entries.size() == before; ++i) seconds(0.5);
  ASSERT_GT(announced->entries.size(), before);
  EXPECT_EQ(announced->entries[before].quest, "mission_merchant");
  EXPECT_EQ(announced->entries[before].slot, fusionSlot);
  EXPECT_EQ(slotOf("mission_merchant"), fusionSlot);
  EXPECT_GT(slotOf("mission_beer"), slotOf("mission_merchant"));
  for (const char* later : {"mission_expand", "mission_back_in_action"}) EXPECT_GT(slotOf(later), slotOf("mission_beer")) << later;

  playAll({"mission_merchant", "mission_expand", "mission_back_in_action", "mission_spacestation"});
  // The beer quest's last dialogue of level 1 allows the generator's extensions again.
  playAll({"mission_beer"}, [this](const std::string&, int step) {
    if (quest("mission_beer")->getCurrentLevelNumber() != 1) return;
    EXPECT_EQ(trigger("disable_powerplant_extensions").truthy(), step < 3) << "level 1 step " << step;
    if (step == 3) EXPECT_EQ(trigger("can_show_dynamic_hints"), Value(true));
  });
  playAll({"mission_logistics"});
  EXPECT_GE(constructions(), 25);
  EXPECT_TRUE(isCurrent("mission_jumpdrive1")) << "open since the 25th construction, far from its own chain";

  // The food chain first: a winery's quest opens with the juice factory, before the juice quest is
  // claimed.
  playAll({"missions_butchery", "mission_restaurant", "mission_bakery"});
  playAll({"mission_juice_factory"}, [this](const std::string&, int step) {
    if (step != 2) return;
    seconds(5.5);
    EXPECT_TRUE(isCurrent("mission_winery")) << "the juice factory stands";
    EXPECT_FALSE(isCompleted("mission_juice_factory"));
  });
  playAll({"mission_winery", "mission_coffee_house", "mission_pizzeria", "mission_computer"});
  // The engineers' needs stand already: the quest ends with its dialogue.
  EXPECT_TRUE(trigger("can_upgrade_residence").isNil());
  playAll({"mission_engineeringneeds"}, [this](const std::string&, int step) {
    EXPECT_EQ(step, 1) << "the standing bakery, juice factory and restaurant finish the needs";
  });
  playAll({"mission_engineeringhousing"}, [this](const std::string&, int step) {
    EXPECT_EQ(trigger("can_upgrade_residence"), step >= 1 ? Value(true) : Value()) << "step " << step;
  });
  playAll({"mission_scienceneeds", "mission_messagehome", "mission_extraterrestrial_knowledge", "mission_sciencehousing",
           "mission_war"});
  if (HasFatalFailure()) return;

  // A copper mine before the copper quest opens the cable quest.
  build("copper_mine");
  for (int i = 0; i < 12 && !isCurrent("mission_cable"); ++i) seconds(0.5);
  EXPECT_TRUE(isCurrent("mission_cable"));
  EXPECT_FALSE(isCurrent("mission_copper") || isCompleted("mission_copper"));
  playAll({"mission_cable"});
  discover("silicon_mine");
  discover("acid_pump");
  discover("copper_mine");
  // A silicon mine completed while the opening dialogue runs does not count.
  playAll({"mission_silicon"}, [this](const std::string&, int step) {
    if (step == 1) build("silicon_mine");
    if (step == 2) EXPECT_EQ(progress("mission_silicon"), (std::pair<double, double>{0, 1}));
  });
  playAll({"mission_acid", "mission_copper", "mission_glass", "mission_electronics", "mission_battery_factory",
           "mission_blaster_factory"});
  // The car factory's quest waits for a parts factory, which no quest asks for.
  seconds(5.5);
  EXPECT_FALSE(isCurrent("mission_car_factory")) << "no parts factory yet";
  construct("parts_factory");
  playAll({"mission_car_factory"});
  tech().unlockMissionTech("short_on_collectible");
  playAll({"mission_salvaging1", "mission_salvaging2"});
  // The launch that ended the second salvaging quest does not count for the third.
  for (int i = 0; i < 12 && !isCurrent("mission_salvaging3"); ++i) seconds(0.5);
  ASSERT_TRUE(isCurrent("mission_salvaging3"));
  EXPECT_EQ(progress("mission_salvaging3"), (std::pair<double, double>{0, 5}));
  playAll({"mission_salvaging3", "mission_jumpdrive1", "mission_jumpdrive2"});
  for (const auto& [id, record] : kelmora::config()["quests"]["achievements"].asTable()->entries()) {
    EXPECT_TRUE(isCompleted(id.asString())) << id.asString();
  }
}

}  // namespace
}  // namespace korvane::test
