// The selection row: a class's listed buttons in order, told to the selected building, pushed on
// the bottom-HUD stack only with buttons; disabled and conditional buttons; the bottom row's own
// show, clear, look-up and text slots; fingers on a shown button.
#include <gtest/gtest.h>

#include "fakes/FakeBuildings.h"
#include "game/colony/MapController.h"
#include "game/colony/buildings/SpacePort.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/hud/BottomLayout.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/shop/ShopController.h"
#include "game/ui/hud/BuildMenuController.h"
#include "game/ui/hud/MainBottomHud.h"
#include "game/ui/hud/BuildingSelectionInfo.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/popups/Popup.h"
#include "game/workers/items/StaffSlots.h"
#include "game/colony/buildings/BuildingStatus.h"

namespace korvane::test {
namespace {

using BT = SelectionController::BUTTON_TYPES;

// A building that lists the buttons the HUD tells it about and has a switch.
class Switchable : public fakes::FakeBuilding, public colony::PlayerControls {
  // Gives the class its staticClass(), whose name is the key under which the tests enter its
  // button list in BUILDING_BUTTONS().
  KEL_CLASS(Switchable, "tests.ui.Switchable", fakes::FakeBuilding)
 public:
  using fakes::FakeBuilding::FakeBuilding;
  // Keeps each call's kind and button in the order received, so a test can compare them with the
  // row. A kind that is not a number is recorded as 0.
  void onCreateSelectionButton(const Value& button, const Value& kind) override {
    told.push_back(int(kind.asNumber(0)));
    buttons.push_back(button.as<BottomButton>());
  }
  bool isEnabled() const override { return enabled; }
  void toggleEnable() override { enabled = !enabled; }
  bool canUpgrade() const override { return true; }
  bool canExtend() const override { return true; }
  Value getExtensionId() const override { return {}; }
  const std::shared_ptr<colony::BuildingIndicator>& getIndicator() const override { return indicator; }
  const std::shared_ptr<StaffSlots>& getStaff() const override { return staff; }
  // Writes the id and the record directly, so one object can pose as a farm, a shipyard or a mine
  // from case to case without loading a configuration.
  void set(const std::string& id, const Value& record) {
    _id = id;
    _config = record;
  }
  bool enabled = true;
  // This and the staff stay null in these tests, so the row has to cope with a building that has
  // neither.
  std::shared_ptr<colony::BuildingIndicator> indicator;
  std::shared_ptr<StaffSlots> staff;
  std::vector<int> told;
  std::vector<BottomButtonPtr> buttons;
};

// Members are initialised in the order of their declaration, so hud must stay above row, which is
// fetched from it.
struct SelectionRowTest : UiTest {
  std::shared_ptr<HudController> hud = std::make_shared<HudController>(colony());
  std::shared_ptr<SelectionController> row = hud->getSelectionController();
  std::shared_ptr<Switchable> building = std::make_shared<Switchable>("grain_farm");

  SelectionRowTest() { player(); }
  // The table of button lists is static and outlives the fixture. Left in place, the entry would
  // leak into the next test, and the case of a class without a list would find one.
  void TearDown() override { SelectionController::BUILDING_BUTTONS().erase(Switchable::staticClass().name); }
  // Replaces any earlier list of the class. It has to run before select(), since the row is built
  // from the list at that moment.
  void offer(SelectionController::ButtonKinds kinds) {
    SelectionController::BUILDING_BUTTONS()[Switchable::staticClass().name] = std::move(kinds);
  }
  void select() { colony()->getBuildingSelector()->select(std::static_pointer_cast<kelmora::MapObject>(building)); }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& b : row->getBottomLayout().getButtons()) out.push_back(b->getText());
    return out;
  }
};

// The title of the popup shown last, "" when none shows; it is closed.
inline std::string closeLastPopup() {
  if (Popup::shown().empty()) return "";
  // Held by value, so the popup stays alive and its title can be read after close() has taken it
  // off the shown list.
  auto popup = Popup::shown().back();
  popup->close();
  return popup->getTitle()->get();
}

