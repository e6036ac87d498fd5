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

#include <string>
#include <string_view>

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
  std::string out;
  void value(const Value& v, int depth);
  void number(double d);
  void text(std::string_view s);
  // An object key: text as it is, numbers as "%.14g", booleans as "true"/"false", then ':'.
  void key(const Value& k);
  static bool isWritableKey(const Value& k) { return k.isString() || k.isNumber() || k.isBool(); }
};
// Nil for bad input; `error`, when given, receives the reason.
Value decode(std::string_view text, std::string* error = nullptr);

}  // namespace kelmora::json
