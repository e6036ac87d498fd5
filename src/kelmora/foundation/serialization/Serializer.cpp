#include "kelmora/foundation/serialization/Serializer.h"

#include "platform/core/Cast.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.serialization.Serializer");
// The length of the last text written by any serializer, the room the next one starts with: a
// game makes a new serializer for every save, and a save grown from a small buffer would copy
// itself over and over.
std::atomic<std::size_t> lastTextSize{1 << 16};
const Value kIdKey("__id");

// The object's Serializable side, or null (a save casts thousands of objects of a few dozen classes).
Serializable* serializableOf(Object* object) { return castOnce<Serializable>(object); }

// A function, or an object that cannot save itself, is left out of its table; `saved` is the
// object's Serializable side.
bool isLeftOut(const Value& value, Serializable*& saved) {
  if (value.isFunction()) return true;
  if (!value.isObject()) return false;
  saved = serializableOf(value.asObject().get());
  return !saved;
}
bool isLeftOut(const Value& value) {
  Serializable* saved = nullptr;
  return isLeftOut(value, saved);
}

// "__id":"class <name>" as written for each class met, kept per thread: a save writes it for
// thousands of objects of a few dozen classes, and escaping the long names each time costs more
// than the rest of most records' framing.
// The class met last is asked first; the others by their class, in one lookup however many a
// save goes through.
thread_local std::unordered_map<const ClassInfo*, std::string> classIdTexts;
thread_local const ClassInfo* lastClass = nullptr;
thread_local const std::string* lastClassIdText = nullptr;

void writeClassId(const Object& object, json::Writer& w) {
  const ClassInfo* cls = &object.getClass();
  if (cls != lastClass) {
    auto [at, added] = classIdTexts.try_emplace(cls);
    if (added) {
      json::Writer once;
      once.key("__id", false);
      once.text("class ", cls->name);
      at->second = once.take();
    }
    lastClass = cls;
    lastClassIdText = &at->second;
  }
  w.put(*lastClassIdText);
}

// An entry's key with the comma before it when `comma`.
void writeKey(const Value& key, bool comma, json::Writer& w) {
  if (key.isString()) {
    w.key(key.asString(), comma);
    return;
  }
  if (comma) w.put(',');
  w.key(key);
}

void reportLeftOut(const Value& key, const Value& value) {
  if (value.isFunction()) {
    log->error("Impossible to serialize a function pointer! Key, value:", key, value);
  } else {
    log->error(value.asObject()->getClass().text(), "does not implement serialize!");
  }
}

// How the converted entries of a table would lie in the new table they are set into, in walk
// order: keys 1, 2, ... go to its array part until the first other key, the rest to its hash part.
// The walk order is the written order unless a later key would still join the array part (it
// would then be written before the hash keys) or a key cannot be written; `afterHashKey` is set
// when a hash key (a record's "__id") is already in place.
struct Shape {
  bool inOrder = true;
  bool sequence = false;
};
Shape shapeOf(const Table& table, bool afterHashKey) {
  Shape shape;
  double arrayCount = 0;
  bool hashSeen = afterHashKey;
  table.forEach([&](const Value& key, const Value& value) {
    if (!shape.inOrder || isLeftOut(value)) return;
    if (key.isNumber() && key.asNumber() == arrayCount + 1) {
      if (hashSeen) shape.inOrder = false;
      ++arrayCount;
      return;
    }
    hashSeen = true;
    if (!json::Writer::isWritableKey(key) || (afterHashKey && key == kIdKey)) shape.inOrder = false;
  });
  shape.sequence = !hashSeen && arrayCount > 0;
  return shape;
}
}  // namespace

Logger& Serializer::logger() { return log.get(); }

void Serializer::setSerializationTable(Value serializationTable) {
  _serializationTable = std::move(serializationTable);
}

Value Serializer::serialize() { return _serializeObjects(_serializationTable); }

