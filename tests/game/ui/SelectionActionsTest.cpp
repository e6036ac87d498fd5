// What the selection row's buttons do to the real colony classes: the information popups and
// messages they open, the demolition confirmations, the attack on a hive with its soldiers and
// win chance, and Info on a hive, which changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/FakeSpaceScreens.h"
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
#include "game/workers/peeps/Peep.h"
#include "game/ui/SelectionTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/BuildingSelectionInfo.h"
#include "game/ui/popups/FriendsPopup.h"
#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane::test {
namespace {

// The fixture drives real colony objects through the handlers behind the row's buttons. A test
// selects an object with selected(), calls a handler or presses a button, then reads the outcome
// from the window stack, from lastPopup() or from the object itself. Several tests loop over cases
// within one game, so each pass has to clear away its popups, selection and objects before the
// next begins.
struct SelectionActionsTest : SelectionColonyTest {
  std::shared_ptr<AlienHive> hive(const std::string& id) { return alienHive(id); }
  // The window on top of the window stack, by its class name's last part; "" when none.
  std::string topWindow() const {
    const auto& windows = game().getWindowController()->getWindows();
    // back() on an empty vector is undefined, so an empty stack is answered first.
    if (windows.empty()) return "";
    const std::string name = windows.back()->className();
    // Class names are dotted, and the text after the last dot is kept: "a.b.PopupShip" gives
    // "PopupShip". For a name without a dot rfind returns npos, npos + 1 wraps to 0, and the whole
    // name comes back.
    return name.substr(name.rfind('.') + 1);
  }
  // Adds free ordinary workers followed by ftue first-time ones. Units already in the game stay,
  // so a caller that needs exact numbers must remove them beforehand.
  void addWorkers(int free, int ftue) {
    for (int i = 0; i < free + ftue; ++i) {
      auto peep = std::make_shared<Peep>(nullptr, nullptr);
      // The index splits the two groups: with free 40 and ftue 5, units 0 to 39 get false and
      // units 40 to 44 get true.
      peep->_isFtuePeep = i >= free;
      game().addUnit(peep);
    }
  }
  // Overwrites the blaster count instead of adding to it, so a later case is not affected by an
  // earlier one. The write goes through a local Value and reaches the economy only if that Value
  // shares its storage with the economy's own table.
  void stockWeapons(double n) {
    Value counts = game().getEconomy()->getAllItemsCounts();
    counts.set("blaster", n);
  }
};

TEST_F(SelectionActionsTest, InfoOpensTheClassesPopupOnTheWindowStackWithACancel) {
  struct Case {
    // Held as a factory so that each object is created only when its own pass begins, and not
    // while the table is being built.
    std::function<ObjectRef()> make;
    const char* window;
  };
  // The class picks the window, not the id: "grain_farm" opens PopupProduction as a
  // ProductionBuilding but PopupWarehouse as a Wreckage. Several classes share one window, so a
  // new building class needs its own row here even when it reuses an existing popup.
  const Case cases[] = {
      {[] { return made<colony::ProductionBuilding>("grain_farm"); }, "PopupProduction"},
      {[] { return made<colony::Residence>("house_1"); }, "PopupResidence"},
      {[] { return made<colony::MainWarehouse>("main_warehouse"); }, "PopupShip"},
      {[] { return made<colony::LogisticsCenter>("logistics_center"); }, "PopupWarehouse"},
      {[] { return made<colony::Wreckage>("grain_farm"); }, "PopupWarehouse"},
      {[] { return made<colony::ExpeditionCenter>("expedition_center"); }, "PopupExpedition"},
      {[] {
         // The site takes the farm's catalogue record, yet it must open its own window and not the
         // farm's.
         auto site = std::make_shared<colony::Foundation>(colony::BuildingFactory().getLayer());
         site->loadConfig(Value("grain_farm"), kelmora::config()["buildings"]["grain_farm"], 1, 1);
         return ObjectRef(site);
       },
       "PopupFoundation"},
      {[] { return made<colony::Garage>("garage"); }, "PopupGarage"},
      {[] { return made<colony::Wonder>("intergalactic_transmitter"); }, "PopupWonder"},
      {[] { return made<colony::Shipyard>("shipyard"); }, "PopupShipyard"},
      {[] { return made<colony::SpaceFoodFactory>("space_food_factory"); }, "PopupProduction"},
      {[] { return made<colony::Powerplant>("power_generator"); }, "PopupProduction"},
      {[] { return made<colony::Oxygenplant>("oxygen_generator"); }, "PopupProduction"},
      {[] { return made<colony::CarFactory>("car_factory"); }, "PopupProduction"},
      {[] { return made<colony::Warehouse>("test_store"); }, "PopupWarehouse"},
  };
  auto& windows = *game().getWindowController();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    auto object = selected(c.make());
    row->_onInfoButton();
    // Fatal on a mismatch because the next step calls back() on the stack. With nothing open
    // topWindow() gives "", which ends the test here instead.
    ASSERT_EQ(topWindow(), c.window);
    auto* popup = dynamic_cast<InfoPopup*>(windows.getWindows().back().get());
    ASSERT_TRUE(popup);
    // The popup has to hold the very object that was selected, not another one of the same kind.
    EXPECT_EQ(popup->getBuilding(), object);
    popup->pressCancel();
    EXPECT_TRUE(windows.getWindows().empty()) << "the cancel pops the stack";
    drop(object);
  }
}

