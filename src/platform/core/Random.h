#pragma once
// The one source of pseudo-random numbers for the whole program (variations, crates, loot, AI,
// the merchant, shuffles). Replays of battles need the same draws from the same seed on every
// device, so the conversions to reals and ranges are written out here rather than left to the
// standard library's distributions, whose results differ between implementations.
//
// Draws made only for looks and sound (particles, camera shake, a frame animation's random start,
// a skeleton action's pick of a sound) come from a stream of their own, Random::looks(), so the
// game's draws give the same results from one seed whatever is on screen. Random::seed seeds both.
//
// Nothing but the framework loader (from the clock) and tests (the per-test reset, and a fixed
// number where a test needs one) seeds it.

#include <cstdint>
#include <random>

namespace kelmora {

// One stream of draws.
class RandomStream {
 public:
  explicit RandomStream(std::uint64_t seed) : engine_(seed) {}
  void seed(std::uint64_t seed) { engine_.seed(seed); }
  // Uniform real in [0, 1), 53 random bits.
  double next();
  // Uniform whole number in the closed range [lo, hi]; lo when hi < lo.
  std::int64_t nextInt(std::int64_t lo, std::int64_t hi);
  // Uniform real in [lo, hi).
  double nextReal(double lo, double hi) { return lo + (hi - lo) * next(); }
  // 64 raw random bits.
  std::uint64_t nextBits() { return engine_(); }
  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

// The game's stream, and the looks stream beside it.
class Random {
 public:
  // The seed both streams start from before anyone seeds them (the per-test reset uses it too).
  static constexpr std::uint64_t kDefaultSeed = 0x6b656c6d6f7261ULL;

  static void seed(std::uint64_t seed);
  static double next() { return game().next(); }
  static std::int64_t nextInt(std::int64_t lo, std::int64_t hi) { return game().nextInt(lo, hi); }
  static double nextReal(double lo, double hi) { return game().nextReal(lo, hi); }
  static std::uint64_t nextBits() { return game().nextBits(); }
  // The engine itself, for algorithms that take a URBG.
  static std::mt19937_64& engine() { return game().engine(); }

  // The stream for draws that change only what is seen or heard.
  static RandomStream& looks();

 private:
  static RandomStream& game();
};

}  // namespace kelmora
