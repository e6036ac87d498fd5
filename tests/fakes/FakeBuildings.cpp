/*
 * Storage, main warehouse and garage behaviour for tests, layered over the inherited slot storage.
 * The main warehouse keeps collectables in a slot map of its own, and its methods first settle
 * whether a type or slot belongs there or to the base. The garage spends stored chargers on parked
 * vehicles and refreshes its animation whenever its contents change through it.
 */
#include "fakes/FakeBuildings.h"

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Exoskeleton.h"
#include "game/core/items/Vehicle.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/render/system/RenderService.h"

namespace korvane::fakes {

kelmora::platform::gfx::LayerPtr fakeLayer() { return kelmora::RenderService::instance().createLayer(); }

template <typename Base>
void FakeStorage<Base>::fire(const char* event, const SlotPtr& slot) {
  kelmora::Events::instance().fire(event, Value(sharedFrom(static_cast<kelmora::Object*>(this))), Value(slot));
}

// The body of fire is in this source file, so a further base needs its own line here to link.
template class FakeStorage<Warehouse>;
template class FakeStorage<LogisticsCenter>;
template class FakeStorage<MainWarehouse>;
template class FakeStorage<Wreckage>;

bool FakeLogisticsCenter::acceptsItem(const std::string& type) {
  return type != Exoskeleton::TYPE && FakeStorage::acceptsItem(type);
}

// --- main warehouse ------------------------------------------------------------------------------

bool FakeMainWarehouse::acceptsItem(const std::string& type) {
  if (type == Exoskeleton::TYPE || Warehouse::isItemTypeCollectable(type)) return true;
  return FakeStorage::acceptsItem(type);
}

int FakeMainWarehouse::getFreeSpaceCount(const std::string& type) {
  // The figure for collectables is fixed: it does not shrink as their slots fill.
  return Warehouse::isItemTypeCollectable(type) ? 100 : FakeStorage::getFreeSpaceCount(type);
}

bool FakeMainWarehouse::hasItem(const std::string& type) {
  if (FakeStorage::hasItem(type)) return true;
  auto it = collectablesSlots.find(type);
  return it != collectablesSlots.end() && it->second->getNumUnreservedContent() > 0;
}

SlotPtr FakeMainWarehouse::reserveInputSlot(const std::string& type, bool ignoreAcceptsCheck) {
  if (!Warehouse::isItemTypeCollectable(type)) {
    // The exoskeleton skips the accepts check here because acceptsItem above takes it without
    // asking the base.
    return FakeStorage::reserveInputSlot(type, ignoreAcceptsCheck || type == Exoskeleton::TYPE);
  }
  // A reference into the map, so the slot made on first use is stored and later reservations share
  // it.
  SlotPtr& slot = collectablesSlots[type];
  if (!slot) {
    slot = std::make_shared<Slot>();
    slot->initialize(type);
  }
  slot->reservePlacing();
  return slot;
}

SlotPtr FakeMainWarehouse::reserveOutputSlot(const std::string& type) {
  // Chosen by an existing slot, not by type: a collectable never reserved for input goes to the
  // base.
  auto it = collectablesSlots.find(type);
  if (it == collectablesSlots.end()) return FakeStorage::reserveOutputSlot(type);
  if (it->second->getNumUnreservedContent() <= 0) return nullptr;
  it->second->reserveTaking();
  return it->second;
}

bool FakeMainWarehouse::isCollectableSlot(const SlotPtr& slot) const {
  auto it = collectablesSlots.find(slot->getType());
  // Compares the slot itself, not just its type, so a base slot of the same type is still placed
  // through the base. The slot must not be null.
  return it != collectablesSlots.end() && it->second == slot;
}

void FakeMainWarehouse::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (isCollectableSlot(slot)) {
    slot->placeContent(item);
    return;
  }
  FakeStorage::placeItem(slot, item);
}

void FakeMainWarehouse::onDeserializedExoskeleton(const std::shared_ptr<Exoskeleton>& exoskeleton) {
  // Each call takes a new id, so the same exoskeleton passed twice is counted twice.
  exoskeletons[++exoskeletonId] = exoskeleton;
}

void FakeMainWarehouse::forEachExoskeletonPower(const std::function<void(double)>& visit) const {
  // Reads the storage slot's content, whereas the usable count below goes by the map filled on
  // deserializing.
  SlotPtr slot = find(Exoskeleton::TYPE);
  if (!slot) return;
  for (const auto& held : slot->getContent()) {
    if (auto exoskeleton = std::dynamic_pointer_cast<Exoskeleton>(held)) visit(exoskeleton->getPower());
  }
}

int FakeMainWarehouse::getUsableExoskeletonCount() {
  int usable = 0;
  for (const auto& [id, exoskeleton] : exoskeletons) {
    if (exoskeleton->isUsable()) ++usable;
  }
  return usable;
}

// --- garage --------------------------------------------------------------------------------------

SlotPtr FakeGarage::reserveVehicleSlot() {
  SlotPtr slot = getVehicleSlot();
  slot->reservePlacing();
  return slot;
}

void FakeGarage::placeVehicle(const VehiclePtr& vehicle) {
  getVehicleSlot()->placeContent(vehicle);
  // Goes through all parked vehicles, not just the new one, and stops at the first that finds no
  // charger. With one charger and two needy vehicles of the same charger type, the first is
  // charged and the second ends the loop.
  for (const auto& parked : getVehicleSlot()->getContent()) {
    auto car = std::dynamic_pointer_cast<Vehicle>(parked);
    if (car && car->needToCharge() && !tryToCharge(car)) break;
  }
  updateAnimation();
}

bool FakeGarage::tryToCharge(const VehiclePtr& vehicle) {
  SlotPtr chargers = find(vehicle->getChargerItemType());
  // Chargers already reserved by others do not count as available.
  if (!chargers || chargers->getNumUnreservedContent() <= 0) return false;
  // Reserved before it is taken, as for any outgoing item; the charger is used up by the charge.
  chargers->reserveTaking();
  if (auto charger = chargers->takeContent()) charger->destroy();
  vehicle->charge();
  return true;
}

void FakeBuilding::onDeserialized() {
  if (EconomyData* ledger = GameWorld::instance().getEconomy()) ledger->addCurrentBuilding(getId().asString());
}

void FakeGarage::updateAnimation() {
  animation = getVehicleSlot()->isEmpty() ? "idle" : "charging";
  // Recorded on every call, even when the animation stays the same.
  calls.record("updateAnimation", {Value(animation)});
}

ItemPtr FakeGarage::takeItem(const SlotPtr& slot, SlotKey key) {
  // An empty key takes nothing and leaves the animation and the call record untouched.
  if (!key) return nullptr;
  ItemPtr item = Holding::takeItem(slot, key);
  updateAnimation();
  return item;
}

}  // namespace korvane::fakes
