// A tutorial step's space, ship and battle settings on the bundle's configuration: each row starts
// a step with one group of settings, checks what it did, ends the step and checks what the end
// undid and what it kept. The battle is one loaded past its countdown (PosedBattle below).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "game/quests/GameFactories.h"
#include "game/quests/tasks/TutorialTaskWrapper.h"
#include "game/core/config/GameConfig.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/render/system/RenderService.h"
#include "game/core/EconomyData.h"
#include "game/root/GameTestSupport.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/space/CampaignMissionConfirmationWindow.h"
#include "game/space/CampaignMissionController.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/ColonyBundle.h"
#include "game/colony/MapController.h"
#include "game/colony/bubbles/ArrowPointer.h"
#include "game/colony/special/CollectablesPackController.h"
#include "game/space/CombatController.h"
#include "game/space/SpaceMap.h"
#include "game/space/TapHereIcon.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Json.h"
#include "kelmora/map/WorldTestSupport.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Engine.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "game/space/ShipDesigner.h"

namespace korvane::test {
namespace {

// A running space battle loaded on the combat controller, past its countdown: the player's
// ship first, then the enemies at their places, on a battle layer of its own. The ships are the
// ship catalogue's "adventurer_1" and "enemy_adventurer" (the configuration holds the catalogue).
struct PosedBattle {
  // Counted from 0 here, while the tutorial records count battle objects from 1: "shipId": 3 is
  // ships[2], the second enemy. Holding shared pointers keeps the ships alive for the checks for
  // as long as the battle value lives.
  std::vector<std::shared_ptr<Ship>> ships;
  // Kept so that a row can check that a marker was put on the battle's layer.
  kelmora::platform::gfx::LayerPtr layer;

