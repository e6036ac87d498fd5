#include "kelmora/foundation/localization/TextTemplates.h"

#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/tools/TableHelpers.h"

namespace kelmora {

namespace {

// The pairs form reads into one record reused by every call.
Value& scratchValues() {
  static thread_local Value scratch = Value::table();
  return scratch;
}

void readPairs(const Args& extra, const Value& into) {
  _::clear(into);
  for (std::size_t i = 0; i + 1 < extra.size(); i += 2) {
    if (!extra[i].truthy() || !extra[i + 1].truthy()) break;
    into.set(extra[i], extra[i + 1]);
  }
}

}  // namespace

std::string fillTemplate(std::string_view text, const Value& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      // Find the brace that balances the opening one.
      std::size_t depth = 0;
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] == '{') {
          ++depth;
        } else if (text[j] == '}' && --depth == 0) {
          break;
        }
      }
      if (j < text.size()) {
        std::string_view name = text.substr(i + 2, j - i - 2);
        Value v = values.get(Value(name));
        if (v.isNil()) {
          out.append(text.substr(i, j - i + 1));
        } else {
          out += v.toString();
        }
        i = j + 1;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return out;
}

std::string formatArgs(const Value& text, const Args& extra) {
  if (auto live = text.as<LocalizedString>()) {
    Value values;
    if (!extra.empty() && extra[0].isTable()) {
      values = extra[0];
    } else {
      // The string keeps its values for later updates, so it gets a record of its own rather
      // than the shared scratch record.
      values = Value::table();
      readPairs(extra, values);
    }
    live->format(values);
    return live->get();
  }
  const std::string body = text.isString() ? text.asString() : text.toString();
  if (!extra.empty() && extra[0].isTable()) return fillTemplate(body, extra[0]);
  Value& scratch = scratchValues();
  readPairs(extra, scratch);
  return fillTemplate(body, scratch);
}

}  // namespace kelmora
