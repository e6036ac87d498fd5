#pragma once
// The two draws that the game's tables are written for, on the one seeded random source:
//
// - a chance list: entries with a `chance` (a fraction from 0 to 1), read in list order against one
//   uniform draw u from [0, 1); the first entry whose `chance` is at least u is taken. The tables
//   end with an entry of chance 1, so some entry is always taken.
// - a random whole number from 1 to m: floor(u × m) + 1; for a fractional m it can reach ceil(m).

#include <cstdint>

#include "platform/core/Value.h"

namespace korvane {

// The entry taken for one new draw; nothing for an empty list or one whose chances all fall
// short of the draw.
kelmora::Value pickByChance(const kelmora::Value& list);
// The entry taken for the given draw.
kelmora::Value pickByChance(const kelmora::Value& list, double draw);

// floor(u × m) + 1 for one new draw u.
std::int64_t randomWholeNumber(double m);

}  // namespace korvane