  // Object 1 is the player's ship at the origin; object k + 1 the enemy at places[k].
  static PosedBattle pose(CombatController& combat, const std::vector<kelmora::MapPair>& enemyPlaces) {
    // The layer is set before the configuration is loaded, so it is already in place when the
    // battle's objects are made.
    PosedBattle battle;
    battle.layer = kelmora::RenderService::instance().createLayer();
    combat.setLayer(battle.layer);
    kelmora::Value enemies = kelmora::Value::table();
    // Appending keeps the order of the places, which is what ties places[k] to object k + 1. With
    // {{100, 200}, {-1000, 1300}} the ship at -1000, 1300 is object 3.
    for (const auto& place : enemyPlaces) {
      enemies.append(kelmora::Value::record(
          {{"shipId", "enemy_adventurer"}, {"pos", kelmora::Value::list({place.x, place.y})}}));
    }
    combat.loadConfig(kelmora::Value::record({{"shipId", "adventurer_1"}, {"items", kelmora::Value::table()}}),
                      kelmora::Value::record({{"time", 120},
                                              {"player_pos", kelmora::Value::list({0, 0})},
                                              {"player_no_anim", true},
                                              {"enemies", enemies}}));
    // The whole countdown passes in one update, and the ships are collected after it. The list is
    // a copy, so a ship that joins the battle later is not in it.
    combat.update(CombatController::COUNTDOWN);
    battle.ships = combat.getObjects();
    return battle;
  }
};



using kelmora::Value;
using Wrapper = TutorialTaskWrapper;

// Base of the rows and of the longer tests. The bundle's configuration is loaded first because the
// catalogue ships, the parts and the colony used here come from it.
struct SpaceStepTest : GameTest {
  void SetUp() override {
    loadGameConfiguration(sourceBundle());
    colony();
    player()->setup();
  }
  // A step around a task that is never done, its tutorial the JSON record.
  std::shared_ptr<Wrapper> step(const std::string& tutorial) {
    // Wraps the task directly, without the factory, so that the caller holds the wrapper itself
    // and can end it with abort() or onFinish() at the moment it chooses.
    auto wrapper = std::make_shared<Wrapper>();
    const Value record = Value::record({{"id", "dummy_task"}, {"tutorial", kelmora::json::decode(tutorial)}});
    wrapper->initialize(std::make_shared<kelmora::WaitForEventAchievementTask>(), record);
    return wrapper;
  }
  SpaceMap& spaceMap() { return *game().getSpaceMap(); }
  CombatController& combat() { return *game().getCombatController(); }
  ShipInfoHolder& ship() { return *player()->getShip(); }
  std::shared_ptr<ShipDesigner> designer() { return game().getShipDesigner(); }
  // The rows' functions capture nothing, since they stand in a table built before any test runs.
  // What setUp prepares for started and ended to check is therefore passed along in these fields
  // of the fixture, which is new for each test.
  PosedBattle battle;
  std::shared_ptr<CampaignMissionConfirmationWindow> briefing;
  // The player's credits before the step's grant, so that a row can check the difference whatever
  // the starting amount is.
  double before = 0;
};

// One group of settings with its checks. setUp and started are called without a test, so they must
// be set, and nothing() stands in for an empty setUp. ended may be null where there is nothing to
// check after the end.
struct Row {
  const char* name;
  const char* tutorial;
  std::function<void(SpaceStepTest&)> setUp;
  std::function<void(SpaceStepTest&, Wrapper&)> started;
  std::function<void(SpaceStepTest&, Wrapper&)> ended;
};

void nothing(SpaceStepTest&) {}
// GoogleTest finds this by argument lookup, so it must stay in Row's namespace. Without it a
// failing row would be printed as raw bytes instead of by its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Each row runs as a test of its own with a fresh fixture, so rows do not see each other's changes
// and their order does not matter. A new setting needs a row that says both what the start does
// and whether the end takes it back.
const Row ROWS[] = {
    {"HudButtons", R"({"ui_state": {"build_button": false, "space_button": true}})", nothing,
     [](SpaceStepTest& t, Wrapper&) {
       EXPECT_EQ(t.game().getUIState()["build_button"], Value(false));
       EXPECT_EQ(t.game().getUIState()["space_button"], Value(true));
     },
     [](SpaceStepTest& t, Wrapper&) {
       // Aborting the step leaves the button hidden: ui_state is a lasting change and not a hold
       // for the length of the step.
       EXPECT_EQ(t.game().getUIState()["build_button"], Value(false)) << "kept with the colony";
     }},
    {"ResourcesGoToTheWarehouses", R"({"resources": {"dust": 4}})",
     [](SpaceStepTest& t) { t.place<MainDepot>("main_warehouse", {2, 2}); },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_EQ(t.game().getEconomy()->getNumItems("dust"), 4); },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_EQ(t.game().getEconomy()->getNumItems("dust"), 4); }},
    {"CurrenciesOnTheColonyWithinTheLimits", R"({"credits": 7, "fusion_cells": 15, "space_food": 400})",
     [](SpaceStepTest& t) { t.before = t.player()->getCredits(); },
     [](SpaceStepTest& t, Wrapper&) {
       EXPECT_EQ(t.player()->getCredits(), t.before + 7);
       // Asked for 15 fusion cells and 400 food, the colony takes 5 and 150, because a grant stops
       // at the player's limit. The 7 credits arrive in full.
       EXPECT_EQ(t.player()->getFusionCells(), 5);
       EXPECT_EQ(t.player()->getSpaceFood(), 150);
     },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_EQ(t.player()->getSpaceFood(), 150) << "grants stay"; }},
    {"CurrenciesOnTheSpaceMapGoToItsInventoryInFull", R"({"credits": 3, "space_food": 400})",
     [](SpaceStepTest& t) {
       // With the space map enabled, the grants go to the map's temporary inventory instead of to
       // the player.
       t.spaceMap().enable();
       t.before = t.player()->getCredits();
     },
     [](SpaceStepTest& t, Wrapper&) {
       const auto& inventory = *t.spaceMap().getTemporaryInventory();
       // The same 400 that the colony cuts to 150 is recorded whole here, as the inventory keeps
       // the change and does not apply the colony's limit.
       EXPECT_EQ(inventory.getSpaceFoodChange(), 400);
       EXPECT_EQ(inventory.getCreditChange(), 3);
     },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_EQ(t.spaceMap().getTemporaryInventory()->getSpaceFoodChange(), 400); }},
    {"ShipHealth", R"({"ship_health": 0.3})", nothing,
     [](SpaceStepTest& t, Wrapper&) { EXPECT_DOUBLE_EQ(t.ship().getShipHealth(), 0.3); },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_DOUBLE_EQ(t.ship().getShipHealth(), 0.3); }},
    {"NewShipRecordThenItsHealth",
     R"({"change_ship_config": {"shipId": "adventurer_1", "level": 1, "health": 0.4, "items": {}}, "set_ship_health": 1})",
     nothing,
     [](SpaceStepTest& t, Wrapper& w) {
       EXPECT_EQ(t.ship().getConfig()["shipId"], Value("adventurer_1"));
       // The new record brings health 0.4 and set_ship_health then makes it 1. Applied the other
       // way round, the record would overwrite the health and leave 0.4.
       EXPECT_DOUBLE_EQ(t.ship().getShipHealth(), 1) << "set after the record";
       // The ship's health has changed but the step's own data has not. If the ship shared the
       // step's table, this would read 1, and a repeat of the quest would start from altered data.
       EXPECT_EQ(w.getStep()["change_ship_config"]["health"], Value(0.4)) << "the quest data keeps its record";
     },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_EQ(t.ship().getConfig()["shipId"], Value("adventurer_1")); }},
    {"ShipPartsRemoved", R"({"remove_ship_parts": true})",
     [](SpaceStepTest& t) {
       t.ship().getConfig().set("items", kelmora::json::decode(R"({"1": {"id": "plasma_cannon", "level": 2}})"));
     },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_TRUE(t.ship().getConfig()["items"].tablePtr()->empty()); },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_TRUE(t.ship().getConfig()["items"].tablePtr()->empty()); }},
    {"OpeningWinsOverClosing", R"({"open_space_map": true, "close_space_map": true})",
     [](SpaceStepTest& t) { t.recordEvents(); },
     [](SpaceStepTest& t, Wrapper&) {
       EXPECT_TRUE(t.game().isSpaceMapOpen());
       // With both settings in one step the map is opened and no closing event is sent at all.
       EXPECT_EQ(t.events->count(GameController::EVENT_CLOSING_SPACE_MAP), 0u);
     },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_TRUE(t.game().isSpaceMapOpen()); }},
    {"Closing", R"({"close_space_map": true})", [](SpaceStepTest& t) { t.recordEvents(); },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_EQ(t.events->count(GameController::EVENT_CLOSING_SPACE_MAP), 1u); },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_EQ(t.events->count(GameController::EVENT_CLOSING_SPACE_MAP), 1u); }},
    {"InSpaceMapOpensAHiddenMap", R"({"in_space_map": true})", nothing,
     [](SpaceStepTest& t, Wrapper&) { EXPECT_TRUE(t.game().isSpaceMapOpen()); }, nullptr},
    {"InSpaceMapLeavesAShowingMap", R"({"in_space_map": true})", [](SpaceStepTest& t) { t.spaceMap().enable(); },
     [](SpaceStepTest& t, Wrapper&) {
       // The map was enabled directly, without going through the game's own opening, so
       // isSpaceMapOpen() is false from the outset. Were the step to open a map that is showing
       // already, it would turn true and the fade would be running.
       EXPECT_TRUE(t.spaceMap().canSetTargetAlpha()) << "no fade, no second open";
       EXPECT_FALSE(t.game().isSpaceMapOpen());
     },
     nullptr},
    {"DesignerBuiltOnItsSavedTabThenTabsLocked", R"({"lock_ship_designer_tabs": true})",
     [](SpaceStepTest& t) {
       // The saved tab counts because the id beside it names the designer; the next row has the
       // same tab under another id and gets none.
       t.player()->getMenuState().set("id", "ship_designer");
       t.player()->getMenuState().set("tab", 2);
     },
     [](SpaceStepTest& t, Wrapper&) {
       ASSERT_TRUE(t.designer());
       EXPECT_EQ(t.designer()->getShip(), ShipDesigner::TYPE::Ship);
       EXPECT_EQ(t.designer()->getTab(), Value(2));
       EXPECT_TRUE(t.designer()->areTabsLocked());
     },
     [](SpaceStepTest& t, Wrapper&) {
       // The end unlocks the tabs but leaves the designer in place, or this call would have
       // nothing to ask.
       EXPECT_FALSE(t.designer()->areTabsLocked());
     }},
    {"DesignerBuiltOnItsCurrentTabWhenTheMenuStateIsAnothers", R"({"lock_ship_designer_tabs": true})",
     [](SpaceStepTest& t) {
       t.player()->getMenuState().set("id", "building_buyer");
       t.player()->getMenuState().set("tab", 2);
     },
     [](SpaceStepTest& t, Wrapper&) {
       ASSERT_TRUE(t.designer());
       // Tab 2 belongs to the building buyer's state here. Taking it over would open the designer
       // on a tab that was saved for another menu.
       EXPECT_TRUE(t.designer()->getTab().isNil()) << "a placement's state names no designer tab";
       EXPECT_TRUE(t.designer()->areTabsLocked());
     },
     nullptr},
    {"DesignerLocksWaitForABuiltDesigner",
     R"({"disable_ship_designer_closing": true, "desired_ship_designer_drag_part_id": "laser",
         "disable_ship_designer_slots": true})",
     nothing, [](SpaceStepTest& t, Wrapper&) { EXPECT_FALSE(t.designer()) << "none is built for them"; },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_FALSE(t.designer()); }},
    {"DesignerClosingDragPartAndSlots",
     R"({"disable_ship_designer_closing": true, "desired_ship_designer_drag_part_id": "plasma_cannon",
         "desired_ship_designer_drag_part_category": 3, "disable_ship_designer_slots": true})",
     [](SpaceStepTest& t) { t.game().showShipDesigner(); },
     [](SpaceStepTest& t, Wrapper&) {
       EXPECT_FALSE(t.designer()->canClose());
       EXPECT_EQ(t.designer()->getDesiredPartDragId(), Value("plasma_cannon"));
       // The category in the record is the tab to switch to, so the wanted part is in view when
       // the step asks for it to be dragged.
       EXPECT_EQ(t.designer()->getTab(), Value(3)) << "switched to the part's tab";
       EXPECT_TRUE(t.designer()->areSlotsLocked());
     },
     [](SpaceStepTest& t, Wrapper&) {
       EXPECT_TRUE(t.designer()->canClose());
       // The end clears the wanted part as well as the two locks; left set, it would go on
       // steering the player in later steps.
       EXPECT_TRUE(t.designer()->getDesiredPartDragId().isNil());
       EXPECT_FALSE(t.designer()->areSlotsLocked());
     }},
    {"SpaceMapObjectsLocked", R"({"space_map_object_id": "lock_all"})", nothing,
     [](SpaceStepTest& t, Wrapper&) {
       // The selector stores the value as an ordinary desired id, and the end sets it back to nil,
       // which lifts the restriction.
       EXPECT_EQ(t.spaceMap().getObjectSelector()->getDesiredObjectID(), Value("lock_all"));
     },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_TRUE(t.spaceMap().getObjectSelector()->getDesiredObjectID().isNil()); }},
    {"BriefingCannotBeClosedForGood", R"({"no_campaign_confirmation_window_closing": true})",
     [](SpaceStepTest& t) {
       t.game().getCampaignMissionController()->createConfirmationWindow(1, 1);
       // The window must exist before the step starts, and the pointer is kept so the same window
       // can be checked after close() and after the end of the step.
       t.briefing = t.game().getCampaignMissionController()->getConfirmationWindow();
     },
     [](SpaceStepTest& t, Wrapper&) {
       ASSERT_TRUE(t.briefing);
       EXPECT_FALSE(t.briefing->canClose());
       t.briefing->close();
       // close() was called just above, yet the controller still returns the very same window: the
       // lock stops the call itself and not just the look of the button.
       EXPECT_EQ(t.game().getCampaignMissionController()->getConfirmationWindow(), t.briefing) << "the close button holds";
     },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_FALSE(t.briefing->canClose()) << "not undone"; }},
    {"CombatPause", R"({"disable_combat_pause": true})", nothing,
     [](SpaceStepTest& t, Wrapper&) { EXPECT_FALSE(t.combat().canPause()); },
     [](SpaceStepTest& t, Wrapper&) { EXPECT_TRUE(t.combat().canPause()); }},
    {"EveryEnemyStopped", R"({"disable_enemy_ships": true})",
     [](SpaceStepTest& t) { t.battle = PosedBattle::pose(t.combat(), {{100, 200}, {-1000, 1300}}); },
     [](SpaceStepTest& t, Wrapper&) {
       // Object 1 is exempt when the setting is true. Only the enemies, from ships[1] on, are
       // stopped.
       EXPECT_TRUE(t.battle.ships[0]->isEnabled()) << "the player's ship flies on";
       EXPECT_FALSE(t.battle.ships[1]->isEnabled());
       EXPECT_FALSE(t.battle.ships[2]->isEnabled());
     },
     [](SpaceStepTest& t, Wrapper&) {
       for (const auto& ship : t.battle.ships) EXPECT_TRUE(ship->isEnabled());
     }},
    {"TheBattleObjectAtAnIndexStoppedAndEveryEnemyFreedAtTheEnd", R"({"disable_enemy_ships": 3})",
     [](SpaceStepTest& t) {
       t.battle = PosedBattle::pose(t.combat(), {{100, 200}, {-1000, 1300}, {700, 2500}});
       // Stopped by hand and not by the step, to show below how far the release at the end
       // reaches.
       t.battle.ships[3]->disable();
     },
     [](SpaceStepTest& t, Wrapper&) {
       EXPECT_TRUE(t.battle.ships[1]->isEnabled());
       // A number picks one battle object, counted from 1, so 3 means ships[2]. ships[1] goes on
       // flying.
       EXPECT_FALSE(t.battle.ships[2]->isEnabled()) << "object 3 is the third ship";
     },
     [](SpaceStepTest& t, Wrapper&) {
       // The release does not look at which ship the step had stopped: ships[3], disabled before
       // the start, is enabled too. A hold set by something else will not outlast the step.
       for (const auto& ship : t.battle.ships) EXPECT_TRUE(ship->isEnabled());
     }},
    {"PartsClockAndTaps",
     R"({"disable_ship_items": true, "freeze_space_combat_timer": true, "disable_player_combat_input": true})",
     [](SpaceStepTest& t) { t.battle = PosedBattle::pose(t.combat(), {{100, 200}}); },
     [](SpaceStepTest& t, Wrapper&) {
       // Unlike disable_enemy_ships, this setting covers the player's ship as well, so the loop
       // runs over every ship in the battle.
       for (const auto& ship : t.battle.ships) EXPECT_FALSE(ship->areItemsEnabled());
       EXPECT_TRUE(t.combat().isTimeLeftFrozen());
       EXPECT_FALSE(t.combat().isPlayerInputEnabled());
     },
     [](SpaceStepTest& t, Wrapper&) {
       for (const auto& ship : t.battle.ships) EXPECT_TRUE(ship->areItemsEnabled());
       EXPECT_FALSE(t.combat().isTimeLeftFrozen());
       EXPECT_TRUE(t.combat().isPlayerInputEnabled());
     }},
    {"FlyHereTarget", R"({"space_map_fly_position_target": {"x": -400, "y": 900, "distance": 100}})", nothing,
     [](SpaceStepTest& t, Wrapper& w) {
       const auto& target = t.combat().getTargetShipPosition();
       // The target is absent when no step has set one, so it has to be checked before its fields
       // are read.
       ASSERT_TRUE(target);
       EXPECT_EQ(target->x, -400);
       EXPECT_EQ(target->y, 900);
       EXPECT_EQ(target->distance, 100);
       EXPECT_TRUE(target->marker);
       EXPECT_TRUE(t.combat().getFlyHereMarker());
       // A fly-to target shows the combat controller's own marker; the tap icon belongs to the
       // click target and must stay empty here.
       EXPECT_FALSE(w.getTapMarker());
     },
     [](SpaceStepTest& t, Wrapper&) {
       EXPECT_FALSE(t.combat().getTargetShipPosition());
       EXPECT_FALSE(t.combat().getFlyHereMarker()) << "the marker of a step ended early stands on";
     }},
    {"TapHereOnABattleShip", R"({"space_map_click_position_target": {"shipId": 3, "distance": 100}})",
     [](SpaceStepTest& t) { t.battle = PosedBattle::pose(t.combat(), {{100, 200}, {-1000, 1300}}); },
     [](SpaceStepTest& t, Wrapper& w) {
       const auto& target = t.combat().getTargetShipPosition();
       ASSERT_TRUE(target);
       // shipId 3 leads to ships[2], placed at -1000, 1300, and the target takes its position from
       // the ship because the record gives none.
       EXPECT_EQ(target->x, -1000);
       EXPECT_EQ(target->y, 1300);
       EXPECT_FALSE(target->marker) << "no fly-here marker";
       // The ship's status display is hidden for as long as the tap icon stands on it.
       EXPECT_FALSE(t.battle.ships[2]->getStatusDisplay()->isShowing());
       auto marker = std::dynamic_pointer_cast<TapHereIcon>(w.getTapMarker());
       ASSERT_TRUE(marker);
       EXPECT_EQ(marker->getLayer(), t.battle.layer);
       EXPECT_EQ(marker->getPosition(), (kelmora::MapPair{-1000, 1300}));
       EXPECT_EQ(marker->getPriority(), 100000);
     },
     [](SpaceStepTest& t, Wrapper& w) {
       EXPECT_FALSE(w.getTapMarker());
       // The display hidden at the start has to come back with the end, or the ship would fly on
       // without it for the rest of the battle.
       EXPECT_TRUE(t.battle.ships[2]->getStatusDisplay()->isShowing());
       EXPECT_FALSE(t.combat().getTargetShipPosition());
     }},
    {"TapHereOnAPoint", R"({"space_map_click_position_target": {"x": 5, "y": -7, "distance": 50}})", nothing,
     [](SpaceStepTest& t, Wrapper& w) {
       const auto& target = t.combat().getTargetShipPosition();
       ASSERT_TRUE(target);
       EXPECT_EQ(target->x, 5);
       EXPECT_EQ(target->y, -7);
       EXPECT_EQ(target->distance, 50);
       // A target given as a point needs no ship and no running battle: the icon is made although
       // setUp prepared nothing.
       EXPECT_TRUE(w.getTapMarker());
     },
     [](SpaceStepTest& t, Wrapper& w) {
       EXPECT_FALSE(w.getTapMarker());
       EXPECT_FALSE(t.combat().getTargetShipPosition());
     }},
    {"TapHereOnAMissingShipDoesNothing", R"({"space_map_click_position_target": {"shipId": 9, "distance": 100}})",
     [](SpaceStepTest& t) { t.battle = PosedBattle::pose(t.combat(), {{100, 200}}); },
     [](SpaceStepTest& t, Wrapper& w) {
       // Only two objects are in the battle, so index 9 finds none. The step then sets neither
       // target nor icon, and must not read past the list.
       EXPECT_FALSE(t.combat().getTargetShipPosition());
       EXPECT_FALSE(w.getTapMarker());
     },
     nullptr},
    {"ShipPartsCrateWithItsArrow", R"({"spawn_ship_parts": true, "box_offset": [30, -40]})", nothing,
     [](SpaceStepTest& t, Wrapper& w) {
       const auto& crates = t.game().getCollectablesPackController()->getShipPartsPacks();
       // A fatal check, because the lines after it make sense only if exactly one crate was
       // placed.
       ASSERT_EQ(crates.size(), 1u);
       ASSERT_TRUE(w.getMapArrow());
       EXPECT_TRUE(w.getMapArrow()->isShown());
       // box_offset moves the arrow relative to the crate and is passed through unchanged, sign
       // included.
       EXPECT_EQ(w.getMapArrow()->getOffset(), (kelmora::MapPair{30, -40}));
       auto& camera = kelmora::Nikon::instance();
       EXPECT_TRUE(camera.isMoving());
       EXPECT_EQ(camera.getMoveCancel(), false) << "the player cannot cut the flight short";
     },
     [](SpaceStepTest& t, Wrapper& w) {
       EXPECT_FALSE(w.getMapArrow());
       // The end removes the arrow and not the crate, which the player still has to collect.
       EXPECT_EQ(t.game().getCollectablesPackController()->getShipPartsPacks().size(), 1u) << "the crate stays";
     }},
};

