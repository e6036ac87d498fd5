#pragma once
// The data files of the game's configuration (bundle "config/..."): plain JSON, read once at
// start-up, with two markers that JSON cannot say by itself:
//
// - {"_T": ["KEY", "English default"]} is a localised text: it becomes the live text _T(KEY,
//   default) when the file is read. Markers are registered depth-first in document order, so a
//   catalogue registers its texts in catalogue order (the first registration of a key keeps its
//   default).
// - {"_ref": "section.key"} is a shared record: it becomes the very record found at that dotted
//   path of `config` (the same table, not a copy), once the records it names are in place.
// - {"_fn": "name", ...} is a rule of the code (config/ConfigFunctions.h): it becomes the function
//   that the named rule makes for that place when the file is read.
//
// Bad input is logged and read as nothing; a dangling reference is logged and left out.

#include <string>

#include "platform/core/Value.h"

namespace korvane::configfiles {

// Reads and decodes `name` under `folder`, texts registered; nothing (and an error line) when the
// file is missing or not JSON.
kelmora::Value read(const std::string& folder, const std::string& name);

// Replaces every text marker in `value` by its live text; returns the value (or the live text
// when `value` is itself a marker).
kelmora::Value registerTexts(const kelmora::Value& value);

// Replaces every reference marker in `value` by the record at its path under `root`.
void resolveReferences(const kelmora::Value& value, const kelmora::Value& root);

}  // namespace korvane::configfiles
