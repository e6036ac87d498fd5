/*
 * Keeps a storage building's stock in a map from item type to slot, and moves items through it in
 * two steps. A worker first reserves a place or an item, which hands out the slot, and later
 * passes that slot to placeItem or takeItem, which check that it belongs to this building. Both
 * limits are tested when a place is reserved, not when the item arrives. Each placing or taking
 * then refreshes the count badges and the building's indicator through stockChanged.
 */
#include "game/colony/buildings/Warehouse.h"

#include <algorithm>

#include "game/core/items/Item.h"
#include "game/core/items/Slot.h"
#include "game/workers/items/SlotUtil.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Warehouse");
}  // namespace

template <typename Base>
WarehouseOf<Base>::WarehouseOf(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue)
    : BuildingOf<Base>(std::move(layer), std::move(taskQueue)) {}

// --- Lifecycle.

template <typename Base>
void WarehouseOf<Base>::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf<Base>::loadConfig(id, record, variation, rotation);
  // A value that is not a number leaves the default limit standing.
  if (record["max_items_per_type"].isNumber()) _maxItemsPerType = record["max_items_per_type"].asInt();
  if (record["max_items"].isNumber()) _maxItems = record["max_items"].asInt();
}

template <typename Base>
void WarehouseOf<Base>::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  BuildingOf<Base>::initializeAfterConstruction(constructionData, accessCells);
  _slotDisplay = makeSlotDisplay(_slots, SLOT_DISPLAY_OFFSET);
}

template <typename Base>
Value WarehouseOf<Base>::serialize() {
  Value out = Value::table();
  out.set("building", BuildingOf<Base>::serialize());
  out.set("slots", slotsRecord(_slots));
  return out;
}

template <typename Base>
void WarehouseOf<Base>::deserialize(const Value& data, const Value& parent) {
  BuildingOf<Base>::deserialize(data["building"], parent);
  // The base load can end with the building destroyed; its slots are then not read.
  if (this->isDestroyed()) return;
  _slots = slotsFromRecord(data["slots"]);
}

template <typename Base>
void WarehouseOf<Base>::onDeserialized() {
  if (this->isDestroyed()) return;
  BuildingOf<Base>::onDeserialized();
  this->updatePower();
  this->refresh();
  // Runs once the base steps are done, and before the badges are made, so the badges are built
  // over slots that have finished loading.
  for (const auto& [type, slot] : _slots) slot->onDeserialized();
  _slotDisplay = makeSlotDisplay(_slots, SLOT_DISPLAY_OFFSET);
}

template <typename Base>
void WarehouseOf<Base>::destroy() {
  if (this->isDestroyed()) return;
  // The badges are taken down while the building they were given as owner is still whole. The test
  // above makes a second call harmless to them.
  if (_slotDisplay) _slotDisplay->destroy();
  BuildingOf<Base>::destroy();
}

// --- Item exchange.

template <typename Base>
bool WarehouseOf<Base>::acceptsItem(const std::string& itemType) {
  if (korvane::Warehouse::isItemTypeCollectable(itemType)) return false;
  // Places reserved for items on their way count as used. With _maxItems at 10, 7 items and 3
  // reserved places refuse every type, even one that has no slot yet.
  if (getNumOccupied() >= _maxItems) return false;
  const SlotPtr slot = findSlot(itemType);
  return !slot || slot->getNumOccupiedSlots() < _maxItemsPerType;
}

template <typename Base>
bool WarehouseOf<Base>::hasItem(const std::string& itemType) {
  return getNumUnreservedContent(itemType) > 0;
}

template <typename Base>
SlotPtr WarehouseOf<Base>::reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck) {
  // With ignoreAcceptsCheck both limits and the collectable test are skipped, so the places in use
  // can rise above the maximum.
  if (!ignoreAcceptsCheck && !acceptsItem(itemType)) return nullptr;
  // The slot is made here on first use. The reading methods use findSlot instead, so asking about
  // a type adds no empty slot to the map.
  SlotPtr slot = slotOf(itemType);
  slot->reservePlacing();
  return slot;
}

template <typename Base>
SlotPtr WarehouseOf<Base>::reserveOutputSlot(const std::string& itemType) {
  const SlotPtr slot = findSlot(itemType);
  if (!slot || slot->getNumUnreservedContent() <= 0) return nullptr;
  slot->reserveTaking();
  fire(korvane::Warehouse::EVENT_ITEM_RESERVED_TAKING, slot);
  return slot;
}

template <typename Base>
SlotPtr WarehouseOf<Base>::reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) {
  if (!item) return nullptr;
  const SlotPtr slot = findSlot(item->getType());
  // The count is tested as well as the item itself, because reserveTaking names no item: the
  // wanted one may carry no key and still be needed for a plain reservation.
  if (!slot || slot->getNumUnreservedContent() <= 0) return nullptr;
  // That very item, held here and promised to no other taker.
  const Slot::Content content = item;
  if (!slot->findUnreservedUnique([&](const Slot::Content& held) { return held == content; })) return nullptr;
  // The key ties the reservation to this one item; the taker must pass the same key to takeItem to
  // get it.
  slot->reserveTakingUnique(key, content);
  fire(korvane::Warehouse::EVENT_ITEM_RESERVED_TAKING, slot);
  return slot;
}

