#pragma once
// JSON text whose numbers are written later, on another thread. Formatting numbers is the
// largest share of encoding a save; a writer named here writes each number that is not a one- or
// two-digit count as a marker byte and the double's own eight bytes, and expandDeferredNumbers
// turns such a text into the one the writer would have written, byte for byte. The marker is a
// control byte, which JSON text never holds unescaped, so nothing else reads as one.

#include <string>
#include <string_view>

namespace kelmora::json {

class Writer;

inline constexpr char kDeferredNumber = '\x01';

// Until called again, the numbers `w` writes on this thread are deferred (null: none are).
void deferNumbersOf(const Writer* w);

// The text with every deferred number written out, made in the bytes of `buffer` when given.
std::string expandDeferredNumbers(std::string_view text, std::string buffer = {});

}  // namespace kelmora::json
