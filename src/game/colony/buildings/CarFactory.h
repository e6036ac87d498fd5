#pragma once
// The car factory: produces vehicles as a production building produces items, staffed, powered
// and fed by deliveries, but workers never carry its products: each finished vehicle goes straight
// to the first garage in the map-object registry that has room while the colony has a free vehicle
// spot, and otherwise waits in the output until a garage collects it.

#include <optional>
#include <string>

#include "game/buildings/MapObjectType.h"
#include "game/colony/buildings/Garage.h"
#include "game/colony/buildings/ProductionBuilding.h"

namespace korvane::colony {

class CarFactory : public ProductionBuilding, public VehicleSource {
  KEL_CLASS(CarFactory, "korvane.game.map.buildings.CarFactory", korvane::ProductionBuilding)
  KOR_MAP_OBJECT_TYPE("car_factory")
 public:
  using ProductionBuilding::ProductionBuilding;

  bool hasWaitingVehicle(const std::string& itemType) override { return hasItem(itemType); }
  // Reserves and takes one waiting vehicle of the type.
  VehiclePtr takeVehicle(const std::string& itemType) override;
  // Only a finished factory unlocks its technology, never a vehicle made.
  bool canUnlockTech(const std::string& event, const kelmora::Args& args) override {
    return korvane::Building::canUnlockTech(event, args);
  }
  // The building's remains and its input items; the waiting vehicles are no remains.
  SlotMap getRemains(std::optional<double> multiplier = std::nullopt) override;

 protected:
  // A finished vehicle: into a garage with room while a spot is free, else into the output.
  void _moveToOutput(const ItemPtr& item) override;
  // Workers never carry vehicles out.
  void _fillOutputTasks() override {}
};

}  // namespace korvane::colony