Value Serializer::_serializeObjects(const Value& objects) {
  if (auto t = objects.tablePtr()) return convertTable(*t, 0);
  return Value::table();
}

std::string Serializer::serializeToJson(std::string buffer) {
  // A lent buffer of the last text's size is room enough (growing it would clear the new room).
  const std::size_t lent = buffer.size();
  const std::size_t expected = lastTextSize.load(std::memory_order_relaxed);
  json::Writer w(std::move(buffer));
  if (lent < expected) w.room(expected + 256);
  if (auto t = _serializationTable.tablePtr()) {
    writeTable(*t, 0, w);
  } else {
    w.put("{}");
  }
  lastTextSize.store(w.size(), std::memory_order_relaxed);
  return w.take();
}

void Serializer::writeTable(const Table& table, int depth, json::Writer& w) {
  // Lists (positions, sizes, counts) and empty tables are most of the tables saved: they are
  // written without finding their shape first while nothing in them is left out.
  if (depth < kMaxDepth - 1) {
    if (table.length() == 0 && table.count() == 0) {
      w.put("{}");
      return;
    }
    if (table.isSequence() && writeList(table.arrayPart(), depth, w)) return;
  }
  const Shape shape = depth < kMaxDepth - 1 ? shapeOf(table, false) : Shape{false, false};
  if (!shape.inOrder) {
    w.value(convertTable(table, depth), depth);
    return;
  }
  w.put(shape.sequence ? '[' : '{');
  bool first = true;
  table.forEach([&](const Value& key, const Value& value) {
    Serializable* saved = nullptr;
    if (isLeftOut(value, saved)) {
      reportLeftOut(key, value);
      return;
    }
    if (shape.sequence) {
      if (!first) w.put(',');
    } else {
      writeKey(key, !first, w);
    }
    first = false;
    writeValue(value, saved, depth, w);
  });
  w.put(shape.sequence ? ']' : '}');
}

bool Serializer::writeList(const Table::ArrayPart& items, int depth, json::Writer& w) {
  for (const Value& item : items) {
    if (isLeftOut(item)) return false;
  }
  w.put('[');
  bool first = true;
  for (const Value& item : items) {
    if (!first) w.put(',');
    first = false;
    writeValue(item, item.isObject() ? serializableOf(item.asObject().get()) : nullptr, depth, w);
  }
  w.put(']');
  return true;
}

void Serializer::writeRecord(const Object& object, const Value& data, int depth, json::Writer& w) {
  const Table* t = data.tablePtr();
  const Shape shape = depth < kMaxDepth - 1 ? (t ? shapeOf(*t, true) : Shape{}) : Shape{false, false};
  if (!shape.inOrder) {
    Value out = Value::table();
    out.tablePtr()->set(kIdKey, object.getClass().text());
    if (t) convertInto(*t, depth, *out.tablePtr());
    w.value(out, depth);
    return;
  }
  w.put('{');
  writeClassId(object, w);
  if (t) {
    t->forEach([&](const Value& key, const Value& value) {
      Serializable* saved = nullptr;
      if (isLeftOut(value, saved)) {
        reportLeftOut(key, value);
        return;
      }
      writeKey(key, true, w);
      writeValue(value, saved, depth, w);
    });
  }
  w.put('}');
}

void SaveRecordWriter::begin() {
  _begun = true;
  _start = _w.size();
  _w.put('{');
  if (_plain) {
    _bare = true;
  } else {
    writeClassId(_object, _w);
  }
}

bool SaveRecordWriter::putKept(const KeptSaveRecord& kept, std::string_view fields) {
  if (_begun || kept._bytes.size() == kept._fieldsSize || kept._plain != _plain || kept.fields() != fields) return false;
  _begun = true;
  _start = _w.size();
  _w.put(kept.text());
  _bare = kept._bare;
  return true;
}

