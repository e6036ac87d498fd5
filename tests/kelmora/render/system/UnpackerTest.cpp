/*
 * Checks the scaling of numbers, numeric texts, lists and dictionaries by a multiplier that is
 * looked up by name. initFunctions supplies a table of functions, and the later calls run the
 * matching one, falling back to "default" and then to 1. unpack gives a pair of results, and
 * unpackDict and unpackToRect apply the same scaling to whole records and to a size. Since the
 * functions run again at each use, a multiplier may change between calls.
 */
#include "kelmora/render/system/Unpacker.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"

namespace kelmora {
namespace {

// The function keeps the raw pointer, so the counter must outlive the table that holds the
// function.
Value constant(double v, int* calls = nullptr) {
  return Value::function([v, calls](const Args&) {
    if (calls) ++*calls;
    return Value(v);
  });
}

// The "ui" multiplier of a 1136 x 640 screen, as the framework's table computes it.
Value uiOf1136() {
  return Value::function([](const Args&) { return Value(uiMultiplierFor(1136, 640)); }, "ui");
}

TEST(Unpacker, MultiplierFallsBackToDefaultThenOne) {
  Unpacker u;
  u.initFunctions(Value::record({{"default", constant(3)}, {"ui", constant(0.5)}}));
  EXPECT_EQ(u.multiplier("ui"), 0.5);
  EXPECT_EQ(u.multiplier("nothing"), 3);
  EXPECT_EQ(u.multiplier(), 3);
  EXPECT_EQ(u.multiplier(false), 3);
  // The new table replaces the old one instead of being merged into it: the former default of 3 is
  // gone and an unknown name gives 1.
  u.initFunctions(Value::record({{"ui", constant(0.5)}}));
  EXPECT_EQ(u.multiplier("nothing"), 1);
  u.initFunctions(Value());
  EXPECT_EQ(u.multiplier("ui"), 1);
}

TEST(Unpacker, UnpackNumbersTextsAndLists) {
  Unpacker u;
  u.initFunctions(Value::record({{"default", constant(1)}, {"ui", uiOf1136()}}));
  auto [a, none] = u.unpack("ui", "10");
  EXPECT_EQ(a, Value(5));
  EXPECT_TRUE(none.isNil());
  Value list = Value::list({100, 50});
  // When the first value is a list, the second argument is ignored, so 7 yields nil and not 3.5.
  auto [l, ignored] = u.unpack("ui", list, 7);
  ASSERT_TRUE(l.isTable());
  EXPECT_NE(l.identity(), list.identity());
  EXPECT_EQ(l[1], Value(50));
  EXPECT_EQ(l[2], Value(25));
  EXPECT_EQ(list[1], Value(100));  // the input stays as it was
  EXPECT_TRUE(ignored.isNil());
  auto [x, y] = u.unpack("ui", 4, 6);
  EXPECT_EQ(x, Value(2));
  EXPECT_EQ(y, Value(3));
  // An unreadable first value makes both results nil, although 6 could be scaled by itself.
  auto [p, q] = u.unpack("ui", "abc", 6);
  EXPECT_TRUE(p.isNil());
  EXPECT_TRUE(q.isNil());
  auto [t, f] = u.unpack("ui", true);
  EXPECT_TRUE(t.isNil());
  EXPECT_TRUE(f.isNil());
}

TEST(Unpacker, FunctionsRunOnEveryUse) {
  int calls = 0;
  Unpacker u;
  u.initFunctions(Value::record({{"ui", constant(2, &calls)}}));
  u.unpack("ui", 1);
  u.unpack("ui", 1);
  u.multiplier("ui");
  // Two unpacks and one direct query make three runs: no result is cached.
  EXPECT_EQ(calls, 3);
}

TEST(Unpacker, DictAndRect) {
  Unpacker u;
  u.initFunctions(Value::record({{"ui", constant(2)}}));
  Value dict = u.unpackDict("ui", Value::record({{"size", Value::list({10, 20})}, {"gap", 3}, {"bad", "x"}}));
  // Each entry holds the pair that unpack returns, hence the double index: [1] is the scaled list
  // and [2] its second number, 20 * 2 = 40. For "gap" the second result is nil, which leaves a
  // length of 1.
  EXPECT_EQ(dict["size"][1][2], Value(40));
  EXPECT_EQ(dict["gap"][1], Value(6));
  EXPECT_EQ(dict["gap"].len(), 1u);
  EXPECT_TRUE(dict["bad"].isTable());
  EXPECT_EQ(dict["bad"].len(), 0u);
  auto r = u.unpackToRect("ui", Value::list({100, 50}));
  // The size 100 by 50 is scaled to 200 by 100 and then centred on the origin, so half of each
  // side lies on either side of zero.
  EXPECT_EQ(r, (std::array<double, 4>{-100, -50, 100, 50}));
}

TEST(Unpacker, IsTheServiceWithItsClassName) {
  EXPECT_STREQ(Unpacker::instance().className(), "kelmora.system.Unpacker");
  EXPECT_EQ(&Unpacker::instance(), &Unpacker::instance());
}

}  // namespace
}  // namespace kelmora
