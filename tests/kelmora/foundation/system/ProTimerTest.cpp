#include "kelmora/foundation/system/ProTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Switches.h"

using namespace kelmora;

namespace {

class ProTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProTimer::setOutput([this](const std::string& l) { lines.push_back(l); });
  }
  void TearDown() override {
    ProTimer::setOutput(nullptr);
    ProTimer::CLEAR_ON_PRINT = true;
  }
  void pass(double seconds) { Engine::get().step(seconds); }

  std::vector<std::string> lines;
};

const std::string kHeader = "--------------- ProTimer --------------";
const std::string kRule = "---------------------------------------";

TEST_F(ProTimerTest, SectionsAddTheirTimeAndCallsAndNestUnderOpenOnes) {
  auto& t = ProTimer::instance();
  t.start("frame");
  pass(0.010);
  t.start("ai");
  pass(0.002);
  t.measure("ai.path", [&] { pass(0.001); });
  t.addCurrent("ai");
  t.addCurrent("frame");
  EXPECT_NEAR(t.totalTime("frame"), 0.013, 1e-9);
  EXPECT_NEAR(t.totalTime("ai"), 0.003, 1e-9);
  EXPECT_NEAR(t.totalTime("ai.path"), 0.001, 1e-9);
  EXPECT_EQ(t.calls("frame"), 1);
  EXPECT_EQ(t.depth("frame"), 0);
  EXPECT_EQ(t.depth("ai"), 1);
  EXPECT_EQ(t.depth("ai.path"), 2);

  // The depth is fixed the first time; later starts at other depths keep it.
  t.start("ai.path");
  pass(0.001);
  t.addCurrent("ai.path");
  EXPECT_EQ(t.depth("ai.path"), 2);
  EXPECT_EQ(t.calls("ai.path"), 2);

  // Direct totals, a section never started, and the unnamed span.
  t.add("io", 0.5, 3);
  EXPECT_EQ(t.calls("io"), 3);
  t.addCurrent("never");
  EXPECT_EQ(t.calls("never"), 0);
  t.startTime();
  pass(0.25);
  EXPECT_NEAR(t.endTime(), 0.25, 1e-9);
  EXPECT_EQ(t.measure("value", [] { return 42; }), 42);
}

TEST_F(ProTimerTest, PrintGivesOneSectionOrSaysItDoesNotExist) {
  auto& t = ProTimer::instance();
  t.add("draw", 0.0125, 2);
  t.print("draw");
  t.print("nope");
  EXPECT_EQ(lines, (std::vector<std::string>{"[draw] time: 12.500ms || calls: 2 || frame usage: 0.25%",
                                             "ID: nope does not exist"}));
}

TEST_F(ProTimerTest, DebugBuildsPrintAReportEveryFiveSecondsInNestingOrder) {
  ScopedSwitch debug("_DEBUG");
  auto& t = ProTimer::instance();
  // Nested the other way round from the order the sections were first seen.
  t.add("zz.inner", 0, 0);
  t.start("outer");
  t.start("inner");
  t.add("inner", 0.002, 0);
  t.addCurrent("inner");
  t.add("outer", 0.010, 0);
  t.addCurrent("outer");

  Engine::get().stepFrames(299, 1.0 / 60);
  EXPECT_TRUE(lines.empty());
  Engine::get().step(1.0 / 60);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[1], "5.00 secs, 300 frames, 60.00 fps");
  EXPECT_EQ(lines[2], kRule);
  EXPECT_EQ(lines[3], "[outer] time: 10.000ms || calls: 1 || frame usage: 0.20%");
  EXPECT_EQ(lines[4], "   [inner] time: 2.000ms || calls: 1 || frame usage: 0.04%");
  EXPECT_EQ(lines[5], kRule);

  // Printed sections were cleared: the next window has nothing to report.
  EXPECT_EQ(t.calls("outer"), 0);
  lines.clear();
  Engine::get().stepFrames(300, 1.0 / 60);
  EXPECT_TRUE(lines.empty());

  // A cleared section is nested anew the next time it starts.
  t.start("inner");
  t.addCurrent("inner");
  EXPECT_EQ(t.depth("inner"), 0);
  Engine::get().stepFrames(300, 1.0 / 60);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "5.00 secs, 300 frames, 60.00 fps");
  EXPECT_EQ(lines[3], "[inner] time: 0.000ms || calls: 1 || frame usage: 0.00%");
}

TEST_F(ProTimerTest, WithoutClearingTotalsAndNestingCarryOver) {
  ScopedSwitch debug("_DEBUG");
  ProTimer::CLEAR_ON_PRINT = false;
  auto& t = ProTimer::instance();
  t.start("a");
  t.add("b", 0.001);
  t.addCurrent("a");
  Engine::get().stepFrames(300, 1.0 / 60);
  Engine::get().stepFrames(300, 1.0 / 60);
  ASSERT_EQ(lines.size(), 12u);
  // The second report repeats the first: same totals, same nesting, a fresh frame window.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[6 + i], lines[i]) << i;
  EXPECT_EQ(lines[3], "[a] time: 0.000ms || calls: 1 || frame usage: 0.00%");
  EXPECT_EQ(lines[4], "   [b] time: 1.000ms || calls: 1 || frame usage: 0.02%");
}

TEST_F(ProTimerTest, ReleaseBuildsNeverPrint) {
  ProTimer::instance().add("a", 1);
  Engine::get().stepFrames(600, 1.0 / 60);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