TEST_F(SelectionActionsTest, InfoOnOtherObjectsShowsAMessageOrNothing) {
  struct Case {
    const char* name;
    std::function<ObjectRef()> make;
    const char* title;  // nullptr: nothing opens
  };
  // An extension has its gain described in terms of its owner, so without one there is nothing to
  // tell and nothing opens. The test of owned extensions further down covers the other half.
  const Case cases[] = {
      {"a mine spot",
       [] { return mineSpot("titanium_mine"); },
       "Location For Mine"},
      {"the command center", [] { return made<colony::Building>("command_center"); }, "Feature not implemented"},
      {"an extension without an owner", [] { return made<colony::ExtensionBuilding>("grain_extension"); }, nullptr},
      {"the hangar", [] { return made<colony::Hangar>("hangar"); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto object = selected(c.make());
    row->_onInfoButton();
    if (c.title) {
      ASSERT_TRUE(lastPopup());
      EXPECT_EQ(lastPopup()->getTitle()->get(), c.title);
    } else {
      // Both places are checked because an information popup would show on the window stack, while
      // a message is found through lastPopup().
      EXPECT_FALSE(lastPopup());
      EXPECT_TRUE(game().getWindowController()->getWindows().empty());
    }
    closePopups();
    drop(object);
  }
}

TEST_F(SelectionActionsTest, InfoOnTheJumpDriveOpensTheFriendsOnThePopupStack) {
  selected(made<colony::JumpDrive>("jump_drive"));
  row->_onInfoButton();
  const auto& popups = game().getPopupController()->getWindows();
  ASSERT_FALSE(popups.empty());
  EXPECT_TRUE(std::dynamic_pointer_cast<FriendsPopup>(popups.back()));
  // The information popups of the buildings open on the window stack, so finding it empty shows
  // that the friends took the other path.
  EXPECT_TRUE(game().getWindowController()->getWindows().empty());
}

TEST_F(SelectionActionsTest, InfoOnAnExtensionTellsWhatItGivesItsOwner) {
  struct Case {
    const char* extension;
    std::function<ObjectRef()> owner;
    const char* content;
  };
  // The unit in the text follows the owner's kind: a percentage for the farm, power units for the
  // generator, oxygen units for the oxygen plant. The sentence names the owner, while the popup's
  // title names the extension.
  const Case cases[] = {
      {"grain_extension", [] { return made<colony::ProductionBuilding>("grain_farm"); },
       "This extension improves the efficiency of Grain Farm by 10%"},
      {"power_extension", [] { return made<colony::Powerplant>("power_generator"); },
       "This extension improves the efficiency of Power Generator by 40 power units"},
      {"oxygen_extension", [] { return made<colony::Oxygenplant>("oxygen_generator"); },
       "This extension improves the efficiency of Oxygen Generator by 3 oxygen units"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    auto owner = c.owner();
    // Only the extension goes through selected(), so the owner is put on the map separately.
    game().addMapObject(owner, MapPair{2, 2});
    auto extension = std::dynamic_pointer_cast<colony::ExtensionBuilding>(made<colony::ExtensionBuilding>(c.extension));
    // The owner has to be set before Info is pressed, or nothing would open. The cast yields null
    // for a class that is not extendable, which would leave the extension without an owner.
    extension->setOwner(std::dynamic_pointer_cast<korvane::ExtendableBuilding>(owner));
    selected(extension);
    row->_onInfoButton();
    ASSERT_TRUE(lastPopup());
    EXPECT_EQ(lastPopup()->getTitle()->get(), extension->getName());
    EXPECT_EQ(lastPopup()->getContent()->get(), c.content);
    EXPECT_FALSE(game().getWindowController()->getWindows().empty()) << "on the window stack";
    // The popup's own button must take it off the window stack, not merely hide it.
    lastPopup()->press("button_1");
    EXPECT_TRUE(game().getWindowController()->getWindows().empty());
    closePopups();
    // Deselecting comes before the removal, so the selector no longer points at the extension when
    // it is destroyed.
    colony()->getBuildingSelector()->deselect();
    // The explicit ObjectRef gives both list elements the same type, which the braced list needs
    // to be deduced. The extension goes first and its owner after it.
    for (const auto& object : {ObjectRef(extension), owner}) {
      game().removeMapObject(object);
      object->destroy();
    }
  }
}

TEST_F(SelectionActionsTest, InfoOnAHiveChangesNothing) {
  // The long press of the selector reaches Info on a hive, whose row has no Info button.
  auto h = hive("small_hive");
  selected(h);
  ASSERT_EQ(labels(), Labels{"Attack"});
  row->_onInfoButton();
  // Attack is the hive's sole button, so this makes sure that Info does not end up starting the
  // battle.
  EXPECT_FALSE(h->isInBattle());
  EXPECT_FALSE(lastPopup());
  EXPECT_TRUE(game().getWindowController()->getWindows().empty());
  const auto& info = row->getBuildingSelectionInfo();
  // The hive's panel was chosen by the selection, and Info must not swap it for a building's
  // panel.
  EXPECT_EQ(info.getCurrentPanel(), info.getHivePanel());
  EXPECT_TRUE(info.getHivePanel()->isShowing());
  EXPECT_FALSE(info.isVisible()) << "the building panel stays hidden while the hive's shows";
}

TEST_F(SelectionActionsTest, DemolitionAsksByKindAndYesDemolishesTheSelection) {
  struct Case {
    std::function<ObjectRef()> make;
    const char* title;
    const char* noStyle;
    const char* yesStyle;
  };
  // The colours swap by kind: an ordinary building has a green refusal and a red confirmation, the
  // garage and the wreckage have the reverse. The wreckage shares the farm's id, so its title
  // again comes from the class.
  const Case cases[] = {
      {[] { return made<colony::ProductionBuilding>("grain_farm"); }, "Demolish Building", Popup::Style::GREEN,
       Popup::Style::RED},
      {[] { return made<colony::Garage>("garage"); }, "Destroy garage", Popup::Style::RED, Popup::Style::GREEN},
      {[] { return made<colony::Wreckage>("grain_farm"); }, "Destroy Wreckage", Popup::Style::RED, Popup::Style::GREEN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto object = selected(c.make());
    row->_onDestroyButton();
    auto popup = lastPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->getTitle()->get(), c.title);
    // Fatal because the lines below index both buttons, and a shorter list would be read out of
    // bounds.
    ASSERT_EQ(popup->getButtons().size(), 2u);
    EXPECT_EQ(popup->getButtons()[0].skin, c.noStyle);
    EXPECT_EQ(popup->getButtons()[1].skin, c.yesStyle);
    // Button ids count from 1, so "button_2" is the confirming button at index 1.
    popup->press("button_2");
    EXPECT_FALSE(colony()->getBuildingSelector()->getSelectedBuilding());
    // The name may refer to the game's live list, so the clean-up below walks a copy. Removing
    // objects while iterating over the list itself would invalidate the iterators.
    const auto& objects = game().getMapObjects();
    EXPECT_EQ(std::find(objects.begin(), objects.end(), object), objects.end()) << "demolished";
    closePopups();
    // A demolition with remains leaves a wreckage behind.
    for (const auto& left : std::vector<ObjectRef>(objects)) {
      game().removeMapObject(left);
      left->destroy();
    }
  }
}

TEST_F(SelectionActionsTest, ABuildingThatBuildsAnExtensionIsNotDemolished) {
  auto farm = selected(made<colony::ProductionBuilding>("grain_farm"));
  // Only this flag separates the refused farm from the farm that is demolished in the test above.
  std::dynamic_pointer_cast<colony::ProductionBuilding>(farm)->setIsConstructingExtension(true);
  row->_onDestroyButton();
  ASSERT_TRUE(lastPopup());
  EXPECT_EQ(lastPopup()->getTitle()->get(), "Can't destroy");
  // A single button means the player can only dismiss the message and has no way to confirm the
  // demolition.
  ASSERT_EQ(lastPopup()->getButtons().size(), 1u);
  lastPopup()->press("button_1");
  // Dismissing the refusal keeps the farm selected, whereas a confirmed demolition clears the
  // selection.
  EXPECT_EQ(colony()->getBuildingSelector()->getSelectedBuilding(), farm);

  // Extending it is refused too, and the maximum's message wins over the construction's.
  int asked = 0;
  // The counter covers both presses below: the refused one must leave it at 0 and the allowed one
  // raise it, so the final value of 1 would become 2 if the refusal still called back.
  row->setOnExpandCallback([&](const ObjectRef&) { ++asked; });
  row->_onExtendButton(farm);
  EXPECT_EQ(lastPopup()->getContent()->get(), "Construction of another extension is in progress.");
  // The refusal has to be closed here, or the check for no popup after the second press would find
  // this one.
  closePopups();
  std::dynamic_pointer_cast<colony::ProductionBuilding>(farm)->setIsConstructingExtension(false);
  row->_onExtendButton(farm);
  EXPECT_FALSE(lastPopup());
  EXPECT_EQ(asked, 1) << "the build menu places the extension";
}

TEST_F(SelectionActionsTest, TheUpgradeOfAHouseWithEmptyPlacesShowsWhy) {
  selected(made<colony::Residence>("house_1"));
  row->_onUpgradeButton();
  ASSERT_TRUE(lastPopup());
  EXPECT_EQ(lastPopup()->getTitle()->get(), "Upgrading");
  // The residents are looked at only after the player agrees. The first popup asks, its second
  // button accepts, and a fresh house without residents then gets the explanation instead of the
  // upgrade.
  lastPopup()->press("button_2");
  ASSERT_TRUE(lastPopup());
  EXPECT_EQ(lastPopup()->getTitle()->get(), "Missing residents");
  EXPECT_TRUE(colony()->getBuildingSelector()->getSelectedBuilding()) << "the selection stays";
}

TEST_F(SelectionActionsTest, TheRepairBeforeTheShipyardIsAllowedExplainsAndDropsTheSelection) {
  selected(std::make_shared<CrashedShip>(colony::BuildingFactory().getLayer()));
  ASSERT_EQ(labels(), Labels{"Repair"});
  row->getBottomLayout().getButtons()[0]->press();
  EXPECT_FALSE(colony()->getBuildingSelector()->getSelectedBuilding());
  ASSERT_TRUE(lastPopup());
  EXPECT_EQ(lastPopup()->getTitle()->get(), "Crashed Ship");
  // The refusal must leave no trace. The same press raises the hangar and sets this trigger once
  // ShipyardBuilt is set, as the repair test below shows.
  EXPECT_FALSE(player()->getPermanentTrigger("hangar_built").truthy());
}

// A colony map wide enough for the hangar's and the port's own cells.
struct RepairTest : SelectionActionsTest {
  // The wide map is created and handed to the game before the base SetUp runs, so everything the
  // base sets up already finds this controller. Calling the base first would let it work with
  // another map.
  void SetUp() override {
    auto controller = std::make_shared<MapController>();
    controller->getMap()->initMapObjectGrid({}, {240, 240}, {128, 96}, kelmora::MapBox{{0, 240}, {480, 480}}, 5, 1);
    controller->getMap()->initGrid();
    game().setMapController(controller);
    SelectionActionsTest::SetUp();
  }
};

TEST_F(RepairTest, TheRepairButtonRaisesTheHangarWhoseConstructionReplacesTheWreck) {
  auto wreck = selected(std::make_shared<CrashedShip>(colony::BuildingFactory().getLayer()));
  // The trigger is set after the row was built, and the press still goes through, so the row need
  // not be selected again for the repair to become allowed.
  player()->setPermanentTrigger(GameWorld::PERMANENT_TRIGGERS::ShipyardBuilt);
  ASSERT_EQ(labels(), Labels{"Repair"});
  row->getBottomLayout().getButtons()[0]->press();
  EXPECT_FALSE(lastPopup());
  EXPECT_FALSE(colony()->getBuildingSelector()->getSelectedBuilding());
  const auto hangars = game().getMapObjectsOfInstance(colony::Hangar::staticClass());
  ASSERT_EQ(hangars.size(), 1u) << "one hangar, placed by the hangar's own repair";
  auto hangar = std::dynamic_pointer_cast<colony::Hangar>(hangars.front());
  ASSERT_TRUE(hangar);
  // The hangar stands at its class's fixed position and not at the cell where the wreck was
  // selected.
  EXPECT_EQ(hangar->getCellPos(), colony::Hangar::POS);
  EXPECT_TRUE(player()->getPermanentTrigger("hangar_built").truthy());
  // The wreck is replaced when this animation ends, not when the button is pressed, so the checks
  // below fall into a part before the end and a part after it.
  EXPECT_EQ(hangar->getAnimationName(), "construction");

  // While it plays, the wreck opens no selection row.
  colony()->getBuildingSelector()->select(wreck);
  EXPECT_TRUE(row->getBottomLayout().getButtons().empty());
  // Clears the selection so that the wreck is not the selected object when it is taken off the
  // map.
  colony()->getBuildingSelector()->deselect();

  // Ending the animation by hand saves playing it through. The wreck's removal and the port's site
  // must follow within this call, since no game time is stepped before the checks.
  hangar->endAnimation();
  EXPECT_TRUE(game().getMapObjectsOfInstance(CrashedShip::staticClass()).empty());
  // The cast is null both when no object has the id and when it belongs to a finished port, so
  // either mistake fails here.
  EXPECT_TRUE(std::dynamic_pointer_cast<colony::Foundation>(game().getMapObjectById(Value("shipyard"))))
      << "the port's construction site in the wreck's place";
}

// The soldiers are the smallest of the free workers, the weapons and a cap of 100: 35 workers with
// 20 weapons give 20, 150 with 150 give 100, and 40 free workers with 45 weapons give 40. The
// chance is then read for that number and the kind of hive.
TEST_F(SelectionActionsTest, TheAttackCountsFreeSoldiersAgainstWeaponsAndTheCap) {
  struct Case {
    const char* name;
    int free, ftue;
    double weapons;
    const char* hiveId;
    const char* title;
    const char* content;  // the soldiers and chance, when asked
  };
  // Missing weapons are reported before missing workers: with neither the title is "Missing
  // items", and "No Citizens" needs weapons in stock. Three first-time workers count as no free
  // worker at all.
  const Case cases[] = {
      {"fewer weapons than workers", 35, 0, 20, "small_hive", "Attack Aliens!",
       "You have 20 available soldiers. The chance to win the battle is around 10%."},
      {"the soldiers' cap", 150, 0, 150, "big_hive", "Attack Aliens!",
       "You have 100 available soldiers. The chance to win the battle is around 90%."},
      {"first-time workers stay home", 40, 5, 45, "medium_hive", "Attack Aliens!",
       "You have 40 available soldiers. The chance to win the battle is around 40%."},
      {"weapons but no free worker", 0, 3, 5, "small_hive", "No Citizens", nullptr},
      {"no weapons and no worker", 0, 0, 0, "small_hive", "Missing items", nullptr},
      {"workers but no weapons", 10, 0, 0, "small_hive", "Missing items", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // addWorkers only adds, so the units of the previous case are removed first. The loop runs
    // over a copy because removeUnit changes the game's list.
    for (const auto& unit : std::vector<GameWorld::UnitPtr>(game().getUnits())) game().removeUnit(unit);
    addWorkers(c.free, c.ftue);
    stockWeapons(c.weapons);
    auto h = hive(c.hiveId);
    selected(h);
    row->getBottomLayout().getButtons()[0]->press();
    ASSERT_TRUE(lastPopup());
    EXPECT_EQ(lastPopup()->getTitle()->get(), c.title);
    if (c.content) {
      // rfind with position 0 can match only at the very start, so this is a prefix test: text
      // after the chance is accepted, and the full content is printed on failure.
      EXPECT_EQ(lastPopup()->getContent()->get().rfind(c.content, 0), 0u) << lastPopup()->getContent()->get();
      // The first button is red and the second green, as for the garage's demolition and opposite
      // to an ordinary building's.
      EXPECT_EQ(lastPopup()->getButtons()[0].skin, Popup::Style::RED);
      EXPECT_EQ(lastPopup()->getButtons()[1].skin, Popup::Style::GREEN);
    }
    // The attack is not confirmed in any case, so the popup is still open and has to be closed
    // before the hive is dropped.
    closePopups();
    drop(h);
  }
}

TEST_F(SelectionActionsTest, AnExpeditionCentreIsSwitchedOffOnlyWhileNothingRuns) {
  struct Case {
    int state;
    const char* content;  // nullptr: it switches off
  };
  const char* simple =
      "This building cannot be disabled because of its current state, please wait or select proper option in building "
      "information to enable this function.";
  // (A restored centre is never in the state None.)
  const Case cases[] = {
      {1, nullptr},
      {2, nullptr},
      {3, simple},
      {4, simple},
      {5, nullptr},
      {6, "This building cannot be disabled because an expedition is in progress"},
      {7, "Please claim loot first."},
      {8, "Please wait until the workers bring loot to the main ship."},
      {9, simple},
  };
  // One centre stays selected through all cases and only its state is rewritten, so the row and
  // its switch must follow the same object from state to state.
  auto centre = std::dynamic_pointer_cast<colony::ExpeditionCenter>(selected(made<colony::ExpeditionCenter>("expedition_center")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // The state is set by a round trip: the centre's own complete record is taken, two fields are
    // changed and it is loaded back. Starting from a full record keeps the other fields as they
    // were.
    Value record = centre->serialize();
    record.set("state", c.state);
    record.set("difficulty", "easy");
    centre->deserialize(record, {});
    // The press below must find the centre switched on, otherwise it would enable it and the case
    // would test the wrong direction.
    if (!centre->isEnabled()) centre->toggleEnable();
    // Makes sure that loading kept the requested state, since a state adjusted on the way would
    // test another row of the table.
    ASSERT_EQ(int(centre->getState()), c.state);
    row->getToggleEnableButton()->press();
    if (c.content) {
      ASSERT_TRUE(lastPopup());
      EXPECT_EQ(lastPopup()->getTitle()->get(), "Cannot disable this building");
      EXPECT_EQ(lastPopup()->getContent()->get(), c.content);
      EXPECT_TRUE(centre->isEnabled());
      closePopups();
    } else {
      EXPECT_FALSE(lastPopup());
      EXPECT_FALSE(centre->isEnabled());
      // The label names what the next press does, not the present state.
      EXPECT_EQ(row->getToggleEnableButton()->getText(), "Enable");
    }
    // A switched-off centre can always be switched on.
    if (!centre->isEnabled()) {
      // Reached only by the cases that switched off, because a refusal leaves the centre enabled.
      row->getToggleEnableButton()->press();
      EXPECT_TRUE(centre->isEnabled());
      EXPECT_FALSE(lastPopup());
    }
  }
}

TEST_F(SelectionActionsTest, ThePriorityOfASiteTogglesAndRelabelsItsButton) {
  auto site = std::make_shared<colony::Foundation>(colony::BuildingFactory().getLayer());
  site->loadConfig(Value("grain_farm"), kelmora::config()["buildings"]["grain_farm"], 1, 1);
  selected(site);
  auto priority = row->getTogglePriorityButton();
  ASSERT_TRUE(priority);
  EXPECT_EQ(priority->getSkin(), "priority_normal");
  priority->press();
  EXPECT_TRUE(site->isPrioritized());
  EXPECT_EQ(priority->getText(), "! Priority !");
  EXPECT_EQ(priority->getSkin(), "priority_high");
  // The second press goes back to normal through the same button object, which shows that it is
  // relabelled in place and not rebuilt.
  priority->press();
  EXPECT_FALSE(site->isPrioritized());
  EXPECT_EQ(priority->getText(), "Priority");
  // A row built for a prioritized site starts high.
  priority->press();
  colony()->getBuildingSelector()->deselect();
  colony()->getBuildingSelector()->select(site);
  // The button is fetched again because selecting the site anew builds a new row. The pointer held
  // above belongs to the old one.
  EXPECT_EQ(row->getTogglePriorityButton()->getSkin(), "priority_high");
}

TEST_F(SelectionActionsTest, AShipyardExtensionIsAnnouncedThenPlacedAtItsCataloguePosition) {
  // A position on the test map.
  kelmora::config()["buildings"]["space_food_factory"].set("position", Value::list({12, 12}));
  player()->setPermanentTrigger("built_space_food_factory");
  auto yard = selected(made<colony::Shipyard>("shipyard"), {4, 4});
  ASSERT_EQ(labels(), Labels{"Extend"}) << "the ship button and the fusion cells are not allowed yet";
  // Selecting the yard may fire events of its own, so they are cleared to make fired[0] the first
  // event of the press.
  events->fired.clear();
  row->getBottomLayout().getButtonById("space_food_factory")->press();
  // Fatal because fired[0] is read next. Two is the least that fits, one announcement and one
  // start of the placing.
  ASSERT_GE(events->fired.size(), 2u);
  EXPECT_EQ(events->fired[0].event, GameWorld::EVENTS::SPACE_FOOD_FACTORY_BUILT);
  EXPECT_EQ(events->count("begin_buying_building"), 1u) << "then the site is placed";
  bool placed = false;
  for (const auto& object : game().getMapObjects()) {
    // The site already carries the id of the building it will become, so class and id together
    // single it out.
    if (object->isInstanceOf(korvane::Foundation::staticClass()) && object->getId() == Value("space_food_factory")) {
      placed = true;
      // The cell comes from the configured position and not from the yard at 4, 4. The extra
      // parentheses keep the comma inside the braces from splitting the macro's arguments.
      EXPECT_EQ(object->getCellPos(), (MapPair{12, 12}));
    }
  }
  // Without this check a missing site would pass unnoticed, as the loop would then compare
  // nothing.
  EXPECT_TRUE(placed);
}

TEST_F(SelectionActionsTest, TheShipButtonOpensTheShipDesignerThroughTheSpaceGameAndDropsTheSelection) {
  auto space = std::make_shared<fakes::FakeSpaceScreens>();
  game().setSpaceScreens(space);
  // Set before the selection, because conditional buttons are decided when the row is built.
  player()->setPermanentTrigger("can_have_ship_button");
  selected(made<colony::Shipyard>("shipyard"), {4, 4});
  auto button = row->getBottomLayout().getButtonById("bottom_ship_button");
  ASSERT_TRUE(button);
  button->press();
  // Comparing the whole list also demands that the designer opens exactly once.
  EXPECT_EQ(space->designerOpenings, (std::vector<std::string>{"ship:nil"}));
  EXPECT_FALSE(game().getHudController()->getSelectionController()->getSelected()) << "the selection is cleared first";
}

TEST(SelectionWinChance, TheChanceFollowsTheStrengthRowsOfEachHive) {
  struct Row {
    int n;
    int small, medium, big;
  };
  // The numbers sit on, just below and just above each step, because a round number can have a
  // value of its own: against the small hive 29 soldiers give 10, 30 give 30 and 31 give 50.
  // Between the steps the value holds, so 31 and 39 agree.
  const Row rows[] = {
      {1, 10, 5, 0},     {29, 10, 5, 0},    {30, 30, 15, 5},    {31, 50, 30, 10},   {39, 50, 30, 10},
      {40, 65, 40, 15},  {41, 90, 60, 25},  {49, 90, 60, 25},   {50, 95, 70, 25},   {51, 100, 90, 25},
      {59, 100, 90, 25}, {60, 100, 90, 30}, {61, 100, 90, 60},  {69, 100, 90, 60},  {70, 100, 95, 60},
      {71, 100, 100, 60}, {79, 100, 100, 60}, {80, 100, 100, 75}, {81, 100, 100, 90}, {100, 100, 100, 90},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_EQ(SelectionController::_calculateWinningChance(r.n, "Small Hive"), r.small);
    EXPECT_EQ(SelectionController::_calculateWinningChance(r.n, "Medium Hive"), r.medium);
    EXPECT_EQ(SelectionController::_calculateWinningChance(r.n, "Big Hive"), r.big);
    // The hive is looked up by its display name. An id such as "small_hive" matches no row and
    // yields 0, not an error.
    EXPECT_EQ(SelectionController::_calculateWinningChance(r.n, "small_hive"), 0) << "an unnamed hive";
  }
}

}  // namespace
}  // namespace korvane::test
