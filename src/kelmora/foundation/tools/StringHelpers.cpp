/*
 * Text helpers that take views and return new strings or tables, leaving their input unchanged.
 * Splitting runs on the pattern matcher, so a separator meant literally has to pass through
 * escapeStringPattern first. Digests and Base64 coding are left to the platform layer, with a
 * filter in front of the decoder.
 */
#include "kelmora/foundation/tools/StringHelpers.h"

#include <cctype>
#include <cstring>

#include "kelmora/foundation/tools/TextPattern.h"
#include "platform/core/Random.h"
#include "platform/os/Crypto.h"

namespace kelmora::_ {

namespace {
// The cast matters: passing a negative char to isspace is undefined, and bytes from 0x80 up are
// negative where char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool compareIgnoreCase(const Value& left, const Value& right) {
  if (left.isNil() || right.isNil()) return false;
  // Text forms are compared, so values of different types can be equal.
  return toLower(left.toString()) == toLower(right.toString());
}

bool startswith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

bool endswith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

Value explode(std::string_view text, std::string_view separator) {
  Value out = Value::table();
  std::string_view rest = text;
  for (;;) {
    auto m = pattern::find(rest, separator);
    // On no match, or an empty one, the whole remainder becomes the last piece.
    if (!m || m->end == m->start) {
      out.append(Value(rest));
      break;
    }
    out.append(Value(rest.substr(0, m->start)));
    rest = rest.substr(m->end);
  }
  return out;
}

Value split(std::string_view text, std::string_view separator) {
  Value out = explode(text, separator);
  std::size_t n = out.len();
  // At most one empty piece goes: "a,," split at "," explodes into "a", "", "" and comes back as
  // "a", "".
  if (n > 0 && out[static_cast<int>(n)].asString().empty()) out.tablePtr()->removeLast();
  return out;
}

std::string escapeStringPattern(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Tested before strchr, which would also find a zero byte, namely the terminator of its own
    // search string.
    if (c == '\0') {
      out += "%z";
    } else if (std::strchr("-.+[]()$^%?*", c)) {
      out += '%';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string toMD5(std::string_view text) { return platform::md5Hex(text); }

std::string toBase64(std::string_view data) { return platform::base64Encode(data); }

// Five usable characters carry 30 bits: the fifth is dropped and the other four give three bytes.
// A failed decode comes back as the empty text, not as an error.
std::string fromBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (kBase64Alphabet.find(c) != std::string_view::npos) clean += c;
  }
  // A single character left over holds fewer than eight bits: it gives no byte.
  if (clean.size() % 4 == 1) clean.pop_back();
  // What is left is unpadded standard Base64, which the platform decoder accepts.
  return platform::base64Decode(clean).value_or(std::string());
}

std::string trimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return std::string(text.substr(i));
}

std::string trimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isSpace(text[n - 1])) --n;
  return std::string(text.substr(0, n));
}

std::string trim(std::string_view text) { return trimLeft(trimRight(text)); }

std::string withoutSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!isSpace(c)) out += c;
  }
  return out;
}

std::string orString(const Value& a, const Value& b) {
  std::string s = a.toString();
  return s.empty() ? b.toString() : s;
}

std::string randomString(int length) {
  static constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string out;
  if (length <= 0) return out;
  out.reserve(static_cast<std::size_t>(length));
  // The bounds must match the 62 characters of kChars, indexes 0 to 61; change them together.
  for (int i = 0; i < length; ++i) out += kChars[static_cast<std::size_t>(Random::nextInt(0, 61))];
  return out;
}

}  // namespace kelmora::_
