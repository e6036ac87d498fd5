#pragma once
// What a saved class offers the save document.
//
// A class whose objects are written into the save derives from Object (for its class-name
// string, which tags its record as "__id" = "class <name>") and from Serializable:
//
//   class Crate : public Object, public Serializable {
//     KEL_CLASS(Crate, "korvane.game.map.objects.Crate", Object)
//    public:
//     Value serialize() override { return Value::record({{"x", _x}, {"loot", _loot}}); }
//     void deserialize(const Value& data, const Value& parent) override { _x = data["x"].asNumber(); ... }
//   };
//
// - serialize() gives a plain record (or nil for "nothing but the class"). Its values may be
//   numbers, texts, booleans, plain tables and other objects, which are written as their own
//   records; NaN is written as 0. Keep the class-name string unchanged: old saves find the class
//   by it.
// - deserialize(data, parent) receives the record with every nested record already rebuilt into
//   its object (children are restored before their parent), "__id" still among the entries, and
//   the object that holds this one (nil at the top level). Read defensively: a save may come
//   from an older version or be damaged, so a missing or mistyped entry keeps the default.
// - onDeserialized() is the second phase, run by the owner once the whole tree is restored
//   (the colony load calls it on every map object, then on the player), when references to
//   siblings can be resolved. The deserializer itself never calls it.
// - writeSaveRecord(out) may write what serialize() gives straight into the save document, entry
//   by entry (Serializer.h), for a class saved by the thousand; it answers false, writing
//   nothing, when it does not. It must set the very entries serialize() would, in its order: keep
//   both on one shared body (a template over the record it fills) and leave it out of any class
//   whose subclasses may override serialize().
// - prefetchSaveRecord() asks for the memory its writeSaveRecord reads apart from the object (its
//   lists, tables and kept texts), a few objects before the save writes it: a save of thousands
//   of objects long unread then overlaps their waits instead of taking them one after the other.
//   It changes nothing and may read only what the record reads.

#include "platform/core/Value.h"

namespace kelmora {

class SaveRecordWriter;

class Serializable {
 public:
  virtual ~Serializable() = default;
  virtual Value serialize() = 0;
  virtual void deserialize(const Value& data, const Value& parent) = 0;
  virtual void onDeserialized() {}
  virtual bool writeSaveRecord(SaveRecordWriter& /*out*/) { return false; }
  virtual void prefetchSaveRecord() const noexcept {}
};

}  // namespace kelmora
