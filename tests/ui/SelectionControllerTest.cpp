// The selection row: each class's buttons in its order, told to the selected building, pushed on
// the bottom-HUD stack only with buttons; disabled and conditional buttons; the bottom row's own
// show, clear, look-up and text slots; a finger on a shown button.
#include <gtest/gtest.h>

#include "fakes/FakeBuildings.h"
#include "game/map/MapController.h"
#include "game/map/manipulators/BuildingSelector.h"
#include "ui/ShellTestSupport.h"
#include "ui/hud/BottomLayout.h"
#include "ui/hud/HudController.h"
#include "ui/hud/SelectionController.h"

namespace korvane::test {
namespace {

using BT = SelectionController::BUTTON_TYPES;

// A building that lists the buttons the HUD tells it about and has a switch.
class Switchable : public fakes::FakeBuilding {
  KEL_CLASS(Switchable, "tests.ui.Switchable", fakes::FakeBuilding)
 public:
  using fakes::FakeBuilding::FakeBuilding;
  // Keeps the type and the button in the order of the calls, so a test can compare both with what
  // the row shows. A kind that is not a number is kept as 0.
  void onCreateSelectionButton(const Value& button, const Value& kind) override {
    told.push_back(int(kind.asNumber(0)));
    buttons.push_back(button.as<BottomButton>());
  }
  // Flips the inherited flag; pressing the row's toggle button ends here.
  void toggleEnable() { enabled = !enabled; }
  // Replaces the id and the record in place, so that one building can play several cases of a
  // table.
  void set(const std::string& id, const Value& record) {
    _id = id;
    _config = record;
  }
  std::vector<int> told;
  std::vector<BottomButtonPtr> buttons;
};

// The members are built in this order: the row is taken from the HUD, which therefore has to exist
// first.
struct SelectionRowTest : GameTest {
  std::shared_ptr<HudController> hud = std::make_shared<HudController>(colony());
  std::shared_ptr<SelectionController> row = hud->getSelectionController();
  std::shared_ptr<Switchable> building = std::make_shared<Switchable>("grain_farm");

  // Buttons are registered per class name through static functions, not on this fixture's row, so
  // they would outlast the test and show up in the next one.
  void TearDown() override { SelectionController::unregisterButtons(Switchable::staticClass().name); }
  void offer(SelectionController::ButtonProvider provider) {
    SelectionController::registerButtons(Switchable::staticClass().name, std::move(provider));
  }
  // Selects through the colony's selector rather than calling the row, so the tests also cover how
  // the HUD learns of a selection.
  void select() { colony()->getBuildingSelector()->select(std::static_pointer_cast<kelmora::MapObject>(building)); }
  // Lists the texts in the row's own order, which is the order in which the provider added the
  // buttons.
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& b : row->getBottomLayout().getButtons()) out.push_back(b->getText());
    return out;
  }
};

TEST_F(SelectionRowTest, TheClassButtonsShowInOrderTellTheBuildingAndLeaveWithTheSelection) {
  building->set("grain_farm", Value::record({{"name", "Farm"}}));
  offer([](SelectionController& h, const SelectionController::ObjectRef& object) {
    h.addToggleEnableButton(std::static_pointer_cast<Switchable>(object));
    h.addInfoButton();
    h.addDestroyButton(BT::Cleanup);
  });
  select();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Disable", "Info", "Cleanup"}));
  // The third button was added as Cleanup and is labelled so, but the building is told Destroy.
  EXPECT_EQ(building->told, (std::vector<int>{BT::ToggleEnable, BT::Info, BT::Destroy})) << "a clean-up reports a demolition";
  EXPECT_EQ(building->buttons.front(), row->getToggleEnableButton());
  // The base entry is on the stack from the start, so two entries mean that the row was pushed
  // once, and one entry means it is gone.
  ASSERT_EQ(hud->getBottomHuds().size(), 2u);
  EXPECT_EQ(hud->getBottomHuds().back(), row->getBottomLayout().getView());
  // The name ends in the number of buttons, three here.
  EXPECT_EQ(row->getBottomLayout().getAppearAnimation(), "appear_3");

  colony()->getBuildingSelector()->select(std::static_pointer_cast<kelmora::MapObject>(building));
  EXPECT_EQ(hud->getBottomHuds().size(), 2u) << "selecting again replaces the row";
  colony()->getBuildingSelector()->deselect();
  EXPECT_EQ(hud->getBottomHuds().size(), 1u);
  EXPECT_TRUE(row->getBottomLayout().getButtons().empty());
}

