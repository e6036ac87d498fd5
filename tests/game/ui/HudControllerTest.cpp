// The colony HUD: the bottom-HUD stack with map selection switched off while a bottom HUD that
// asks for it shows, the order in which the HUD's parts are offered a touch, and the settings
// button pushing its one popup.
#include <gtest/gtest.h>

#include <sstream>

#include "game/colony/manipulators/BuildingSelector.h"
#include "game/ui/ShellTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/hud/SettingsController.h"
#include "game/ui/popup/SettingsPopup.h"

namespace korvane::test {
namespace {

// Checks the HUD controller at two levels: on its own over a colony, where pushes and pops are
// compared with the building selector's state and a log, and inside the whole shell, where taps
// are aimed at the settings button. The logged bottom HUDs of the first fixture write their shows,
// hides and touches into one shared log, so the order across several objects can be compared. A
// touch is offered to the top bottom HUD first and goes on to the other parts only if that one
// does not take it.
struct BottomStackTest : UiTest {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<HudController> hud = std::make_shared<HudController>(colony());
  std::map<std::string, std::shared_ptr<LoggedBottomHud>> huds;
  bool selecting() { return colony()->getBuildingSelector()->isEnabled(); }
  std::shared_ptr<LoggedBottomHud> bottom(const std::string& name) {
    // The reference points into the map, so a new HUD is stored under its name and later calls
    // give back the same object. The test that pushes A twice depends on that.
    auto& b = huds[name];
    if (!b) b = std::make_shared<LoggedBottomHud>(name, log);
    return b;
  }
};

TEST_F(BottomStackTest, ABottomHudThatDisablesSelectionSwitchesItOffWhileItIsOnTop) {
  struct Case {
    const char* name;
    const char* script;  // "+A" push, "+A!" push disabling selection, "-" pop
    std::vector<bool> selecting;  // after each step
    std::size_t depth;
  };
  // The main bottom HUD is the base of the stack and counts towards the depth, so a fresh stack
  // has depth 1. In the last case A turns selection off, B on top turns it on, and the pop
  // uncovers A and turns it off again, which leaves the base and A, depth 2.
  const Case cases[] = {
      {"popping the base changes nothing", "-", {true}, 1},
      {"one that disables, then popped", "+A!,-", {false, true}, 1},
      {"two that disable: off all along", "+A!,+B!,-,-", {false, false, false, true}, 1},
      {"one that does not, over one that does: on while on top", "+A!,+B,-", {false, true, false}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start with selection on, whatever the one before left behind.
    colony()->getBuildingSelector()->setEnabled(true);
    hud = std::make_shared<HudController>(colony());
    std::vector<bool> seen;
    std::istringstream in(c.script);
    std::string step;
    while (std::getline(in, step, ',')) {
      if (step == "-") {
        hud->popBottomHud();
      } else {
        // For "+A!" the second character, A, names the HUD and the trailing "!" sets the flag.
        // "+B" ends in its name, so the flag is false.
        hud->pushBottomHud(bottom(step.substr(1, 1)), step.back() == '!');
      }
      seen.push_back(selecting());
    }
    EXPECT_EQ(seen, c.selecting);
    EXPECT_EQ(hud->getBottomHuds().size(), c.depth);
    // The base's build menu may show only while nothing is stacked on it, which is depth 1.
    EXPECT_TRUE(hud->getMainBottomHud()->getBuildMenuController()->isShowing() == (c.depth == 1));
  }
}

TEST_F(BottomStackTest, OnlyTheTopBottomHudShowsAndTheFlagBelongsToTheObject) {
  hud->pushBottomHud(bottom("A"), true);
  hud->pushBottomHud(bottom("B"));
  EXPECT_FALSE(hud->getMainBottomHud()->getBuildMenuController()->isShowing());
  // The old top is hidden before the new one shows. The base is not a logged HUD and so leaves no
  // entry.
  EXPECT_EQ(*log, (Log{"show A", "hide A", "show B"}));
  // A now has two entries with B between them. The flag sits on the object, so this push also
  // changes what A's first entry asks for.
  hud->pushBottomHud(bottom("A"), false);
  EXPECT_FALSE(bottom("A")->hudDisableSelection) << "the last push's flag";
  log->clear();
  hud->popBottomHud();
  hud->popBottomHud();
  // From base, A, B, A the first pop goes from A to B and the second from B to A.
  EXPECT_EQ(*log, (Log{"hide A", "show B", "hide B", "show A"}));
  EXPECT_TRUE(selecting()) << "A's entries both read the last flag";
}

TEST_F(BottomStackTest, HidingTheHudLeavesTheBottomBarShowing) {
  hud->show();
  hud->pushBottomHud(bottom("A"));
  hud->hide();
  EXPECT_FALSE(hud->getSettingsController()->getView()->isShowing());
  // Emptied so that only what the touch below writes is compared.
  log->clear();
  hud->handleTouch(touchOf(kelmora::Touch::TYPE::Down));
  EXPECT_EQ(*log, (Log{"touch A"})) << "the bottom HUD still takes touches";
}

TEST_F(BottomStackTest, ATouchTheTopBottomHudTakesIsMarkedAndOneNothingTakesIsNot) {
  bottom("A")->answer = true;
  hud->pushBottomHud(bottom("A"));
  auto touch = touchOf(kelmora::Touch::TYPE::Down);
  EXPECT_TRUE(hud->handleTouch(touch));
  EXPECT_TRUE(touch->isHandled());
  bottom("A")->answer = false;
  // A new touch is needed, because the first one already carries the handled mark.
  auto passed = touchOf(kelmora::Touch::TYPE::Down);
  EXPECT_FALSE(hud->handleTouch(passed));
  EXPECT_FALSE(passed->isHandled());
}

struct SettingsButtonTest : ShellTest {};

TEST_F(SettingsButtonTest, ATapPushesTheOneSettingsPopupEveryTime) {
  root->showHud();
  step(2);
  const auto& settings = game().getHudController()->getSettingsController();
  auto button = settings->getView()->find(Value("settings")).first;
  ASSERT_TRUE(button);
  EXPECT_EQ(kelmora::nui::NUI::Globals()["settings"], Value(button)) << "tutorial arrows find it by id";
  // The popup is not made until the first tap; after that the controller keeps it.
  EXPECT_FALSE(settings->getSettingsPopup());
  tap(button, "settings");
  auto popup = settings->getSettingsPopup();
  ASSERT_TRUE(popup);
  ASSERT_EQ(game().getPopupController()->getWindows().size(), 1u);
  EXPECT_EQ(game().getPopupController()->getWindows()[0], popup);
  step(30);
  tap(popup->getView(), "settings_cancel");
  EXPECT_TRUE(game().getPopupController()->getWindows().empty()) << "its cancel control closes it";
  tap(button, "settings");
  EXPECT_EQ(settings->getSettingsPopup(), popup) << "made once, pushed again";
  EXPECT_EQ(game().getPopupController()->getWindows().size(), 1u);
}

// The settings button is the last part of the HUD offered a touch, after the top bottom HUD and
// the selection buttons.
TEST_F(SettingsButtonTest, ATouchTheTopBottomHudTakesGoesNoFurther) {
  root->showHud();
  step(2);
  auto& hud = *game().getHudController();
  const auto& settings = hud.getSettingsController();
  auto button = settings->getView()->find(Value("settings")).first;
  ASSERT_TRUE(button);
  auto over = std::make_shared<LoggedBottomHud>("A", std::make_shared<Log>());
  over->answer = true;
  hud.pushBottomHud(over);
  // The tap is aimed at the button, yet the bottom HUD is asked first and takes it.
  tap(button, "settings");
  EXPECT_FALSE(settings->getSettingsPopup()) << "neither the selection buttons nor the settings button see it";
  EXPECT_TRUE(game().getPopupController()->getWindows().empty());
  // The HUD stays on the stack and only its answer changes, so the second tap shows that taking
  // the touch, not merely being on top, stopped the first.
  over->answer = false;
  tap(button, "settings");
  EXPECT_TRUE(settings->getSettingsPopup()) << "a touch it passes goes on down the line";
}

}  // namespace
}  // namespace korvane::test
