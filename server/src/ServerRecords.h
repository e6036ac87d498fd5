#pragma once
// Helpers of the game server's calls for reading what devices send and for logging it. Not for
// other users.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Json.h"
#include "platform/core/Value.h"
#include "platform/os/Crypto.h"
#include "platform/core/Utf8.h"

namespace korvane::server::records {

using kelmora::Value;

inline std::string toHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// At most `max` bytes of the text, never ending inside a UTF-8 sequence.
inline std::string cutText(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  std::string cut(text.substr(0, max));
  while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
  if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) cut.pop_back();
  return cut;
}

// Client text as it may go into a log line: quoted with its control characters escaped, so it
// cannot forge lines, and cut short, so a huge field cannot flood the log.
inline std::string forLog(std::string_view text) {
  constexpr std::size_t kMax = 64;
  return kelmora::json::encode(Value(cutText(text, kMax))) + (text.size() > kMax ? "..." : "");
}

inline bool isText(const Value& v) { return v.isString(); }
inline bool isNonEmptyText(const Value& v) { return v.isString() && !v.asString().empty(); }

// User ids are the server's own (24 hex digits); anything far longer is not one.
constexpr std::size_t kMaxUserIdBytes = 64;
inline bool isUserId(const Value& v) { return isNonEmptyText(v) && v.asString().size() <= kMaxUserIdBytes; }

using kelmora::isUtf8;

// Other players' text as it may be shown (valid UTF-8, cut on a character boundary).
inline std::string cleanText(std::string_view s, std::size_t max) { return kelmora::shownText(s, max); }

// A non-empty text of valid UTF-8 of at most `max` bytes.
inline bool isShortText(const Value& v, std::size_t max) {
  return isNonEmptyText(v) && v.asString().size() <= max && isUtf8(v.asString());
}

// A list whose every element is text.
inline bool isTextList(const Value& v) {
  const kelmora::Table* t = v.tablePtr();
  if (!t) return false;
  if (t->count() != t->length()) return t->empty();  // {} is the empty list
  for (const Value& e : t->arrayPart())
    if (!e.isString()) return false;
  return true;
}

// The document inside a pushed state: Base64 of JSON. Nil when it is not that.
inline Value decodeState(const std::string& data) {
  auto raw = kelmora::platform::base64Decode(data);
  if (!raw) return Value();
  return kelmora::json::decode(*raw);
}

}  // namespace korvane::server::records
