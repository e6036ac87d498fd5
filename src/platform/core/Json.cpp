#include "platform/core/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/core/CoreLog.h"

namespace kelmora::json {

namespace {

constexpr std::string_view kLogger = "kelmora.json";

// ---- shared -----------------------------------------------------------------------------------

// Length of a valid UTF-8 sequence starting at p (p < end), or 0 when it is not valid: overlong
// forms, surrogates and code points past U+10FFFF are refused.
std::size_t utf8Length(const char* p, const char* end) {
  auto c = static_cast<unsigned char>(*p);
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(p[k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

// Skips the bytes that text copies unchanged in both directions: printable ASCII other than the
// quote and the backslash. Eight bytes at a time, so long texts move in bulk.
// The flags of the eight bytes at p that text does not copy unchanged: a byte is flagged when it
// is below 0x20, is a quote or a backslash, or has its high bit set. The subtraction can flag a
// byte after a real hit but never before it, and nothing in a word without one.
inline std::uint64_t specialBytes(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  std::uint64_t quote = w ^ (kOnes * '"');
  std::uint64_t slash = w ^ (kOnes * '\\');
  return ((w - kOnes * 0x20) | (quote - kOnes) | (slash - kOnes) | w) & kHighs;
}

[[gnu::always_inline]] inline const char* skipPlain(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t special = specialBytes(p);
    if (special) {
      // The subtraction can flag a byte after a real hit but never before it: the first flagged
      // byte is exact.
      return p + (__builtin_ctzll(special) >> 3);
    }
    p += 8;
  }
  while (p < end) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
    ++p;
  }
  return p;
}

// ---- encoding ---------------------------------------------------------------------------------

// Copies the n bytes of a short text (keys, names) with fixed-size moves the compiler inlines
// rather than a call per text: overlapping words cover the length.
inline void copyShort(char* o, const char* p, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(o + i, p + i, 8);
    std::memcpy(o + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(o, p, 4);
    std::memcpy(o + n - 4, p + n - 4, 4);
  } else if (n > 0) {
    o[0] = p[0];
    o[n / 2] = p[n / 2];
    o[n - 1] = p[n - 1];
  }
}

void writeNumber(Writer& w, double d) {
  if (!std::isfinite(d) || d == 0) {
    w.put('0');  // also -0
    return;
  }
  char* o = w.room(32);
  // Most saved numbers are small whole numbers: their shortest form is their decimal digits
  // unless trailing zeros make the exponent form shorter (100000 is "1e+05"), which cannot
  // happen below 100000 or without a trailing zero. Everything else takes the general writer.
  if (d > -1e15 && d < 1e15) {
    const auto n = static_cast<std::int64_t>(d);
    if (static_cast<double>(n) == d && (n % 10 != 0 || (n > -100000 && n < 100000))) {
      if (n > 0 && n < 100) {  // counts, cells, levels: one or two digits
        static constexpr char kDigits[] = "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849505152535455565758596061626364656667686970717273747576777879808182838485868788899091929394959697989900";
        const bool two = n >= 10;
        std::memcpy(o, kDigits + 2 * n + (two ? 0 : 1), 2);
        w.advance(o + (two ? 2 : 1));
        return;
      }
      w.advance(std::to_chars(o, o + 32, n).ptr);
      return;
    }
  }
  w.advance(w.fraction(o, d));
}

// Text in pieces of at most this many bytes, each with room for its worst case (six bytes out
// for one in) made once.
constexpr std::size_t kTextPiece = 4096;

// Most texts written are short plain names and keys: they are copied whole between the quotes.
constexpr std::size_t kShortText = 64;

// True for a short text that JSON writes between quotes unchanged, asked a word at a time with
// the last word overlapping the one before.
inline bool isPlainShort(std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n > kShortText) return false;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (specialBytes(p + i)) return false;
    }
    return specialBytes(p + n - 8) == 0;
  }
  return skipPlain(p, p + n) == p + n;
}

