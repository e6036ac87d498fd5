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

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class Logger;
class Serializable;

class Serializer;

// An object's record written straight into the save document (Serializable::writeSaveRecord):
// set() takes the entries in the order serialize() sets them, and each writes what that entry of
// the record's table would write; nil sets nothing. Keys are plain names, each set once, never
// "__id".
class SaveRecordWriter {
 public:
  void set(std::string_view key, const Value& value);
  // A number or a boolean, as set(key, Value(value)) writes it, without making the Value.
  template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  void set(std::string_view key, T value) {
    if constexpr (std::is_same_v<T, bool>) {
      setBool(key, value);
    } else {
      setNumber(key, static_cast<double>(value));
    }
  }
  // A list of numbers, as set(key, Value::list(numbers)) writes it, without making the list.
  void setNumbers(std::string_view key, std::initializer_list<double> numbers);

 private:
  friend class Serializer;
  void setNumber(std::string_view key, double value);
  void setBool(std::string_view key, bool value);
  SaveRecordWriter(Serializer& serializer, json::Writer& w, const Object& object, int depth)
      : _serializer(serializer), _w(w), _object(object), _depth(depth) {}
  // The record's opening and its "__id", before the first entry.
  void begin();

  Serializer& _serializer;
  json::Writer& _w;
  const Object& _object;
  int _depth;  // the record's, as Serializer::writeRecord has it
  std::size_t _start = 0;
  bool _begun = false;
};

class Serializer : public Object {
  KEL_CLASS(Serializer, "kelmora.serialization.Serializer", Object)
 public:
  static constexpr int kMaxDepth = 256;

  // The root table; initially an empty table.
  void setSerializationTable(Value serializationTable);
  // The converted root table.
  Value serialize();
  // json::encode(serialize()), byte for byte, written straight from the objects without building
  // the converted tree; into the bytes of `buffer` when given (the text of a previous save).
  std::string serializeToJson(std::string buffer = {});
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
  // Writes the holes-free array part of a table `depth` deep as its list, when nothing in it is
  // left out; false, writing nothing, otherwise.
  bool writeList(const std::vector<Value>& items, int depth, json::Writer& w);
  // Writes an object's record (a table `depth` deep) from what its serialize() gave.
  void writeRecord(const Object& object, const Value& data, int depth, json::Writer& w);
  // A converted entry's value, for a value held by a table `depth` deep (`saved`: an object's
  // Serializable side).
  void writeValue(const Value& value, Serializable* saved, int depth, json::Writer& w);

  friend class SaveRecordWriter;

  Value _serializationTable = Value::table();
};

}  // namespace kelmora
