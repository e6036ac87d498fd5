// A person looks at build/screenshots/tutorial/ui_arrows.png: the colony HUD's button column at the
// bottom left with four tutorial arrows in a row to its right, from the left: west, north, south
// and east. Each arrow should point the way its name says.
// The quests' arrows on the button bar point at their buttons: each west arrow's tip (its
// skeleton's origin) stands just right of its button, level with it, and the arrow on screen.
#include <gtest/gtest.h>

#include "game/root/GameTestSupport.h"

#include "game/quests/GameFactories.h"
#include "game/quests/tasks/TutorialTaskWrapper.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Json.h"
#include "support/Screenshot.h"
#include "game/ui/ShellTestSupport.h"

namespace korvane::test {
namespace {

struct TutorialArrowScreenshotTest : ShellTestOn<GameTest> {};

TEST_F(TutorialArrowScreenshotTest, EachArrowKindPointsItsWayFromTheButtonBar) {
  ASSERT_TRUE(kelmora::platform::gfx::Window::get().open("tutorial", W, H));
  root->showHud();
  player();
  AchievementTaskFactory factory;
  const char* arrows[] = {
      R"({"spine":"ftue_arrow_w","offset":[400,0],"ui_link":["buttons","build"]})",
      R"({"spine":"ftue_arrow_n","offset":[700,0],"ui_link":["buttons"]})",
      R"({"spine":"ftue_arrow_s","offset":[1000,0],"ui_link":["buttons"]})",
      R"({"spine":"ftue_arrow_e","offset":[1300,0],"ui_link":["buttons"]})",
  };
  std::vector<std::shared_ptr<TutorialTaskWrapper>> steps;
  for (const char* arrow : arrows) {
    Value record = Value::record({{"id", "dummy_task"},
                                  {"tutorial", Value::record({{"arrow", kelmora::json::decode(arrow)}})}});
    auto s = std::dynamic_pointer_cast<TutorialTaskWrapper>(factory.createTask(record));
    ASSERT_TRUE(s);
    s->onStart();
    steps.push_back(s);
  }
  step(60);
  for (const auto& s : steps) {
    ASSERT_TRUE(s->getUIArrow());
    EXPECT_TRUE(s->getUIArrow()->isShowing());
  }
  kelmora::test::drawOnce(root->getLayers());
  EXPECT_TRUE(kelmora::test::keepScreenshot("tutorial", "ui_arrows.png"));
  for (const auto& s : steps) s->abort();
}

TEST_F(TutorialArrowScreenshotTest, TheQuestArrowsOnTheButtonBarPointAtTheirButtons) {
  root->showHud();
  player();
  AchievementTaskFactory factory;
  const auto bar = kelmora::nui::NUI::Globals()["buttons"].as<kelmora::nui::Panel>();
  ASSERT_TRUE(bar);
  const auto skeleton = skeletonOf(bar);
  const auto& screen = kelmora::System::instance().getScreenSize();
  struct Case {
    const char* what;
    double x, y;
    const char* slot;
    double reach;  // the widest gap in pixels between the tip and the button's edge
  };
  const Case cases[] = {
      {"the first quest's step 3", 200, -200, "build", 30},
      {"a later quest's missions step", 140, 110, "missions", 30},
      {"a closing speech's arrow, further out", 220, 170, "missions", 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Value arrow = Value::record({{"spine", "ftue_arrow_w"},
                                 {"offset", Value::list({c.x, c.y})},
                                 {"ui_link", Value::list({"buttons", c.slot})}});
    auto s = std::dynamic_pointer_cast<TutorialTaskWrapper>(
        factory.createTask(Value::record({{"id", "dummy_task"}, {"tutorial", Value::record({{"arrow", arrow}})}})));
    ASSERT_TRUE(s);
    s->onStart();
    step(30);
    ASSERT_TRUE(s->getUIArrow() && s->getUIArrow()->isShowing());
    const auto tip = s->getUIArrow()->getProp()->worldLoc();
    auto button = skeleton->getInternalAttachment(c.slot, std::nullopt, true);
    ASSERT_TRUE(button);
    EXPECT_FALSE(skeleton->isPointInAttachment(button, tip.x, tip.y)) << "the tip stands on the button";
    // The button's edge lies a little left of the tip, on the tip's level.
    double gap = -1;
    for (double d = 0; d <= c.reach && gap < 0; d += 1) {
      if (skeleton->isPointInAttachment(button, tip.x - d, tip.y)) gap = d;
    }
    EXPECT_GE(gap, 0) << "no " << c.slot << " button just left of the tip at " << tip.x << ", " << tip.y;
    // The arrow, 80 pixels long to the right of its tip, and the tip are on the screen.
    EXPECT_LT(std::abs(tip.y), screen.height / 2.0);
    EXPECT_GT(tip.x, -screen.width / 2.0);
    EXPECT_LT(tip.x + 80, screen.width / 2.0);
    s->abort();
  }
}

TEST_F(TutorialArrowScreenshotTest, AnArrowIntoAWindowDrawnHighShowsOverIt) {
  root->showHud();
  player();
  const auto bar = kelmora::nui::NUI::Globals()["buttons"].as<kelmora::nui::Panel>();
  ASSERT_TRUE(bar);
  // A briefing window stands far above the HUD, its button a little higher still.
  auto window = kelmora::nui::NUI::create(Value::record(
      {{"id", "test_briefing"},
       {"priority", 3000},
       {"size", Value::list({600, 400})},
       {"flags", kelmora::nui::NUI::Flags::GlobalIndex},
       {"children", Value::list({Value::record({{"id", "test_briefing_button"}, {"priority", 50}, {"size", Value::list({200, 80})}})})}}));
  ASSERT_TRUE(window);
  window->show(bar->getLayer());
  const auto button = window->find(Value("test_briefing_button")).first;
  ASSERT_TRUE(button);
  AchievementTaskFactory factory;
  Value arrow = Value::record({{"spine", "ftue_arrow_w"},
                               {"scaler", "popups"},
                               {"offset", Value::list({300, -300})},
                               {"ui_link", Value::list({"test_briefing", "test_briefing_button"})}});
  auto s = std::dynamic_pointer_cast<TutorialTaskWrapper>(
      factory.createTask(Value::record({{"id", "dummy_task"}, {"tutorial", Value::record({{"arrow", arrow}})}})));
  ASSERT_TRUE(s);
  s->onStart();
  step(30);
  ASSERT_TRUE(s->getUIArrow() && s->getUIArrow()->isShowing());
  EXPECT_GT(s->getUIArrow()->getPriority(), button->getPriority());
  // Over the plain HUD it keeps its own priority, above the buttons.
  Value onBar = Value::record({{"spine", "ftue_arrow_w"}, {"offset", Value::list({200, -200})}, {"ui_link", Value::list({"buttons", "build"})}});
  auto t = std::dynamic_pointer_cast<TutorialTaskWrapper>(
      factory.createTask(Value::record({{"id", "dummy_task"}, {"tutorial", Value::record({{"arrow", onBar}})}})));
  ASSERT_TRUE(t);
  t->onStart();
  step(30);
  ASSERT_TRUE(t->getUIArrow() && t->getUIArrow()->isShowing());
  EXPECT_GT(t->getUIArrow()->getPriority(), bar->getPriority());
  s->abort();
  t->abort();
  window->destroy();
}

}  // namespace
}  // namespace korvane::test