void SaveRecordWriter::keep(KeptSaveRecord& kept, std::string_view fields) {
  if (!_begun) begin();
  const std::size_t n = _w.size() - _start;
  const char* at = _w.room(0) - n;
  const char* old = kept._bytes.data();
  if (fields.data() >= old && fields.data() < old + kept._bytes.size()) {
    // Fields from the old block itself: the new block is made whole before it replaces it.
    std::string bytes;
    bytes.reserve(fields.size() + n);
    bytes.append(fields);
    bytes.append(at, n);
    kept._bytes = std::move(bytes);
  } else {
    kept._bytes.reserve(fields.size() + n);
    kept._bytes.assign(fields);
    kept._bytes.append(at, n);
  }
  kept._fieldsSize = fields.size();
  kept._plain = _plain;
  kept._bare = _bare;
}

void SaveRecordWriter::setKeptTable(SaveKey key, const Value& value, KeptSaveTable& kept) {
  const Table* t = value.tablePtr();
  if (t && kept._table == t && kept._version == t->version() && !kept._text.empty()) {
    entry(key);
    _w.put(kept._text);
    return;
  }
  kept.clear();
  // Only a flat table's text follows from its version alone: a nested table or an object could
  // change with the outer table's version unchanged.
  bool flat = t != nullptr;
  if (t) t->forEach([&flat](const Value&, const Value& v) { flat = flat && (v.isNumber() || v.isString() || v.isBool()); });
  if (!flat) {
    set(key, value);
    return;
  }
  entry(key);
  const std::size_t start = _w.size();
  putValue(value, nullptr);
  const std::size_t n = _w.size() - start;
  kept._text.assign(_w.room(0) - n, n);
  kept._table = t;
  kept._version = t->version();
}

void SaveRecordWriter::entry(std::string_view key) {
  if (!_begun) begin();
  _w.key(key, !_bare);
  _bare = false;
}

bool SaveRecordWriter::takes(std::string_view key, const Value& value, Serializable*& saved) {
  if (!_begun) begin();
  if (value.isNil()) return false;
  if (isLeftOut(value, saved)) {
    reportLeftOut(Value(key), value);
    return false;
  }
  return true;
}

void SaveRecordWriter::setObject(std::string_view key, const Object& object) {
  if (!_begun) begin();
  Serializable* saved = serializableOf(const_cast<Object*>(&object));
  if (!saved) {
    log->error(object.getClass().text(), "does not implement serialize!");
    return;
  }
  entry(key);
  _serializer.writeObject(object, saved, _depth, _w);
}

void SaveRecordWriter::putValue(const Value& value, Serializable* saved) {
  _serializer.writeValue(value, saved, _depth, _w);
}

void SaveRecordWriter::putNumbers(const double* numbers, std::size_t n) {
  // A list of numbers has nothing to leave out or to cut: even at the depth limit, where the
  // table would be converted first, it comes out the same. Empty, it is an empty table.
  putList(n, [&](std::size_t i) { _w.number(numbers[i]); });
}

void SaveRecordWriter::setTexts(SaveKey key, const std::vector<std::string>& texts) {
  entry(key);
  putList(texts.size(), [&](std::size_t i) { _w.text(texts[i]); });
}

std::vector<Object*>& SaveRecordWriter::listedObjects() {
  thread_local std::vector<Object*> listed;
  return listed;
}

