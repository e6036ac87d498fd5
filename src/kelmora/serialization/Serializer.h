#pragma once
// Turns a tree of objects and plain values into plain records that JSON can hold: the format of
// the save document's contents.
//
// Every object becomes its record: "__id" = "class " + its class-name string, with the
// converted result of its serialize() laid over it. Plain tables become new tables with the same
// keys; NaN becomes 0; numbers, texts and booleans stay. A function, or an object that is not
// Serializable, is logged as an error and left out while its siblings are still written. An
// object reached twice is written twice (the tree has no sharing); the caller keeps it acyclic,
// and a tree nested deeper than kMaxDepth is cut there with an error rather than overflowing the
// stack.

#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class Logger;
class Serializable;

class Serializer : public Object {
  KEL_CLASS(Serializer, "kelmora.serialization.Serializer", Object)
 public:
  static constexpr int kMaxDepth = 256;

  // The root table; initially an empty table.
  void setSerializationTable(Value serializationTable);
  // The converted root table.
  Value serialize();
  // json::encode(serialize()), byte for byte, written straight from the objects without building
  // the converted tree.
  std::string serializeToJson();
  // Converts any table by the rules above into a new table.
  Value _serializeObjects(const Value& objects);

  // The logger "kelmora.serialization.Serializer".
  static Logger& logger();

 private:
  Value convertTable(const Table& table, int depth);
  // Converts the entries of `table` into `out`, in the table's order.
  void convertInto(const Table& table, int depth, Table& out);
  // Converts one value; false when it is to be left out.
  bool convert(const Value& key, const Value& value, int depth, Value& out);
  // Writes what encoding convertTable(table, depth) at that depth would write.
  void writeTable(const Table& table, int depth, json::Writer& w);
  // Writes an object's record (a table `depth` deep) from what its serialize() gave.
  void writeRecord(const Object& object, const Value& data, int depth, json::Writer& w);
  // A converted entry's value, for a value held by a table `depth` deep (`saved`: an object's
  // Serializable side).
  void writeValue(const Value& value, Serializable* saved, int depth, json::Writer& w);

  Value _serializationTable = Value::table();
};

}  // namespace kelmora
