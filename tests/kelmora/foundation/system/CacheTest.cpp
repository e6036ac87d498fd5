#include <gtest/gtest.h>

#include "kelmora/foundation/system/Cache.h"

using namespace kelmora;

TEST(Cache, MissHitAndGenerator) {
  Cache& c = Cache::instance();
  EXPECT_TRUE(c.get("nothing").isNil());
  EXPECT_EQ(c.getStats()["objects"], Value(0)) << "a miss without a generator stores nothing";

  int calls = 0;
  auto gen = [&] {
    ++calls;
    return Value::list({0, 0, 1, 1});
  };
  Value first = c.get("construction_shader_uv_mine_1", gen);
  Value second = c.get("construction_shader_uv_mine_1", gen);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first, second) << "the stored record itself comes back";
  EXPECT_EQ(c.getStats()["objects"], Value(1));
}

TEST(Cache, FalseAndNilAreNeverStored) {
  Cache& c = Cache::instance();
  c.set("k", false);
  c.set(Value(), 1);
  EXPECT_EQ(c.getStats()["objects"], Value(0));
  int calls = 0;
  auto falsy = [&] {
    ++calls;
    return Value(false);
  };
  c.get("g", falsy);
  c.get("g", falsy);
  EXPECT_EQ(calls, 2) << "a generator that gives false is asked again";
  c.set("k", 0);  // zero is a value
  EXPECT_EQ(c.get("k"), Value(0));
  c.clear();
  EXPECT_TRUE(c.get("k").isNil());
}
