#pragma once
// Turns plain records (a decoded save) back into objects, filling existing ones or creating
// new ones.
//
// A table carrying "__id" is an object record. Its object is taken from the fill table when the
// id is there, else made by the creation table (the one class registry, ClassRegistry in
// Object.h: a class made without arguments, or a factory that receives the raw record). Its
// entries are read first, with the object as their parent, so nested records are rebuilt before
// it; then the object's deserialize(data, parent) runs with the converted entries ("__id" still
// among them) and the parent of the table being read. An object of the fill table is filled from
// its first record only; a second record of it in the same tree is logged and left out. A record
// whose id is registered nowhere is logged ("There is no class with the id ... registered.") and
// left out; its siblings are still read. Tables without "__id" are read as
// plain tables with the same parent. The top level is read with the init order (those keys
// first, in list order) and no parent.
//
// Input is outside data: a value of the wrong kind is copied or skipped, never trusted, and
// nesting deeper than kMaxDepth is cut with an error line.

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class Logger;
class Serializable;

class Deserializer : public Object {
  KEL_CLASS(Deserializer, "kelmora.serialization.Deserializer", Object)
 public:
  static constexpr int kMaxDepth = 256;

  // Text keys map an "__id" to the object to fill; any other key (a list of objects) files the
  // object under its own class's "__id" text.
  void setFillTable(const Value& fillTable);
  // The classes it can create: the loaders' one registry (ClassRegistry::global()) unless a
  // table of its own is set here.
  void setCreationTable(ClassRegistry creationTable);
  // Top-level keys read first, in this order; nil for none.
  void setInitOrder(const Value& initOrder);
  // Rebuilds a whole serialised table and gives the rebuilt table.
  Value deserialize(const Value& data);
  // The same for a table the caller gives away (a freshly decoded document): its tables that no
  // one else holds become the rebuilt ones in place instead of being copied (with an init order,
  // all but the top level). The result is the same as the copying read's.
  Value deserialize(Value&& data);

  // Removes every "__id" entry from the table and every table inside it, in place.
  static void stripDeserialization(const Value& data);

  static Logger& logger();

 private:
  Value readTable(const Table& table, const Value& order, const Value& parent, int depth);
  // Reads one entry; false when it is to be left out.
  bool readEntry(const Value& value, const Value& parent, int depth, Value& out);
  // The object a record with this id stands for (with its Serializable side), or null, logged,
  // when the record is to be left out.
  ObjectPtr objectFor(const Value& id, const Value& record, Serializable*& saved);
  // readEntry in place, for a value held by a table this read owns alone.
  bool takeEntry(Value& slot, const Value& parent, int depth);
  // readTable in place (no init order) for a table this read owns alone.
  void takeTable(Value& table, const Value& parent, int depth);
  // The top level's read with the init order, for a table this read owns alone.
  void takeInOrder(Value& table, const Table& order);
  static bool listsEachKeyOnce(const Table& order);

  std::unordered_map<std::string, ObjectPtr> _fillTable;
  std::shared_ptr<const ClassRegistry> _ownCreationTable;
  const ClassRegistry* _creationTable = &ClassRegistry::global();
  Value _initOrder;
  std::unordered_set<const Object*> _filledThisRead;
  // The class this read made last and its factory (none at the start of a read).
  struct LastMade {
    std::string id;
    const ClassRegistry::Factory* factory = nullptr;
  };
  LastMade _lastMade;
};

}  // namespace kelmora
