// The car tasks of one worker's route: taking a reserved car at a garage, bringing one to charge,
// bringing one back.
#include "game/core/items/Slot.h"
#include "game/core/items/Vehicle.h"
#include "game/buildings/Garage.h"
#include "game/buildings/Warehouse.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "platform/core/Assert.h"

namespace korvane {

namespace {
// Null when the task has no building or the building is not a garage; callers check for it.
Garage* garageOf(const Task& task) { return dynamic_cast<Garage*>(task.getBuilding().get()); }

}  // namespace

// --- taking a car --------------------------------------------------------------------------------

void UseVehicle::fulfill(const PeepPtr& peep) {
  Task::fulfill(peep);
  if (!peep) return;
  KEL_ASSERT(!peep->getCarriedItem(), "A worker takes a car while it carries something");
  if (Garage* garage = garageOf(*this)) {
    // The reservation is held under the worker's address, the same key that _cancelInProgress
    // gives back. If no car comes out, the worker's item is left alone.
    if (ItemPtr car = garage->takeItem(_slot, peep.get())) peep->setItem(car);
  }
}

void UseVehicle::_cancelInProgress(const PeepPtr& peep) {
  if (_slot) _slot->cancelTakingUniqueReservation(peep.get());
}

std::string UseVehicle::toString() const { return describeTask(*this); }

// --- charging ------------------------------------------------------------------------------------

void ChargeVehicle::fulfill(const PeepPtr& peep) {
  if (!peep) return;
  // Fetched before Task::fulfill, so the steps below use the car the worker arrived with.
  VehiclePtr car = peep->getVehicle();
  Task::fulfill(peep);
  Garage* garage = garageOf(*this);
  // The assertion also yields its condition, so without a car the worker's carried item is removed
  // and the garage is left untouched.
  if (!KEL_ASSERT(car, "A worker brings no car to charge")) {
    peep->removeItem(peep->getCarriedItem(), true);
    return;
  }
  if (!garage) return;
  // A hungry worker skips the charging attempt and leaves the car at the garage.
  if (!peep->isHungry() && garage->tryToCharge(car)) {
    // Charged on the spot: the worker drives on and the place goes back.
    garage->unreserveVehicleSlot();
  } else {
    garage->placeVehicle(car);
    peep->removeItem(car, true);
  }
}

void ChargeVehicle::_cancelInProgress(const PeepPtr&) {
  if (_slot) _slot->cancelPlacingReservation();
}

std::string ChargeVehicle::toString() const { return describeTask(*this); }

// --- bringing back -------------------------------------------------------------------------------

void ReturnVehicle::fulfill(const PeepPtr& peep) {
  if (!peep) return;
  VehiclePtr car = peep->getVehicle();
  Task::fulfill(peep);
  Garage* garage = garageOf(*this);
  // A missing slot means no place was reserved, so the car is scrapped even if the task has a
  // garage.
  if (car && garage && _slot) {
    garage->placeVehicle(car);
  } else if (car) {
    // No garage had room: scrapped here.
    peep->scrapVehicle();
    if (garage) garage->updateAnimation();
  }
  peep->removeItem(car, true);
}

void ReturnVehicle::_cancelInProgress(const PeepPtr& peep) {
  if (_slot) {
    // Mirrors fulfill: with a slot the reserved place is given back, without one the car is
    // scrapped.
    _slot->cancelPlacingReservation();
  } else {
    peep->scrapVehicle();
  }
}

bool ReturnVehicle::_shouldFinishTask(const PeepPtr& peep, bool hard) const {
  if (!peep || !peep->isAlive()) return false;
  if (peep->getCurrentTask().get() != this) return false;
  // A living worker still on this task finishes it after a soft cancel; after a hard one it does
  // so only if the building is a warehouse.
  return !hard || std::dynamic_pointer_cast<Warehouse>(getBuilding()) != nullptr;
}

std::string ReturnVehicle::toString() const { return describeTask(*this); }

}  // namespace korvane
