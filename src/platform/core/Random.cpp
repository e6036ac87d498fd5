#include "platform/core/Random.h"

namespace kelmora {

namespace {
std::mt19937_64& generator() {
  static std::mt19937_64 g(0x6b656c6d6f7261ULL);
  return g;
}
}  // namespace

std::mt19937_64& Random::engine() { return generator(); }

void Random::seed(std::uint64_t seed) { generator().seed(seed); }

std::uint64_t Random::nextBits() { return generator()(); }

double Random::next() { return static_cast<double>(generator()() >> 11) * 0x1.0p-53; }

std::int64_t Random::nextInt(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  if (span == UINT64_MAX) return static_cast<std::int64_t>(generator()());
  const std::uint64_t range = span + 1;
  // Rejection keeps every number equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  std::uint64_t r;
  do {
    r = generator()();
  } while (r >= limit);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + r % range);
}

}  // namespace kelmora
