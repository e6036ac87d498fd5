/*
 * Pins down the seeded generator: one seed repeats its draws, ranges hold at their edges, and the
 * looks stream runs apart from the game's. The generator is shared by the whole process, so each
 * test seeds it before drawing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Random.h"

using namespace kelmora;

TEST(Random, SameSeedSameDraws) {
  Random::seed(42);
  std::vector<double> a;
  for (int i = 0; i < 5; ++i) a.push_back(Random::next());
  Random::seed(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::next(), a[i]);
}

TEST(Random, RangesStayInsideAndReachBothEnds) {
  Random::seed(1);
  bool low = false, high = false;
  for (int i = 0; i < 1000; ++i) {
    double r = Random::next();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    auto n = Random::nextInt(1, 4);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 4);
    low = low || n == 1;
    high = high || n == 4;
  }
  EXPECT_TRUE(low && high);
  EXPECT_EQ(Random::nextInt(5, 5), 5);
  // An upper bound below the lower one yields the lower bound.
  EXPECT_EQ(Random::nextInt(5, 2), 5);
  // This range holds 2^64 values, one more than a 64-bit count can express, so the width wraps to
  // zero if computed plainly.
  auto wide = Random::nextInt(INT64_MIN, INT64_MAX);
  (void)wide;
}

TEST(Random, LooksDrawsLeaveTheGamesDrawsAloneAndOneSeedRepeatsBoth) {
  auto draws = [](bool withLooks) {
    Random::seed(7);
    std::vector<double> game, looks;
    for (int i = 0; i < 5; ++i) {
      if (withLooks) looks.push_back(Random::looks().next());
      game.push_back(Random::next());
    }
    return std::pair(game, looks);
  };
  auto [quiet, none] = draws(false);
  auto [busy, looks] = draws(true);
  EXPECT_EQ(busy, quiet) << "what is on screen changed the game's draws";
  EXPECT_EQ(draws(true).second, looks) << "the seed repeats the looks stream too";
  EXPECT_NE(looks, quiet) << "the streams are not copies of each other";
}