template <typename Base>
void WarehouseOf<Base>::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  // A slot from another building or for another type changes nothing: the item stays with the
  // caller and no event goes out.
  if (!KEL_ASSERT(ownsSlot(slot) && slot->getType() == item->getType(), "an item is placed into a slot of this warehouse for its type")) {
    log->error("An item of type", item->getType(), "was not placed: the slot is not the warehouse's for that type");
    return;
  }
  slot->placeContent(item);
  // Comes before the event, so listeners find the badges and the indicator already up to date.
  stockChanged();
  fire(korvane::Warehouse::EVENT_ITEM_PLACED, slot);
}

template <typename Base>
ItemPtr WarehouseOf<Base>::takeItem(const SlotPtr& slot, SlotKey key) {
  if (!slot) return nullptr;
  if (!KEL_ASSERT(ownsSlot(slot), "an item is taken from a slot of this warehouse")) return nullptr;
  // A key redeems a reservation made by reserveOutputSlotUnique; without one, the slot itself
  // chooses what to give.
  auto content = key ? slot->takeContentUnique(key) : slot->takeContent();
  stockChanged();
  return std::dynamic_pointer_cast<Item>(content);
}

template <typename Base>
std::vector<std::shared_ptr<StockDisplay>> WarehouseOf<Base>::getSlotDisplays() {
  if (!_slotDisplay) return {};
  return {_slotDisplay};
}

// --- Queries.

template <typename Base>
int WarehouseOf<Base>::getFreeSpaceCount(const std::string& itemType) {
  if (korvane::Warehouse::isItemTypeCollectable(itemType)) return 0;
  const SlotPtr slot = findSlot(itemType);
  const int forType = _maxItemsPerType - (slot ? slot->getNumOccupiedSlots() : 0);
  // The tighter limit wins. With 5 per type and 3 in use, 2 places are left, but with 19 of 20 in
  // use overall the answer is 1. The outer max covers a stock above its limit: 12 in use of 10
  // gives 0, not -2.
  return std::max(0, std::min(forType, _maxItems - getNumOccupied()));
}

template <typename Base>
int WarehouseOf<Base>::getNumUnreservedContent(const std::string& itemType) {
  const SlotPtr slot = findSlot(itemType);
  return slot ? slot->getNumUnreservedContent() : 0;
}

template <typename Base>
int WarehouseOf<Base>::getNumExistingContent() const {
  int total = 0;
  for (const auto& [type, slot] : _slots) total += slot->getNumExistingContent();
  return total;
}

template <typename Base>
int WarehouseOf<Base>::getNumOccupied() const {
  int total = 0;
  for (const auto& [type, slot] : _slots) total += slot->getNumOccupiedSlots();
  return total;
}

// --- Helpers.

template <typename Base>
SlotPtr WarehouseOf<Base>::slotOf(const std::string& itemType) {
  return SlotUtil::slotOf(_slots, itemType);
}

template <typename Base>
SlotPtr WarehouseOf<Base>::findSlot(const std::string& itemType) const {
  auto found = _slots.find(itemType);
  return found == _slots.end() ? nullptr : found->second;
}

template <typename Base>
bool WarehouseOf<Base>::ownsSlot(const SlotPtr& slot) const {
  // Compares the slot object, not just its type, so another building's slot for the same type
  // fails, as does a slot handed out before deserialize replaced the map.
  return slot && findSlot(slot->getType()) == slot;
}

template <typename Base>
void WarehouseOf<Base>::fire(const char* event, const SlotPtr& slot) {
  kelmora::Events::instance().fire(event, Value(kelmora::sharedFrom(static_cast<kelmora::Object*>(this))), Value(slot));
}

template <typename Base>
void WarehouseOf<Base>::stockChanged() {
  // The stock can change before the badges have been made, hence the test.
  if (_slotDisplay) _slotDisplay->refresh();
  this->refresh();
}

template <typename Base>
std::shared_ptr<SlotDisplay> WarehouseOf<Base>::makeSlotDisplay(const SlotMap& slots, std::pair<double, double> offset) {
  auto display = std::make_shared<SlotDisplay>();
  // The base class depends on the template parameter, so its inherited members need this-> to be
  // found.
  auto owner = std::dynamic_pointer_cast<kelmora::GameObject>(this->self());
  display->initialize(this->_layer, owner, slots, offset);
  return display;
}

template <typename Base>
Value WarehouseOf<Base>::slotsRecord(const SlotMap& slots) {
  Value record = Value::table();
  for (const auto& [type, slot] : slots) record.set(type, Value(slot));
  return record;
}

template <typename Base>
SlotMap WarehouseOf<Base>::slotsFromRecord(const Value& record) {
  SlotMap out;
  if (const auto* table = record.tablePtr()) {
    table->forEach([&](const Value& type, const Value& saved) {
      auto slot = saved.as<Slot>();
      // The key must equal the slot's own type because ownsSlot looks a slot up by that type: a
      // slot for "iron" stored under "wood" could never be placed into or taken from. Only the
      // entry at fault is dropped, and the rest still load.
      if (!type.isString() || !slot || slot->getType() != type.asString()) {
        log->warn("A saved warehouse slot that does not read is left out:", type);
        return;
      }
      out[type.asString()] = slot;
    });
  }
  return out;
}

// The template's bodies live in this source file, so each storage base needs its line here; a new
// one without it would fail to link.
template class WarehouseOf<korvane::Warehouse>;
template class WarehouseOf<korvane::LogisticsCenter>;
template class WarehouseOf<korvane::MainWarehouse>;
template class WarehouseOf<korvane::Wreckage>;

}  // namespace korvane::colony
