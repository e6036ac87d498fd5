#pragma once
// The container for the items of one type that a building or a production buffer holds (a staff
// slot holds workers). Every move between holders goes through two slots in two phases: planning
// a worker's job reserves at both ends, arrival takes from one slot and places into the other. The
// counts (held, promised to takers, promised room) let many workers plan at once without two of
// them counting on the same item or place. A slot knows no capacity: its holder compares the
// counts against its own limits.
//
// The protocol is the callers' to keep (reserve before place or take; cancel what a job gives up);
// a break is a programming error that assertions catch in debug builds, after which a release
// build goes on: a take that finds no item gives nothing, and callers check.
//
// Saved as "korvane.game.items.Slot": the type, the count and, when the items write records of
// their own, the items. Reservations are not saved: the tasks holding them are not either.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/buildings/ItemHolder.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class Slot : public kelmora::Object, public kelmora::Serializable {
  KEL_CLASS(Slot, "korvane.game.items.Slot", kelmora::Object)
 public:
  using Content = kelmora::ObjectPtr;
  using Match = std::function<bool(const Content&)>;

  // The most items of one type that a stored record may make: more than any holder has room for
  // is a damaged record, and making that many items would hang the load.
  static constexpr int MAX_LOADED_CONTENT = 100000;

  Slot() = default;

  // An empty slot of the type. The save reader makes slots without a type; deserialize sets it.
  virtual void initialize(const std::string& contentType);

  kelmora::Value serialize() override;
  // A slot's record (not a kind's of its own) written straight into the save.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // Reports each held item to the ledger and finishes the items' own loading.
  void onDeserialized() override;

  void reservePlacing() { ++_reservedPlacing; }
  void reserveTaking() { ++_reservedTaking; }
  // The item (picked with findUnreservedUnique) under the key, plus one taking reservation.
  void reserveTakingUnique(SlotKey key, const Content& content);

  // Whether the content is of the slot's type.
  virtual bool acceptsContent(const Content& content) const;
  // Uses up a placing reservation and appends the content.
  virtual void placeContent(const Content& content);
  // Uses up a taking reservation: without keyed reservations the most recently placed item, with
  // them the oldest item no key holds.
  Content takeContent();
  // Uses up a taking reservation and hands over the key's item.
  Content takeContentUnique(SlotKey key);

  bool isEmpty() const { return _content.empty(); }
  bool isOccupied() const { return !_content.empty() || _reservedPlacing > 0; }
  // The held list itself, oldest first; callers read it and never change it.
  const std::vector<Content>& getContent() const { return _content; }
  int getNumOccupiedSlots() const { return getNumExistingContent() + _reservedPlacing; }
  int getNumUnreservedContent() const { return getNumExistingContent() - _reservedTaking; }
  int getNumExistingContent() const { return static_cast<int>(_content.size()); }
  int getNumReservedContent() const { return _reservedPlacing; }
  int getNumReservedTaking() const { return _reservedTaking; }

  // Takes every item and destroys it (counted as consumed); requires no reservation.
  void consumeAllContent();
  // The same, but the items are dropped without being counted.
  void clearAllContent();
  // Drops the num most recently placed items without counting them.
  void clearNumContent(int num);

  void cancelPlacingReservation() { --_reservedPlacing; }
  void cancelTakingReservation() { --_reservedTaking; }
  void cancelTakingUniqueReservation(SlotKey key);

  const std::string& getType() const { return _contentType; }
  // The oldest held item that no key holds and that passes the test; nothing when there is none.
  Content findUnreservedUnique(const Match& match) const;

 protected:
  bool isKeyed(const Content& content) const;
  // The body of serialize() and writeSaveRecord, for a table or the save's writer.
  template <typename Record>
  void setSlotRecord(Record& out);

  std::string _contentType;
  std::vector<Content> _content;
  int _reservedPlacing = 0;
  int _reservedTaking = 0;
  std::map<SlotKey, Content> _reservedTakingUnique;
};

}  // namespace korvane
