#pragma once
// The record pretty-printer of log lines: a readable, one-line text of a plain table.
//   { 1, "two", name = "x", ["two words"] = true, nested = { 3 } }
// Texts inside a record are quoted; objects show their text form; a table met again inside itself
// shows as <cycle>; nesting deeper than 16 shows as {...}.

#include <string>

#include "platform/core/Value.h"

namespace kelmora {

std::string inspect(const Value& value);

}  // namespace kelmora
