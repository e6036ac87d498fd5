#include "platform/core/Random.h"

namespace kelmora {

namespace {
// The looks stream's seed differs from the game's, so the two never repeat each other's draws.
std::uint64_t looksSeed(std::uint64_t seed) { return seed ^ 0x9e3779b97f4a7c15ULL; }
}  // namespace

RandomStream& Random::game() {
  static RandomStream s(kDefaultSeed);
  return s;
}

RandomStream& Random::looks() {
  static RandomStream s(looksSeed(kDefaultSeed));
  return s;
}

void Random::seed(std::uint64_t seed) {
  game().seed(seed);
  looks().seed(looksSeed(seed));
}

double RandomStream::next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

std::int64_t RandomStream::nextInt(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  if (span == UINT64_MAX) return static_cast<std::int64_t>(engine_());
  const std::uint64_t range = span + 1;
  // Rejection keeps every number equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  std::uint64_t r;
  do {
    r = engine_();
  } while (r >= limit);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + r % range);
}

}  // namespace kelmora
