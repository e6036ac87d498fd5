/*
 * Checks the debug overlay, which collects log lines and rebuilds its text from statistics, a
 * custom string and those lines. Refreshes are driven by engine time, so the tests step the engine
 * instead of waiting. The _DEBUG switch decides whether refreshing happens at all, and the tests
 * that need it set it before they create the window.
 */
#include <gtest/gtest.h>

#include "kelmora/render/tools/DebugWindow.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"

using namespace kelmora;

namespace {
std::shared_ptr<DebugWindow> makeWindow() {
  auto w = std::make_shared<DebugWindow>();
  w->initialize();
  return w;
}
}  // namespace

TEST(DebugWindow, TaggedLinesCountUpAndAgeOutOnTheTimer) {
  ScopedSwitch debug("_DEBUG");
  auto w = makeWindow();
  w->addLog("saved", 2, "FFFFFF", "sync");
  w->addLog("saved", 2, "FFFFFF", "sync");
  w->addLog("saved", 2, "FFFFFF", "sync");
  ASSERT_EQ(w->getLogLines().size(), 1u);
  EXPECT_EQ(w->getLogLines()[0].message, "<c:FFFFFF>saved (3)</>");
  // No engine step has run yet: addLog brings the text up to date at once.
  EXPECT_NE(w->getText().find("saved (3)"), std::string::npos);

  w->addLog("plain");
  EXPECT_EQ(w->getLogLines().back().message, "<c:FFFFFF>plain</>") << "an untagged line has no count";
  // Refreshes come once a second, however small the steps are. Two of them take a line from 2 s to
  // 0 s, and it is removed at the next one.
  Engine::get().stepSeconds(2.0, 0.1);
  EXPECT_EQ(w->getLogLines().size(), 2u) << "two refreshes leave lines of 2 s at 0 s";
  Engine::get().stepSeconds(1.0, 0.1);
  EXPECT_TRUE(w->getLogLines().empty()) << "the third refresh removes them";
  w->destroy();
}

TEST(DebugWindow, OverlayTextHasTheStatisticsInOrder) {
  ScopedSwitch debug("_DEBUG");
  auto w = makeWindow();
  w->setCustomString("custom");
  Engine::get().stepSeconds(3.0, 0.5);
  const std::string& t = w->getText();
  auto fps = t.find("[Fps: ");
  auto mem = t.find("Total: ");
  auto elapsed = t.find("Elapsed Time: 3 sec");
  auto custom = t.find("custom");
  EXPECT_EQ(fps, 0u);
  EXPECT_NE(t.find("[Draw Calls: "), std::string::npos);
  EXPECT_NE(t.find("[Texture: "), std::string::npos);
  ASSERT_NE(elapsed, std::string::npos) << t;
  // A text that isn't found gives npos, the largest size value, so a missing "Total: " fails the
  // comparison with elapsed.
  EXPECT_LT(fps, mem);
  EXPECT_LT(mem, elapsed);
  EXPECT_LT(elapsed, custom);
  w->addLog("");  // nothing without a message
  EXPECT_TRUE(w->getLogLines().empty());
}

TEST(DebugWindow, ReleaseBuildNeverRefreshes) {
  auto w = makeWindow();
  w->addLog("x");
  Engine::get().stepSeconds(5.0, 0.5);
  EXPECT_TRUE(w->getText().empty());
  // The line is stored even without the switch, but nothing ages it, so it is still there after
  // five seconds.
  EXPECT_EQ(w->getLogLines().size(), 1u);
}
