// The selection row of every class of the colony's map objects, made from the shipped catalogue's
// records, as one table: which class it is, which buttons show in which order, and what the
// hook-driven buttons (Extend) show.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/colony/buildings/CarFactory.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/colony/buildings/ExtensionBuilding.h"
#include "game/colony/buildings/Foundation.h"
#include "game/colony/buildings/Garage.h"
#include "game/colony/buildings/LogisticsCenter.h"
#include "game/colony/buildings/MainWarehouse.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/Residence.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/StoryBuildings.h"
#include "game/colony/buildings/UnbuiltMine.h"
#include "game/colony/buildings/Warehouse.h"
#include "game/colony/buildings/Wonder.h"
#include "game/colony/buildings/Wreckage.h"
#include "game/colony/objects/AlienHive.h"
#include "game/colony/objects/StoryShips.h"
#include "game/ui/SelectionTestSupport.h"
#include "game/ui/hud/BuildingSelectionInfo.h"

namespace korvane::test {
namespace {

using SelectionTableTest = SelectionColonyTest;

// Takes each object through a whole cycle: made, placed, selected, compared, deselected, removed
// and destroyed. A new class of map object needs one more entry in the table and no new code.
TEST_F(SelectionTableTest, EveryClassShowsItsOwnButtonsInItsOrder) {
  struct Case {
    // Compared as text with what the object reports, so it has to match to the letter, including
    // the one entry that has no "korvane." in front.
    const char* className;
    // A function and not a finished object, so that each object is made inside the loop and none
    // exists beside the one being tested.
    std::function<ObjectRef()> make;
    // The button texts from first to last. The vectors are compared whole, so a changed order
    // fails just like a missing button.
    Labels buttons;
  };
  const Case cases[] = {
      {"korvane.game.map.buildings.Foundation",
       [] {
         // A construction site is loaded with the record of the building it will become, so the
         // grain farm's record serves here for a class other than its own.
         auto site = std::make_shared<colony::Foundation>(colony::BuildingFactory().getLayer());
         site->loadConfig(Value("grain_farm"), kelmora::config()["buildings"]["grain_farm"], 1, 1);
         return ObjectRef(site);
       },
       {"Disable", "Info", "Destroy", "Priority"}},
      {"korvane.game.map.buildings.Oxygenplant", [] { return made<colony::Oxygenplant>("oxygen_generator"); },
       {"Info", "Extend", "Destroy"}},
      {"korvane.game.map.buildings.Powerplant", [] { return made<colony::Powerplant>("power_generator"); },
       {"Disable", "Info", "Extend", "Destroy"}},
      {"korvane.game.map.buildings.ProductionBuilding", [] { return made<colony::ProductionBuilding>("grain_farm"); },
       {"Disable", "Info", "Extend", "Destroy"}},
      // A mine is never demolished.
      {"korvane.game.map.buildings.ProductionBuilding", [] { return made<colony::ProductionBuilding>("titanium_mine"); },
       {"Disable", "Info"}},
      {"korvane.game.map.buildings.CarFactory", [] { return made<colony::CarFactory>("car_factory"); },
       {"Disable", "Info", "Destroy"}},
      // The small house offers no upgrade until houses may be upgraded.
      {"korvane.game.map.buildings.Residence", [] { return made<colony::Residence>("house_1"); }, {"Info", "Destroy"}},
      {"korvane.game.map.buildings.Warehouse", [] { return made<colony::Warehouse>("test_store"); }, {"Info", "Destroy"}},
      {"korvane.game.map.buildings.LogisticsCenter", [] { return made<colony::LogisticsCenter>("logistics_center"); },
       {"Info"}},
      {"korvane.game.map.buildings.MainWarehouse", [] { return made<colony::MainWarehouse>("main_warehouse"); }, {"Info"}},
      {"korvane.game.map.buildings.ExpeditionCenter", [] { return made<colony::ExpeditionCenter>("expedition_center"); },
       {"Disable", "Info"}},
      {"korvane.game.map.buildings.Wreckage", [] { return made<colony::Wreckage>("grain_farm"); }, {"Info", "Cleanup"}},
      {"korvane.game.map.buildings.UnbuiltMine",
       [] { return mineSpot("titanium_mine"); },
       {"Info"}},
      {"korvane.game.map.objects.AlienHive",
       [] { return ObjectRef(alienHive("small_hive")); },
       {"Attack"}},
      {"korvane.game.map.buildings.Garage", [] { return made<colony::Garage>("garage"); }, {"Disable", "Info", "Destroy"}},
      {"game.map.buildings.ExtensionBuilding", [] { return made<colony::ExtensionBuilding>("grain_extension"); },
       {"Info", "Destroy"}},
      {"korvane.game.map.buildings.Building", [] { return made<colony::Building>("command_center"); }, {"Info"}},
      {"korvane.game.map.buildings.JumpDrive", [] { return made<colony::JumpDrive>("jump_drive"); }, {"Info"}},
      {"korvane.game.map.buildings.Wonder", [] { return made<colony::Wonder>("intergalactic_transmitter"); },
       {"Info", "Disable"}},
      // Without any of its triggers the port's row is empty: nothing is pushed.
      {"korvane.game.map.buildings.Shipyard", [] { return made<colony::Shipyard>("shipyard"); }, {}},
      {"korvane.game.map.buildings.FusionCellFactory",
       [] { return made<colony::FusionCellFactory>("fusion_cells_factory"); }, {"Disable", "Info"}},
      {"korvane.game.map.buildings.SpaceFoodFactory", [] { return made<colony::SpaceFoodFactory>("space_food_factory"); },
       {"Disable", "Info"}},
      {"korvane.game.map.objects.CrashedShip",
       [] { return ObjectRef(std::make_shared<CrashedShip>(colony::BuildingFactory().getLayer())); }, {"Repair"}},
      // The hangar stands for the shipyard; before there is one it keeps its own Info.
      {"korvane.game.map.buildings.Hangar", [] { return made<colony::Hangar>("hangar"); }, {"Info"}},
  };
  auto selector = colony()->getBuildingSelector();
  for (const auto& c : cases) {
    auto object = c.make();
    ASSERT_TRUE(object);
    // Clears popups left by the object before, so each case starts with none showing.
    closePopups();
    // Neither part is enough alone: ProductionBuilding stands in the table twice, and the id
    // "grain_farm" serves three classes. Together they name the failing entry.
    SCOPED_TRACE(c.className + std::string(" ") + object->getId().asString(""));
    EXPECT_STREQ(object->className(), c.className);
    // Every case uses the same cell, which is why each object has to leave the map before the next
    // one comes.
    game().addMapObject(object, MapPair{8, 8});
    selector->select(object);
    EXPECT_EQ(labels(), c.buttons);
    // The selection row counts as a second bottom HUD only when it has buttons. The port's empty
    // row therefore leaves 1, where any other entry gives 2.
    EXPECT_EQ(hud->getBottomHuds().size(), c.buttons.empty() ? 1u : 2u);
    // Deselected while the object is still on the map, then removed, then destroyed. drop() keeps
    // the same order; it is written out here to check the emptied row in between.
    selector->deselect();
    EXPECT_TRUE(row->getBottomLayout().getButtons().empty());
    game().removeMapObject(object);
    object->destroy();
  }
}

// Finds the button by its id and not by its place, since Extend is third in the row of the farm
// and the power plant but second in the oxygen plant's.
TEST_F(SelectionTableTest, TheExtendButtonWearsItsExtensionsSkinAndBonus) {
  struct Case {
    std::function<ObjectRef()> make;
    const char* skin;
    // The text as the player reads it: a percentage for the farm's extension, a plain amount for
    // energy and oxygen.
    const char* bonus;
  };
  const Case cases[] = {
      {[] { return made<colony::ProductionBuilding>("grain_farm"); }, "extend_grain", "+10%"},
      {[] { return made<colony::Powerplant>("power_generator"); }, "extend_energy", "+40"},
      {[] { return made<colony::Oxygenplant>("oxygen_generator"); }, "extend_oxygen", "+3"},
  };
  auto selector = colony()->getBuildingSelector();
  for (const auto& c : cases) {
    auto object = c.make();
    SCOPED_TRACE(object->getId().asString(""));
    game().addMapObject(object, MapPair{8, 8});
    selector->select(object);
    auto extend = row->getBottomLayout().getButtonById("button_extend");
    // Stops the test if the button is missing, as the lines below dereference it.
    ASSERT_TRUE(extend);
    EXPECT_EQ(extend->getSkin(), c.skin);
    EXPECT_EQ(extend->getString(BottomButton::TIMER), c.bonus);
    // Frees the cell for the next building.
    drop(object);
  }
}

// Walks one shipyard through the station's stages by setting permanent triggers, then checks the
// running countdown and at last the hangar's repair. The stages build on each other, so the order
// of the steps matters.
TEST_F(SelectionTableTest, TheShipyardsStationButtonFollowsTheStationsTriggers) {
  struct Case {
    const char* name;
    // Triggers are not cleared between cases. Each list therefore repeats the one before and adds
    // to it, and moving a case up would leave later triggers set for it.
    std::vector<const char*> triggers;
    const char* id;  // the station button's, nullptr: none
    const char* timer;
  };
  const Case cases[] = {
      {"the station not allowed yet", {}, nullptr, ""},
      {"allowed", {"can_build_spacestation"}, "button_spacestation_build", ""},
      {"under construction", {"can_build_spacestation", "spacestation_started_building"}, "spacestation_timer", "00:59"},
      {"built", {"can_build_spacestation", "spacestation_started_building", "spacestation_built"}, "button_spacestation", ""},
  };
  // Whatever its class, the object of the id "shipyard" gets the station button and no Destroy.
  auto shipyard = made<colony::Building>("shipyard");
  game().addMapObject(shipyard, MapPair{8, 8});
  // 59 is read as seconds and shown as "00:59" in the third case. It is set once, since nothing in
  // the loop advances the player's time.
  player()->setShipyardProgress(59);
  auto selector = colony()->getBuildingSelector();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* t : c.triggers) player()->setPermanentTrigger(t);
    // Selected only after the triggers are set, because the row is put together on selection.
    selector->select(shipyard);
    const auto& buttons = row->getBottomLayout().getButtons();
    // Info is there in all four cases, so the station button makes the count 2 and its absence 1.
    ASSERT_EQ(buttons.size(), c.id ? 2u : 1u);
    EXPECT_EQ(buttons[0]->getText(), "Info");
    if (c.id) {
      EXPECT_EQ(buttons[1]->getId(), c.id);
      EXPECT_EQ(buttons[1]->getString(BottomButton::TIMER), c.timer);
    }
    // Ends the selection, so that the next case selects the same building anew.
    selector->deselect();
  }
  // The station's countdown rewrites the progress button while it shows.
  for (const char* t : {"spacestation_built"}) player()->setPermanentTrigger(t, false);
  // With "spacestation_built" taken back, the other two triggers still stand and the station
  // counts as under construction again. Starting from 60 makes the first tick cross a full minute:
  // "01:00" becomes "00:59".
  player()->setShipyardProgress(60);
  selector->select(shipyard);
  auto timer = row->getBottomLayout().getButtonById("spacestation_timer");
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->getString(BottomButton::TIMER), "01:00") << "before the first tick";
  // One second passes. The button was fetched before the tick, so the new text shows that the same
  // button is rewritten and not replaced by another.
  player()->update(1);
  EXPECT_EQ(timer->getString(BottomButton::TIMER), "00:59");
  selector->deselect();

  // While the hangar's repair runs, the shipyard shows nothing at all.
  player()->setPermanentTrigger("hangar_built");
  // The trigger is set while nothing is selected, so this selection is the first to see it.
  selector->select(shipyard);
  EXPECT_TRUE(row->getBottomLayout().getButtons().empty());
  EXPECT_FALSE(row->getBuildingSelectionInfo().isShowing());
}

// Selecting the ship undoes itself: by the time select() returns, no building is selected, the row
// is empty and the info panel is not showing.
TEST_F(SelectionTableTest, TheMerchantsShipOpensTheMerchantAndLeavesNothingSelected) {
  auto ship = std::make_shared<MerchantShip>(colony::BuildingFactory().getLayer());
  game().addMapObject(ship, MapPair{8, 8});
  colony()->getBuildingSelector()->select(ship);
  EXPECT_FALSE(colony()->getBuildingSelector()->getSelectedBuilding());
  EXPECT_TRUE(row->getBottomLayout().getButtons().empty());
  // The same count as for an empty row in the table above: no selection row has been added to the
  // HUD.
  EXPECT_EQ(hud->getBottomHuds().size(), 1u);
  EXPECT_FALSE(row->getBuildingSelectionInfo().isShowing());
}

}  // namespace
}  // namespace korvane::test
