#include "kelmora/foundation/serialization/Deserializer.h"

#include "platform/core/Cast.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Assert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kelmora {

namespace {
LoggerHandle log("kelmora.serialization.Deserializer");
const Value kIdKey("__id");

void reportTooDeep() { log->error("Saved tree nested deeper than", Deserializer::kMaxDepth, "levels; the rest is skipped"); }

// A table that may be rebuilt in place: no one else holds it, and it has the layout a table
// built afresh from its entries would have (no lookup fallback, no holes in its array part).
bool ownedAlone(const Value& v) {
  const TablePtr& t = v.asTable();
  return t && t.use_count() == 1 && !t->hasIndexFallback() && !t->hasArrayHoles();
}

// The record's "__id" where it lies, or null: a record's class name is a long text, and a load
// looks at thousands of them. Records are written with it first, so the search mostly stops there.
const Value* idOf(const Table& table) { return table.findStored("__id"); }

// The object's Serializable side, or null (a load restores thousands of objects of a few dozen classes).
Serializable* serializableOf(Object& object) { return castOnce<Serializable>(&object); }
}  // namespace

Logger& Deserializer::logger() { return log.get(); }

void Deserializer::setFillTable(const Value& fillTable) {
  _fillTable.clear();
  _lastMade = {};
  auto t = fillTable.tablePtr();
  if (!t) return;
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
  _creationTable = _ownCreationTable.get();
  _lastMade = {};
}

void Deserializer::setInitOrder(const Value& initOrder) { _initOrder = initOrder; }

Value Deserializer::deserialize(const Value& data) {
  auto t = data.tablePtr();
  if (!t) return Value::table();
  _filledThisRead.clear();
  _lastMade = {};
  Value out = readTable(*t, _initOrder, Value(), 0);
  _filledThisRead.clear();
  return out;
}

Value Deserializer::deserialize(Value&& data) {
  const Table* order = _initOrder.tablePtr();
  if (!ownedAlone(data) || (order && !listsEachKeyOnce(*order))) return deserialize(static_cast<const Value&>(data));
  _filledThisRead.clear();
  _lastMade = {};
  Value out = std::exchange(data, Value());
  if (order) {
    takeInOrder(out, *order);
  } else {
    takeTable(out, Value(), 0);
  }
  _filledThisRead.clear();
  return out;
}

bool Deserializer::listsEachKeyOnce(const Table& order) {
  const auto& keys = order.arrayPart();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!keys[i].isNil() && keys[i] == keys[j]) return false;
    }
  }
  return true;
}

void Deserializer::takeInOrder(Value& table, const Table& order) {
  // The top level's entries move to a new table in the copying read's order (the listed keys
  // first); what they hold is still rebuilt in place. No one else reaches this table, so the
  // restored objects cannot change it under the walk.
  Table& t = *table.tablePtr();
  Value out = Value::table();
  auto take = [&](const Value& key, Value& slot) {
    Value value = std::exchange(slot, Value());
    if (takeEntry(value, Value(), 0)) out.tablePtr()->set(key, std::move(value));
  };
  for (const auto& key : order.arrayPart()) {
    if (key.isNil()) continue;
    t.updateEach([&](const Value& k, Value& slot) {
      if (k == key) take(key, slot);
    });
  }
  t.updateEach(take);
  table = std::move(out);
}

void Deserializer::takeTable(Value& table, const Value& parent, int depth) {
  if (depth >= kMaxDepth) {
    reportTooDeep();
    table = Value::table();
    return;
  }
  // A left-out entry cannot simply be dropped in place (it would leave a hole where a new table
  // has none): the kept entries then go into a new table, in order, as the copying read does.
  std::vector<Value> leftOut;
  Table& t = *table.tablePtr();
  t.updateEach([&](const Value& key, Value& value) {
    // Plain values (most entries) stay as they are.
    if (value.isTable() && !takeEntry(value, parent, depth)) leftOut.push_back(key);
  });
  if (leftOut.empty()) return;
  Value out = Value::table();
  t.forEach([&](const Value& key, const Value& value) {
    if (std::find(leftOut.begin(), leftOut.end(), key) == leftOut.end()) out.set(key, value);
  });
  table = std::move(out);
}

