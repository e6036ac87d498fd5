#pragma once
// UTF-8 checks for text from outside (other players, networks, documents): one rule everywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelmora {

// The length of the valid UTF-8 sequence at `i`, or 0 for a byte that begins none (a stray
// continuation, an overlong form, a surrogate, past U+10FFFF, cut short).
inline std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || s.size() - i < n) return 0;
  std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

inline bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Text made fit to show: each byte that begins no valid sequence becomes U+FFFD, and the result
// is cut to at most `maxBytes` on a character boundary.
inline std::string shownText(std::string_view s, std::size_t maxBytes) {
  std::string out;
  out.reserve(s.size() < maxBytes ? s.size() : maxBytes);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8SequenceAt(s, i);
    const std::string_view chunk = n ? s.substr(i, n) : std::string_view("\xEF\xBF\xBD");
    if (out.size() + chunk.size() > maxBytes) break;
    out += chunk;
    i += n ? n : 1;
  }
  return out;
}

}  // namespace kelmora
