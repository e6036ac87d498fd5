#pragma once
// The colony's storage building: one slot per item type ever stored here, limited twice, by a
// total number of items and by a number per type. A slot's places in use are its items plus the
// places reserved for items on their way, so two workers never count on the same room.
//
// `WarehouseOf<Base>` holds the storage rules over any storage base below the core, so the
// logistics centre, the main warehouse and the wreckage share them while each stays its own base
// class (the core tests objects against those):
//
//   class Warehouse : public WarehouseOf<korvane::Warehouse> {};
//   class Wreckage : public WarehouseOf<korvane::Wreckage> { ... };
//
// Collectables are never stored here; only the main warehouse keeps them, apart. Storing fires
// "item_placed" and reserving for taking fires "item_reserved_taking" (warehouse, slot); the
// economy recounts the stock on both. Taking fires nothing.
//
// Save record: {"building": the building's record, "slots": item type -> slot record}; the slots
// come back with their items only, since the tasks that held reservations are not saved.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/core/items/SlotDisplay.h"
#include "game/buildings/Warehouse.h"
#include "game/colony/buildings/Building.h"

namespace korvane::colony {

template <typename Base>
class WarehouseOf : public BuildingOf<Base> {
 public:
  // Where the count badges of the slots start, from the building's anchor.
  static constexpr std::pair<double, double> SLOT_DISPLAY_OFFSET{-200, 400};

  explicit WarehouseOf(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr);

  // --- Lifecycle.
  // The building's load, then `max_items` and `max_items_per_type`, each kept when absent.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf<Base>::loadConfig;
  // The building's steps, then the count badges over the slots.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The building's steps, the power test, the indicator, the slots' items counted as existing
  // and the count badges.
  void onDeserialized() override;
  void destroy() override;

  // --- Item exchange.
  bool acceptsItem(const std::string& itemType) override;
  bool hasItem(const std::string& itemType) override;
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string& itemType) override;
  SlotPtr reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) override;
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override;
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;

  // --- Queries.
  int getFreeSpaceCount(const std::string& itemType) override;
  int getNumUnreservedContent(const std::string& itemType) override;
  // Items present in all slots; reservations do not count.
  int getNumExistingContent() const;
  // Places in use over all slots: items plus places reserved for placing.
  int getNumOccupied() const;
  const SlotMap& getSlots() override { return _slots; }
  int getMaxItemsPerType() const { return _maxItemsPerType; }
  int getMaxItems() const { return _maxItems; }
  const std::shared_ptr<SlotDisplay>& getSlotDisplay() const { return _slotDisplay; }

 protected:
  // The type's slot, made when missing.
  SlotPtr slotOf(const std::string& itemType);
  SlotPtr findSlot(const std::string& itemType) const;
  // Whether the slot is this holder's slot of its type (what place and take require).
  bool ownsSlot(const SlotPtr& slot) const;
  void fire(const char* event, const SlotPtr& slot);
  // The badges and the indicator after a change of the stock.
  void stockChanged();
  // Makes (or remakes) a row of badges over the slot map at the offset.
  std::shared_ptr<SlotDisplay> makeSlotDisplay(const SlotMap& slots, std::pair<double, double> offset);
  // Item type -> slot record, and back (slots that do not read are left out).
  static kelmora::Value slotsRecord(const SlotMap& slots);
  static SlotMap slotsFromRecord(const kelmora::Value& record);

  SlotMap _slots;
  int _maxItemsPerType = korvane::Warehouse::DEFAULT_MAX_ITEMS_PER_TYPE;
  int _maxItems = korvane::Warehouse::DEFAULT_MAX_ITEMS;
  std::shared_ptr<SlotDisplay> _slotDisplay;
};

// A storage building without a territory; the shipped catalogue has no record of this kind.
class Warehouse : public WarehouseOf<korvane::Warehouse> {
 public:
  using WarehouseOf::WarehouseOf;
};

}  // namespace korvane::colony