TEST_F(SelectionRowTest, TheClassButtonsShowInOrderTellTheBuildingAndLeaveWithTheSelection) {
  building->set("grain_farm", Value::record({{"name", "Farm"}}));
  offer({BT::ToggleEnable, BT::Info, BT::Cleanup});
  select();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Disable", "Info", "Cleanup"}));
  EXPECT_EQ(building->told, (std::vector<int>{BT::ToggleEnable, BT::Info, BT::Destroy})) << "a clean-up reports a demolition";
  EXPECT_EQ(building->buttons.front(), row->getToggleEnableButton());
  // One entry is the base HUD and the other is the row, so a plain selection with buttons gives 2
  // and a deselection goes back to 1.
  ASSERT_EQ(hud->getBottomHuds().size(), 2u);
  EXPECT_EQ(hud->getBottomHuds().back(), row->getBottomLayout().getView());
  // The number in the animation's name is the count of buttons, three here.
  EXPECT_EQ(row->getBottomLayout().getAppearAnimation(), "appear_3");
  EXPECT_TRUE(row->getBuildingSelectionInfo().isShowing());

  colony()->getBuildingSelector()->select(std::static_pointer_cast<kelmora::MapObject>(building));
  EXPECT_EQ(hud->getBottomHuds().size(), 2u) << "selecting again replaces the row";
  colony()->getBuildingSelector()->deselect();
  EXPECT_EQ(hud->getBottomHuds().size(), 1u);
  EXPECT_TRUE(row->getBottomLayout().getButtons().empty());
  EXPECT_FALSE(row->getBuildingSelectionInfo().isShowing());
}

TEST_F(SelectionRowTest, AnEmptyRowIsNeitherPushedNorPopped) {
  struct Case {
    const char* name;
    bool listed;
  };
  // The order matters: offer() enters a list that stays until TearDown, so the class without a
  // list has to be tried first.
  for (const Case c : {Case{"a class without a list", false}, Case{"a list whose buttons all stay out", true}}) {
    SCOPED_TRACE(c.name);
    // Storage that is not full offers no FULL button.
    if (c.listed) offer({BT::FullWarehouse});
    select();
    EXPECT_EQ(hud->getBottomHuds().size(), 1u);
    EXPECT_TRUE(row->getBuildingSelectionInfo().isShowing()) << "the panel shows all the same";
    colony()->getBuildingSelector()->deselect();
    // Popping for a row that was not pushed would take the base HUD off the stack and leave 0.
    EXPECT_EQ(hud->getBottomHuds().size(), 1u) << "the base stays";
  }
}

TEST_F(SelectionRowTest, TheShipyardExtensionsAreDisabledUnderTheShopsRestrictions) {
  player()->setPermanentTrigger("built_space_food_factory");
  offer({BT::SpaceFoodFactory, BT::FusionCellFactory, BT::Info});
  // The tutorial restricts the shop; the row asks the shop.
  auto shop = hud->getMainBottomHud()->getBuildMenuController()->getShopController();
  ASSERT_TRUE(shop);
  shop->setRestrictedItems(Value::list({"main_warehouse"}));
  // Nothing here sets the row's own restrictions, so a true answer can only come from the shop.
  ASSERT_TRUE(row->areRestrictionsEnabled());
  // A shipyard for the extension's action to announce and place at.
  auto yard = std::make_shared<colony::Shipyard>(fakes::fakeLayer());
  // A minimal record: one rotation of two by two cells with an empty table of layers.
  yard->loadConfig(Value("shipyard"), Value::record({{"rotations", Value::list({Value::record(
                                                         {{"size", Value::list({2, 2})}, {"layers", Value::table()}})})}}));
  // With a yard on the map, a press that places nothing is due to the disabled button and not to a
  // missing place for the extension.
  game().addMapObject(yard, MapPair{12, 12});
  recordEvents();
  select();
  auto& layout = row->getBottomLayout();
  ASSERT_EQ(labels(), (std::vector<std::string>{"Extend", "Info"})) << "the fusion cells' trigger is not set";
  EXPECT_EQ(layout.getButtonById("space_food_factory")->getSkin(), "off");
  // Counted after the yard was added, so a difference can only come from the press.
  const std::size_t placements = game().getMapObjects().size();
  layout.getButtonById("space_food_factory")->press();
  EXPECT_EQ(events->count(GameWorld::EVENTS::SPACE_FOOD_FACTORY_BUILT), 0u) << "the disabled button does nothing";
  EXPECT_EQ(game().getMapObjects().size(), placements) << "and places no site";
  // The fusion cells are left out of the row, so Info moves up to index 1 although it is listed
  // third.
  layout.getButtons()[1]->press();
  EXPECT_EQ(closeLastPopup(), "Feature not implemented") << "Info still works: this kind has no information popup";
}