bool SaveRecordWriter::putObjects(SaveKey key, std::size_t base) {
  std::vector<Object*>& listed = listedObjects();
  // Their Serializable sides, found once: the check and the writing both need them.
  thread_local std::vector<Serializable*> sides;
  const std::size_t n = listed.size() - base, sidesBase = sides.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Each object's class is read here first, from memory long unread: the ones well ahead are
    // asked for early, as this loop is too short for one wait to end before the next.
    if (i + 24 < n) __builtin_prefetch(listed[base + i + 24]);
    Serializable* saved = serializableOf(listed[base + i]);
    if (!saved) {
      listed.resize(base);
      sides.resize(sidesBase);
      return false;
    }
    sides.push_back(saved);
  }
  entry(key);
  if (n == 0) {
    _w.put("{}");  // as an empty table
  } else {
    // Entries are written one table deeper than the record: the list's items one deeper still.
    _w.put('[');
    for (std::size_t i = 0; i < n; ++i) {
      // Each record is long enough that the next objects are not read ahead by themselves: their
      // saved sides, first met here, and then what their records read apart, are asked for early.
      if (i + 4 < n) __builtin_prefetch(sides[sidesBase + i + 4]);
      if (i + 2 < n) sides[sidesBase + i + 2]->prefetchSaveRecord();
      if (i != 0) _w.put(',');
      // By index: the objects' own lists grow both lists while they are written.
      _serializer.writeObject(*listed[base + i], sides[sidesBase + i], _depth + 1, _w);
    }
    _w.put(']');
  }
  listed.resize(base);
  sides.resize(sidesBase);
  return true;
}

void Serializer::writeObject(const Object& object, Serializable* saved, int depth, json::Writer& w) {
  // Written straight from the object where it can; the record's depth leaves room for its
  // entries and its own tables as writeRecord's own check does.
  if (depth + 1 + SaveRecordWriter::kMostNesting < kMaxDepth - 1) {
    SaveRecordWriter out(*this, w, object, depth + 1);
    if (saved->writeSaveRecord(out)) {
      if (!out._begun) out.begin();
      w.put('}');
      return;
    }
    // Nothing of its own (anything begun is dropped): the record comes from serialize().
    if (out._begun) w.advance(w.room(0) - (w.size() - out._start));
  }
  writeRecord(object, saved->serialize(), depth + 1, w);
}

void Serializer::writeValue(const Value& value, Serializable* saved, int depth, json::Writer& w) {
  switch (value.type()) {
    case Type::Object: writeObject(*value.asObject(), saved, depth, w); return;
    case Type::Table: writeTable(*value.tablePtr(), depth + 1, w); return;
    case Type::Number: w.number(value.asNumber()); return;  // NaN and infinities write as 0
    case Type::String: w.text(value.asString()); return;
    case Type::Boolean: w.put(value.asBool() ? "true" : "false"); return;
    default: w.value(value, depth + 1); return;
  }
}

Value Serializer::convertTable(const Table& table, int depth) {
  Value out = Value::table();
  convertInto(table, depth, *out.tablePtr());
  return out;
}

void Serializer::convertInto(const Table& table, int depth, Table& out) {
  if (depth >= kMaxDepth) {
    log->error("Serialized tree nested deeper than", kMaxDepth, "levels; the rest is left out");
    return;
  }
  table.forEach([&](const Value& key, const Value& value) {
    Value converted;
    if (convert(key, value, depth, converted)) out.set(key, std::move(converted));
  });
}

bool Serializer::convert(const Value& key, const Value& value, int depth, Value& out) {
  switch (value.type()) {
    case Type::Object: {
      const ObjectPtr& object = value.asObject();
      auto* saved = serializableOf(object.get());
      if (!saved) {
        reportLeftOut(key, value);
        return false;
      }
      // The record is built in place: its own entries come after the class, and an "__id" of its
      // own takes the class's place.
      out = Value::table();
      out.tablePtr()->set(kIdKey, object->getClass().text());
      Value data = saved->serialize();
      if (auto t = data.tablePtr()) convertInto(*t, depth + 1, *out.tablePtr());
      return true;
    }
    case Type::Table:
      out = convertTable(*value.tablePtr(), depth + 1);
      return true;
    case Type::Number:
      out = std::isnan(value.asNumber()) ? Value(0) : value;
      return true;
    case Type::Function:
      reportLeftOut(key, value);
      return false;
    default:
      out = value;
      return true;
  }
}

}  // namespace kelmora
