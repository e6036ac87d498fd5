#pragma once
// "${name}" templates: `_format(text, values)` fills the placeholders of a plain text or of a live
// LocalizedString.
//
//   _format("${x} of ${y} battle reports", "x", 1, "y", 4)            // name, value pairs
//   _format(_T("STAGE", "Stage ${n}"), Value::record({{"n", 2}}))    // one record of values
//
// A placeholder is "$" directly followed by a braced group; the group ends at the brace that
// balances the first one, so nested braces belong to the name. It becomes the text form of the
// value under that name (numbers as formatNumber writes them, true/false, objects by their text
// form); a name without a value stays in the text as it was. Replacement texts are not searched
// again. In the pairs form, reading stops at the first pair whose name or value is nothing or
// false.

#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace kelmora {

// Fills the placeholders of a plain text from a record of values.
std::string fillTemplate(std::string_view text, const Value& values);

// `text` is a text or a LocalizedString object; `extra` is either one record of values or name,
// value pairs. A LocalizedString is formatted in place (it keeps the values for later updates)
// and its new text is returned.
std::string formatArgs(const Value& text, const Args& extra);

template <typename T, typename... A>
std::string _format(const T& text, const A&... extra) {
  return formatArgs(Value(text), Args{Value(extra)...});
}

}  // namespace kelmora
