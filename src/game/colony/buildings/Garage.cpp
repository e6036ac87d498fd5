/*
 * Runs a building that balances three quantities: charger items in its input slots, parked
 * vehicles in one vehicle slot, and the economy's shared count of free vehicle spots.
 * Configuration has to be loaded first, because both the construction path and the restore path
 * read the places and input types from it. Placing a vehicle, taking one out and delivering a
 * charger each lead into the charging pass, and a used charger renews the delivery tasks.
 * Collecting draws vehicles from factories one at a time, and each new one lowers the free spots,
 * which is what ends the loop.
 */
#include "game/colony/buildings/Garage.h"

#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "game/workers/items/SlotUtil.h"
#include "game/core/items/Vehicle.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Garage");

EconomyData* economy() { return GameWorld::instance().getEconomy(); }

double freeSpots() {
  EconomyData* ledger = economy();
  return ledger ? ledger->getFreeVehicleSpots() : 0;
}

// Applies a signed change to the free spots: 4 adds four, -1 takes one, and 0 does nothing.
// Without an economy the change is dropped, and freeSpots then reports 0, so nothing is collected.
void changeSpots(double delta) {
  EconomyData* ledger = economy();
  if (!ledger) return;
  if (delta > 0) ledger->increaseVehicleSpots(delta);
  if (delta < 0) ledger->decreaseVehicleSpots(-delta);
}

Value slotsRecord(const SlotMap& slots) {
  Value out = Value::table();
  for (const auto& [type, slot] : slots) out.set(type, Value(slot));
  return out;
}

// Reads back what slotsRecord wrote. Entries whose key is not a string or whose value is not a
// slot are dropped, and a record that is no table gives an empty map.
SlotMap slotsOf(const Value& record) {
  SlotMap out;
  if (const auto* table = record.tablePtr()) {
    table->forEach([&](const Value& type, const Value& slot) {
      if (auto s = slot.as<Slot>(); s && type.isString()) out[type.asString()] = s;
    });
  }
  return out;
}

// The result is a list of its own, so a caller can destroy or charge the vehicles while walking
// it. Content that is not a vehicle is left out.
std::vector<VehiclePtr> vehiclesIn(const SlotPtr& slot) {
  std::vector<VehiclePtr> out;
  if (!slot) return out;
  for (const auto& content : slot->getContent()) {
    if (auto vehicle = std::dynamic_pointer_cast<Vehicle>(content)) out.push_back(vehicle);
  }
  return out;
}
}  // namespace

void Garage::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf::loadConfig(id, record, variation, rotation);
  _vehicleType = record["item_type"].asString("");
  // A negative size counts as 0 places, and with 0 places acceptsVehicle is false even for an
  // empty slot.
  _vehiclePlaces = std::max(0, record["output_size"].asInt(0));
  _inputTypes.clear();
  if (const auto* input = record["input"].tablePtr()) {
    input->forEach([&](const Value& type, const Value& capacity) {
      if (type.isString()) _inputTypes[type.asString()] = capacity.asNumber(0);
    });
  }
  _input.clear();
  _vehicleSlots.clear();
}

void Garage::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  BuildingOf::initializeAfterConstruction(constructionData, accessCells);
  _countsSpots = true;
  changeSpots(_vehiclePlaces);
  SlotUtil::confirmInput(_input, _inputTypes);
  makeDisplays();
  _onEnabled();
  // Comes last because it needs the places already counted as free spots and the displays in place
  // to refresh.
  collectVehicles();
}

Value Garage::serialize() {
  return Value::record({{"building", BuildingOf::serialize()},
                        {"input", slotsRecord(_input)},
                        {"vehicle_slot", slotsRecord(_vehicleSlots)}});
}

