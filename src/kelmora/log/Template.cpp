/*
 * Copies the text in one left-to-right pass, swapping each closed "${...}" for the record's value
 * under that key; inserted values are not scanned again.
 */
#include "kelmora/log/Template.h"

namespace kelmora::log_detail {

std::string fillTemplate(const std::string& text, const Value& values) {
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      int depth = 0;
      std::size_t j = i + 1;
      // Starts on the opening brace, so inner pairs balance: "${a{b}c}" gives the key "a{b}c".
      for (; j < text.size(); ++j) {
        if (text[j] == '{') ++depth;
        if (text[j] == '}' && --depth == 0) break;
      }
      if (j < text.size()) {
        Value v = values[Value(text.substr(i + 2, j - i - 2))];
        if (!v.isNil()) {
          out += v.toString();
        } else {
          // A nil value leaves the placeholder as written.
          out.append(text, i, j - i + 1);
        }
        i = j + 1;
        continue;
      }
    }
    // An unclosed "${" also lands here and is copied literally.
    out += text[i++];
  }
  return out;
}

}  // namespace kelmora::log_detail
