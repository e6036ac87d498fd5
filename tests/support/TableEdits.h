#pragma once
// Edits of shared tables that a test takes back: the configuration and the catalogue records are
// tables shared by reference, so a case that edits one in place restores it before the next.

#include <functional>
#include <utility>

#include "platform/core/Value.h"

namespace kelmora::test {

// Gives back what an edit changed.
using Undo = std::function<void()>;

// Sets table[key] to the value; the undo sets the old value (absent included) again.
inline Undo setting(const Value& table, const char* key, Value value) {
  const Value old = table[key];
  table.set(key, std::move(value));
  return [table, key, old] { table.set(key, old); };
}

}  // namespace kelmora::test
