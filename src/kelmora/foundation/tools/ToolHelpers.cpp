/*
 * Converts colours between hex text and numbers, runs delayed calls and installs the fallback that
 * logs reads of missing keys. hexToRgb reads its text through hexPair and hexDigit, where -1
 * travels up as the mark of failure; both forms of rgbToHex pass their numbers through component,
 * which bounds them. setNilError is setNilErrorExcept with no excepted keys, and its complaints go
 * to a logger apart from the one for misuse of these helpers.
 */
#include "kelmora/foundation/tools/ToolHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/StackTrace.h"

namespace kelmora::_ {

namespace {
LoggerHandle toolLog("kelmora.tools.ToolHelpers");
LoggerHandle nilLog(kNilErrorLogger);

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A pair (or a lone last digit) of hex digits; -1 when it is not hex.
int hexPair(std::string_view hex, std::size_t at) {
  if (at >= hex.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < std::min(at + 2, hex.size()); ++i) {
    int d = hexDigit(hex[i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

int component(double v) {
  // Written as a negation so that NaN also becomes 0 before the cast. Fractions are cut off: 127.9
  // gives 127, printed as 7f.
  if (!(v > 0)) return 0;
  return static_cast<int>(std::min(v, 255.0));
}
}  // namespace

TimerPtr performAfterDelay(double seconds, std::function<void()> fn) {
  if (!(seconds > 0)) {
    if (fn) fn();
    return nullptr;
  }
  return Engine::get().after(seconds, std::move(fn));
}

Value toboolean(const Value& text) {
  if (!text.isString()) return {};
  if (text.asString() == "true") return true;
  if (text.asString() == "false") return false;
  return {};
}

Rgba hexToRgb(std::string_view hex) {
  int r = hexPair(hex, 0), g = hexPair(hex, 2), b = hexPair(hex, 4);
  int a = hex.size() > 6 ? hexPair(hex, 6) : 255;
  // The length test is needed besides the -1 checks: in "12345" the lone 5 would pass as blue.
  if (hex.size() < 6 || r < 0 || g < 0 || b < 0 || a < 0) {
    toolLog->warn("not a hex colour:", std::string(hex));
    return {0, 0, 0, 1};
  }
  return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

std::string rgbToHex(double r, double g, double b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", component(r), component(g), component(b));
  return buf;
}

std::string rgbToHex(double r, double g, double b, double a) {
  char buf[10];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", component(r), component(g), component(b), component(a));
  return buf;
}

const Rgba& lerpColor(double t, const Rgba& c0, const Rgba& c1, bool includeAlpha) {
  static Rgba scratch;
  // Each channel is read before it is overwritten, so an earlier result may be passed back in as
  // c0 or c1.
  for (int i = 0; i < 3; ++i) scratch[i] = (1 - t) * c0[i] + t * c1[i];
  scratch[3] = includeAlpha ? (1 - t) * c0[3] + t * c1[3] : c0[3];
  return scratch;
}

void setNilErrorExcept(const Value& table, const Value& exceptKeys) {
  Table* t = table.tablePtr();
  if (!t) {
    toolLog->warn("setNilError needs a table, got", table);
    return;
  }
  Value silent = Value::table();
  if (Table* keys = exceptKeys.tablePtr()) {
    // The excepted entries count by key, not by value. They are gathered once, so later changes to
    // exceptKeys have no effect.
    keys->forEach([&](const Value&, const Value& key) { silent.set(key, true); });
  }
  t->setIndexFallback([silent](const Table&, const Value& key) -> Value {
    if (silent.tablePtr()->has(key)) return {};
    if (key.isString() || key.isNumber()) {
      nilLog->error("Tried to access table with non-existing key:", [&key] { return stackTrace(key.toString(), 2); });
    } else {
      nilLog->error("Tried to access table with non-existing key:", key);
    }
    return {};
  });
}

Logger& nilErrorLogger() { return nilLog.get(); }

void setNilError(const Value& table) { setNilErrorExcept(table, Value()); }

}  // namespace kelmora::_
