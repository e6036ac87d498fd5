#pragma once
// JSON at the edges (files, documents, server messages), on the dynamic value type.
//
// Encoding:
// - a table whose keys are exactly 1..n (n >= 1) is an array; any other table is an object whose
//   numeric keys are written as decimal text ("%.14g");
// - the empty table is written as {} (readers accept [] and {} alike);
// - NaN and the infinities are written as 0; whole numbers without a fraction; other numbers in
//   the shortest form that reads back to the same double;
// - keys in the table's own order (array part, then insertion order), so the same state writes
//   the same bytes;
// - objects and functions cannot be written: they are logged and left out (nil in an array);
// - text that is not valid UTF-8 has its bad bytes written as U+FFFD, so the output always reads
//   back.
//
// Decoding is total: malformed input, nesting deeper than kMaxDepth, or trailing garbage gives
// nil and a log line, never an exception. The line (and `error`) holds the byte position and a
// fixed reason only, never the text read: frames carry secrets. JSON null reads as absent (nil);
// in an array it leaves a hole. Numbers read as the nearest double; a repeated key keeps its first
// place and its last value.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Value.h"

namespace kelmora::json {

constexpr int kMaxDepth = 256;

struct EncodeOptions {
  bool pretty = false;  // two-space indentation, one entry per line
};

std::string encode(const Value& value, const EncodeOptions& options = {});

// Compact JSON written piece by piece, for producers that walk structures of their own (the save
// document) rather than build a value tree to encode. The caller places the punctuation; value()
// writes what encode() writes for a value nested `depth` tables deep.
class Writer {
 public:
  Writer() = default;
  // Writes over the bytes of `buffer` (a text written before, given back), its size taken as
  // room: a writer of megabytes reused this way neither allocates nor clears its room.
  explicit Writer(std::string buffer) noexcept : buf_(std::move(buffer)) {}
  void put(char c) {
    if (n_ == buf_.size()) grow(1);
    buf_[n_++] = c;
  }
  void put(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    n_ += s.size();
  }
  void value(const Value& v, int depth);
  void number(double d);
  void text(std::string_view s);
  // The text `prefix` followed by `s`, as text(prefix + s) writes it.
  void text(std::string_view prefix, std::string_view s);
  // An object key: text as it is, numbers as "%.14g", booleans as "true"/"false", then ':'.
  void key(const Value& k);
  // ',' (when `comma`), the text key and ':', as put(','), text(k), put(':') write them.
  void key(std::string_view k, bool comma);
  static bool isWritableKey(const Value& k) { return k.isString() || k.isNumber() || k.isBool(); }
  std::size_t size() const noexcept { return n_; }
  // The text written so far; the writer starts again empty.
  std::string take();

  // Room for `n` more bytes, written through the pointer and then kept by advance(end).
  char* room(std::size_t n) {
    if (buf_.size() - n_ < n) grow(n);
    return buf_.data() + n_;
  }
  void advance(const char* end) noexcept { n_ = static_cast<std::size_t>(end - buf_.data()); }

 private:
  void grow(std::size_t more);
  std::string buf_;  // its size is the room made; the first n_ bytes are written
  std::size_t n_ = 0;

 public:
  // Writes the shortest text of `d` (finite, nonzero, not a whole number written as digits) at
  // `o`, which has room for 32 bytes; gives its end. Records write the same fraction over and
  // over (a kind's bonus in every one of its buildings): the last one's text is kept.
  char* fraction(char* o, double d);

 private:
  double fraction_ = 0;
  char fractionText_[32];
  std::uint8_t fractionSize_ = 0;  // 0 while no fraction was written
};

// Nil for bad input; `error`, when given, receives the reason.
Value decode(std::string_view text, std::string* error = nullptr);

}  // namespace kelmora::json
