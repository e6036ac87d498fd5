// The whole current quest set played from a new game on one colony: every quest completed in turn
// on the real quest engine, tutorial wrapper, game controller, player, tech tree and ledger, the
// gates of the chains reached as a player reaches them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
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
  // The missions popup's claim takes no finger after the designer (the repair, as in the ship's
  // story), under the beer quest's speech (the expansion) and from the station's quest on, once
  // the colony has been loaded again from the space map: those levels are claimed through the
  // quest.
  engineClaims = {"mission_shipyard", "mission_expand"};
  claimThroughQuestsFrom = "mission_spacestation";
  reportedBuildings = {"silicon_mine", "acid_pump", "copper_mine"};
  startAfter({}, {}, Value());
  ASSERT_EQ(quests().getCurrentQuestIds(), (std::vector<std::string>{"mission_new_home"}));
  playAll({"mission_new_home", "mission_friends_and_neighbours", "mission_house1", "mission_house1_2", "mission_veggie",
           "mission_power", "mission_water", "mission_dust", "mission_blocks", "mission_roads", "mission_helpinghands",
           "mission_fruits", "mission_titanium", "mission_low_power", "mission_check_settings",
           "mission_titanium_smeltery", "mission_grains", "mission_shipyard"});
  if (HasFatalFailure()) return;
  discover("small_hive");
  playAll({"mission_aliens", "mission_food_and_cells", "mission_fusion_cells", "mission_merchant", "mission_expand",
           "mission_back_in_action", "mission_spacestation", "mission_beer", "mission_logistics", "missions_butchery",
           "mission_restaurant", "mission_bakery", "mission_juice_factory", "mission_winery", "mission_coffee_house",
           "mission_pizzeria", "mission_computer", "mission_engineeringneeds", "mission_engineeringhousing",
           "mission_scienceneeds", "mission_messagehome", "mission_extraterrestrial_knowledge",
           "mission_sciencehousing", "mission_war"});
  if (HasFatalFailure()) return;
  build("copper_mine");
  playAll({"mission_cable"});
  discover("silicon_mine");
  discover("acid_pump");
  discover("copper_mine");
  playAll({"mission_silicon", "mission_acid", "mission_copper", "mission_glass", "mission_electronics",
           "mission_battery_factory", "mission_blaster_factory"});
  construct("parts_factory");
  playAll({"mission_car_factory"});
  tech().unlockMissionTech("short_on_collectible");
  playAll({"mission_salvaging1", "mission_salvaging2", "mission_salvaging3", "mission_jumpdrive1", "mission_jumpdrive2"});
  for (const auto& [id, record] : kelmora::config()["quests"]["achievements"].asTable()->entries()) {
    EXPECT_TRUE(isCompleted(id.asString())) << id.asString();
  }
}

}  // namespace
}  // namespace korvane::test
