#include "kelmora/foundation/tools/ToolHelpers.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/tools/LogRecorder.h"
#include "platform/core/Engine.h"

namespace kelmora {
namespace {

TEST(ToolHelpers, PerformAfterDelayRunsAtOnceForNoDelay) {
  for (double seconds : {0.0, -1.0}) {
    int calls = 0;
    TimerPtr t = _::performAfterDelay(seconds, [&] { ++calls; });
    EXPECT_EQ(calls, 1) << seconds;
    EXPECT_EQ(t, nullptr);
  }
}

TEST(ToolHelpers, PerformAfterDelayRunsOnceAfterTheSpanAndCanBeCancelled) {
  int calls = 0;
  TimerPtr t = _::performAfterDelay(0.5, [&] { ++calls; });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(calls, 0);
  Engine::get().stepFrames(29, 1.0 / 60);
  EXPECT_EQ(calls, 0);
  Engine::get().stepFrames(1, 1.0 / 60);
  EXPECT_EQ(calls, 1);
  Engine::get().stepFrames(120, 1.0 / 60);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(t->isActive());

  int cancelled = 0;
  TimerPtr c = _::performAfterDelay(0.5, [&] { ++cancelled; });
  Engine::get().stepFrames(10, 1.0 / 60);
  c->cancel();
  Engine::get().stepFrames(60, 1.0 / 60);
  EXPECT_EQ(cancelled, 0);
}

TEST(ToolHelpers, Toboolean) {
  EXPECT_EQ(_::toboolean("true"), Value(true));
  EXPECT_EQ(_::toboolean("false"), Value(false));
  for (const Value& v : {Value("TRUE"), Value("yes"), Value(""), Value(1), Value(true), Value()}) {
    EXPECT_TRUE(_::toboolean(v).isNil()) << v.toString();
  }
}

TEST(ToolHelpers, HexToRgb) {
  _::Rgba c = _::hexToRgb("ff8000");
  EXPECT_DOUBLE_EQ(c[0], 1);
  EXPECT_DOUBLE_EQ(c[1], 128 / 255.0);
  EXPECT_NEAR(c[1], 0.50196, 1e-5);
  EXPECT_DOUBLE_EQ(c[2], 0);
  EXPECT_DOUBLE_EQ(c[3], 1);
  EXPECT_DOUBLE_EQ(_::hexToRgb("ff800080")[3], 128 / 255.0);
  EXPECT_DOUBLE_EQ(_::hexToRgb("FF8000")[0], 1);
}

TEST(ToolHelpers, HexToRgbOfBadTextIsLoggedAndOpaqueBlack) {
  for (const char* bad : {"", "ff80", "#ff8000", "gg8000", "ff8000zz"}) {
    _::Rgba c = _::hexToRgb(bad);
    EXPECT_EQ(c, (_::Rgba{0, 0, 0, 1})) << bad;
  }
}

TEST(ToolHelpers, RgbToHex) {
  EXPECT_EQ(_::rgbToHex(255, 128, 0), "ff8000");
  EXPECT_EQ(_::rgbToHex(255, 128, 0, 255), "ff8000ff");
  EXPECT_EQ(_::rgbToHex(0, 1, 15, 16), "00010f10");
  EXPECT_EQ(_::hexToRgb(_::rgbToHex(18, 52, 86, 120))[3], 120 / 255.0);
}

TEST(ToolHelpers, LerpColorSharesOneResult) {
  _::Rgba a{0, 0, 0, 0.2}, b{1, 0.5, 0.25, 1};
  const _::Rgba& mid = _::lerpColor(0.5, a, b);
  EXPECT_EQ(mid, (_::Rgba{0.5, 0.25, 0.125, 0.2}));
  const _::Rgba& withAlpha = _::lerpColor(0.5, a, b, true);
  EXPECT_EQ(&withAlpha, &mid);
  EXPECT_DOUBLE_EQ(mid[3], 0.6);
  EXPECT_EQ(_::lerpColor(0, a, b, true), a);
  EXPECT_EQ(_::lerpColor(1, a, b, true), b);
}

TEST(ToolHelpers, NilErrorComplainsAboutMissingKeys) {
  auto rec = test::LogRecorder::attach(_::nilErrorLogger());
  Value t = Value::record({{"Left", 1}, {"Right", 2}});
  _::setNilErrorExcept(t, Value::list({"None"}));
  EXPECT_EQ(t["Left"], Value(1));
  EXPECT_TRUE(t["None"].isNil());
  EXPECT_TRUE(rec->lines.empty());

  EXPECT_TRUE(t["Other"].isNil());
  ASSERT_EQ(rec->lines.size(), 1u);
  EXPECT_EQ(rec->lines[0].level, Logger::ERROR);
  EXPECT_EQ(rec->lines[0].text.rfind("Tried to access table with non-existing key: Other\nstack traceback:", 0), 0u)
      << rec->lines[0].text;

  // A key that is neither text nor a number is logged alone.
  Value key = Value::table();
  EXPECT_TRUE(t[key].isNil());
  ASSERT_EQ(rec->lines.size(), 2u);
  EXPECT_EQ(rec->lines[1].text.find("stack traceback"), std::string::npos);

  // Raw reads and existence checks stay silent.
  EXPECT_FALSE(t.tablePtr()->has(Value("Other")));
  EXPECT_TRUE(t.tablePtr()->rawGet(Value("Other")).isNil());
  EXPECT_EQ(rec->lines.size(), 2u);
}

TEST(ToolHelpers, NilErrorWithoutExceptions) {
  auto rec = test::LogRecorder::attach(_::nilErrorLogger());
  Value t = Value::list({"a"});
  _::setNilError(t);
  EXPECT_EQ(t[1], Value("a"));
  EXPECT_TRUE(t[2].isNil());
  EXPECT_TRUE(t["None"].isNil());
  EXPECT_EQ(rec->lines.size(), 2u);
  _::setNilError(Value(3));  // not a table: nothing to install, no crash
}

}  // namespace
}  // namespace kelmora
