// The UI root: what it builds and hands the game controller, the order of its layers, and where
// each touch goes.
#include <gtest/gtest.h>

#include "fakes/FakeSpaceScreens.h"

#include "game/colony/manipulators/BuildingSelector.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "game/ui/UIController.h"
#include "game/ui/UiTestSupport.h"
#include "game/ui/WindowController.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/hud/SelectionController.h"
#include "game/ui/notifications/NotificationController.h"

namespace korvane::test {
namespace {

using kelmora::Touch;

// Builds a real UIController over the test colony and follows touches through it. The constructor
// gives the game the fake space screens before it makes the root, because the root takes its
// combat HUD from them. Popups, windows and the bottom HUD write into one shared log, so a test
// can read who was asked about a touch and in what order, while the event recorder counts the
// touch events fired.
struct UIRootTest : UiTest {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<UIController> root;
  std::shared_ptr<fakes::FakeSpaceScreens> space = std::make_shared<fakes::FakeSpaceScreens>();
  UIRootTest() {
    recordEvents();
    game().setSpaceScreens(space);
    root = std::make_shared<UIController>(colony());
  }
  // The touch service is a singleton that outlives the test. The last routing case leaves it in
  // the loading state, and the next test's root would then offer touches to nobody but the popup
  // stack.
  ~UIRootTest() override { kelmora::TouchInputService::instance().disableForLoading(false); }
};

TEST_F(UIRootTest, ItHandsItsPartsToTheGameAndListsTheirLayersBottomUp) {
  EXPECT_EQ(game().getHudController(), root->getHudController());
  EXPECT_EQ(game().getCombatHud(), root->getCombatHud());
  EXPECT_EQ(root->getCombatHud(), space->combatHud) << "the space game makes it";
  EXPECT_EQ(game().getPopupController(), root->getPopupController());
  EXPECT_EQ(game().getWindowController(), root->getWindowController());
  EXPECT_EQ(game().getNotificationController(), root->getNotificationController());
  EXPECT_NE(game().getPopupController(), game().getWindowController());
  EXPECT_TRUE(root->handleDuringLoading);

  std::vector<std::string> names;
  for (const auto& l : root->getLayers()) names.push_back(layerName(l));
  // Bottom first: the HUD controller's layer, the combat HUD's, the windows', the popups' and the
  // system layer. Two of them carry the name HUD, so the check of index 1 further down tells which
  // one is the fake's.
  EXPECT_EQ(names, (std::vector<std::string>{"HUD", "HUD", "WINDOW", "DIALOG", layerName(kelmora::RenderService::instance().getSystemLayer())}));
  EXPECT_EQ(root->getLayers().back(), kelmora::RenderService::instance().getSystemLayer()) << "notifications on the system layer";
  EXPECT_EQ(colony()->getBuildingSelector()->getSelectionController(), root->getHudController()->getSelectionController());
  EXPECT_EQ(root->getLayers()[1], space->combatHud->layer);

  // Without the space game there is no combat HUD, and no layer of one.
  game().setSpaceScreens(nullptr);
  // The space screens are read while a root is built, so a second root is needed to see their
  // absence. Its list loses just the combat layer, five entries becoming four, and a touch nobody
  // takes must get past the null combat HUD.
  auto bare = std::make_shared<UIController>(colony());
  EXPECT_EQ(bare->getCombatHud(), nullptr);
  EXPECT_EQ(bare->getLayers().size(), 4u);
  EXPECT_FALSE(bare->handleTouch(touchOf(Touch::TYPE::Up)));
}

TEST_F(UIRootTest, TheCombatHudIsOfferedWhatNoOtherPartTook) {
  // With no popup or window open the combat HUD's own answer becomes the root's answer, so both
  // values are tried.
  for (bool takes : {false, true}) {
    space->combatHud->takes = takes;
    space->combatHud->touches = 0;
    EXPECT_EQ(root->handleTouch(touchOf(Touch::TYPE::Up)), takes);
    EXPECT_EQ(space->combatHud->touches, 1);
  }
  // LoggedWindow answers false by default, yet its stack still takes the touch, and so the combat
  // HUD is not asked.
  root->getPopupController()->push(std::make_shared<LoggedWindow>("popup", log));
  space->combatHud->touches = 0;
  EXPECT_TRUE(root->handleTouch(touchOf(Touch::TYPE::Down)));
  EXPECT_EQ(space->combatHud->touches, 0) << "a popup took it first";
}

TEST_F(UIRootTest, EachTouchGoesToTheFirstPartThatTakesIt) {
  struct Case {
    const char* name;
    bool popup, window, hudTakes, loading;
    int type;
    bool answer;
    Log asked;
    bool handledMark;
    // Counts the event, not the routing: a Down fires it once even when loading leaves nobody to
    // ask, while Move and Up fire none.
    std::size_t touchEvents;
  };
  const Case cases[] = {
      {"a popup takes the touch before the windows and the HUD", true, true, true, false, Touch::TYPE::Down, true,
       {"touch popup"}, false, 1},
      {"a window before the HUD", false, true, true, false, Touch::TYPE::Move, true, {"touch window"}, false, 0},
      {"the HUD marks what it takes", false, false, true, false, Touch::TYPE::Up, true, {"touch bottom"}, true, 0},
      {"empty map: the map controller has it", false, false, false, false, Touch::TYPE::Down, false, {"touch bottom"},
       false, 1},
      {"loading: only the popup stack", true, true, true, true, Touch::TYPE::Down, true, {"touch popup"}, false, 1},
      {"loading without popups: nothing", false, true, true, true, Touch::TYPE::Down, false, {}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root starts with empty stacks. A popup left from an earlier case would take the
    // touches of the later ones.
    root = std::make_shared<UIController>(colony());
    log->clear();
    events->fired.clear();
    if (c.popup) root->getPopupController()->push(std::make_shared<LoggedWindow>("popup", log));
    if (c.window) root->getWindowController()->push(std::make_shared<LoggedWindow>("window", log));
    auto bottom = std::make_shared<LoggedBottomHud>("bottom", log);
    bottom->answer = c.hudTakes;
    root->getHudController()->pushBottomHud(bottom);
    kelmora::TouchInputService::instance().disableForLoading(c.loading);
    // Pushing windows and the bottom HUD may log show lines, so the log is emptied again just
    // before the touch.
    log->clear();
    auto touch = touchOf(c.type);
    EXPECT_EQ(root->handleTouch(touch), c.answer);
    Log asked;
    for (const auto& line : *log) {
      // rfind with position 0 matches only at the start of the line, so this keeps the "touch ..."
      // entries and drops the rest.
      if (line.rfind("touch", 0) == 0) asked.push_back(line);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(touch->isHandled(), c.handledMark);
    EXPECT_EQ(events->count("touch"), c.touchEvents);
  }
}

// A refused touch must leave no trace: the open popup does not get it and no touch event fires,
// which is why the event count is checked beside the answer.
TEST_F(UIRootTest, CameraTouchesAndEveryTouchOfAPinchAreRefused) {
  root->getPopupController()->push(std::make_shared<LoggedWindow>("popup", log));
  auto camera = touchOf(Touch::TYPE::Down);
  camera->setCamera(true);
  EXPECT_FALSE(root->handleTouch(camera));
  EXPECT_EQ(events->count("touch"), 0u);

  auto& nikon = kelmora::Nikon::instance();
  auto first = touchOf(Touch::TYPE::Down, 10, 10), second = touchOf(Touch::TYPE::Down, 50, 50);
  // The camera has to see each touch before the root does, because the root's refusal depends on
  // the fingers the camera counts. One finger passes, a second starts the pinch, and the refusal
  // lasts until both are up. Only the first and the last Down fire events, two in all.
  nikon.handleTouch(first);
  EXPECT_TRUE(root->handleTouch(first)) << "one finger: the popup has it";
  nikon.handleTouch(second);
  EXPECT_FALSE(root->handleTouch(second));
  first->update(Touch::TYPE::Up, {10, 10});
  nikon.handleTouch(first);
  EXPECT_FALSE(root->handleTouch(first)) << "still one finger down after the pinch";
  EXPECT_EQ(events->count("touch"), 1u);
  second->update(Touch::TYPE::Up, {50, 50});
  nikon.handleTouch(second);
  EXPECT_TRUE(root->handleTouch(touchOf(Touch::TYPE::Down))) << "all fingers up: the UI takes touches again";
  EXPECT_EQ(events->count("touch"), 2u);
}

}  // namespace
}  // namespace korvane::test
