#pragma once
// Small saved classes for the serialisation tests: each records what deserialize() received and
// the order in which objects were restored.

#include <memory>
#include <string>
#include <vector>

#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace kelmora::test {

// Names of restored objects, in the order their deserialize() ran.
inline std::vector<std::string>& restoreOrder() {
  static std::vector<std::string> order;
  return order;
}

// Saves whatever record it holds; restores by keeping what it is given.
class Crate : public Object, public Serializable {
  KEL_CLASS(Crate, "test.save.Crate", Object)
 public:
  Crate() = default;
  explicit Crate(Value record) : record(std::move(record)) {}
  Value serialize() override { return record; }
  void deserialize(const Value& data, const Value& parentValue) override {
    received = data;
    parent = parentValue;
    ++calls;
    restoreOrder().push_back(data["name"].asString("?"));
  }
  Value record;
  Value received;
  Value parent;
  int calls = 0;
};

// A root object that the tests fill rather than create.
class Colony : public Crate {
  KEL_CLASS(Colony, "test.save.Colony", Crate)
};

// Saves nothing but its class.
class Marker : public Object, public Serializable {
  KEL_CLASS(Marker, "test.save.Marker", Object)
 public:
  Value serialize() override { return Value(); }
  void deserialize(const Value& data, const Value&) override {
    received = data;
    ++calls;
  }
  Value received;
  int calls = 0;
};

// An object that is not saved.
class Transient : public Object {
  KEL_CLASS(Transient, "test.save.Transient", Object)
};

}  // namespace kelmora::test