TEST_F(SelectionRowTest, TheDestroyButtonIsLeftOutWhereDemolitionIsNotOffered) {
  struct Case {
    const char* name;
    const char* id;
    Value record;
    bool restrictions;
    bool offered;
  };
  // The first case is the one that offers the button, and each of the others changes one thing
  // about it: the id, the mine mark, the record or the restrictions.
  const Case cases[] = {
      {"a plain building", "grain_farm", Value::record({{"name", "Farm"}}), false, true},
      {"the shipyard", "shipyard", Value::record({{"name", "Shipyard"}}), false, false},
      {"a mine", "iron_mine", Value::record({{"mine", true}}), false, false},
      {"no loaded record", "grain_farm", Value(), false, false},
      {"the shop's restrictions on", "grain_farm", Value::record({{"name", "Farm"}}), true, false},
  };
  offer({BT::Info, BT::Destroy});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    building->set(c.id, c.record);
    // Set in each pass, so the value comes from the case and not from the one before it.
    row->setRestrictionsEnabled(c.restrictions);
    select();
    // Info stays in every case, so the count is 2 with the destroy button and 1 without it.
    EXPECT_EQ(labels().size(), c.offered ? 2u : 1u);
    colony()->getBuildingSelector()->deselect();
  }
}

TEST_F(SelectionRowTest, TheSwitchRelabelsItselfAndTheDestroyButtonAsks) {
  building->set("grain_farm", Value::record({{"name", "Farm"}}));
  offer({BT::ToggleEnable, BT::Destroy});
  select();
  // The pointer is kept across both presses, so the checks show that the same button changes its
  // text and skin. Both name the next action: a switched-off building shows "Enable".
  auto toggle = row->getToggleEnableButton();
  toggle->press();
  EXPECT_FALSE(building->enabled);
  EXPECT_EQ(toggle->getText(), "Enable");
  EXPECT_EQ(toggle->getSkin(), "enable");
  toggle->press();
  EXPECT_EQ(toggle->getText(), "Disable");
  EXPECT_EQ(toggle->getSkin(), "disable");
  row->getBottomLayout().getButtons()[1]->press();
  ASSERT_FALSE(Popup::shown().empty());
  EXPECT_EQ(Popup::shown().back()->getTitle()->get(), "Demolish Building");
  EXPECT_EQ(Popup::shown().back()->getContent()->get(),
            "Are you sure you want to demolish this grain_farm? This action cannot be undone.");
  // The list of shown popups is shared between tests, so the popup is closed before leaving.
  Popup::shown().back()->close();
}

// The layer is declared first because the row is constructed from it.
struct BottomRowTest : UiTest {
  kelmora::platform::gfx::LayerPtr layer = kelmora::RenderService::instance().createLayer("HUD");
  BottomLayout row{layer};
};

TEST_F(BottomRowTest, ShowAnimatesByCountAndClearTakesButtonsAndArrows) {
  // An empty row may be shown without harm: it picks no animation and its view stays hidden.
  row.show(layer);
  EXPECT_EQ(row.getAppearAnimation(), "") << "nothing to show";
  EXPECT_FALSE(row.getView()->isShowing());
  auto a = row.addButton(2000, "A", "info", [] {});
  // This button gets an id of its own, while the first one is added without and falls back to
  // DEFAULT_PANEL_ID, as checked below.
  row.addButton(2000, "B", "info", [] {}, "b");
  row.show(layer);
  EXPECT_EQ(row.getAppearAnimation(), "appear_2");
  EXPECT_TRUE(a->isShowing());
  // The arrow is created only so that clear() has one to take away.
  a->createArrowPointer();
  EXPECT_EQ(row.getButtonById("b"), row.getButtons()[1]);
  EXPECT_EQ(a->getLayout()->getId(), Value(BottomButton::DEFAULT_PANEL_ID));
  row.clear();
  // The test still holds the button, so its state can be examined after the row has let go of it.
  EXPECT_FALSE(a->isShowing());
  EXPECT_FALSE(a->hasArrowPointer());
  EXPECT_TRUE(row.getButtons().empty());
  EXPECT_FALSE(row.getButtonById("b"));
}

