// The building information popups on the real building classes on the colony map: opened by the
// selection's Info action on the window stack, their text lines, the production chain, the staff
// buttons, the switch (also when the building refuses it), the residence's upgrade ways, the
// warehouse's delayed press, the garage's colony-wide counts, the cards, and a popup whose
// building leaves the map while it is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/colony/buildings/Garage.h"
#include "game/colony/buildings/LogisticsCenter.h"
#include "game/colony/buildings/Oxygenplant.h"
#include "game/colony/buildings/Powerplant.h"
#include "game/colony/buildings/ProductionBuilding.h"
#include "game/colony/buildings/Residence.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/buildings/Wreckage.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/config/GameConfig.h"
#include "game/core/items/ItemFactory.h"
#include "game/ui/SelectionTestSupport.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/buildings/PopupGarage.h"
#include "game/ui/hud/buildings/PopupProduction.h"
#include "game/ui/hud/buildings/PopupResidence.h"
#include "game/ui/hud/buildings/PopupShipyard.h"
#include "game/ui/hud/buildings/PopupWarehouse.h"
#include "game/workers/items/StaffSlots.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "support/Screenshot.h"
#include "support/TestFolders.h"

namespace korvane::test {
namespace {

// Opens information popups over real buildings made from the source bundle's configuration and
// reads back their texts, skins and widgets. Most tests build an object on the colony map, select
// it, open its popup through the selection's Info action, then change the building or call a popup
// handler and compare. Handlers such as _onSwitchFinished are called directly, so no animation has
// to be waited for. Several tests loop over cases in one world, so each case must close its popup
// and, where it reuses the cell, drop its building.
struct BuildingInfoPopupsTest : ShellTest {
  void SetUp() override {
    ShellTest::SetUp();
    // A skip in the base SetUp only returns from the base, so it is checked again before anything
    // is loaded.
    if (IsSkipped()) return;
    loadGameConfiguration(kelmora::test::sourceBundle());
    useShippedRecords();
    player();
    root->showHud();
  }
  void TearDown() override {
    // The achievement service is a singleton. It is initialized again here as well, because a
    // failed assertion can leave a test before it does so itself.
    kelmora::AchievementService::instance().initialize();
    ShellTest::TearDown();
  }

  // A finished building of the class at the cell, reached.
  template <typename Kind>
  std::shared_ptr<Kind> build(const std::string& id, MapPair cell = {8, 8}) {
    auto b = std::make_shared<Kind>(colony()->getMap()->getObjectLayer());
    b->loadConfig(Value(id), kelmora::config()["buildings"][id], 1, 1);
    game().addMapObject(b, cell);
    b->initializeAfterConstruction({}, Value::list({1}));
    b->checkIsReachable();
    b->updatePower();
    return b;
  }
  // Deselects first, so the selection does not hold a building that is off the map. It also frees
  // the cell: build uses 8, 8 by default, and the looping tests put one building after another
  // there.
  void drop(const std::shared_ptr<kelmora::MapObject>& b) {
    colony()->getBuildingSelector()->deselect();
    game().removeMapObject(b);
    b->destroy();
  }
  // The popup the Info action opens for the object, on top of the window stack.
  template <typename P>
  std::shared_ptr<P> open(const std::shared_ptr<kelmora::MapObject>& object) {
    colony()->getBuildingSelector()->select(object);
    game().getHudController()->getSelectionController()->_onInfoButton();
    const auto& windows = game().getWindowController()->getWindows();
    // Null means that nothing opened or that the top window is of another class, so the callers
    // assert the result before using it.
    return windows.empty() ? nullptr : std::dynamic_pointer_cast<P>(windows.back());
  }
  static std::string shown(InfoPopup& popup, const char* tag) { return text(popup.getMainSkeleton(), tag); }
  static std::string skinOf(const kelmora::nui::PanelPtr& panel) {
    auto s = skeletonOf(panel);
    // A panel without a skeleton gives an empty skin, so a test fails on a comparison and not on a
    // null pointer.
    return s ? s->getSkin() : "";
  }
  static std::string countOf(const kelmora::nui::PanelPtr& item) { return text(skeletonOf(item), "RESOURCE_BOX_COUNT"); }
  // The peep gets its type's record from the config but is not put on the map, which is enough to
  // fill a staff place.
  std::shared_ptr<Peep> worker(const std::string& type = "worker") {
    auto peep = std::make_shared<Peep>(nullptr, nullptr);
    peep->loadConfig(Value(type), kelmora::config()["peeps"][type]);
    return peep;
  }
  static void put(const std::shared_ptr<Slot>& slot, const std::string& type, int n) {
    for (int i = 0; i < n; ++i) {
      // Every item reserves its place before it is placed, so the pair is repeated n times.
      slot->reservePlacing();
      slot->placeContent(ItemFactory().create(type));
    }
  }
  // A finger down on the middle of a slot's picture, held.
  static std::pair<double, double> press(const kelmora::nui::PanelPtr& panel, const std::string& slot) {
    auto s = skeletonOf(panel);
    auto attachment = s ? s->getInternalAttachment(slot, std::nullopt, true) : nullptr;
    if (!attachment) return {0, 0};
    auto at = attachment->worldLocation();
    const double x = at.x + W / 2.0, y = H / 2.0 - at.y;
    kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Down, Value(7), {x, y});
    return {x, y};
  }
  static void release(std::pair<double, double> at) {
    kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Up, Value(7), {at.first, at.second});
  }
};

