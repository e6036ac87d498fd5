// A person looks at build/screenshots/tutorial/ui_arrows.png: the colony HUD's button bar at the
// bottom left with four tutorial arrows hanging from it in a row above it, from the left: west,
// north, south and east. Each arrow should point the way its name says.
#include <gtest/gtest.h>

#include "achievements/GameFactories.h"
#include "achievements/tasks/TutorialTaskWrapper.h"
#include "kelmora/nui/panels/Panel.h"
#include "platform/core/Json.h"
#include "support/Screenshot.h"
#include "ui/ShellTestSupport.h"

namespace korvane::test {
namespace {

struct TutorialArrowScreenshotTest : ShellTest {};

TEST_F(TutorialArrowScreenshotTest, EachArrowKindPointsItsWayFromTheButtonBar) {
  ASSERT_TRUE(kelmora::gfx::Window::get().open("tutorial", W, H));
  root->showHud();
  player();
  AchievementTaskFactory factory;
  const char* arrows[] = {
      R"({"spine":"ftue_arrow_w","offset":[-300,350],"ui_link":["buttons","build"]})",
      R"({"spine":"ftue_arrow_n","offset":[100,350],"ui_link":["buttons"]})",
      R"({"spine":"ftue_arrow_s","offset":[500,350],"ui_link":["buttons"]})",
      R"({"spine":"ftue_arrow_e","offset":[900,350],"ui_link":["buttons"]})",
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

}  // namespace
}  // namespace korvane::test
