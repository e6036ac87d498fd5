#pragma once
// The item side of a map object that tasks and workers exchange items with: the two-phase
// transfer of a slot (reserve at both ends when a job is planned, take and place on arrival) as a
// holder offers it. Holders keep one slot per item type, made on first need, and test their own
// room: a slot knows no capacity.

#include <memory>
#include <string>

namespace korvane {

class Item;
class Slot;
using ItemPtr = std::shared_ptr<Item>;
using SlotPtr = std::shared_ptr<Slot>;
// Who a keyed reservation belongs to (as a rule the worker): compared by identity only.
using SlotKey = const void*;

class ItemHolder {
 public:
  virtual ~ItemHolder() = default;

  // Room for one more of the type: its slot's places in use (held plus reserved) below capacity.
  virtual bool acceptsItem(const std::string& itemType) = 0;
  // An item of the type is held that no taker has reserved.
  virtual bool hasItem(const std::string& itemType) = 0;
  // Makes the type's slot when missing and reserves one place in it; nothing when there is no
  // room, unless the room test is skipped.
  virtual SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) = 0;
  // Reserves one unreserved item of the type for taking; nothing when there is none.
  virtual SlotPtr reserveOutputSlot(const std::string& itemType) = 0;
  // Reserves that one item for the key; nothing when its slot has no unreserved item.
  virtual SlotPtr reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) = 0;
  // Stores the item into a place reserved earlier in the slot.
  virtual void placeItem(const SlotPtr& slot, const ItemPtr& item) = 0;
  // Hands over an item reserved earlier for taking: the key's item, or without a key one that no
  // key holds. Nothing when the holder gives no items or the take finds none; callers check.
  virtual ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) = 0;
};

}  // namespace korvane
