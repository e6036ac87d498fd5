/*
 * Moves each finished vehicle on: a garage is tried first, and the output slot of its type keeps
 * it only when none has room, until takeVehicle hands it out. Both ways end by redrawing the
 * output display and refreshing the building, so what is shown follows the slots.
 */
#include "game/colony/buildings/CarFactory.h"

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/items/Slot.h"
#include "game/workers/items/SlotUtil.h"
#include "game/core/items/SlotDisplay.h"
#include "game/core/items/Vehicle.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
// The first garage in registry order with room, while the colony has a free vehicle spot.
std::shared_ptr<Garage> garageWithRoom() {
  auto& game = GameWorld::instance();
  EconomyData* ledger = game.getEconomy();
  if (!ledger || ledger->getFreeVehicleSpots() <= 0) return nullptr;
  for (const auto& object : game.getMapObjects()) {
    auto garage = std::dynamic_pointer_cast<Garage>(object);
    if (garage && !garage->isDestroyed() && garage->acceptsVehicle()) return garage;
  }
  return nullptr;
}
}  // namespace

void CarFactory::_moveToOutput(const ItemPtr& item) {
  const std::string type = item->getType();
  SlotPtr& slot = SlotUtil::slotOf(_output, type);
  auto vehicle = std::dynamic_pointer_cast<Vehicle>(item);
  // An item that is no Vehicle skips the garage search and goes to the output.
  auto garage = vehicle ? garageWithRoom() : nullptr;
  if (garage) {
    garage->addNewCar(vehicle);
  } else {
    slot->reservePlacing();
    slot->placeContent(item);
  }
  _refreshSlotDisplay(_outputSlotDisplay);
  refresh();
  // Counted and announced wherever the vehicle went, since it is produced either way.
  ++_numProducedItems;
  kelmora::Args args;
  args.emplace_back(self());
  args.emplace_back(type);
  kelmora::Events::instance().fire(EVENT_ITEM_PRODUCED, args);
  _fillOutputTasks();
}

VehiclePtr CarFactory::takeVehicle(const std::string& itemType) {
  SlotPtr slot = reserveOutputSlot(itemType);
  // Nothing was reserved, so the slots are unchanged and need no redraw.
  if (!slot) return nullptr;
  auto vehicle = std::dynamic_pointer_cast<Vehicle>(slot->takeContent());
  _refreshSlotDisplay(_outputSlotDisplay);
  refresh();
  return vehicle;
}

SlotMap CarFactory::getRemains(std::optional<double> multiplier) {
  SlotMap remains = BuildingOf<korvane::ProductionBuilding>::getRemains(multiplier);
  getInputRemains(remains);
  return remains;
}

}  // namespace korvane::colony
