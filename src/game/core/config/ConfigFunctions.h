#pragma once
// The functions that data files of the configuration name: entries that are rules rather than
// data (prices and construction times by building count). A file writes
//
//   {"_fn": "name", ...parameters}
//
// where the function belongs; reading the file puts in its place the function that the rule of
// that name makes for the spot: the rule sees the marker (its parameters), the record that holds
// the entry, the entry's key and the key of that record in its own parent. The rules hold their
// record weakly, so the configuration tree holds no cycle. An unknown name is logged and the entry
// left out.

#include <functional>
#include <string>

#include "platform/core/Value.h"

namespace korvane::configfunctions {

struct Site {
  kelmora::Value marker;
  kelmora::Value owner;
  kelmora::Value key;
  kelmora::Value ownerKey;
};
using Rule = std::function<kelmora::Value(const Site& site)>;

// The rule of a name; null when there is none.
const Rule* find(const std::string& name);
// Replaces every function marker inside `value` by its function.
void resolveFunctions(const kelmora::Value& value);

}  // namespace korvane::configfunctions