void Garage::deserialize(const Value& data, const Value& parent) {
  // The building's record may be nested under "building" or be the data itself. The base may leave
  // the garage destroyed, hence the check before any slot is restored.
  BuildingOf::deserialize(data["building"].isTable() ? data["building"] : data, parent);
  if (this->isDestroyed()) return;
  _input = slotsOf(data["input"]);
  SlotUtil::confirmInput(_input, _inputTypes);
  _vehicleSlots = slotsOf(data["vehicle_slot"]);
}

void Garage::onDeserialized() {
  if (this->isDestroyed()) return;
  BuildingOf::onDeserialized();
  _countsSpots = true;
  changeSpots(_vehiclePlaces);
  for (const auto& [type, slot] : _input) slot->onDeserialized();
  for (const auto& [type, slot] : _vehicleSlots) {
    slot->onDeserialized();
    // Spots are not saved, so they are rebuilt here: with 4 places and 3 parked vehicles the count
    // rises by 4 and falls by 3, a net gain of 1.
    changeSpots(-slot->getNumExistingContent());
  }
  makeDisplays();
  tryToChargeAll();
  updateAnimation();
}

// Reverses the spot bookkeeping. With 4 places and 3 parked vehicles, three spots come back and
// four leave, which cancels the net gain of 1. The first check keeps a second call from returning
// spots twice, and _countsSpots keeps a garage that never added its places from removing them.
void Garage::destroy() {
  if (this->isDestroyed()) return;
  BuildingOf::destroy();
  for (const auto& [type, slot] : _vehicleSlots) {
    for (const auto& vehicle : vehiclesIn(slot)) {
      vehicle->destroy();
      if (_countsSpots) changeSpots(1);
    }
    slot->clearAllContent();
  }
  if (_inputDisplay) _inputDisplay->destroy();
  if (_vehicleDisplay) _vehicleDisplay->destroy();
  if (_countsSpots) changeSpots(-_vehiclePlaces);
  _countsSpots = false;
}

// --- Vehicles.

SlotPtr Garage::getVehicleSlot() {
  SlotPtr& slot = SlotUtil::slotOf(_vehicleSlots, _vehicleType);
  return slot;
}

bool Garage::acceptsVehicle() { return getVehicleSlot()->getNumOccupiedSlots() < _vehiclePlaces; }

SlotPtr Garage::reserveVehicleSlot() {
  SlotPtr slot = getVehicleSlot();
  slot->reservePlacing();
  return slot;
}

void Garage::unreserveVehicleSlot() { getVehicleSlot()->cancelPlacingReservation(); }

// Expects a place reserved beforehand through reserveVehicleSlot. It leaves the free spots alone,
// because a returning vehicle kept its spot while it was driven; only addNewCar takes a new one.
void Garage::placeVehicle(const VehiclePtr& vehicle) {
  if (!vehicle) return;
  getVehicleSlot()->placeContent(vehicle);
  if (_vehicleDisplay) _vehicleDisplay->refresh();
  tryToChargeAll();
  updateAnimation();
}

void Garage::addNewCar(const VehiclePtr& vehicle) {
  if (!vehicle) return;
  reserveVehicleSlot();
  placeVehicle(vehicle);
  changeSpots(-1);
}

// Uses up one unreserved charger of the type the vehicle asks for and returns false when there is
// none. The charger is reserved before it is taken, and the delivery tasks are filled again
// afterwards because the stock has shrunk.
bool Garage::tryToCharge(const VehiclePtr& vehicle) {
  if (!vehicle) return false;
  auto found = _input.find(vehicle->getChargerItemType());
  if (found == _input.end() || !found->second || found->second->getNumUnreservedContent() <= 0) return false;
  const SlotPtr& chargers = found->second;
  chargers->reserveTaking();
  if (auto charger = chargers->takeContent()) charger->destroy();
  vehicle->charge();
  if (_inputDisplay) _inputDisplay->refresh();
  refresh();
  fillInputTasks();
  return true;
}

