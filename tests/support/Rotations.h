#pragma once
// Catalogue `rotations` for tests: footprints of a size without graphic layers, so that nothing
// needs art.

#include "platform/core/Value.h"

namespace kelmora::test {

// One rotation: a w x h footprint without layers.
inline Value footprint(double w, double h) {
  return Value::record({{"size", Value::list({w, h})}, {"layers", Value::table()}});
}

// The `rotations` of a record with the one w x h footprint.
inline Value rotation(double w, double h) { return Value::list({footprint(w, h)}); }

}  // namespace kelmora::test