void writeString(Writer& w, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  if (isPlainShort(s)) {
    char* o = w.room(s.size() + 2);
    *o = '"';
    copyShort(o + 1, p, s.size());
    o[s.size() + 1] = '"';
    w.advance(o + s.size() + 2);
    return;
  }
  char* o = w.room(2 + (s.size() < kTextPiece ? s.size() : kTextPiece) * 6 + 24);
  *o++ = '"';
  for (;;) {
    // A UTF-8 sequence may run up to three bytes past the piece's end: the room covers it.
    const char* pieceEnd = end - p > static_cast<std::ptrdiff_t>(kTextPiece) ? p + kTextPiece : end;
    while (p < pieceEnd) {
      const char* run = p;
      p = skipPlain(p, pieceEnd);
      std::memcpy(o, run, static_cast<std::size_t>(p - run));
      o += p - run;
      if (p == pieceEnd) break;
      auto c = static_cast<unsigned char>(*p);
      if (c >= 0x80) {
        std::size_t n = utf8Length(p, end);
        if (n != 0) {
          std::memcpy(o, p, n);  // valid sequences are copied as they are
          o += n;
          p += n;
        } else {
          std::memcpy(o, "\xEF\xBF\xBD", 3);
          o += 3;
          ++p;
        }
        continue;
      }
      *o++ = '\\';
      switch (c) {
        case '"': *o++ = '"'; break;
        case '\\': *o++ = '\\'; break;
        case '\n': *o++ = 'n'; break;
        case '\r': *o++ = 'r'; break;
        case '\t': *o++ = 't'; break;
        case '\b': *o++ = 'b'; break;
        case '\f': *o++ = 'f'; break;
        default: {
          static constexpr char kHex[] = "0123456789abcdef";
          const char esc[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
          std::memcpy(o, esc, sizeof esc);
          o += sizeof esc;
        }
      }
      ++p;
    }
    if (p >= end) break;
    w.advance(o);
    o = w.room((end - p > static_cast<std::ptrdiff_t>(kTextPiece) ? kTextPiece : static_cast<std::size_t>(end - p)) * 6 + 24);
  }
  *o++ = '"';
  w.advance(o);
}

void writeKey(Writer& w, const Value& k) {
  if (k.isString()) {
    writeString(w, k.asString());
  } else if (k.isNumber()) {
    writeString(w, formatNumber(k.asNumber()));
  } else {
    writeString(w, k.asBool() ? "true" : "false");
  }
}

class Encoder {
 public:
  Encoder(const EncodeOptions& o, Writer& w) : opts_(o), out(w) {}

  void value(const Value& v, int depth) {
    switch (v.type()) {
      case Type::Nil: out.put("null"); break;
      case Type::Boolean: out.put(v.asBool() ? "true" : "false"); break;
      case Type::Number: writeNumber(out, v.asNumber()); break;
      case Type::String: writeString(out, v.asString()); break;
      case Type::Table: table(*v.tablePtr(), depth); break;
      case Type::Object:
      case Type::Function:
        coreLog(LogLevel::Error, kLogger, std::string("cannot encode a ") + typeName(v.type()) + " value");
        out.put("null");
        break;
    }
  }

 private:
  void newline(int depth) {
    if (!opts_.pretty) return;
    out.put('\n');
    for (int i = 0; i < depth; ++i) out.put("  ");
  }

  void key(const Value& k) { writeKey(out, k); }

  void table(const Table& t, int depth) {
    if (depth >= kMaxDepth) {
      coreLog(LogLevel::Error, kLogger, "table nested too deeply to encode (a cycle?)");
      out.put("null");
      return;
    }
    if (t.isSequence()) {
      out.put('[');
      bool first = true;
      for (const auto& item : t.arrayPart()) {
        if (!first) out.put(',');
        first = false;
        newline(depth + 1);
        value(item, depth + 1);
      }
      newline(depth);
      out.put(']');
      return;
    }
    out.put('{');
    bool first = true;
    t.forEach([&](const Value& k, const Value& v) {
      if (v.isObject() || v.isFunction()) {
        coreLog(LogLevel::Error, kLogger,
                "cannot encode the " + std::string(typeName(v.type())) + " value of key " + k.toString());
        return;
      }
      if (!(k.isString() || k.isNumber() || k.isBool())) {
        coreLog(LogLevel::Error, kLogger, std::string("cannot encode a key of type ") + typeName(k.type()));
        return;
      }
      if (!first) out.put(',');
      first = false;
      newline(depth + 1);
      key(k);
      out.put(opts_.pretty ? ": " : ":");
      value(v, depth + 1);
    });
    if (!first) newline(depth);
    out.put('}');
  }

  const EncodeOptions& opts_;
  Writer& out;
};

// ---- decoding ---------------------------------------------------------------------------------

// One pass over the text, building values as it goes. A failure keeps only the byte position and
// a fixed reason: the text itself may hold secrets (a login frame) and never reaches the log.
class Decoder {
 public:
  Decoder(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  bool document(Value& out) {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;  // a byte-order mark
    if (!value(out, 0)) return false;
    skipSpace();
    if (p_ != end_) return fail("unexpected text after the value");
    return true;
  }

  std::size_t errorPos = 0;
  const char* errorReason = nullptr;

 private:
  bool fail(const char* reason) {
    if (!errorReason) {
      errorReason = reason;
      errorPos = static_cast<std::size_t>(p_ - begin_);
    }
    return false;
  }

  void skipSpace() {
    // Documents are written without spaces: one test passes every byte above the blank.
    while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }

  bool literal(const char* word, std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return fail("invalid literal");
    p_ += n;
    return true;
  }

  // Fills a slot known to be nil (a new table entry, a fresh value) by making the value in its
  // place rather than moving a made one in. A nil holds nothing to let go of: it is made over.
  template <typename T>
  static void put(Value& nilSlot, T&& made) {
    std::construct_at(&nilSlot, std::forward<T>(made));
  }

  // `out` is nil.
  bool value(Value& out, int depth) {
    skipSpace();
    if (p_ == end_) return fail("unexpected end of input");
    switch (*p_) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': return text(out);
      case 't':
        if (!literal("true", 4)) return false;
        put(out, true);
        return true;
      case 'f':
        if (!literal("false", 5)) return false;
        put(out, false);
        return true;
      case 'n':
        if (!literal("null", 4)) return false;
        return true;
      default: return number(out);
    }
  }

  // A member or item: texts and numbers, most of what a document holds, are read in place rather
  // than through the general reader's call.
  [[gnu::always_inline]] bool item(Value& out, int depth) {
    if (p_ != end_) {
      const char c = *p_;
      if (c == '"') return text(out);
      if (isDigit(c) || c == '-') return shortWhole(out) || number(out);
    }
    return value(out, depth);
  }

  // A whole number of up to nine digits (counts, cells, levels, times), read in place; anything
  // else (a fraction, an exponent, more digits, a bad number) is left to number() with p_ where
  // it was. The result is what number() gives: "-0" is 0, a leading zero ends the number.
  [[gnu::always_inline]] bool shortWhole(Value& out) {
    // Most are one digit before the delimiter of a written document.
    if (end_ - p_ >= 2) {
      const unsigned d = static_cast<unsigned char>(p_[0]) - unsigned{'0'};
      const char next = p_[1];
      if (d <= 9 && (next == ',' || next == '}' || next == ']')) {
        put(out, static_cast<double>(d));
        ++p_;
        return true;
      }
    }
    const char* p = p_;
    const bool negative = *p == '-';
    p += negative;
    const char* digits = p;
    const char* stop = end_ - p > 9 ? p + 9 : end_;
    std::uint64_t n = 0;
    while (p < stop) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d > 9) break;
      n = n * 10 + d;
      ++p;
    }
    if (p == digits || (*digits == '0' && p - digits > 1)) return false;
    if (p < end_ && (isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E')) return false;
    const auto magnitude = static_cast<std::int64_t>(n);
    put(out, static_cast<double>(negative ? -magnitude : magnitude));
    p_ = p;
    return true;
  }

  // Tables of one kind mostly share a shape (the records of one list): each starts with room for
  // as many entries as the last one of its kind ended with, up to this many. A record's kind is
  // its nesting level and its first key (records of different kinds sit at one level: a
  // building's fields and its cell pairs); a list's is its level and how its first item starts.
  static constexpr std::uint32_t kMostRoom = 32;
  static constexpr std::size_t kKinds = 256;

  static std::uint8_t roomFor(std::size_t n) {
    return static_cast<std::uint8_t>(n < kMostRoom ? n : kMostRoom);
  }
  static std::size_t recordKind(int depth, std::string_view firstKey) {
    const std::size_t n = firstKey.size();
    std::size_t h = static_cast<std::size_t>(depth) * 0x9E3779B1u + n * 0x85EBCA77u;
    if (n != 0) {
      h ^= static_cast<unsigned char>(firstKey[0]) * 0xC2B2AE3Du;
      h ^= static_cast<unsigned char>(firstKey[n - 1]) * 0x27D4EB2Fu;
      h ^= static_cast<unsigned char>(firstKey[n / 2]) * 0x165667B1u;
    }
    return (h ^ (h >> 13)) % kKinds;
  }
  static std::size_t listKind(int depth, char firstByte) {
    const std::size_t h = static_cast<std::size_t>(depth) * 0x9E3779B1u ^ static_cast<unsigned char>(firstByte) * 0x85EBCA77u;
    return (h ^ (h >> 13)) % kKinds;
  }

  // A member's key and the colon after it.
  [[gnu::always_inline]] bool memberKey(std::string_view& key) {
    if (p_ == end_ || *p_ != '"') {  // written documents have the key right after the comma
      skipSpace();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ != '"') return fail("expected a key");
    }
    if (!keyBytes(key)) return false;
    if (p_ == end_ || *p_ != ':') {  // written documents have the colon right after the key
      skipSpace();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ != ':') return fail("expected ':'");
    }
    ++p_;
    return true;
  }

  bool object(Value& out, int depth) {
    if (depth >= kMaxDepth) return fail("nested too deeply");
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      put(out, std::make_shared<Table>());
      return true;
    }
    // The first key tells the record's kind, and so the room its table is made with.
    std::string_view key;
    if (!memberKey(key)) return false;
    const std::size_t kind = recordKind(depth, key);
    put(out, Table::withRoom(objectRoom_[kind]));
    Table& t = *out.tablePtr();
    TableBuilder build(t);
    for (;;) {
      if (Value* slot = build.newTextKey(key, keyEnd_)) {
        if (!item(*slot, depth + 1)) return false;
        build.endKey();  // null adds nothing
      } else {
        // A repeated key: the last one wins, as a set would; null removes the key. The key is
        // kept before the value is read: its bytes may be in the scratch text nested keys reuse.
        Value k(key);
        Value v;
        if (!value(v, depth + 1)) return false;
        t.set(k, std::move(v));
      }
      if (p_ != end_ && *p_ == ',') {
        ++p_;
        if (!memberKey(key)) return false;
        continue;
      }
      skipSpace();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ == ',') {
        ++p_;
        if (!memberKey(key)) return false;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        objectRoom_[kind] = roomFor(build.keySlots());
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool array(Value& out, int depth) {
    if (depth >= kMaxDepth) return fail("nested too deeply");
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      put(out, std::make_shared<Table>());
      return true;
    }
    const std::size_t kind = listKind(depth, p_ < end_ ? *p_ : '\0');
    put(out, Table::withItems(arrayRoom_[kind]));
    Table& t = *out.tablePtr();
    TableBuilder build(t);
    for (;;) {
      // null leaves a hole; later entries keep their positions
      if (!item(build.arrayItem(), depth + 1)) return false;
      if (p_ != end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      skipSpace();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        arrayRoom_[kind] = roomFor(t.arrayPart().size());
        t.trimTrailingHoles();
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  bool number(Value& out) {
    const char* start = p_;
    const bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return fail(p_ == start ? "unexpected character" : "invalid number");
    // The integer part is summed as it is scanned (wrapping past 19 digits, where it is not used).
    const char* digits = p_;
    std::uint64_t n = 0;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && isDigit(*p_)) n = n * 10 + static_cast<unsigned>(*p_++ - '0');
    }
    if ((p_ == end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E')) && p_ - digits <= 15) {
      // Up to 15 digits: the integer is exact in a double, as the general reading would give it.
      const auto magnitude = static_cast<std::int64_t>(n);
      put(out, static_cast<double>(negative ? -magnitude : magnitude));  // "-0" is 0
      return true;
    }
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
      const char* fraction = p_;
      while (p_ < end_ && isDigit(*p_)) n = n * 10 + static_cast<unsigned>(*p_++ - '0');
      // A short decimal without an exponent (a rate, a ratio) is its digits over a power of ten:
      // both exact in a double, so the one division rounds as the general reading does.
      if ((p_ == end_ || (*p_ != 'e' && *p_ != 'E')) && fraction - digits <= 15 && p_ - digits <= 16 &&
          n < (std::uint64_t{1} << 53)) {
        static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                           1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
        const double d = static_cast<double>(n) / kTens[p_ - fraction];
        put(out, negative ? -d : d);
        return true;
      }
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return fail("invalid number");
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    double d = 0;
    auto r = std::from_chars(start, p_, d);
    if (r.ec == std::errc::result_out_of_range) {
      // Past the double's range: what strtod gives (infinity or a zero of the right sign).
      std::string text(start, p_);
      d = std::strtod(text.c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != p_) {
      return fail("invalid number");
    }
    if (whole && d == 0) d = 0;  // integers have no negative zero
    put(out, d);
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool hex4(std::uint32_t& cp) {
    if (end_ - p_ < 4) return fail("invalid \\u escape");
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hexDigit(p_[i]);
      if (h < 0) return fail("invalid \\u escape");
      cp = (cp << 4) | static_cast<std::uint32_t>(h);
    }
    p_ += 4;
    return true;
  }

  static void putUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool escape(std::string& out) {
    ++p_;  // the backslash
    if (p_ == end_) return fail("unterminated text");
    char c = *p_++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: --p_; return fail("invalid escape");
    }
    std::uint32_t cp;
    if (!hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("unpaired surrogate escape");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      std::uint32_t low;
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fail("unpaired surrogate escape");
      p_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("unpaired surrogate escape");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    putUtf8(out, cp);
    return true;
  }

  // p_ is on the opening quote. A text without escapes (most keys and values) is made straight
  // from its bytes; one with escapes is gathered by string().
  bool text(Value& out) {
    const char* run = p_ + 1;
    const char* q = skipPlain(run, end_);
    if (q < end_ && *q == '"') {
      std::construct_at(&out, std::string_view(run, static_cast<std::size_t>(q - run)), end_);
      p_ = q + 1;
      return true;
    }
    std::string s;
    if (!string(s)) return false;
    put(out, std::move(s));
    return true;
  }

  // The bytes of a key: the document's own when it has no escapes, else gathered into a scratch
  // text that the next key reuses.
  bool keyBytes(std::string_view& out) {
    const char* run = p_ + 1;
    const char* q = skipPlain(run, end_);
    if (q < end_ && *q == '"') {
      out = std::string_view(run, static_cast<std::size_t>(q - run));
      keyEnd_ = end_;
      p_ = q + 1;
      return true;
    }
    keyScratch_.clear();
    if (!string(keyScratch_)) return false;
    out = keyScratch_;
    keyEnd_ = keyScratch_.data() + keyScratch_.size();
    return true;
  }

  // p_ is on the opening quote. Runs between escapes are copied whole.
  bool string(std::string& out) {
    ++p_;
    const char* run = p_;
    for (;;) {
      p_ = skipPlain(p_, end_);
      if (p_ == end_) return fail("unterminated text");
      auto c = static_cast<unsigned char>(*p_);
      if (c >= 0x80) {
        std::size_t n = utf8Length(p_, end_);
        if (n == 0) return fail("invalid UTF-8 in text");
        p_ += n;
        continue;
      }
      out.append(run, static_cast<std::size_t>(p_ - run));
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return fail("control character in text");
      if (!escape(out)) return false;
      run = p_;
    }
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  std::string keyScratch_;
  // Where the buffer of the last key's bytes ends: the document's end, or the scratch text's.
  const char* keyEnd_ = nullptr;
  std::uint8_t objectRoom_[kKinds] = {};
  std::uint8_t arrayRoom_[kKinds] = {};
};

}  // namespace

std::string encode(const Value& value, const EncodeOptions& options) {
  Writer w;
  Encoder(options, w).value(value, 0);
  return w.take();
}

void Writer::grow(std::size_t more) {
  std::size_t size = buf_.size() * 2;
  if (size < n_ + more) size = n_ + more;
  if (size < 256) size = 256;
  buf_.resize(size);
}

std::string Writer::take() {
  buf_.resize(n_);
  n_ = 0;
  return std::move(buf_);
}

void Writer::value(const Value& v, int depth) {
  static const EncodeOptions kCompact;
  Encoder(kCompact, *this).value(v, depth);
}

void Writer::number(double d) { writeNumber(*this, d); }

char* Writer::fraction(char* o, double d) {
  // Finite and nonzero: equal doubles are the same double, and write the same text.
  if (fractionSize_ == 0 || d != fraction_) {
    fraction_ = d;
    fractionSize_ = static_cast<std::uint8_t>(std::to_chars(fractionText_, fractionText_ + sizeof fractionText_, d).ptr - fractionText_);
  }
  std::memcpy(o, fractionText_, sizeof fractionText_);
  return o + fractionSize_;
}

void Writer::text(std::string_view s) { writeString(*this, s); }

void Writer::key(const Value& k) {
  writeKey(*this, k);
  put(':');
}

void Writer::key(std::string_view k, bool comma) {
  if (!isPlainShort(k)) {
    if (comma) put(',');
    writeString(*this, k);
    put(':');
    return;
  }
  char* o = room(k.size() + 4);
  if (comma) *o++ = ',';
  *o++ = '"';
  copyShort(o, k.data(), k.size());
  o += k.size();
  *o++ = '"';
  *o++ = ':';
  advance(o);
}

void Writer::text(std::string_view prefix, std::string_view s) {
  if (!isPlainShort(prefix) || !isPlainShort(s)) {
    std::string whole;
    whole.reserve(prefix.size() + s.size());
    whole.append(prefix).append(s);
    writeString(*this, whole);
    return;
  }
  char* o = room(prefix.size() + s.size() + 2);
  *o++ = '"';
  copyShort(o, prefix.data(), prefix.size());
  o += prefix.size();
  copyShort(o, s.data(), s.size());
  o += s.size();
  *o++ = '"';
  advance(o);
}

Value decode(std::string_view text, std::string* error) {
  Decoder d(text);
  Value out;
  if (!d.document(out)) {
    std::string why = "at byte " + std::to_string(d.errorPos) + ": " + d.errorReason;
    coreLog(LogLevel::Warn, kLogger, "JSON decode failed " + why);
    if (error) *error = std::move(why);
    return {};
  }
  return out;
}

}  // namespace kelmora::json