void Garage::tryToChargeAll() {
  for (const auto& vehicle : vehiclesIn(getVehicleSlot())) {
    // The first vehicle that cannot be charged ends the pass, so those parked behind it wait even
    // if their own need could be met.
    if (vehicle->needToCharge() && !tryToCharge(vehicle)) return;
  }
}

void Garage::updateAnimation() {
  const std::string name = getVehicleSlot()->isEmpty() ? "idle" : "charging";
  // Returning early when the name is unchanged keeps a running animation from being restarted at
  // each arrival or departure.
  if (name == _animation) return;
  _animation = name;
  for (const auto& child : this->getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    if (!child.animated->getAnimationLength(name)) continue;
    child.animated->setAnimation(name, true);
  }
}

void Garage::collectVehicles() {
  if (!GameWorld::exists() || _vehicleType.empty()) return;
  auto& game = GameWorld::instance();
  const std::string type = _vehicleType;
  auto waiting = [type](const GameWorld::MapObjectPtr& object) {
    auto* source = dynamic_cast<VehicleSource*>(object.get());
    return source && !object->isDestroyed() && source->hasWaitingVehicle(type);
  };
  // Both limits are checked again before each vehicle, since addNewCar changes them. With 4
  // places, 2 taken and 1 free spot, one vehicle is collected and the loop ends although a place
  // is still open. When one factory runs out, the outer loop looks for the next closest.
  while (acceptsVehicle() && freeSpots() > 0) {
    auto factory = game.getClosestObject("car_factory", this->getCellWorldPos(), waiting);
    auto* source = dynamic_cast<VehicleSource*>(factory.get());
    if (!source) break;
    while (source->hasWaitingVehicle(type) && acceptsVehicle() && freeSpots() > 0) {
      VehiclePtr vehicle = source->takeVehicle(type);
      if (!vehicle) break;
      addNewCar(vehicle);
    }
  }
  refreshDisplays();
}

// --- Item holder.

SlotPtr Garage::slotFor(const std::string& itemType) const {
  if (auto found = _input.find(itemType); found != _input.end()) return found->second;
  if (auto found = _vehicleSlots.find(itemType); found != _vehicleSlots.end()) return found->second;
  return nullptr;
}

// Only configured charger types are accepted here; vehicles come in through placeVehicle instead.
bool Garage::acceptsItem(const std::string& itemType) {
  auto capacity = _inputTypes.find(itemType);
  if (capacity == _inputTypes.end()) return false;
  SlotPtr slot = slotFor(itemType);
  return !slot || slot->getNumOccupiedSlots() < capacity->second;
}

bool Garage::hasItem(const std::string& itemType) {
  SlotPtr slot = slotFor(itemType);
  return slot && slot->getNumUnreservedContent() > 0;
}

SlotPtr Garage::reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck) {
  if (!ignoreAcceptsCheck && !acceptsItem(itemType)) return nullptr;
  SlotPtr& slot = SlotUtil::slotOf(_input, itemType);
  slot->reservePlacing();
  return slot;
}

SlotPtr Garage::reserveOutputSlot(const std::string& itemType) {
  if (!hasItem(itemType)) return nullptr;
  SlotPtr slot = slotFor(itemType);
  slot->reserveTaking();
  return slot;
}

SlotPtr Garage::reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) {
  if (!item || !hasItem(item->getType())) return nullptr;
  SlotPtr slot = slotFor(item->getType());
  // The key given here must be passed to takeItem again, which uses it to find the reserved
  // vehicle.
  slot->reserveTakingUnique(key, item);
  return slot;
}

void Garage::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!slot || !item) return;
  slot->placeContent(item);
  if (_inputDisplay) _inputDisplay->refresh();
  refresh();
  tryToChargeAll();
}

