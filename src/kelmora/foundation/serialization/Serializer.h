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

#include <cstdint>
#include <cstring>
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

// A record's key written in the code (a literal): checked when the code is compiled to be a
// name that JSON writes between quotes unchanged, and kept as the bytes an entry after the
// first starts with, ',"name":', so a record's thousands of entries copy their keys whole.
class SaveKey {
 public:
  static constexpr std::size_t kMostBytes = 48;
  template <std::size_t N>
  consteval SaveKey(const char (&name)[N]) : _bytes{}, _size(N + 3) {
    static_assert(N + 3 <= kMostBytes, "a key this long is given as a std::string_view");
    _bytes[0] = ',';
    _bytes[1] = '"';
    for (std::size_t i = 0; i + 1 < N; ++i) {
      const char c = name[i];
      // A throw is no constant expression: a key that would need escaping does not compile.
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) {
        throw "a save key is plain printable ASCII";
      }
      _bytes[i + 2] = c;
    }
    _bytes[N + 1] = '"';
    _bytes[N + 2] = ':';
  }
  // ',"name":'.
  std::string_view entryStart() const noexcept { return {_bytes, _size}; }
  std::string_view name() const noexcept { return {_bytes + 2, _size - 4}; }
  // The entry's start, without the comma when `first`, written at `o` with room for kMostBytes
  // (whole words, whatever the key's length); gives its end.
  char* writeEntryStart(char* o, bool first) const noexcept {
    const std::size_t skip = first ? 1 : 0;
    std::memcpy(o, _bytes + skip, kMostBytes);
    return o + (_size - skip);
  }

 private:
  char _bytes[kMostBytes + 1];  // the last byte stays 0: room to copy from the second one
  std::size_t _size;
};

// The text of an object's record as a save last wrote it, with the bytes of the fields it was
// written from (the object's own encoding of every input of its record). Most of a colony's
// objects stand unchanged from one save to the next: while those fields stay the same, the next
// save copies the text whole (SaveRecordWriter::putKept) instead of writing the record anew.
class KeptSaveRecord {
 public:
  void clear() {
    _bytes.clear();
    _fieldsSize = 0;
  }
  // Asks for what the next save's check and copy read (Serializable::prefetchSaveRecord).
  void prefetch() const noexcept {
    __builtin_prefetch(_bytes.data());
    if (_bytes.size() > 64) __builtin_prefetch(_bytes.data() + 64);
  }

 private:
  friend class SaveRecordWriter;
  std::string_view fields() const noexcept { return std::string_view(_bytes).substr(0, _fieldsSize); }
  std::string_view text() const noexcept { return std::string_view(_bytes).substr(_fieldsSize); }
  // The fields, then the text (from the record's '{' to the end of its last entry): one block,
  // so the save's check and copy of each of thousands of records reach one place in memory.
  std::string _bytes;
  std::uint32_t _fieldsSize = 0;  // a record's fields are a few dozen bytes: the whole fits in 40
  bool _plain = false;
  bool _bare = false;
};

// The text of a flat table (numbers, texts and booleans only) as a save last wrote it as an
// entry's value: while it is the same table at the same version, the next save copies the text
// (SaveRecordWriter::setKeptTable). Its owner clears it whenever it assigns the value anew, since
// a new table may come with an old one's address and version.
class KeptSaveTable {
 public:
  void clear() {
    _table = nullptr;
    _text.clear();
  }
  // Asks for what the next save's check and copy read (Serializable::prefetchSaveRecord).
  void prefetch() const noexcept {
    __builtin_prefetch(_table);
    __builtin_prefetch(_text.data());
  }

 private:
  friend class SaveRecordWriter;
  const Table* _table = nullptr;
  std::uint64_t _version = 0;
  std::string _text;
};

// An object's record written straight into the save document (Serializable::writeSaveRecord):
// set() takes the entries in the order serialize() sets them, and each writes what that entry of
// the record's table would write; nil sets nothing. Keys are plain names, each set once, never
// "__id"; a literal key is a SaveKey, any other a std::string_view.
class SaveRecordWriter {
  // A key known only when running (not a literal, which is a SaveKey).
  template <typename K>
  static constexpr bool kIsRunKey =
      std::is_convertible_v<const K&, std::string_view> && !std::is_array_v<std::remove_reference_t<K>>;

