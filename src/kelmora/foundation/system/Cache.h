#pragma once
// A key-value store that remembers computed values (a building's texture rectangle, measured
// once). Nothing or false is never stored; there is no size limit and no expiry.

#include <functional>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Cache : public Object, public Singleton<Cache> {
  KEL_CLASS(Cache, "kelmora.system.Cache", Object)
 public:
  using Generator = std::function<Value()>;

  // Stores the value when both the key and the value are given (neither nil nor false).
  void set(const Value& key, const Value& value);
  // A stored value; otherwise the generator's result, stored through set; otherwise nil.
  Value get(const Value& key, const Generator& generator = nullptr);
  // {objects = number of stored entries}.
  Value getStats();
  void clear();

 private:
  Value _values = Value::table();
};

}  // namespace kelmora