ItemPtr Garage::takeItem(const SlotPtr& slot, SlotKey key) {
  if (!slot) return nullptr;
  if (!key) {
    log->error("A vehicle is taken from the garage without the taker's key");
    return nullptr;
  }
  ItemPtr item = std::dynamic_pointer_cast<Item>(slot->takeContentUnique(key));
  // Runs after the vehicle has left the slot, so the place it gave up can be filled at once. The
  // free spots do not rise, because the vehicle still counts while a worker drives it.
  collectVehicles();
  tryToChargeAll();
  updateAnimation();
  return item;
}

// One empty input type is enough to raise the indicator, even when the others are stocked.
// getMissingInputType applies the same test and names the first such type.
bool Garage::isIndicatorNoInput() const {
  if (_inputTypes.empty()) return false;
  for (const auto& [type, capacity] : _inputTypes) {
    auto found = _input.find(type);
    if (found == _input.end() || !found->second || found->second->isEmpty()) return true;
  }
  return false;
}

Value Garage::getMissingInputType() {
  for (const auto& [type, capacity] : _inputTypes) {
    auto found = _input.find(type);
    if (found == _input.end() || !found->second || found->second->isEmpty()) return Value(type);
  }
  return {};
}

std::vector<std::shared_ptr<StockDisplay>> Garage::getSlotDisplays() {
  std::vector<std::shared_ptr<StockDisplay>> out;
  if (_inputDisplay) out.push_back(_inputDisplay);
  if (_vehicleDisplay) out.push_back(_vehicleDisplay);
  return out;
}

SlotMap Garage::getRemains(std::optional<double> multiplier) {
  SlotMap remains = BuildingOf::getRemains(multiplier);
  for (const auto& [type, slot] : _input) {
    if (!slot || slot->getNumExistingContent() == 0) continue;
    SlotPtr& into = SlotUtil::slotOf(remains, type);
    for (const auto& content : slot->getContent()) {
      // Each held item is reserved and then placed, so it joins what the base already put under
      // that type: 3 from the base and 2 held make 5. The multiplier goes to the base only; held
      // chargers are added in full.
      into->reservePlacing();
      into->placeContent(content);
    }
  }
  return remains;
}

void Garage::_onEnabled() {
  BuildingOf::_onEnabled();
  fillInputTasks();
  refresh();
}

void Garage::_onDisabled() {
  BuildingOf::_onDisabled();
  if (this->_taskQueue) {
    for (const auto& [type, task] : _inputTasks) {
      if (task) this->_taskQueue->removeTask(task);
    }
  }
  // Cleared together with the queue, so the map keeps no tasks that were just withdrawn.
  // _onEnabled fills it again.
  _inputTasks.clear();
}

void Garage::makeDisplays() {
  auto self = std::dynamic_pointer_cast<kelmora::GameObject>(this->shared_from_this());
  // Each display is created once; a repeated call only refreshes it.
  if (!_inputDisplay) {
    _inputDisplay = std::make_shared<SlotDisplay>();
    _inputDisplay->initialize(this->_layer, self, _input, INPUT_DISPLAY_OFFSET);
  }
  if (!_vehicleDisplay) {
    _vehicleDisplay = std::make_shared<SlotDisplay>();
    _vehicleDisplay->initialize(this->_layer, self, _vehicleSlots, VEHICLE_DISPLAY_OFFSET);
  }
  refreshDisplays();
}

void Garage::refreshDisplays() {
  if (_vehicleDisplay) _vehicleDisplay->refresh();
  if (_inputDisplay) _inputDisplay->refresh();
  refresh();
}

void Garage::fillInputTasks() {
  // A disabled garage asks for no deliveries, which matters because tryToCharge also calls this
  // method.
  if (!_enabled || !this->_taskQueue || _inputTypes.empty()) return;
  const double maxPriority =
      kelmora::config()["priorities"]["production_input_max_priority"].asNumber(25);
  SlotUtil::fillInputTasks(std::dynamic_pointer_cast<kelmora::MapObject>(this->shared_from_this()), _inputTypes,
                           _input, _inputTasks, *this->_taskQueue, false, std::nullopt, maxPriority);
}

}  // namespace korvane::colony
