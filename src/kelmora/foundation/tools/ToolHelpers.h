#pragma once
// Small tools every module calls through `_`: the delayed call, truth words, colour conversions
// and the missing-key complaint for constant tables.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Engine.h"
#include "platform/core/Value.h"

namespace kelmora::_ {

// Red, green, blue and alpha, each from 0 to 1.
using Rgba = std::array<double, 4>;

// Calls `fn` once after `seconds` of simulation time, through a one-shot engine timer that the
// caller may cancel before then. With 0 seconds or less it calls `fn` at once and returns null.
// The timer holds `fn`: capture weak references to objects that may be gone by then.
TimerPtr performAfterDelay(double seconds, std::function<void()> fn);

// The text "true" gives true, "false" false; anything else (other case included) gives nil.
Value toboolean(const Value& text);

// "rrggbb" or "rrggbbaa" (alpha 255 when there is no fourth pair) to components from 0 to 1.
// Text that holds no such colour is logged and gives opaque black.
Rgba hexToRgb(std::string_view hex);
// Whole numbers 0 to 255 as "rrggbb", or "rrggbbaa" when alpha is given (lower-case digits).
std::string rgbToHex(double r, double g, double b);
std::string rgbToHex(double r, double g, double b, double a);
// (1 - t) * c0 + t * c1 for red, green and blue, and for alpha when includeAlpha (else c0's
// alpha). The result is one shared scratch colour that the next call overwrites.
const Rgba& lerpColor(double t, const Rgba& c0, const Rgba& c1, bool includeAlpha = false);

// From now on, reading a key that the table lacks logs an error with the reading code's stack
// and gives nil; the excepted keys read as nil silently. Replaces any lookup fallback the table
// had, so it is meant for plain constant tables.
void setNilError(const Value& table);
void setNilErrorExcept(const Value& table, const Value& exceptKeys);

// The logger that carries the missing-key complaints.
inline constexpr const char* kNilErrorLogger = "kelmora.tools.NilKeyError";
Logger& nilErrorLogger();

}  // namespace kelmora::_
