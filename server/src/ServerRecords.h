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

// Valid UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past U+10FFFF.
inline bool isUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || s.size() - i < n) return false;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

// Other players' text as it may be shown: each byte that does not begin a valid UTF-8 sequence
// becomes U+FFFD, and the result is cut to at most `max` bytes on a character boundary.
inline std::string cleanText(std::string_view s, std::size_t max) {
  std::string out;
  out.reserve(std::min(s.size(), max));
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = 1;
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t want = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = want != 0 && s.size() - i >= want && isUtf8(s.substr(i, want));
    if (valid) n = want;
    std::string_view chunk = valid ? s.substr(i, n) : std::string_view("\xEF\xBF\xBD");
    if (out.size() + chunk.size() > max) break;
    out += chunk;
    i += n;
  }
  return out;
}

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