struct SpaceStepRows : SpaceStepTest, ::testing::WithParamInterface<Row> {};

TEST_P(SpaceStepRows, StartApplyEndUndo) {
  const Row& row = GetParam();
  // The scene is prepared before the step is built and started, since several settings act only on
  // what exists at the start, such as a shown designer or a loaded battle.
  row.setUp(*this);
  auto wrapper = step(row.tutorial);
  wrapper->onStart();
  // A failed ASSERT inside the callback returns from the callback alone. The step is still ended
  // and ended() still runs, so one fault can show up as more than one failure.
  row.started(*this, *wrapper);
  wrapper->abort();
  // Calling an empty std::function throws, so rows that have nothing to check after the end are
  // passed over here.
  if (row.ended) row.ended(*this, *wrapper);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GroupOne, SpaceStepRows, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(SpaceStepTest, ASecondEndUndoesNothingMore) {
  battle = PosedBattle::pose(combat(), {{100, 200}});
  // The designer has to stand before the start, or the slot lock would have nothing to act on and
  // the check after the second end would prove little.
  game().showShipDesigner();
  auto wrapper = step(R"({"disable_combat_pause": true, "disable_enemy_ships": true, "freeze_space_combat_timer": true,
                          "disable_ship_designer_slots": true, "space_map_object_id": "campaign_button"})");
  wrapper->onStart();
  // The first end releases everything the step held. From here on, its own record of what to undo
  // must be used up.
  wrapper->onFinish(std::nullopt);
  // A later step holds the same kinds of locks; the first step's second end must leave them.
  combat().setCanPause(false);
  combat().setFrozenTimeLeft(true);
  battle.ships[1]->disable();
  designer()->setDisabledShipPartDrags(true);
  spaceMap().getObjectSelector()->setDesiredObjectID(Value("lock_all"));
  // An end can reach the same step twice, here with a different argument. If the undo ran again,
  // each value set just above would flip: pausing would be allowed, the clock would run and
  // ships[1] would fly.
  wrapper->onFinish(true);
  EXPECT_FALSE(combat().canPause());
  EXPECT_TRUE(combat().isTimeLeftFrozen());
  EXPECT_FALSE(battle.ships[1]->isEnabled());
  EXPECT_TRUE(designer()->areSlotsLocked());
  EXPECT_EQ(spaceMap().getObjectSelector()->getDesiredObjectID(), Value("lock_all"));
  // Neither the step nor the lines above touched the player's input or the target, so both must
  // still be at their defaults.
  EXPECT_TRUE(combat().isPlayerInputEnabled());
  EXPECT_FALSE(combat().getTargetShipPosition());
}

