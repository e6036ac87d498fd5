#pragma once
// Text that came from other players, made fit to show: valid UTF-8 of a bounded length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelmora {

// Each byte that does not begin a valid UTF-8 sequence (a stray continuation, an overlong form,
// a surrogate, past U+10FFFF, cut short) becomes U+FFFD; the result is cut to at most `maxBytes`
// on a character boundary.
inline std::string shownText(std::string_view s, std::size_t maxBytes) {
  auto sequence = [&](std::size_t i) -> std::size_t {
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
  };
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = sequence(i);
    std::string_view chunk = n ? s.substr(i, n) : std::string_view("\xEF\xBF\xBD");
    if (out.size() + chunk.size() > maxBytes) break;
    out += chunk;
    i += n ? n : 1;
  }
  return out;
}

}  // namespace kelmora