// --- Production, power and oxygen.

TEST_F(BuildingInfoPopupsTest, TheProductionPopupsLinesFollowTheBuildingsClass) {
  struct Case {
    const char* id;
    // A function per row, because each building has its own C++ class and build needs it as a
    // template argument.
    std::function<std::shared_ptr<kelmora::MapObject>(BuildingInfoPopupsTest&)> make;
    const char* line2Start;
    const char* chain;
    const char* mining;
    bool hasSwitch;
    bool hasStaff;
  };
  const Case cases[] = {
      {"grain_farm", [](auto& t) { return t.template build<colony::ProductionBuilding>("grain_farm"); },
       "Items produced: 0", "Production", "", true, true},
      {"titanium_mine", [](auto& t) { return t.template build<colony::ProductionBuilding>("titanium_mine"); },
       "Items produced: 0", "Production", "Turbo mining:", true, true},
      {"power_generator", [](auto& t) { return t.template build<colony::Powerplant>("power_generator"); },
       "Consumed: 0.0/", "Energy Production", "", true, false},
      {"oxygen_generator", [](auto& t) { return t.template build<colony::Oxygenplant>("oxygen_generator"); },
       "Free Oxygen: ", "Oxygen Production", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto building = c.make(*this);
    auto popup = open<PopupProduction>(building);
    ASSERT_TRUE(popup);
    // Only the start of the line is compared, since the number after it depends on the building's
    // state.
    EXPECT_EQ(shown(*popup, "EFFICIENCY").rfind("Efficiency: ", 0), 0u) << shown(*popup, "EFFICIENCY");
    EXPECT_EQ(shown(*popup, "ITEMs_0_PRODUCED").rfind(c.line2Start, 0), 0u) << shown(*popup, "ITEMs_0_PRODUCED");
    EXPECT_EQ(shown(*popup, "PRODUCTION_CHAIN"), c.chain);
    EXPECT_EQ(shown(*popup, "MINING_EFFICIENCY").rfind(c.mining, 0), 0u) << shown(*popup, "MINING_EFFICIENCY");
    // An empty prefix matches any text, so the check above proves nothing for buildings without a
    // mining line. This one demands that the line be blank.
    if (std::string(c.mining).empty()) EXPECT_EQ(shown(*popup, "MINING_EFFICIENCY"), "");
    EXPECT_EQ(popup->hasSwitch(), c.hasSwitch);
    EXPECT_EQ(shown(*popup, "STATUs_0_TITLE"), c.hasSwitch ? "Status:" : "");
    EXPECT_EQ(shown(*popup, "STATUs_0_OPERATIONAL_INOPERATIONAL"), c.hasSwitch ? "Operational" : "");
    EXPECT_EQ(shown(*popup, "SPECIALISTS"), c.hasStaff ? "Specialists" : "");
    EXPECT_EQ(bool(popup->getStaffPlusButton()), c.hasStaff);
    // The frame follows the switch as well: "operational" with one, "production" for the oxygen
    // generator, which has none.
    EXPECT_EQ(skinOf(popup->getMainPanel()), c.hasSwitch ? "operational" : "production");
    // Each case has to leave the window stack empty, or the next popup would open on top of this
    // one.
    popup->pressCancel();
    EXPECT_TRUE(game().getWindowController()->getWindows().empty());
    drop(building);
  }
}

TEST_F(BuildingInfoPopupsTest, ThePlantsChainsShowTheSunAnEmptyArrowAndTheirOutput) {
  auto plant = build<colony::Oxygenplant>("oxygen_generator");
  auto popup = open<PopupProduction>(plant);
  ASSERT_TRUE(popup);
  auto list = popup->getView()->find(Value("production_list")).first;
  ASSERT_TRUE(list);
  // The three children are indexed below, in the order sun, arrow, output, so another count must
  // end the test.
  ASSERT_EQ(list->getChildren().size(), 3u);
  // The sun is an endless input and shows the infinity sign in place of a count.
  EXPECT_EQ(countOf(list->getChildren()[0]), "\u221e");
  EXPECT_EQ(text(skeletonOf(list->getChildren()[1]), "CHAIN_ARROW_PERCENTAGE"), "");
  EXPECT_EQ(countOf(list->getChildren()[2]), IconUtil::countText(plant->getTotalOxygen()));
  // The plant's oxygen is optional, and a missing value is expected to read as 0.
  EXPECT_EQ(shown(*popup, "OXYGEN_NUMBER"), IconUtil::countText(plant->getOxygen().value_or(0)));
  EXPECT_TRUE(popup->getStaffIcons().empty());
}

TEST_F(BuildingInfoPopupsTest, TheFarmsChainShowsItsSunItsCycleAndItsOutputTotal) {
  auto farm = build<colony::ProductionBuilding>("grain_farm");
  auto popup = open<PopupProduction>(farm);
  ASSERT_TRUE(popup);
  ASSERT_TRUE(popup->getBufferArrow());
  // The first output item is read further down, and front on an empty list is undefined.
  ASSERT_FALSE(popup->_outputItems.empty());
  step(60);
  popup->update(0);
  // Nobody has been placed to work here, so both the cycle and the output total stand at zero.
  EXPECT_EQ(text(skeletonOf(popup->getBufferArrow()), "CHAIN_ARROW_PERCENTAGE"), "0%");
  EXPECT_EQ(countOf(popup->_outputItems.front().item), "0");
  // One icon per place of the catalogue's operation staff.
  ASSERT_EQ(popup->getStaffIcons().count("worker"), 1u);
  EXPECT_EQ(popup->getStaffIcons().at("worker").size(), 3u);
}

TEST_F(BuildingInfoPopupsTest, TheStaffButtonsStopAtTheEndsOfTheRange) {
  // The generator stands before the farm is built, so there is power when the farm updates its
  // own. Without it the farm may not be working and its places would not switch.
  build<colony::Powerplant>("power_generator", {2, 2});
  auto farm = build<colony::ProductionBuilding>("grain_farm");
  auto popup = open<PopupProduction>(farm);
  ASSERT_TRUE(popup);
  ASSERT_TRUE(farm->isWorking()) << "places switch only on a working building";
  const int total = farm->getStaff()->getTotalSlotSize();
  // Reads both buttons as one string, plus first, so that every step checks the pair together.
  auto skins = [&] { return skinOf(popup->getStaffPlusButton()) + " " + skinOf(popup->getStaffMinusButton()); };
  EXPECT_EQ(skins(), "plus_disabled minus_enabled") << "all places on";
  popup->_onStaffButton(true);
  EXPECT_EQ(farm->getStaff()->getNumDisabledSlots(), 0) << "nothing to switch on";
  // One press switches one place off, so as many presses as there are places reach the lower end.
  for (int i = 0; i < total; ++i) popup->_onStaffButton(false);
  EXPECT_EQ(farm->getStaff()->getNumDisabledSlots(), total);
  EXPECT_EQ(skins(), "plus_enabled minus_disabled") << "all places off";
  popup->_onStaffButton(false);
  EXPECT_EQ(farm->getStaff()->getNumDisabledSlots(), total) << "nothing more to switch off";
  popup->_onStaffButton(true);
  // One place back on leaves total - 1 off. With more than one place that lies between the ends,
  // so both buttons are enabled.
  EXPECT_EQ(farm->getStaff()->getNumDisabledSlots(), total - 1);
  EXPECT_EQ(skins(), "plus_enabled minus_enabled");
  // The building is switched off behind the popup's back, and the finished handler then makes the
  // popup read the state again.
  farm->toggleEnable();
  popup->_onSwitchFinished(false, false);
  EXPECT_EQ(skins(), "plus_disabled minus_disabled") << "a building switched off";
}

// The factory is switched off before its popup opens, and the switch is then pressed to turn it
// on. An empty store allows that, while a store at its cap makes the building refuse, and frame,
// status text and switch must all follow the building and not the press.
TEST_F(BuildingInfoPopupsTest, TheSwitchShowsTheBuildingsRealStateWhenItsAnimationEnds) {
  struct Case {
    const char* name;
    bool atCap;
    bool on;
    const char* skin;
    const char* status;
  };
  for (const Case& c : {Case{"switched on", false, true, "operational", "Operational"},
                        Case{"refused at the cap", true, false, "inoperational", "Inoperational"}}) {
    SCOPED_TRACE(c.name);
    auto factory = build<colony::SpaceFoodFactory>("space_food_factory", {12, 12});
    // Adding the negative of the current stock empties it. Adding the whole cap brings the stock
    // to at least the cap, whatever was there before.
    player()->addSpaceFood(c.atCap ? factory->getStoreCap() : -player()->getSpaceFood());
    factory->toggleEnable();
    ASSERT_FALSE(factory->isEnabled());
    auto popup = open<PopupProduction>(factory);
    ASSERT_TRUE(popup);
    // The qualified name calls InfoPopup's own getBuilding even if the derived popup declares one
    // too.
    EXPECT_EQ(popup->InfoPopup::getBuilding(), factory);
    EXPECT_FALSE(factory->isEnabled());
    EXPECT_EQ(skinOf(popup->getMainPanel()), "inoperational");
    popup->_onSwitchPressed();
    // Both arguments are true in both cases, yet the refused case has to end as inoperational, so
    // the result must come from the building.
    popup->_onSwitchFinished(true, true);
    EXPECT_EQ(factory->isEnabled(), c.on);
    EXPECT_EQ(skinOf(popup->getMainPanel()), c.skin);
    EXPECT_EQ(shown(*popup, "STATUs_0_OPERATIONAL_INOPERATIONAL"), c.status);
    auto toggle = popup->getView()->find(Value("switch")).first;
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->fields()["enabled"].truthy(), c.on) << "the switch stands where the building is";
    popup->pressCancel();
    drop(factory);
    while (!Popup::shown().empty()) Popup::shown().back()->close();
  }
}

