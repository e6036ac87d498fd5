#pragma once
// Text helpers of the `_` namespace: comparisons, splitting at patterns (TextPattern.h), pattern
// escaping, trimming, MD5 digests and Base64.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kelmora::_ {

// Whether both are present and their lower-case (ASCII) text forms are equal; false when either
// is nothing.
bool compareIgnoreCase(const Value& left, const Value& right);
// Plain-character prefix and suffix tests (no pattern characters).
bool startswith(std::string_view text, std::string_view prefix);
bool endswith(std::string_view text, std::string_view suffix);
// The pieces between successive matches of the separator pattern; empty pieces stay, a text
// without a match gives one piece, the empty text one empty piece. A separator that matches
// the empty text ends the splitting (it would never advance).
Value explode(std::string_view text, std::string_view separator);
// The same, without a trailing empty piece.
Value split(std::string_view text, std::string_view separator);
// The text made literal inside a pattern: each of - . + [ ] ( ) $ ^ % ? * gets a "%" in front and
// a zero byte becomes "%z".
std::string escapeStringPattern(std::string_view text);

// 32 lower-case hexadecimal digits.
std::string toMD5(std::string_view text);
// Standard alphabet with "=" padding.
std::string toBase64(std::string_view data);
// Lenient: characters outside the standard alphabet (line breaks, blanks, "=") are ignored, each
// remaining character gives six bits and every full eight bits one byte; leftover bits are dropped.
std::string fromBase64(std::string_view text);

// White space removed from the start, the end, or both.
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);
std::string trim(std::string_view text);
// All white space removed.
std::string withoutSpaces(std::string_view text);
// The text form of a, or of b when a's text form is empty.
std::string orString(const Value& a, const Value& b);
// `length` characters drawn uniformly from 0-9, A-Z, a-z with the shared random source; the
// empty text for 0 or less.
std::string randomString(int length);

// ASCII lower case.
std::string toLower(std::string_view text);

}  // namespace kelmora::_
