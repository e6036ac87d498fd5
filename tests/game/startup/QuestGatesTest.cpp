// The features that other code gates on a quest of the current set, one row each: on the started
// game the quest is played to its completion from a load in which the quests before it are
// completed, and the feature reads closed before and open after.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QuestDriver.h"
#include "game/colony/buildings/Residence.h"
#include "game/core/AdsController.h"
#include "game/space/CampaignMissionFinishedPopup.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SyncRequests.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/QuestsPopup.h"

namespace korvane::test {
namespace {

using kelmora::Value;

// The set's quests in its order, each with the quests that must be completed before it.
const std::vector<std::string>& setOrder() {
  static const std::vector<std::string> ids = {
      "mission_new_home", "mission_friends_and_neighbours", "mission_house1", "mission_house1_2", "mission_veggie",
      "mission_power", "mission_water", "mission_dust", "mission_blocks", "mission_roads", "mission_helpinghands",
      "mission_fruits", "mission_titanium", "mission_low_power", "mission_check_settings", "mission_titanium_smeltery",
      "mission_grains", "mission_shipyard", "mission_food_and_cells", "mission_fusion_cells", "mission_merchant",
      "mission_expand", "mission_back_in_action", "mission_spacestation", "mission_beer", "mission_logistics",
      "mission_engineeringneeds", "mission_engineeringhousing", "mission_scienceneeds"};
  return ids;
}
std::vector<std::string> before(const std::string& quest) {
  std::vector<std::string> out;
  for (const auto& id : setOrder()) {
    if (id == quest) break;
    out.push_back(id);
  }
  return out;
}

struct GateRow {
  const char* quest;
  const char* feature;
  // The quest is played through the game's screens (the ship's wreck, the designer and the naming
  // popup) rather than with its events fired as its record names them.
  bool throughTheGame;
  // What the feature shows now: true once the quest has opened it.
  std::function<bool(QuestDriver&)> open;
};

const std::vector<GateRow>& gateRows() {
  static const std::vector<GateRow> rows = {
      {"mission_friends_and_neighbours", "the won campaign mission's window stops looping the first-mission hint",
       false, [](QuestDriver&) {
         auto window = std::make_shared<CampaignMissionFinishedPopup>();
         window->initialize(true, false, 3, 0, CampaignMissionFinishedPopup::RewardConfig(std::vector<MissionRewardTier>{}));
         const bool hint = window->playsMissionHint();
         window->hide();
         return !hint;
       }},
      {"mission_house1", "the missions button opens the missions popup at once, not a tenth of a second later",
       false, [](QuestDriver& d) {
         d.game().setQuestsPopup(nullptr);
         // The button's own action: like the designer's tabs, the bottom HUD's buttons take no
         // finger on this headless window.
         d.game().getHudController()->getMainBottomHud()->getBuildMenuController()->onMissionsTap();
         const bool atOnce = d.game().getQuestsPopup() != nullptr;
         d.seconds(0.5);
         auto popup = d.game().getQuestsPopup();
         EXPECT_TRUE(popup) << "the touch opened the popup";
         if (auto missions = std::dynamic_pointer_cast<QuestsPopup>(popup)) missions->close();
         d.tick(2);
         return atOnce;
       }},
      {"mission_fruits", "the build shop shows buildings not yet unlocked as disabled cards",
       false, [](QuestDriver& d) {
         auto shop = d.game().getShopController();
         shop->_setTab(Value("production"));
         shop->_setTab(Value("food"));
         return !shop->getLockedItems().empty();
       }},
      {"mission_shipyard", "the colony's goods report goes to the server with the day's timestamp",
       true, [](QuestDriver& d) {
         d.player()->getShip()->getConfig().set("name", Value("Korvane Pioneer"));
         d.server->sent.clear();
         d.fire(SyncRequests::EVENTS::TIMESTAMP_UPDATED, {Value::record({{"date_ts", 1767052800}})});
         d.tick();
         return !d.server->sentOf("logColonyGoods").empty();
       }},
      {"mission_fusion_cells", "the merchant's ship stands on the colony map",
       false, [](QuestDriver& d) {
         for (const auto& object : d.game().getMapObjects()) {
           if (object->getId() == Value("merchant_ship")) return true;
         }
         return false;
       }},
      {"mission_merchant", "advertising may be offered",
       false, [](QuestDriver& d) { return d.game().getAdsController()->isQuestCompleted(); }},
      {"mission_engineeringneeds", "a first-level residence may be upgraded",
       false, [](QuestDriver& d) {
         d.player()->setPermanentTrigger("can_upgrade_residence", Value(true));
         auto house = std::dynamic_pointer_cast<colony::Residence>(
             d.game().getMapController()->getBuildingBuyer()->getBuildingFactory()->create("house_1"));
         return house && house->canUpgrade();
       }},
      {"mission_scienceneeds", "a second-level residence may be upgraded",
       false, [](QuestDriver& d) {
         d.player()->setPermanentTrigger("can_upgrade_residence", Value(true));
         auto house = std::dynamic_pointer_cast<colony::Residence>(
             d.game().getMapController()->getBuildingBuyer()->getBuildingFactory()->create("house_2"));
         return house && house->canUpgrade();
       }},
  };
  return rows;
}

struct QuestGates : QuestDriver, ::testing::WithParamInterface<std::size_t> {};

TEST_P(QuestGates, FlipWhenTheQuestCompletes) {
  const GateRow& row = gateRows().at(GetParam());
  QuestDriver& d = *this;
  if (!row.throughTheGame) d.meetEventsByName();
  if (row.throughTheGame) {
    // What the opening and the colony's basics leave set.
    d.startAfter(before(row.quest),
                 {"crashed_ship", "finished_ftue_batle", "first_space_fight", "not_delayed_quest_open",
                  "can_have_collectables_packs_trigger", "can_show_dynamic_hints", "disable_powerplant_extensions"},
                 Value::record({{"build_button", true}, {"home_button", true}, {"missions_button", true}, {"social_button", true}}));
  } else {
    d.loadCompleted(before(row.quest));
  }
  d.settle();
  if (row.throughTheGame) {
    // What the crash left: the damaged small ship and, after the landing's staging, its wreck.
    d.player()->getShip()->setConfig(Value::record({{"shipId", "adventurer_1"}, {"level", 1}, {"health", 0.4}, {"items", Value::table()}}));
    d.game().checkWreckedShipDecoration();
    kelmora::Engine::get().stepSeconds(14, 0.1);
    d.tick();
    // As on the ship's story: the engine tab's cells take no finger on this headless window and
    // the claim after the designer none either.
    d.announcedDrops = {"transam"};
    d.engineClaims.insert(row.quest);
  }
  d.seconds(6);
  ASSERT_TRUE(d.quests().getQuest(row.quest)) << row.quest << " is not a quest of the set";
  ASSERT_TRUE(d.isCurrent(row.quest)) << row.quest;
  EXPECT_FALSE(row.open(d)) << "before " << row.quest << ": " << row.feature;
  d.complete(row.quest);
  d.seconds(1);
  EXPECT_TRUE(row.open(d)) << "after " << row.quest << ": " << row.feature;
}

INSTANTIATE_TEST_SUITE_P(CurrentSet, QuestGates, ::testing::Range<std::size_t>(0, gateRows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(gateRows().at(info.param).quest);
                         });

}  // namespace
}  // namespace korvane::test
