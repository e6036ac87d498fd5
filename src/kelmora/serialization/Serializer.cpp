/*
 * Converts a tree of objects and tables into new plain tables, leaving the source tables as they
 * are. convertInto() asks convert() about each entry, and convert() comes back to it for nested
 * tables and for what an object's serialize() returned. A false from convert() drops that one
 * entry and the walk goes on.
 */
#include "kelmora/serialization/Serializer.h"

#include <cmath>

#include "kelmora/log/Logging.h"
#include "kelmora/serialization/Serializable.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.serialization.Serializer");
const Value kIdKey("__id");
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

Value Serializer::convertTable(const Table& table, int depth) {
  Value out = Value::table();
  convertInto(table, depth, *out.tablePtr());
  return out;
}

void Serializer::convertInto(const Table& table, int depth, Table& out) {
  // The root has depth 0, so levels 0 to 255 are written. A table at depth 256 comes out empty,
  // and an object there keeps only its "__id".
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
      auto* saved = dynamic_cast<Serializable*>(object.get());
      if (!saved) {
        log->error(object->getClass().text(), "does not implement serialize!");
        return false;
      }
      // The record is built in place: its own entries come after the class, and an "__id" of its
      // own takes the class's place.
      out = Value::table();
      out.tablePtr()->set(kIdKey, object->getClass().text());
      Value data = saved->serialize();
      // An object counts as one level, like a table, so long chains of objects meet the same
      // limit. If serialize() gives no table, the record holds the class alone.
      if (auto t = data.tablePtr()) convertInto(*t, depth + 1, *out.tablePtr());
      return true;
    }
    case Type::Table:
      out = convertTable(*value.tablePtr(), depth + 1);
      return true;
    case Type::Number:
      // JSON has no notation for NaN.
      out = std::isnan(value.asNumber()) ? Value(0) : value;
      return true;
    case Type::Function:
      log->error("Impossible to serialize a function pointer! Key, value:", key, value);
      return false;
    default:
      out = value;
      return true;
  }
}

}  // namespace kelmora