TEST_F(SelectionRowTest, AnEmptyRowIsNeitherPushedNorPopped) {
  struct Case {
    const char* name;
    bool registered;
  };
  // The order matters: a registration lasts until TearDown, so the case without one has to run
  // first.
  for (const Case c : {Case{"a class without buttons", false}, Case{"a function that adds none", true}}) {
    SCOPED_TRACE(c.name);
    if (c.registered) offer([](SelectionController&, const SelectionController::ObjectRef&) {});
    select();
    EXPECT_EQ(hud->getBottomHuds().size(), 1u);
    colony()->getBuildingSelector()->deselect();
    EXPECT_EQ(hud->getBottomHuds().size(), 1u) << "the base stays";
  }
}

TEST_F(SelectionRowTest, ADisabledButtonWearsOffAndDoesNothing) {
  int pressed = 0;
  offer([&](SelectionController& h, const SelectionController::ObjectRef&) {
    // The `true` disables the button, and the last argument is the id by which getButtonById finds
    // it. The second button leaves both out, so it is enabled and reached by its index.
    h.addButton(BT::SpaceFoodFactory, "Extend", "upgrade", [&] { ++pressed; }, true, "space_food_factory");
    h.addButton(BT::Repair, "Repair", "upgrade", [&] { ++pressed; });
  });
  select();
  auto& layout = row->getBottomLayout();
  ASSERT_EQ(layout.getButtons().size(), 2u);
  EXPECT_EQ(layout.getButtonById("space_food_factory")->getSkin(), "off");
  // press() is called directly, so it is the button itself that must hold the action back, not the
  // lack of a place to touch.
  layout.getButtonById("space_food_factory")->press();
  EXPECT_EQ(pressed, 0);
  layout.getButtons()[1]->press();
  EXPECT_EQ(pressed, 1);
}