bool Deserializer::takeEntry(Value& slot, const Value& parent, int depth) {
  if (!slot.isTable()) return true;
  if (!ownedAlone(slot)) {
    Value out;
    if (!readEntry(slot, parent, depth, out)) return false;
    slot = std::move(out);
    return true;
  }
  const Value* id = idOf(*slot.tablePtr());
  if (!id) {
    takeTable(slot, parent, depth + 1);
    return true;
  }
  Serializable* saved = nullptr;
  ObjectPtr object = objectFor(*id, slot, saved);
  if (!object) return false;
  // The object's reference moves into the slot rather than being shared with it. The slot is
  // remade in place: what is left of the moved-out table holds nothing to compare or keep.
  Value data(std::move(slot));
  std::destroy_at(&slot);
  std::construct_at(&slot, std::move(object));
  // The slot now holds the object: it is the entries' parent. Only this read reaches the table
  // around the slot, so nothing moves it meanwhile. A factory that kept the raw record keeps it
  // as it was.
  if (ownedAlone(data)) {
    takeTable(data, slot, depth + 1);
  } else {
    data = readTable(*data.tablePtr(), Value(), slot, depth + 1);
  }
  saved->deserialize(data, parent);
  return true;
}

Value Deserializer::readTable(const Table& table, const Value& order, const Value& parent, int depth) {
  Value out = Value::table();
  if (depth >= kMaxDepth) {
    reportTooDeep();
    return out;
  }
  auto readKey = [&](const Value& key, const Value& value) {
    Value converted;
    if (readEntry(value, parent, depth, converted)) out.set(key, std::move(converted));
  };
  // The entries are taken first: deserialize() of a restored object must not change which
  // entries this walk sees.
  auto entries = table.entries();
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
    out = readTable(*t, Value(), parent, depth + 1);
    return true;
  }
  Serializable* saved = nullptr;
  ObjectPtr object = objectFor(id, value, saved);
  if (!object) return false;
  Value data = readTable(*t, Value(), Value(object), depth + 1);
  saved->deserialize(data, parent);
  out = Value(object);
  return true;
}

ObjectPtr Deserializer::objectFor(const Value& id, const Value& record, Serializable*& saved) {
  ObjectPtr object;
  if (id.isString()) {
    const std::string& idText = id.asString();
    // The records of a list mostly share their class: the class made last is known to be no
    // object of the fill table, so neither table is asked again.
    const ClassRegistry::Factory* factory = nullptr;
    if (_lastMade.factory && _lastMade.id == idText) {
      factory = _lastMade.factory;
    } else if (auto filled = _fillTable.find(idText); filled != _fillTable.end()) {
      // A second record of one existing object would make it hold itself (a loop of shared
      // tables that is never freed); only the first is read.
      if (!_filledThisRead.insert(filled->second.get()).second) {
        log->error("The record of", idText, "appears twice; only the first is read");
        return nullptr;
      }
      object = filled->second;
    } else if ((factory = _creationTable->find(idText))) {
      _lastMade.id = idText;
      _lastMade.factory = factory;
    }
    if (factory) {
      object = (*factory)(record);
      if (!object) {
        // The factory may have changed the record the id lies in: its copy is named instead.
        KEL_ASSERT(false, "The factory for " + _lastMade.id + " gave no object");
        log->error("The factory for", _lastMade.id, "gave no object; the record is skipped");
        return nullptr;
      }
    }
  }
  if (!object) {
    log->error("There is no class with the id", id.isString() ? id : Value(id.toString()), "registered.");
    return nullptr;
  }
  saved = serializableOf(*object);
  if (!saved) {
    log->error(object->getClass().text(), "does not implement deserialize!");
    return nullptr;
  }
  return object;
}

void Deserializer::stripDeserialization(const Value& data) {
  // An explicit stack: a server's record may be nested arbitrarily deep.
  std::vector<Table*> stack;
  std::unordered_set<const Table*> seen;
  if (auto t = data.tablePtr()) stack.push_back(t);
  while (!stack.empty()) {
    Table* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    t->set(kIdKey, Value());
    t->forEach([&](const Value&, const Value& v) {
      if (auto inner = v.tablePtr()) stack.push_back(inner);
    });
  }
}

}  // namespace kelmora