 public:
  void set(SaveKey key, const Value& value) {
    if (value.isString()) {  // ids and names, most of the values set: nothing to leave out
      setText(key, value.asString());
      return;
    }
    Serializable* saved = nullptr;
    if (!takes(key.name(), value, saved)) return;
    entry(key);
    putValue(value, saved);
  }
  template <typename K, std::enable_if_t<kIsRunKey<K>, int> = 0>
  void set(const K& key, const Value& value) {
    Serializable* saved = nullptr;
    if (!takes(key, value, saved)) return;
    entry(std::string_view(key));
    putValue(value, saved);
  }
  // set(key, value) for a value that is mostly the same flat table from one save to the next (a
  // worker's identity), its text copied from `kept` while that table is unchanged.
  void setKeptTable(SaveKey key, const Value& value, KeptSaveTable& kept);
  // A number or a boolean, as set(key, Value(value)) writes it, without making the Value.
  template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
  void set(SaveKey key, T value) {
    entry(key);
    put(value);
  }
  template <typename K, typename T, std::enable_if_t<kIsRunKey<K> && std::is_arithmetic_v<T>, int> = 0>
  void set(const K& key, T value) {
    entry(std::string_view(key));
    put(value);
  }
  // A text, as set(key, Value(text)) writes it, without making the Value.
  void setText(SaveKey key, std::string_view text) {
    entry(key);
    _w.text(text);
  }
  // A list of numbers, as set(key, Value::list(numbers)) writes it, without making the list.
  void setNumbers(SaveKey key, std::initializer_list<double> numbers) {
    entry(key);
    putNumbers(numbers.begin(), numbers.size());
  }
  void setNumbers(std::string_view key, std::initializer_list<double> numbers) {
    entry(key);
    putNumbers(numbers.begin(), numbers.size());
  }
  void setNumbers(SaveKey key, const std::vector<double>& numbers) {
    entry(key);
    putNumbers(numbers.data(), numbers.size());
  }
  // A table of entries of the record's own, as set(key, table) writes it: `fill` is given a
  // writer of that table (no "__id"), whose set() it calls as the table's would be. Nested at
  // most kMostNesting deep in one record.
  // The record as `kept` holds it, when it was written from the same `fields` and nothing of
  // this record is written yet; answers whether it wrote it (then nothing else is set).
  bool putKept(const KeptSaveRecord& kept, std::string_view fields);
  // Once the record's entries are set: its text so far kept in `kept`, as written from `fields`.
  void keep(KeptSaveRecord& kept, std::string_view fields);
  // A list of objects, as set(key, list) writes the list of the ones that are not null, without
  // making the list (a colony's thousands of map objects, every save).
  template <typename Range>
  void setObjects(SaveKey key, const Range& objects) {
    std::vector<Object*>& listed = listedObjects();
    const std::size_t base = listed.size();
    for (const auto& object : objects) {
      if (object) listed.push_back(object.get());
    }
    if (putObjects(key, base)) return;
    // Something in it cannot be saved: the list itself, whose writing leaves that out and logs it.
    Value list = Value::table();
    for (const auto& object : objects) {
      if (object) list.append(Value(std::static_pointer_cast<Object>(object)));
    }
    set(key, list);
  }
  // A table of objects by text key (a map of names to objects), as set(key, table) writes the
  // table of the ones that are not null, without making the table.
  template <typename Map>
  void setObjectTable(SaveKey key, const Map& objects) {
    setTable(key, [&objects](SaveRecordWriter& table) {
      for (const auto& [name, object] : objects) {
        if (object) table.setObject(std::string_view(name), *object);
      }
    });
  }
  // An object's entry, as set(key, Value(object)) writes it, without sharing its ownership.
  void setObject(std::string_view key, const Object& object);
  static constexpr int kMostNesting = 8;
  // A list of texts, as set(key, list) writes the list of `texts`, without making the list.
  void setTexts(SaveKey key, const std::vector<std::string>& texts);
  // A list of `n` tables of the record's own, as set(key, list) writes the list of those tables:
  // `fill(i, table)` sets the entries of the i-th (from 0) as setTable's fill does. Empty, it is
  // an empty table. Each counts two tables toward kMostNesting (the list's and its own).
  template <typename F>
  void setTables(SaveKey key, std::size_t n, F&& fill) {
    entry(key);
    putList(n, [&](std::size_t i) {
      SaveRecordWriter table(_serializer, _w, _object, _depth + 2);
      table._plain = true;
      fill(i, table);
      if (!table._begun) table.begin();
      _w.put('}');
    });
  }
  template <typename F>
  void setTable(SaveKey key, F&& fill) {
    entry(key);
    putTable(fill);
  }
  template <typename K, typename F, std::enable_if_t<kIsRunKey<K>, int> = 0>
  void setTable(const K& key, F&& fill) {
    entry(std::string_view(key));
    putTable(fill);
  }