TEST_F(SelectionRowTest, TheDestroyButtonIsLeftOutWhereDemolitionIsNotOffered) {
  struct Case {
    const char* name;
    const char* id;
    Value record;
    bool restrictions;
    bool offered;
  };
  // The first case shows that the button can appear at all. The last uses the same id and record
  // with only the restrictions switched on, so the flag alone removes it.
  const Case cases[] = {
      {"a plain building", "grain_farm", Value::record({{"name", "Farm"}}), false, true},
      {"the shipyard", "shipyard", Value::record({{"name", "Shipyard"}}), false, false},
      {"a mine", "iron_mine", Value::record({{"mine", true}}), false, false},
      {"no loaded record", "grain_farm", Value(), false, false},
      {"the shop's restrictions on", "grain_farm", Value::record({{"name", "Farm"}}), true, false},
  };
  offer([](SelectionController& h, const SelectionController::ObjectRef&) {
    h.addInfoButton();
    h.addDestroyButton();
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record and the restrictions are set before selecting, because the provider adds its
    // buttons when the selection is made.
    building->set(c.id, c.record);
    row->setRestrictionsEnabled(c.restrictions);
    select();
    // Info is offered in all cases, so two labels mean that Destroy joined it and one means that
    // it was left out.
    EXPECT_EQ(labels().size(), c.offered ? 2u : 1u);
    colony()->getBuildingSelector()->deselect();
  }
}

TEST_F(SelectionRowTest, TheSwitchRelabelsItselfAndTheDestroyActionIsAsked) {
  building->set("grain_farm", Value::record({{"name", "Farm"}}));
  offer([](SelectionController& h, const SelectionController::ObjectRef& object) {
    h.addToggleEnableButton(std::static_pointer_cast<Switchable>(object));
    h.addDestroyButton();
  });
  select();
  auto toggle = row->getToggleEnableButton();
  // One press must reach the building and change the button too: the label names what the next
  // press will do, so a disabled building shows "Enable".
  toggle->press();
  EXPECT_FALSE(building->enabled);
  EXPECT_EQ(toggle->getText(), "Enable");
  EXPECT_EQ(toggle->getSkin(), "enable");
  toggle->press();
  EXPECT_EQ(toggle->getText(), "Disable");
  // The destroy button was added second, hence index 1. The row records the call by name, which is
  // enough to show that the press reached it.
  row->getBottomLayout().getButtons()[1]->press();
  EXPECT_TRUE(row->called("_onDestroyButton"));
}

// The layer is declared before the row because the row is built from it.
struct BottomRowTest : GameTest {
  kelmora::gfx::LayerPtr layer = kelmora::RenderService::instance().createLayer("HUD");
  BottomLayout row{layer};
};

TEST_F(BottomRowTest, ShowAnimatesByCountAndClearTakesButtonsAndArrows) {
  // Showing a row without buttons must neither choose an animation nor bring up the view.
  row.show(layer);
  EXPECT_EQ(row.getAppearAnimation(), "") << "nothing to show";
  EXPECT_FALSE(row.getView()->isShowing());
  // The first button gets no id, so only the second can be looked up by one.
  auto a = row.addButton(2000, "A", "info", [] {});
  row.addButton(2000, "B", "info", [] {}, "b");
  row.show(layer);
  EXPECT_EQ(row.getAppearAnimation(), "appear_2");
  EXPECT_TRUE(a->isShowing());
  a->createArrowPointer();
  EXPECT_EQ(row.getButtonById("b"), row.getButtons()[1]);
  EXPECT_EQ(a->getLayout()->getId(), Value(BottomButton::DEFAULT_PANEL_ID));
  // Clearing has to hide the button itself and take down its arrow: the test still holds `a`, so
  // the button lives on after it leaves the row.
  row.clear();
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
  // The second case has the id of the first under another skin, so the timer must survive a change
  // of skin.
  const Case cases[] = {
      {"recharge_bots", "recharge_bots", BottomButton::TIMER},
      {"recharge_free", "recharge_bots", BottomButton::TIMER},
      {"station_timer", "spacestation_timer", BottomButton::TIMER},
      {"info", "", BottomButton::LABEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skin);
    auto b = row.addButton(2000, "Label", c.skin, [] {}, c.id);
    // The row is not cleared between cases; the checks use the button just added, so the earlier
    // ones do not matter.
    b->setText("00:59");
    EXPECT_EQ(b->getString(c.slot), "00:59");
    // The slot that should stay untouched. The names are compared as strings, since comparing two
    // `const char*` would compare addresses.
    const char* other = std::string(c.slot) == BottomButton::TIMER ? BottomButton::LABEL : BottomButton::TIMER;
    EXPECT_NE(b->getString(other), "00:59");
  }
}

struct SelectionTapTest : ShellTest {};

TEST_F(SelectionTapTest, AFingerOnAShownButtonRunsIt) {
  root->showHud();
  int pressed = 0;
  // The actions add 1 and 10, so the sum tells which button ran: the second tap target gives 10,
  // and the first then makes it 11.
  SelectionController::registerButtons(Switchable::staticClass().name, [&](SelectionController& h, const SelectionController::ObjectRef&) {
    h.addButton(BT::Info, "Info", "info", [&] { ++pressed; });
    h.addButton(BT::Repair, "Repair", "upgrade", [&] { pressed += 10; });
  });
  auto building = std::make_shared<Switchable>("grain_farm");
  colony()->getBuildingSelector()->select(std::static_pointer_cast<kelmora::MapObject>(building));
  step(2);
  // This is the row of the running game's own HUD, which the shell shows and the finger can reach,
  // not one built by the test.
  const auto& buttons = game().getHudController()->getSelectionController()->getBottomLayout().getButtons();
  ASSERT_EQ(buttons.size(), 2u);
  tap(buttons[1]->getLayout(), "button_bottom");
  EXPECT_EQ(pressed, 10);
  tap(buttons[0]->getLayout(), "button_bottom");
  EXPECT_EQ(pressed, 11);
  // Compares where the two touch areas lie in the world, so the order is checked as drawn and not
  // just as listed.
  auto first = skeletonOf(buttons[0]->getLayout())->getInternalAttachment("button_bottom", std::nullopt, true)->worldLocation();
  auto second = skeletonOf(buttons[1]->getLayout())->getInternalAttachment("button_bottom", std::nullopt, true)->worldLocation();
  EXPECT_LT(first.x, second.x) << "laid out left to right";
  // This fixture has no TearDown that unregisters, and the provider refers to the local `pressed`,
  // so it must not outlive the test.
  SelectionController::unregisterButtons(Switchable::staticClass().name);
}

}  // namespace
}  // namespace korvane::test
