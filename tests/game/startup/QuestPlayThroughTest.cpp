// The current quest set played on the whole game from the colony's first house to its space
// station, and what the played quests leave behind: the build shop's restriction, the HUD
// buttons, the player's triggers, the quests opened side by side, the saves, and the merchant.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/startup/QuestDriver.h"
#include <algorithm>

#include "game/colony/buildings/Powerplant.h"
#include "game/colony/objects/StoryShips.h"
#include "game/core/ShipInfoHolder.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/popups/QuestsPopup.h"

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
  // Quest, step about to be met -> whether the game may save then.
  struct Saving {
    const char* quest;
    int step;
    bool allowed;
  };
  const Saving savings[] = {
      {"mission_house1", 2, true},    {"mission_house1", 3, true},     {"mission_house1", 4, false},
      {"mission_house1", 6, false},   {"mission_house1", 8, true},     {"mission_house1_2", 2, true},
      {"mission_house1_2", 3, false}, {"mission_house1_2", 5, false},  {"mission_house1_2", 6, true},
      {"mission_house1_2", 7, true},  {"mission_house1_2", 10, false}, {"mission_house1_2", 11, true},
  };
  int savingsSeen = 0;
  for (const auto& id : COLONY_BASICS) {
    SCOPED_TRACE(id);
    if (id == "mission_roads") {
      EXPECT_TRUE(isCurrent("mission_roads") && isCurrent("mission_helpinghands")) << "both open after the blocks";
    }
    if (id == "mission_check_settings") {
      EXPECT_TRUE(isCurrent("mission_check_settings") && isCurrent("mission_titanium_smeltery"))
          << "both open after the extension";
      // The missions popup lists the smeltery and never the settings' quest.
      auto popup = std::make_shared<QuestsPopup>();
      game().getPopupController()->push(popup);
      tick(2);
      std::vector<std::string> listed;
      for (const auto& row : popup->getRows()) {
        if (row.isTable() && row["quest"].isString()) listed.push_back(row["quest"].asString());
      }
      EXPECT_NE(std::find(listed.begin(), listed.end(), "mission_titanium_smeltery"), listed.end());
      EXPECT_EQ(std::find(listed.begin(), listed.end(), "mission_check_settings"), listed.end());
      popup->close();
      tick(2);
    }
    play(id, [&](int step) {
      for (const auto& v : savings) {
        if (id != v.quest || step != v.step) continue;
        ++savingsSeen;
        EXPECT_EQ(sync().canSave(), v.allowed) << v.quest << " step " << step;
      }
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
  EXPECT_EQ(savingsSeen, static_cast<int>(std::size(savings)));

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


// What the colony basics leave for the ship's story: their quests completed, their triggers and
// HUD buttons, the wreck of the crash on its spot and the small ship the crash left.
struct ShipStory : QuestPlayThrough {
  void startAtTheShipyard(const std::vector<std::string>& alsoCompleted = {}, const std::vector<std::string>& alsoSet = {}) {
    std::vector<std::string> done = OPENING;
    done.insert(done.end(), COLONY_BASICS.begin(), COLONY_BASICS.end());
    done.insert(done.end(), alsoCompleted.begin(), alsoCompleted.end());
    std::vector<std::string> triggers = OPENING_TRIGGERS;
    for (const char* t : {"not_delayed_quest_open", "can_have_collectables_packs_trigger", "can_show_dynamic_hints",
                          "disable_powerplant_extensions"}) {
      triggers.push_back(t);
    }
    triggers.insert(triggers.end(), alsoSet.begin(), alsoSet.end());
    Value hud = openingHud();
    for (const char* on : {"build_button", "missions_button", "social_button"}) hud.set(on, true);
    startAfter(done, triggers, hud);
    player()->getShip()->setConfig(Value::record({{"shipId", "adventurer_1"}, {"level", 1}, {"health", 0.4}, {"items", Value::table()}}));
    // The crash landing's own staging puts the wreck on its spot.
    game().checkWreckedShipDecoration();
    kelmora::Engine::get().stepSeconds(14, 0.1);
    ASSERT_TRUE(objectById("crashed_ship")) << "the wreck landed";
    tick();
  }
};

TEST_F(ShipStory, TheShipIsRepairedFittedAndNamedThroughTheShipyardAndTheDesigner) {
  // The engine's cells, listed by the step's own switch to the engine tab, take no finger on this
  // headless window: its drop is announced.
  announcedDrops = {"transam"};
  // After the designer and the naming popup, the missions popup's claim button takes no finger
  // on this headless window: the repair's level is claimed through the quest.
  engineClaims = {"mission_shipyard"};
  startAtTheShipyard();
  ASSERT_TRUE(isCurrent("mission_shipyard"));
  // Trigger -> the first step (its settings applied) from which it holds each value in turn.
  const std::vector<std::pair<const char*, std::vector<std::pair<int, bool>>>> timeline = {
      {"shipyard_built", {{1, false}, {2, true}, {21, true}}},
      {"can_have_ship_button", {{1, false}, {2, true}, {3, false}, {8, false}, {9, true}}},
      {"can_have_ship_part_packs", {{6, false}, {7, true}}},
      {"can_repair_ship", {{11, false}, {12, true}}},
      {"can_extend_shipyard", {{20, false}, {21, true}}},
  };
  double creditsBefore = 0;
  bool reloadedAt4 = false, reloadedAt18 = false;
  play("mission_shipyard", [&](int step) {
    for (const auto& [name, points] : timeline) {
      for (const auto& [at, value] : points) {
        if (at == step) EXPECT_EQ(trigger(name), value) << name << " at step " << step;
      }
    }
    if (step == 9) creditsBefore = player()->getCredits();
    if (step == 10) EXPECT_EQ(player()->getCredits(), creditsBefore + 3) << "the repair's price is granted";
    if (step == 11) {
      EXPECT_DOUBLE_EQ(player()->getShip()->getShipHealth(), 0.75) << "there is something to repair";
    }
    if (step == 12) {
      EXPECT_EQ(player()->getCredits(), creditsBefore) << "the instant repair cost the 3 credits";
      EXPECT_DOUBLE_EQ(player()->getShip()->getShipHealth(), 1);
    }
    // A load while the hangar's animation is awaited finishes the step by itself.
    if ((step == 4 && !reloadedAt4) || (step == 18 && !reloadedAt18)) {
      (step == 4 ? reloadedAt4 : reloadedAt18) = true;
      saveAndReload();
      for (int i = 0; i < 50 && stepOf("mission_shipyard") == step; ++i) kelmora::Engine::get().stepSeconds(0.1, 0.1);
      EXPECT_GT(stepOf("mission_shipyard"), step) << "the load finished step " << step;
    }
  });
  EXPECT_TRUE(reloadedAt4 && reloadedAt18);
  const Value items = player()->getShip()->getConfig()["items"];
  std::vector<std::string> fitted;
  for (const auto& [slot, part] : items.asTable()->entries()) fitted.push_back(part["id"].asString(""));
  std::sort(fitted.begin(), fitted.end());
  EXPECT_EQ(fitted, (std::vector<std::string>{"plasma_beam", "plasma_cannon"})) << "the first crate's weapons";
  EXPECT_EQ(player()->getShip()->getConfig()["name"], Value(shipName)) << "named by the popup";
  EXPECT_TRUE(hud("spacecraft_button"));
}

TEST_F(ShipStory, TheShipyardsExtensionsTheMerchantAndTheStationFollowTheRepair) {
  // The beer quest opens beside the expansion one and its speech covers the missions popup, whose
  // claim then takes no finger: the expansion's second level is claimed through the quest.
  engineClaims = {"mission_expand"};
  // What the repair leaves: its triggers, the named ship, and the shipyard on the wreck's spot.
  startAtTheShipyard({"mission_shipyard"}, {"shipyard_built", "can_have_ship_button", "can_have_ship_part_packs",
                                            "can_repair_ship", "can_extend_shipyard"});
  game().setUIState(Value::record({{"spacecraft_button", true}}));
  player()->getShip()->getConfig().set("name", Value(shipName));
  // The next quest's first lines are read before the wreck is touched.
  readDialogues();
  tick();
  game().getMapController()->getBuildingSelector()->select(objectById("crashed_ship"));
  tick(2);
  construct("shipyard");
  ASSERT_TRUE(objectById("shipyard"));
  ASSERT_TRUE(waitFor("hangar_animation_ended", 30)) << "the hangar shows the finished port";
  ASSERT_TRUE(isCurrent("mission_food_and_cells"));

  play("mission_food_and_cells", [&](int step) {
    EXPECT_EQ(trigger("built_space_food_factory"), step >= 2 && step < 4) << "step " << step;
  });
  EXPECT_TRUE(hud("space_button"));
  play("mission_fusion_cells", [&](int step) {
    EXPECT_EQ(trigger("built_fusion_cells_factory"), step >= 2 && step < 4) << "step " << step;
    if (step == 4) {
      EXPECT_TRUE(hud("leaderboards_button"));
      EXPECT_TRUE(trigger("show_spacestation"));
      player()->addFusionCells(2 - player()->getFusionCells());
    }
    if (step == 5) EXPECT_EQ(player()->getFusionCells(), 5) << "15 fill a store of 2 up to its 5";
  });

  // The completion brings the merchant's ship in; its arrival is told once it has come to rest.
  ASSERT_TRUE(objectById("merchant_ship"));
  EXPECT_EQ(events->count("merchant_flew_in"), 0u);
  kelmora::Engine::get().stepSeconds(2.5, 0.1);
  EXPECT_EQ(events->count("merchant_flew_in"), 1u);
  EXPECT_TRUE(trigger("saw_merchant_intro"));
  EXPECT_EQ(current().front(), "mission_merchant") << "priority 3 takes the completed quest's place";
  for (const char* id : {"mission_merchant", "mission_expand", "mission_back_in_action"}) EXPECT_TRUE(isCurrent(id)) << id;

  play("mission_merchant");
  for (const char* on : {"boost_button", "dailygoals_button", "marketplace_button", "merchant_button"}) EXPECT_TRUE(hud(on)) << on;
  EXPECT_TRUE(trigger("merchant_was_presented"));

  // The first level has no reward and claims itself when the generator stands.
  play("mission_expand");

  play("mission_back_in_action");
  ASSERT_TRUE(isCurrent("mission_spacestation"));
  EXPECT_EQ(progress("mission_spacestation"), (std::pair<double, double>{0, 1}));
  std::vector<int> seen;
  play("mission_spacestation", [&](int step) {
    seen.push_back(step);
    if (step < 6) EXPECT_EQ(progress("mission_spacestation"), (std::pair<double, double>{0, 1})) << "step " << step;
    if (step == 1) EXPECT_TRUE(trigger("can_build_spacestation"));
    if (step == 5) EXPECT_FALSE(hud("space_button"));
  });
  // Leaving the space map stored the quest at step 3 with the space map's save; the colony's load
  // from it finished step 3 with its own "asteroid_loaded", so the driver never met step 3.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 6, 7}));
  EXPECT_TRUE(hud("space_button"));
  EXPECT_TRUE(player()->getTechTree()->isUnlocked("spacestation_reward"));
}

// The merchant's ship comes with the loads after its quest and with none before it.
TEST_F(ShipStory, TheMerchantsShipLandsAtTheLoadsAfterItsQuestAndFliesInOnce) {
  startAtTheShipyard({"mission_shipyard", "mission_food_and_cells"});
  saveAndReload();
  EXPECT_FALSE(objectById("merchant_ship")) << "not before the fusion cells";

  // The merchant's own quest done as well: while it runs, its steps keep the game from saving.
  Value document = stored();
  document["achievements"]["completedQuests"].set("mission_fusion_cells", true);
  document["achievements"]["completedQuests"].set("mission_merchant", true);
  store(document);
  reload();
  ASSERT_TRUE(objectById("merchant_ship")) << "at the load after the fusion cells";
  kelmora::Engine::get().stepSeconds(2.5, 0.1);
  EXPECT_EQ(events->count("merchant_flew_in"), 1u);
  EXPECT_TRUE(trigger("saw_merchant_intro"));

  saveAndReload();
  kelmora::Engine::get().stepSeconds(2.5, 0.1);
  EXPECT_EQ(game().getMapObjectsOfInstance(MerchantShip::staticClass()).size(), 1u) << "one ship";
  EXPECT_EQ(events->count("merchant_flew_in"), 1u) << "no second arrival";
}
}  // namespace
}  // namespace korvane::test