 private:
  friend class Serializer;
  // The record begun when it is not yet, then the entry's start up to its value (no comma before
  // a plain table's first entry).
  void entry(const SaveKey& key) {
    if (!_begun) begin();
    _w.advance(key.writeEntryStart(_w.room(SaveKey::kMostBytes), _bare));
    _bare = false;
  }
  void entry(std::string_view key);
  // Whether the entry of `value` is written: not when it is nil, nor (logged) when it cannot be
  // saved. `saved` is then an object's Serializable side.
  bool takes(std::string_view key, const Value& value, Serializable*& saved);
  void putValue(const Value& value, Serializable* saved);
  // A list of `n` items, the i-th written by `item(i)`; empty, it is an empty table.
  template <typename F>
  void putList(std::size_t n, F&& item) {
    if (n == 0) {
      _w.put("{}");
      return;
    }
    _w.put('[');
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 0) _w.put(',');
      item(i);
    }
    _w.put(']');
  }
  template <typename T>
  void put(T value) {
    if constexpr (std::is_same_v<T, bool>) {
      _w.put(value ? std::string_view("true") : std::string_view("false"));
    } else {
      _w.number(static_cast<double>(value));  // NaN and infinities write as 0, as a number entry does
    }
  }
  void putNumbers(const double* numbers, std::size_t n);
  // The objects a setObjects() call listed, from `base` on (nested calls list theirs after them).
  static std::vector<Object*>& listedObjects();
  // Writes the entry of the listed objects from `base` on, unlisting them; false, writing
  // nothing, when one of them cannot be saved.
  bool putObjects(SaveKey key, std::size_t base);
  template <typename F>
  void putTable(F& fill) {
    SaveRecordWriter table(_serializer, _w, _object, _depth + 1);
    table._plain = true;
    fill(table);
    if (!table._begun) table.begin();
    _w.put('}');
  }
  SaveRecordWriter(Serializer& serializer, json::Writer& w, const Object& object, int depth)
      : _serializer(serializer), _w(w), _object(object), _depth(depth) {}
  // The record's opening and its "__id" (a plain table's opening), before the first entry.
  void begin();

  Serializer& _serializer;
  json::Writer& _w;
  const Object& _object;
  int _depth;  // the record's, as Serializer::writeRecord has it
  std::size_t _start = 0;
  bool _begun = false;
  bool _plain = false;  // a table of the record's own: no "__id"
  bool _bare = false;   // begun, and no entry written yet
};

// Entries that a record's one body sets alike into its table (serialize()) and straight into the
// save (writeSaveRecord), for the entries whose writer form makes no Value: the body is a template
// over the two.
inline void setTextEntry(Value& out, const char* key, const std::string& text) { out.set(key, Value(text)); }
inline void setTextEntry(SaveRecordWriter& out, SaveKey key, std::string_view text) { out.setText(key, text); }
inline void setNumbersEntry(Value& out, const char* key, std::initializer_list<double> numbers) {
  Value list = Value::table();
  for (double n : numbers) list.append(n);
  out.set(key, list);
}
inline void setNumbersEntry(SaveRecordWriter& out, SaveKey key, std::initializer_list<double> numbers) {
  out.setNumbers(key, numbers);
}
inline void setNumbersEntry(Value& out, const char* key, const std::vector<double>& numbers) {
  Value list = Value::table();
  for (double n : numbers) list.append(n);
  out.set(key, list);
}
inline void setNumbersEntry(SaveRecordWriter& out, SaveKey key, const std::vector<double>& numbers) {
  out.setNumbers(key, numbers);
}
// An entry holding a base class's own record: `serialize` gives it as a table, `write` writes
// the same entries into the save.
template <typename Serialize, typename Write>
void setRecordEntry(Value& out, const char* key, Serialize&& serialize, Write&&) {
  out.set(key, serialize());
}
template <typename Serialize, typename Write>
void setRecordEntry(SaveRecordWriter& out, SaveKey key, Serialize&&, Write&& write) {
  out.setTable(key, write);
}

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
  bool writeList(const Table::ArrayPart& items, int depth, json::Writer& w);
  // Writes an object's record (a table `depth` deep) from what its serialize() gave.
  void writeRecord(const Object& object, const Value& data, int depth, json::Writer& w);
  // A converted entry's value, for a value held by a table `depth` deep (`saved`: an object's
  // Serializable side).
  void writeValue(const Value& value, Serializable* saved, int depth, json::Writer& w);
  // The same for an object's value.
  void writeObject(const Object& object, Serializable* saved, int depth, json::Writer& w);

  friend class SaveRecordWriter;

  Value _serializationTable = Value::table();
};

}  // namespace kelmora
