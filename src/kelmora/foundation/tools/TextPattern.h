#pragma once
// Text patterns in the runtime's pattern language (the one data files and separators are written
// in): single-character classes ".", "%a" "%c" "%d" "%l" "%p" "%s" "%u" "%w" "%x" "%z" (and their
// upper-case complements), "%" before any other punctuation for the character itself, sets
// "[...]" and "[^...]" with ranges and classes, the repeats "*", "+", "-" (shortest) and "?",
// the anchors "^" and "$", captures "(...)" and position captures "()", back references "%1" to
// "%9", balanced pairs "%bxy" and frontiers "%f[set]".
//
// A malformed pattern is logged and matches nothing; it never throws.
//
// Positions are 0-based byte offsets; `end` is one past the last byte of the match. Captures are
// texts, or for position captures the 1-based position as a number.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace kelmora::pattern {

struct Match {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<Value> captures;
};

// The first match at or after byte `init`; "^" anchors the pattern at `init`.
std::optional<Match> find(std::string_view text, std::string_view pattern, std::size_t init = 0);
// Every match from the start, as successive finds do (an empty match advances by one byte).
std::vector<Match> findAll(std::string_view text, std::string_view pattern);

// Replaces up to `maxCount` matches (all for a negative count). In `replacement`, "%0" is the
// whole match, "%1".."%9" the captures (with no captures, "%1" is the whole match) and "%" before
// any other character is that character. `count`, when given, receives the number of matches.
std::string replace(std::string_view text, std::string_view pattern, std::string_view replacement,
                    int maxCount = -1, std::size_t* count = nullptr);
// The same with a function of the captures (the whole match when there are none); returning
// nothing keeps the matched text.
std::string replace(std::string_view text, std::string_view pattern,
                    const std::function<std::optional<std::string>(const std::vector<Value>& captures)>& fn,
                    int maxCount = -1, std::size_t* count = nullptr);

}  // namespace kelmora::pattern