// --- Specialist icons.

TEST_F(BuildingInfoPopupsTest, SpecialistIconsShowTheirPlacesStates) {
  StaffSlots slots;
  // Four places in all. The state strings below list them in the icon order: worker, worker,
  // engineer, scientist.
  slots.initialize(Value::record({{"worker", 2}, {"engineer", 1}, {"scientist", 1}}));
  IconUtil::SpecialistList list;
  auto holder = kelmora::nui::NUI::create(Value::record({{"type", "List"}, {"size", Value::list({600, 200})}}));
  int index = 0;
  for (const char* type : IconUtil::SPECIALIST_ORDER) {
    for (int i = 1; i <= slots.getNumPlaces(type); ++i) {
      auto entry = std::make_shared<IconUtil::SpecialistEntry>();
      entry->spine = IconUtil::createSpecialistIcon(type);
      // index counts on through all types while typeIndex starts again at 1 for each, so the
      // engineer's icon has index 3 and typeIndex 1.
      entry->index = ++index;
      entry->specialistType = type;
      entry->typeIndex = i;
      holder->add(entry->spine);
      list[type].push_back(entry);
    }
  }
  holder->show(game().getWindowController()->getLayer());
  auto states = [&] {
    std::string out;
    for (const char* type : IconUtil::SPECIALIST_ORDER) {
      for (const auto& e : list[type]) out += (out.empty() ? "" : " ") + skeletonOf(e->spine)->getCurrentAnimation(1);
    }
    return out;
  };
  auto engineer = worker("engineer");
  // A place is reserved first and the peep then put into it, the same two steps a building's staff
  // goes through.
  slots.placeStaff(slots.reservePlacing("engineer"), engineer);
  // With one of four places off, the fourth icon is the disabled one. That is the scientist's, and
  // the engineer in the third stays active.
  slots.setNumDisabledSlots(1);
  IconUtil::showSpecialists(list, slots);
  EXPECT_EQ(states(), "inactive inactive active disabled") << "the places off are the last icons, whoever holds them";
  EXPECT_EQ(text(skeletonOf(list["engineer"][0]->spine), "WORKER_ICON_LETTER"), "E");
  IconUtil::updateSpecialists(list, slots);
  EXPECT_EQ(states(), "inactive inactive active disabled") << "icons still appearing keep their state";
  // Sixty steps let the icons finish appearing. Until then an update leaves their animations
  // alone.
  step(60);
  struct Step {
    const char* name;
    std::function<void()> change;
    const char* states;
  };
  auto first = worker();
  // The steps build on each other and must keep their order. Arriving and leaving first show
  // job_starts and job_stops, which settle into active and inactive after sixty more steps. With
  // all four places off, even the engineer's occupied place reads disabled.
  const Step steps[] = {
      {"a worker arrives", [&] { slots.placeStaff(slots.reservePlacing("worker"), first); },
       "job_starts inactive active disabled"},
      {"its job has started", [&] { step(60); }, "active inactive active disabled"},
      {"it leaves", [&] { slots.removeStaff(first); }, "job_stops inactive active disabled"},
      {"and is gone", [&] { step(60); }, "inactive inactive active disabled"},
      {"no place off", [&] { slots.setNumDisabledSlots(0); }, "inactive inactive active inactive"},
      {"every place off", [&] { slots.setNumDisabledSlots(4); }, "disabled disabled disabled disabled"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // The change comes before the update, because the icons take their new state from the slots
    // only when updated.
    s.change();
    IconUtil::updateSpecialists(list, slots);
    EXPECT_EQ(states(), s.states);
  }
  // The holder was shown directly and not pushed on a stack, so the test takes it down itself.
  holder->destroy();
}

// --- Cards.

TEST_F(BuildingInfoPopupsTest, OneCardAtATimeAndLiftingTheFingerClosesIt) {
  build<colony::Powerplant>("power_generator", {2, 2});
  auto farm = build<colony::ProductionBuilding>("grain_farm");
  auto popup = open<PopupProduction>(farm);
  ASSERT_TRUE(popup);
  popup->_onItemPressed({popup->_outputItems.front().item, "wheat"});
  auto card = popup->getIdentityCard();
  ASSERT_TRUE(card);
  popup->_onItemPressed({popup->_outputItems.front().item, "wheat"});
  EXPECT_EQ(popup->getIdentityCard(), card) << "the same item keeps its card";
  // The widget is the same as before and only the type differs, so it is the type that decides
  // whether the open card is kept.
  popup->_onItemPressed({popup->_outputItems.front().item, "sun"});
  ASSERT_TRUE(popup->getIdentityCard());
  EXPECT_NE(popup->getIdentityCard(), card) << "another item's card replaces it";
  const auto& icons = popup->getStaffIcons().at("worker");
  popup->_onSpecialistPressed(*icons[0]);
  EXPECT_FALSE(popup->getIdentityCard()) << "an empty place closes the card and opens none";
  auto peep = worker();
  // The popup was opened before this peep arrived, so the icon has to look up who holds its place
  // at the moment of the press.
  farm->placeStaff(farm->reserveStaffSlot("worker"), peep);
  popup->_onSpecialistPressed(*icons[0]);
  ASSERT_TRUE(popup->getIdentityCard());
  EXPECT_EQ(text(skeletonOf(popup->getIdentityCard()), "NAME"), peep->getName());
  EXPECT_EQ(text(skeletonOf(popup->getIdentityCard()), "MOOD_OR_IN_STOCK"), "mood:");
  EXPECT_EQ(text(skeletonOf(popup->getIdentityCard()), "IDENTITY_OR_RESOURCE_TYPE"), "worker");
  card = popup->getIdentityCard();
  // As with items, pressing the same specialist again must not build a second card.
  popup->_onSpecialistPressed(*icons[0]);
  EXPECT_EQ(popup->getIdentityCard(), card);
  // The handlers were called without a touch, so no finger is down and the watcher closes the card
  // as soon as the loop runs.
  step(2);
  EXPECT_FALSE(popup->getIdentityCard()) << "no finger on the screen: the watcher closes it";
}

// --- Residences.

TEST_F(BuildingInfoPopupsTest, AnEmptyHouseShowsNoResidentsAndItsPlaces) {
  auto house = build<colony::Residence>("house_1");
  // The residents are sent out before the popup opens, so its first texts already describe an
  // empty house.
  house->evictResidents();
  auto popup = open<PopupResidence>(house);
  ASSERT_TRUE(popup);
  EXPECT_EQ(shown(*popup, "MOOD"), "Mood: No residents");
  EXPECT_EQ(shown(*popup, "HABITORS"), "Residents: 0/4");
  EXPECT_EQ(shown(*popup, "OXYGEN_NUMBER"), "0");
  EXPECT_EQ(shown(*popup, "EFFIICIENCY").rfind("Efficiency: ", 0), 0u);
  EXPECT_EQ(shown(*popup, "FOOD_AND_ITEMS_CONSUMED"), "Food and consumable items");
  // One icon for each of the four places, not for each resident, since the house has none.
  EXPECT_EQ(popup->getResidentIcons().at("worker").size(), 4u);
  EXPECT_EQ(popup->getFoodItems().size(), house->getFood().size());
}

// Follows one food slot through three counts. With a capacity of 10 it would show 13 after the
// first fill, still 13 while hidden although 14 are stored, and 14 once shown and updated again.
TEST_F(BuildingInfoPopupsTest, BarsShowTheTrueCountAndHiddenWidgetsKeepTheirOldOne) {
  auto house = build<colony::Residence>("house_1");
  auto popup = open<PopupResidence>(house);
  ASSERT_TRUE(popup);
  step(60);
  ASSERT_FALSE(popup->getFoodItems().empty());
  const auto& food = popup->getFoodItems().front();
  auto slot = house->getFood().at(food.itemType);
  put(slot, food.itemType, int(food.max) + 3);
  // Putting food into the slot changes only the building, and the widget's count is compared after
  // an update.
  popup->update(1);
  EXPECT_EQ(countOf(food.item), IconUtil::countText(food.max + 3)) << "past the capacity the count is the true one";
  food.item->hide();
  put(slot, food.itemType, 1);
  popup->update(1);
  EXPECT_EQ(countOf(food.item), IconUtil::countText(food.max + 3)) << "a hidden widget keeps its count";
  food.item->show();
  popup->update(1);
  EXPECT_EQ(countOf(food.item), IconUtil::countText(food.max + 4)) << "until it shows again";
}

// A button exists only if upgrades are allowed and the house is not the last one. Here it is red
// whenever it exists, because the residents are not happy, and turning the shop's restrictions on
// changes nothing about that.
TEST_F(BuildingInfoPopupsTest, TheUpgradeButtonShowsOnlyWhileTheUpgradeCanBeAskedFor) {
  struct Case {
    const char* name;
    const char* id;
    bool allowed;
    bool restrictions;
    const char* button;  // "" none, else its skin
  };
  const Case cases[] = {
      {"upgrades not yet allowed", "house_1", false, false, ""},
      {"the last house", "house_4", true, false, ""},
      {"unhappy residents", "house_1", true, false, "red"},
      {"the shop's restrictions", "house_1", true, true, "red"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written in every case, also when false, because all cases share one player and the trigger
    // would otherwise stay set.
    player()->setPermanentTrigger("can_upgrade_residence", c.allowed);
    if (c.allowed) {
      kelmora::AchievementService::instance()._registerCompletedQuest("mission_engineeringneeds");
      kelmora::AchievementService::instance()._registerCompletedQuest("mission_scienceneeds");
    }
    // The restrictions belong to the selection controller, which opens the popup, so they are set
    // before it opens.
    game().getHudController()->getSelectionController()->setRestrictionsEnabled(c.restrictions);
    auto house = build<colony::Residence>(c.id);
    auto popup = open<PopupResidence>(house);
    ASSERT_TRUE(popup);
    const std::string button = c.button;
    // An assertion that stops the test, since the button is used below whenever one is expected.
    ASSERT_EQ(bool(popup->getConfirmButton()), !button.empty());
    EXPECT_EQ(shown(*popup, "UPGRADE_REQUIREMENT_TEXT"), button.empty() ? "" : "All residents must be happy to upgrade");
    EXPECT_EQ(shown(*popup, "REQUIREMENTS_FOR_UPGRADING"), "");
    if (!button.empty()) {
      EXPECT_EQ(skinOf(popup->getConfirmButton()), button);
      EXPECT_EQ(text(skeletonOf(popup->getConfirmButton()), "BUTTON_RED"), "Unavailable");
      popup->pressConfirmButton();
      EXPECT_FALSE(house->isUpgradeConfirmed()) << "the red button does nothing";
      // The one window left is the popup itself, so a message pushed by the press would make it
      // two.
      EXPECT_EQ(game().getWindowController()->getWindows().size(), 1u) << "and shows no message";
      // Called directly because the red button does not lead to a confirmation.
      popup->onConfirmedUpgrade();
      EXPECT_FALSE(popup->getConfirmButton()) << "a confirmation takes the button away";
      EXPECT_EQ(shown(*popup, "UPGRADE_REQUIREMENT_TEXT"), "");
    }
    popup->pressCancel();
    drop(house);
    // Initializes the achievement service again so that the quests completed for this case do not
    // count in the next one.
    kelmora::AchievementService::instance().initialize();
  }
}

// --- Storage.

TEST_F(BuildingInfoPopupsTest, TheWarehouseMeasuresItsStockAgainstItsCapacities) {
  auto centre = build<colony::LogisticsCenter>("logistics_center");
  put(centre->reserveInputSlot("wheat"), "wheat", 80);
  put(centre->reserveInputSlot("titanium"), "titanium", 40);
  centre->reserveInputSlot("titanium");  // on its way: counted nowhere
  auto popup = open<PopupWarehouse>(centre);
  ASSERT_TRUE(popup);
  // 80 wheat and 40 titanium make 120. The extra titanium reservation holds no item and does not
  // raise the sum.
  EXPECT_EQ(shown(*popup, "BOTTOM_STORAGE_CAPACITY"), "Capacity: 120/" + std::to_string(centre->getMaxItems()));
  EXPECT_EQ(shown(*popup, "CURRENT_STOCKS"), "Current stocks");
  EXPECT_EQ(shown(*popup, "POPUP_BIG_TITLE"), centre->getName());
  ASSERT_EQ(popup->getItems().size(), 2u);
  // Each item is measured against the capacity for one type, while the line at the bottom uses the
  // capacity of the whole store.
  for (const auto& item : popup->getItems()) EXPECT_EQ(item.max, centre->getMaxItemsPerType());
  step(60);
  popup->update(1);
  for (const auto& item : popup->getItems()) EXPECT_EQ(countOf(item.item), item.itemType == "wheat" ? "80" : "40");
  // A type stored for the first time waits for the next opening.
  put(centre->reserveInputSlot("copper"), "copper", 1);
  popup->update(1);
  // Three types are stored by now, but update only refreshes the items made at opening and adds
  // none.
  EXPECT_EQ(popup->getItems().size(), 2u);
}

TEST_F(BuildingInfoPopupsTest, WreckageHasItsOwnTitleAndTheDefaultCapacity) {
  // Made by hand because build would finish it as a standing building. It borrows the farm's
  // record, whose name then appears in the description, while the title stays its own.
  auto wreck = std::make_shared<colony::Wreckage>(colony()->getMap()->getObjectLayer());
  wreck->loadConfig(Value("grain_farm"), kelmora::config()["buildings"]["grain_farm"], 1, 1);
  game().addMapObject(wreck, MapPair{8, 8});
  auto popup = open<PopupWarehouse>(wreck);
  ASSERT_TRUE(popup);
  EXPECT_EQ(shown(*popup, "POPUP_BIG_TITLE"), "Wreckage");
  EXPECT_EQ(shown(*popup, "PRODUCTION_DESCRIPTION"), "Wreckage of Grain Farm");
  EXPECT_EQ(shown(*popup, "BOTTOM_STORAGE_CAPACITY"), "Capacity: 0/1000");
}

TEST_F(BuildingInfoPopupsTest, AWarehousePressHeldStillOpensItsCardAndAScrollOpensNone) {
  auto centre = build<colony::LogisticsCenter>("logistics_center");
  put(centre->reserveInputSlot("wheat"), "wheat", 5);
  auto popup = open<PopupWarehouse>(centre);
  ASSERT_TRUE(popup);
  step(60);
  kelmora::test::drawOnce(root->getLayers());
  auto icon = skeletonOf(popup->getItems().front().item);
  ASSERT_TRUE(icon);
  auto place = icon->getInternalAttachment("resource_icon", std::nullopt, true);
  ASSERT_TRUE(place);
  const auto at = place->worldLocation();
  // A finger on the screen elsewhere keeps the card watcher from closing the card; the item's
  // own press is handed to its skeleton.
  kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Down, Value(9), {2, 2});
  // The press waits before it opens a card. Each row changes what happens during that wait: a lift
  // or a move cancels the card, and a finger held still gets it.
  struct Case {
    const char* name;
    bool moved;
    bool liftedEarly;
    bool card;
  };
  for (const Case& c : {Case{"lifted before the wait", false, true, false}, Case{"held still", false, false, true},
                        Case{"dragged to scroll", true, false, false}}) {
    SCOPED_TRACE(c.name);
    // World places have their origin at the middle of the screen with y upwards, touches at the
    // top left with y downwards. So world 0, 0 becomes W / 2, H / 2.
    auto touch = std::make_shared<kelmora::Touch>(Value(7), kelmora::TouchPoint{at.x + W / 2.0, H / 2.0 - at.y},
                                                  kelmora::Touch::TYPE::Down);
    icon->onTouchEnter(touch);
    EXPECT_FALSE(popup->getIdentityCard()) << "not before the wait";
    // Set after the press has begun, so the popup has to look at the touch again when the wait
    // ends.
    if (c.moved) touch->setMoved(true);
    if (c.liftedEarly) {
      touch->setDismissed(true);
      icon->onTouchRelease(touch);
    }
    // Ten steps outlast the wait, as the row held still shows by getting its card.
    step(10);
    EXPECT_EQ(bool(popup->getIdentityCard()), c.card);
    // Closes a card that opened, so the next case can expect none right after its press.
    popup->_onTouchesReleased();
  }
  // The second finger is lifted because the touch service is a singleton and would carry it into
  // later tests.
  kelmora::TouchInputService::instance().onTouch(kelmora::Touch::TYPE::Up, Value(9), {2, 2});
}

TEST_F(BuildingInfoPopupsTest, TheShipyardShowsAnEmptyFrameWithItsTwoLabels) {
  // This popup gets no building, so it is pushed on the window stack directly and not opened
  // through a selection.
  auto popup = std::make_shared<PopupShipyard>(nullptr);
  int closed = 0;
  popup->setOnCancelCallback([&] { ++closed; });
  game().getWindowController()->push(popup);
  EXPECT_EQ(shown(*popup, "STATUS_TITLE"), "Status:");
  EXPECT_EQ(shown(*popup, "BATTERIES_AVAILABLE"), "Battaries available");
  for (const char* empty : {"POPUP_BIG_TITLE", "PRODUCTION_DESCRIPTION", "STATUS_OPERATIONAL_INOPERATIONAL", "BOTTOM_TIPRIGHT"})
    EXPECT_EQ(shown(*popup, empty), "") << empty;
  step(30);
  // A real tap on the close region, which has to reach the cancel callback exactly once.
  tap(popup->getMainPanel(), "cancel");
  EXPECT_EQ(closed, 1);
}

// --- Garages.

TEST_F(BuildingInfoPopupsTest, EveryGarageCountsTheWholeColonysCars) {
  auto first = build<colony::Garage>("garage", {4, 4});
  auto second = build<colony::Garage>("garage", {12, 12});
  // Counted as standing as their sites hand them over.
  for (int i = 0; i < 2; ++i) kelmora::Events::instance().fire(Building::EVENT_BUILDING_BUILT, Value("garage"));
  auto* economy = game().getEconomy();
  ASSERT_TRUE(economy);
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* total;
    const char* used;
  };
  // The rows run in order on one economy. Two garages give the 2 in the total, and one vehicle
  // spot fewer turns 0 / 2 into 1 / 2 and 0 / 0 into 0 / 1.
  const Case cases[] = {
      {"no car", [] {}, "0 / 2", "0 / 0"},
      {"a car out with a worker", [&] { economy->decreaseVehicleSpots(1); }, "1 / 2", "0 / 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Applied once for both garages. Either popup must then show the same numbers, because they
    // describe the colony and not one garage.
    c.change();
    for (const auto& garage : {first, second}) {
      auto popup = open<PopupGarage>(garage);
      ASSERT_TRUE(popup);
      EXPECT_EQ(popup->getStat(PopupGarage::STATS::Total), c.total);
      EXPECT_EQ(popup->getStat(PopupGarage::STATS::Used), c.used);
      popup->pressCancel();
    }
  }
}

TEST_F(BuildingInfoPopupsTest, ADisabledGarageOpensInoperationalAndItsBatteryBarFillsToItsCapacity) {
  auto garage = build<colony::Garage>("garage");
  // Switched off before the popup opens, so the inoperational frame comes from the state at
  // opening and not from a switch press.
  garage->toggleEnable();
  auto popup = open<PopupGarage>(garage);
  ASSERT_TRUE(popup);
  EXPECT_EQ(skinOf(popup->getMainPanel()), "inoperational");
  EXPECT_EQ(shown(*popup, "STATUS_OPERATIONAL_INOPERATIONAL"), "Inoperational");
  EXPECT_EQ(shown(*popup, "BOTTOM_TIP"), "Tip: Disable buildings to free up some energy");
  popup->_onSwitchPressed();
  popup->_onSwitchFinished(true);
  EXPECT_TRUE(garage->isEnabled());
  EXPECT_EQ(skinOf(popup->getMainPanel()), "operational");
  EXPECT_EQ(shown(*popup, "STATUS_OPERATIONAL_INOPERATIONAL"), "Operational");
  // The first input item is read next, which needs the list to hold at least one.
  ASSERT_FALSE(popup->getInputItems().empty());
  const auto& battery = popup->getInputItems().front();
  EXPECT_EQ(battery.max, 20);
}

// --- A building that leaves the map.

TEST_F(BuildingInfoPopupsTest, APopupWhoseBuildingIsGoneLeavesTheStack) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<kelmora::MapObject>(BuildingInfoPopupsTest&)> make;
  };
  const Case cases[] = {
      {"a house", [](auto& t) { return t.template build<colony::Residence>("house_1"); }},
      {"a farm", [](auto& t) { return t.template build<colony::ProductionBuilding>("grain_farm"); }},
      {"a logistics centre", [](auto& t) { return t.template build<colony::LogisticsCenter>("logistics_center"); }},
      {"a garage", [](auto& t) { return t.template build<colony::Garage>("garage"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto building = c.make(*this);
    auto popup = open<InfoPopup>(building);
    ASSERT_TRUE(popup);
    popup->update(1);
    EXPECT_EQ(game().getWindowController()->getWindows().size(), 1u) << "while it stands";
    colony()->getBuildingSelector()->deselect();
    game().removeMapObject(building);
    building->destroy();
    // The test still holds the building through its own pointer, so the popup cannot rely on the
    // object having been freed. It has to notice that the building was destroyed.
    EXPECT_FALSE(popup->getBuilding());
    // The popup leaves the stack during its own update, not at the moment the building goes.
    popup->update(1);
    EXPECT_TRUE(game().getWindowController()->getWindows().empty());
    // An update that comes after the popup has left, and two more turns of the loop, only have to
    // run through without touching the building that is gone.
    popup->update(0);
    step(2);
  }
}

}  // namespace
}  // namespace korvane::test
