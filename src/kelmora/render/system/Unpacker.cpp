/*
 * Scales layout values by a multiplier looked up by name. The lookup goes to the function table on
 * each call, so until initFunctions() has supplied functions every factor is 1. unpackDict() runs
 * each entry through unpack(), while unpackToRect() scales a size itself and centres it on the
 * origin.
 */
#include "kelmora/render/system/Unpacker.h"

namespace kelmora {

namespace {
// Numbers pass; numeric texts convert; other texts give nil; other values stay.
Value numeric(const Value& v) { return v.isString() ? toNumber(v) : v; }
}  // namespace

double Unpacker::multiplier(const Value& method) const {
  Value name = method.truthy() ? method : Value("default");
  Value fn = multiplierFunctions[name];
  if (!fn.isFunction()) fn = multiplierFunctions["default"];
  if (!fn.isFunction()) return 1;
  return fn.call().asNumber(1);
}

std::pair<Value, Value> Unpacker::unpack(const Value& method, const Value& a0, const Value& b0) const {
  Value a = numeric(a0), b = numeric(b0);
  if (a.isTable()) {
    double m = multiplier(method);
    Value out = Value::table();
    const auto& items = a.tablePtr()->arrayPart();
    for (const auto& item : items) {
      Value v = numeric(item);
      // A value that is no number leaves a nil hole, so the ones after it keep their positions:
      // {10, "x", 20} times 2 gives {20, nil, 40}. Only holes at the end are trimmed.
      out.tablePtr()->appendRaw(v.isNumber() ? Value(v.asNumber() * m) : Value());
    }
    out.tablePtr()->trimTrailingHoles();
    return {out, Value()};
  }
  if (a.isNumber()) {
    double m = multiplier(method);
    if (b.isNumber()) return {Value(a.asNumber() * m), Value(b.asNumber() * m)};
    return {Value(a.asNumber() * m), Value()};
  }
  return {Value(), Value()};
}

Value Unpacker::unpackDict(const Value& method, const Value& table) const {
  Value out = Value::table();
  if (auto t = table.tablePtr()) {
    for (const auto& [k, v] : t->entries()) {
      auto [x, y] = unpack(method, v);
      // No second value is passed to unpack(), so y is nil here and trimmed away: 5 times 2 is
      // stored as {10}, and a list as a list inside a list.
      Value results = Value::table();
      results.tablePtr()->appendRaw(x);
      results.tablePtr()->appendRaw(y);
      results.tablePtr()->trimTrailingHoles();
      out.set(k, results);
    }
  }
  return out;
}

std::array<double, 4> Unpacker::unpackToRect(const Value& method, const Value& size) const {
  double m = multiplier(method);
  double w = numeric(size[1]).asNumber(0) * m, h = numeric(size[2]).asNumber(0) * m;
  // {100, 50} with a multiplier of 2 gives -100, -50, 100, 50.
  return {-w / 2, -h / 2, w / 2, h / 2};
}

}  // namespace kelmora
