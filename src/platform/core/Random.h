#pragma once
// The one source of pseudo-random numbers for the whole program (variations, crates, loot, AI,
// the merchant, shuffles). Replays of battles need the same draws from the same seed on every
// device, so the conversions to reals and ranges are written out here rather than left to the
// standard library's distributions, whose results differ between implementations.
//
// Nothing but the framework loader (from the clock) and tests (from a fixed number) seeds it.

#include <cstdint>
#include <random>

namespace kelmora {

class Random {
 public:
  static void seed(std::uint64_t seed);
  // Uniform real in [0, 1), 53 random bits.
  static double next();
  // Uniform whole number in the closed range [lo, hi]; lo when hi < lo.
  static std::int64_t nextInt(std::int64_t lo, std::int64_t hi);
  // Uniform real in [lo, hi).
  static double nextReal(double lo, double hi) { return lo + (hi - lo) * next(); }
  // 64 raw random bits.
  static std::uint64_t nextBits();
  // The engine itself, for algorithms that take a URBG.
  static std::mt19937_64& engine();
};

}  // namespace kelmora