TEST_F(SpaceStepTest, BattleHoldsCarryOverFromStepToStepInASequenceAndTheTapTargetEndsWithItsStep) {
  battle = PosedBattle::pose(combat(), {{100, 200}, {-1000, 1300}});
  // The sequence builds its steps with the service's factory, the game's, which wraps them.
  auto factory = std::make_shared<AchievementTaskFactory>();
  kelmora::AchievementService::instance().setTaskFactory(factory);
  // Each step waits for its own event, and the holds get fewer from step to step: the first has
  // four, the second drops the input lock and adds a tap target, and the last keeps the frozen
  // clock alone.
  auto sequence = factory->createTask(kelmora::json::decode(R"({"id": "sequence", "tasks": [
    {"id": "wait_for_event", "event": "enemy_ship_warped_in",
     "tutorial": {"disable_enemy_ships": true, "disable_ship_items": true, "freeze_space_combat_timer": true,
                  "disable_player_combat_input": true}},
    {"id": "wait_for_event", "event": "marked_enemy_ship",
     "tutorial": {"disable_enemy_ships": true, "disable_ship_items": true, "freeze_space_combat_timer": true,
                  "space_map_click_position_target": {"shipId": 3, "distance": 100}}},
    {"id": "wait_for_event", "event": "mission_over", "tutorial": {"freeze_space_combat_timer": true}}]})"));
  ASSERT_TRUE(sequence);
  sequence->onStart();
  EXPECT_FALSE(battle.ships[2]->isEnabled());
  EXPECT_FALSE(combat().isPlayerInputEnabled());

  // The event ends the first step, which frees the enemies, and the second step's start stops them
  // again. The end has to come before the start; in the other order it would release what the new
  // step had just taken.
  sequence->handleEvent("enemy_ship_warped_in", {});
  EXPECT_FALSE(battle.ships[1]->isEnabled()) << "the next step holds the enemies again";
  EXPECT_FALSE(battle.ships[2]->isEnabled());
  EXPECT_TRUE(combat().isPlayerInputEnabled()) << "the next step does not hold the taps";
  EXPECT_TRUE(combat().isTimeLeftFrozen());
  // The tap target's shipId 3 is ships[2], so it is this ship's status display that gives way to
  // the icon.
  EXPECT_FALSE(battle.ships[2]->getStatusDisplay()->isShowing());
  ASSERT_TRUE(combat().getTargetShipPosition());

  sequence->handleEvent("marked_enemy_ship", {});
  // The last step asks for neither hold, so nothing takes them up again after the second step's
  // end, and every ship and its parts are free.
  for (const auto& ship : battle.ships) {
    EXPECT_TRUE(ship->isEnabled());
    EXPECT_TRUE(ship->areItemsEnabled());
  }
  EXPECT_TRUE(battle.ships[2]->getStatusDisplay()->isShowing());
  EXPECT_FALSE(combat().getTargetShipPosition());
  EXPECT_TRUE(combat().isTimeLeftFrozen()) << "the last step keeps the clock still";

  // Ending the last step starts no other, so the clock's release stands this time.
  sequence->handleEvent("mission_over", {});
  EXPECT_FALSE(combat().isTimeLeftFrozen());
}