TEST_F(BottomRowTest, SetTextWritesTheTimerOfTimedButtonsAndTheLabelOfOthers) {
  struct Case {
    const char* skin;
    const char* id;
    const char* slot;
  };
  // The first three rows are timed buttons, and two of them share an id under different skins. The
  // last has a plain skin and an empty id, so its text goes to the label.
  const Case cases[] = {
      {"recharge_bots", "recharge_bots", BottomButton::TIMER},
      {"recharge_free", "recharge_bots", BottomButton::TIMER},
      {"station_timer", "spacestation_timer", BottomButton::TIMER},
      {"info", "", BottomButton::LABEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skin);
    auto b = row.addButton(2000, "Label", c.skin, [] {}, c.id);
    b->setText("00:59");
    EXPECT_EQ(b->getString(c.slot), "00:59");
    // The slot is a plain character pointer, so it is wrapped in a string to compare the text and
    // not the addresses. The other slot is then checked to make sure the time was not written to
    // both.
    const char* other = std::string(c.slot) == BottomButton::TIMER ? BottomButton::LABEL : BottomButton::TIMER;
    EXPECT_NE(b->getString(other), "00:59");
  }
}

struct SelectionTapTest : ShellTest {
  // This fixture does not derive from SelectionRowTest, so it has to erase the shared entry
  // itself.
  void TearDown() override { SelectionController::BUILDING_BUTTONS().erase(Switchable::staticClass().name); }
};

TEST_F(SelectionTapTest, AFingerOnAShownButtonRunsItAndADragOffItDoesNot) {
  root->showHud();
  player();
  SelectionController::BUILDING_BUTTONS()[Switchable::staticClass().name] = {BT::ToggleEnable, BT::Info};
  auto building = std::make_shared<Switchable>("grain_farm");
  building->set("grain_farm", Value::record({{"name", "Farm"}}));
  colony()->getBuildingSelector()->select(std::static_pointer_cast<kelmora::MapObject>(building));
  step(2);
  auto selection = game().getHudController()->getSelectionController();
  const auto& buttons = selection->getBottomLayout().getButtons();
  ASSERT_EQ(buttons.size(), 2u);
  tap(buttons[0]->getLayout(), "button_bottom");
  EXPECT_FALSE(building->enabled);
  EXPECT_EQ(buttons[0]->getText(), "Enable");
  // The second tap switches the building back on, which is the state that the drag below must
  // leave unchanged.
  tap(buttons[0]->getLayout(), "button_bottom");
  EXPECT_TRUE(building->enabled);

  // A finger that leaves the switch before it lifts does not switch.
  auto at = skeletonOf(buttons[0]->getLayout())->getInternalAttachment("button_bottom", std::nullopt, true)->worldLocation();
  auto& touches = kelmora::TouchInputService::instance();
  // Turns a world position with its origin in the middle and y upwards into a screen position with
  // y downwards: world 0, 0 becomes W / 2, H / 2. The same touch id, 8, ties the three events
  // together as one finger.
  touches.onTouch(kelmora::Touch::TYPE::Down, Value(8), {at.x + W / 2.0, H / 2.0 - at.y});
  // Subtracting 400 moves the finger up the screen, off the button, and it lifts at that same
  // place.
  touches.onTouch(kelmora::Touch::TYPE::Move, Value(8), {at.x + W / 2.0, H / 2.0 - at.y - 400});
  touches.onTouch(kelmora::Touch::TYPE::Up, Value(8), {at.x + W / 2.0, H / 2.0 - at.y - 400});
  EXPECT_TRUE(building->enabled);

  // A tap on the next button must still work, so the abandoned touch has not blocked the row.
  tap(buttons[1]->getLayout(), "button_bottom");
  EXPECT_EQ(closeLastPopup(), "Feature not implemented") << "Info ran: this kind has no information popup";
  auto first = skeletonOf(buttons[0]->getLayout())->getInternalAttachment("button_bottom", std::nullopt, true)->worldLocation();
  auto second = skeletonOf(buttons[1]->getLayout())->getInternalAttachment("button_bottom", std::nullopt, true)->worldLocation();
  EXPECT_LT(first.x, second.x) << "laid out left to right";
}

}  // namespace
}  // namespace korvane::test
