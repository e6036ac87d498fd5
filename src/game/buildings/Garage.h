#pragma once
// Where the colony's vehicles park and charge, and where workers pick one up for deliveries.

#include "game/buildings/Building.h"

namespace korvane {

class Vehicle;
using VehiclePtr = std::shared_ptr<Vehicle>;

class Garage : public Building, public ItemHolder {
  KEL_CLASS(Garage, "korvane.game.map.buildings.Garage", Building)
  KOR_MAP_OBJECT_TYPE("garage")
 public:
  using Building::Building;

  // The slot of the garage's car type, made empty when missing.
  virtual SlotPtr getVehicleSlot() = 0;
  // Whether the car slot holds fewer cars than the garage's capacity.
  virtual bool acceptsVehicle() = 0;
  virtual SlotPtr reserveVehicleSlot() = 0;
  virtual void unreserveVehicleSlot() = 0;
  // Parks the vehicle into a place reserved earlier, then charges parked vehicles while charger
  // items last.
  virtual void placeVehicle(const VehiclePtr& vehicle) = 0;
  // Destroys one unreserved charger item to charge the vehicle; false when there is none.
  virtual bool tryToCharge(const VehiclePtr& vehicle) = 0;
  // "charging" while vehicles are parked, else "idle".
  virtual void updateAnimation() = 0;
};

}  // namespace korvane