TEST_F(SpaceStepTest, AShipPartsCrateWithNoFreeBuildableCellGivesUpWithNothingPlaced) {
  // A colony whose every cell is unbuildable.
  auto controller = std::make_shared<MapController>();
  controller->getMap()->initMapObjectGrid({}, {20, 20}, {128, 96}, kelmora::MapBox{{0, 20}, {40, 40}}, 5,
                                          BuildingMap::TILES::Unbuildable);
  controller->getMap()->initGrid();
  // Installed before the step starts, so that the search for a free cell runs over this map.
  game().setMapController(controller);
  // The capture must exist before onStart(), where the error is logged.
  kelmora::test::LogCapture log;
  auto wrapper = step(R"({"spawn_ship_parts": true, "box_offset": [0, 100]})");
  wrapper->onStart();
  EXPECT_TRUE(game().getCollectablesPackController()->getShipPartsPacks().empty());
  EXPECT_FALSE(wrapper->getMapArrow());
  EXPECT_FALSE(kelmora::Nikon::instance().isMoving()) << "no flight to nowhere";
  // The log entry is the sign left behind when no crate can be placed: the step has no arrow and
  // the camera stays still, but it does not fail.
  EXPECT_TRUE(log.contains("ship parts pack", kelmora::LogLevel::Error));
  // Ending a step that has no arrow and no crate must work like ending one that has them.
  wrapper->abort();
}

