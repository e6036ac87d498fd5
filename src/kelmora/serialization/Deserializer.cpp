/*
 * Turns a saved tree of plain tables back into values and live objects. readTable() hands each
 * entry to readEntry(), which passes plain values on, goes back into readTable() for tables, and
 * for a record with an "__id" looks for its object, first among the existing ones in the fill
 * table, then through the class factories. A record's contents are read before its object's
 * deserialize() runs, so inner objects are restored before the ones holding them. The tables and
 * the order are consulted during the walk and have to be set before it.
 */
#include "kelmora/serialization/Deserializer.h"

#include "kelmora/log/Logging.h"
#include "kelmora/serialization/Serializable.h"
#include "platform/core/Assert.h"

#include <unordered_set>

namespace kelmora {

namespace {
LoggerHandle log("kelmora.serialization.Deserializer");
const Value kIdKey("__id");
}  // namespace

Logger& Deserializer::logger() { return log.get(); }

void Deserializer::setFillTable(const Value& fillTable) {
  _fillTable.clear();
  auto t = fillTable.tablePtr();
  if (!t) return;
  // A text key is taken as the id itself; under any other key the object's class text serves as
  // the id, so of two such objects of one class the later one wins. Values that are no objects are
  // passed over.
  t->forEach([&](const Value& key, const Value& value) {
    const ObjectPtr& object = value.asObject();
    if (!object) return;
    if (key.isString()) {
      _fillTable[key.asString()] = object;
    } else {
      _fillTable[object->getClass().text()] = object;
    }
  });
}

void Deserializer::setCreationTable(ClassRegistry creationTable) {
  _ownCreationTable = std::make_shared<const ClassRegistry>(std::move(creationTable));
  // The pointer aims into the owned copy, so the two must be replaced together.
  _creationTable = _ownCreationTable.get();
}

void Deserializer::setInitOrder(const Value& initOrder) { _initOrder = initOrder; }

Value Deserializer::deserialize(const Value& data) {
  auto t = data.tablePtr();
  if (!t) return Value::table();
  // The set spans a single read. Clearing it lets the next read fill the same existing objects
  // again.
  _filledThisRead.clear();
  // The init order reaches the top level only; nested tables are read with a nil order, in their
  // own sequence.
  Value out = readTable(*t, _initOrder, Value(), 0);
  _filledThisRead.clear();
  return out;
}

Value Deserializer::readTable(const Table& table, const Value& order, const Value& parent, int depth) {
  Value out = Value::table();
  if (depth >= kMaxDepth) {
    log->error("Saved tree nested deeper than", kMaxDepth, "levels; the rest is skipped");
    return out;
  }
  auto readKey = [&](const Value& key, const Value& value) {
    Value converted;
    if (readEntry(value, parent, depth, converted)) out.set(key, std::move(converted));
  };
  // The entries are taken first: deserialize() of a restored object must not change which
  // entries this walk sees.
  auto entries = table.entries();
  // Listed keys go first, then the others in table order: with {"b"} listed, the entries a, b, c
  // are read as b, a, c. Listed keys that the table lacks are passed over.
  if (auto listed = order.tablePtr()) {
    std::vector<Value> first;
    for (const auto& key : listed->arrayPart()) {
      if (key.isNil()) continue;
      first.push_back(key);
      Value value = table.get(key);
      if (!value.isNil()) readKey(key, value);
    }
    for (const auto& [key, value] : entries) {
      bool done = false;
      for (const auto& f : first) done = done || f == key;
      if (!done) readKey(key, value);
    }
  } else {
    for (const auto& [key, value] : entries) readKey(key, value);
  }
  return out;
}

bool Deserializer::readEntry(const Value& value, const Value& parent, int depth, Value& out) {
  auto t = value.tablePtr();
  if (!t) {
    out = value;
    return true;
  }
  Value id = t->get(kIdKey);
  if (id.isNil()) {
    // A plain table hands on the parent it was given, so an object inside it receives the object
    // around that table, or nil when there is none.
    out = readTable(*t, Value(), parent, depth + 1);
    return true;
  }
  ObjectPtr object;
  std::string idText = id.isString() ? id.asString() : std::string();
  if (id.isString()) {
    auto filled = _fillTable.find(idText);
    if (filled != _fillTable.end()) {
      // A second record of one existing object would make it hold itself (a loop of shared
      // tables that is never freed); only the first is read.
      if (!_filledThisRead.insert(filled->second.get()).second) {
        log->error("The record of", idText, "appears twice; only the first is read");
        return false;
      }
      object = filled->second;
    } else if (const auto* factory = _creationTable->find(idText)) {
      object = (*factory)(value);
      if (!object) {
        KEL_ASSERT(false, "The factory for " + idText + " gave no object");
        log->error("The factory for", idText, "gave no object; the record is skipped");
        return false;
      }
    }
  }
  // Also reached when the "__id" is not a text, since neither lookup is tried then.
  if (!object) {
    log->error("There is no class with the id", id.isString() ? id : Value(id.toString()), "registered.");
    return false;
  }
  auto* saved = dynamic_cast<Serializable*>(object.get());
  if (!saved) {
    log->error(object->getClass().text(), "does not implement deserialize!");
    return false;
  }
  // The inner objects get this object as their parent before its own deserialize() has run, so
  // they can keep the reference but not count on its restored state. The "__id" stays in data as
  // an ordinary entry.
  Value data = readTable(*t, Value(), Value(object), depth + 1);
  saved->deserialize(data, parent);
  out = Value(object);
  return true;
}

void Deserializer::stripDeserialization(const Value& data) {
  // An explicit stack: a server's record may be nested arbitrarily deep.
  std::vector<Table*> stack;
  std::unordered_set<const Table*> seen;
  if (auto t = data.tablePtr()) stack.push_back(t);
  while (!stack.empty()) {
    Table* t = stack.back();
    stack.pop_back();
    // A table reachable by several paths, or from within itself, is handled once; without this a
    // loop would never end.
    if (!seen.insert(t).second) continue;
    // Works on the given tables themselves. The id is cleared before the walk, so the table does
    // not change under forEach().
    t->set(kIdKey, Value());
    t->forEach([&](const Value&, const Value& v) {
      if (auto inner = v.tablePtr()) stack.push_back(inner);
    });
  }
}

}  // namespace kelmora