// The crate on the bundled colony map, drawn headless with its arrow for a person to look at:
// build/screenshots/tutorial_space/ship_parts_crate.png.
TEST_F(SpaceStepTest, TheShipPartsCrateAndItsArrowStandOnTheBundledColony) {
  if (!colonyBundleAssembled()) GTEST_SKIP() << "the bundle is not assembled";
  constexpr int W = 1024, H = 768;
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("tutorial", W, H));
  kelmora::test::useGeneratedBundle();
  // The atlas list is read from the configuration, so this comes after the generated bundle has
  // been chosen.
  kelmora::DeckService::instance().loadAtlasMetadataFromConfig(kelmora::config()["atlases"]);
  auto culling = std::make_shared<kelmora::test::FixedCamera>();
  // The default camera is shared by game objects beyond this test, which is why it is set back to
  // null at the end.
  kelmora::GameObject::setDefaultCamera(culling);
  auto controller = std::make_shared<MapController>();
  game().setMapController(controller);
  BuildingMap& map = *controller->getMap();
  map.initGrid();
  const Value area = kelmora::config()["default_unfogged_areas"][1];
  // An area entry is read as its radius at index 1 and the cell at its centre at 2 and 3.
  const kelmora::MapPair centre{area[2].asNumber(), area[3].asNumber()};
  // Opens the area around the centre: unexplored cells that could be built on become buildable.
  // The crate needs such a free cell, and without one the step would give up as in the test before
  // this.
  map.convertObjectGridAtCells(map.getCellsInRadius(centre, area[1].asNumber()),
                               {{BuildingMap::TILES::UnexploredBuildable, BuildingMap::TILES::Buildable}});

  auto wrapper = step(R"({"spawn_ship_parts": true, "box_offset": [0, 60]})");
  wrapper->onStart();
  const auto& crates = game().getCollectablesPackController()->getShipPartsPacks();
  ASSERT_EQ(crates.size(), 1u);
  ASSERT_TRUE(wrapper->getMapArrow());
  // The camera where its flight ends: the closest zoom, which map bubbles are sized by.
  auto& camera = kelmora::Nikon::instance();
  camera.setZoomSoftLimits(2, 5);
  // The flight is not played out. The camera's scale is set at once to the value for the nearest
  // zoom, so the arrow gets the size the player would see.
  const double scale = camera.getZoomMin() * camera.getScreenScale();
  camera.getCamera()->setScl(scale, scale);
  // Thirty steps of 1/60 make half a second, enough for the arrow to have begun to appear. The
  // bubbles are updated by hand with the same time step.
  for (int i = 0; i < 30; ++i) {
    kelmora::Engine::get().step(1.0 / 60);
    for (const auto& bubble : game().getMapBubbles()) bubble->update(1.0 / 60);
  }
  const auto& layer = map.getObjectLayer();
  layer->setViewport(kelmora::platform::gfx::Viewport::pixels(W, H));
  auto view = std::make_shared<kelmora::platform::gfx::Camera>();
  const auto at = crates.front()->prop->getLoc();
  // Looks 400 units above the crate, to bring the arrow over it into the picture together with the
  // crate.
  view->setLoc(at.x, at.y + 400);
  view->setScl(1.6);
  layer->setCamera(view);
  kelmora::platform::gfx::Image img = kelmora::test::drawOnce({layer});
  // The arrow's placeholder, still fading in, is the one yellowish thing over the bluish ground.
  int yellow = 0;
  // Every second pixel in both directions is enough to find the arrow and reads a quarter of the
  // image: 512 by 384 samples.
  for (int y = 0; y < H; y += 2) {
    for (int x = 0; x < W; x += 2) {
      const auto c = img.at(x, y);
      // Red must exceed blue by more than 0.03, so a pixel with red 0.50 and blue 0.40 counts,
      // while one with red 0.32 and blue 0.30 is taken for ground.
      if (c.r > c.b + 0.03) ++yellow;
    }
  }
  EXPECT_GT(yellow, 0) << "the arrow stands over the crate";
  EXPECT_TRUE(kelmora::test::keepScreenshot("tutorial_space", "ship_parts_crate.png"));
  wrapper->abort();
  // Objects in later tests would otherwise go on using this test's fixed camera.
  kelmora::GameObject::setDefaultCamera(nullptr);
}

}  // namespace
}  // namespace korvane::test
