#pragma once
// The colony's garage: parks the colony's vehicles in its places, charges them with the charger
// items workers deliver, and hands them to workers for their deliveries. Its places count towards
// the economy's free vehicle spots from its completion or restore until it is destroyed, and each
// vehicle parked in it or driven by a worker takes one; the spots are never saved.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/items/SlotDisplay.h"
#include "game/workers/items/SlotUtil.h"
#include "game/buildings/Garage.h"
#include "game/colony/buildings/Building.h"

namespace korvane::colony {

// Where finished vehicles wait for a garage to collect them (the car factory).
class VehicleSource {
 public:
  virtual ~VehicleSource() = default;
  // An unreserved vehicle of the type waits.
  virtual bool hasWaitingVehicle(const std::string& itemType) = 0;
  // Hands one over; nothing when none waits.
  virtual VehiclePtr takeVehicle(const std::string& itemType) = 0;
};

class Garage : public BuildingOf<korvane::Garage>, public MissingInputSource {
 public:
  static constexpr std::pair<double, double> INPUT_DISPLAY_OFFSET{0, 420};
  static constexpr std::pair<double, double> VEHICLE_DISPLAY_OFFSET{0, 210};

  using BuildingOf::BuildingOf;

  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf::loadConfig;
  // The places join the free vehicle spots; empty charger slots, the displays, deliveries; then
  // it collects vehicles waiting in car factories.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  // {"building": the building record, "input": charger slots, "vehicle_slot": the parked vehicles}.
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The places join the free spots and each parked vehicle takes one; then charging.
  void onDeserialized() override;
  // The parked vehicles go with it, giving their spots back, and its places leave the spots.
  void destroy() override;

  // --- Vehicles.
  SlotPtr getVehicleSlot() override;
  bool acceptsVehicle() override;
  SlotPtr reserveVehicleSlot() override;
  void unreserveVehicleSlot() override;
  void placeVehicle(const VehiclePtr& vehicle) override;
  // A new vehicle from a car factory: parked, and one free spot less.
  void addNewCar(const VehiclePtr& vehicle);
  bool tryToCharge(const VehiclePtr& vehicle) override;
  // Charges the parked vehicles that need it, in the order they were parked, until one cannot be.
  void tryToChargeAll();
  void updateAnimation() override;
  // Takes vehicles from the nearest car factories with waiting ones while it has room and the
  // colony a free spot.
  void collectVehicles();
  int getVehiclePlaces() const { return _vehiclePlaces; }
  const std::string& getVehicleType() const { return _vehicleType; }

  // --- Charger stock and vehicles as an item holder.
  bool acceptsItem(const std::string& itemType) override;
  bool hasItem(const std::string& itemType) override;
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string& itemType) override;
  SlotPtr reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) override;
  // A delivered charger item; then charging.
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  // The vehicle reserved under the key (a key is always given); then collecting and charging.
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override;
  const SlotUtil::CapacityMap& getInputTypes() const { return _inputTypes; }
  const SlotMap& getInput() const { return _input; }
  const SlotMap& getSlots() override { return _input; }

  bool isIndicatorNoInput() const override;
  kelmora::Value getMissingInputType() override;
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;
  // The building's remains and the charger items held; parked vehicles are no remains.
  SlotMap getRemains(std::optional<double> multiplier = std::nullopt) override;

 protected:
  void _onEnabled() override;
  void _onDisabled() override;
  // A garage plays "charging" or "idle" by its parked vehicles, never the work animation.
  void _updateAnimation() override { updateAnimation(); }

 private:
  void makeDisplays();
  void refreshDisplays();
  void fillInputTasks();
  SlotPtr slotFor(const std::string& itemType) const;

  SlotUtil::CapacityMap _inputTypes;
  SlotMap _input;
  SlotUtil::TaskMap _inputTasks;
  SlotMap _vehicleSlots;
  std::string _vehicleType;
  int _vehiclePlaces = 0;
  std::shared_ptr<SlotDisplay> _inputDisplay;
  std::shared_ptr<SlotDisplay> _vehicleDisplay;
  // Whether its places are counted in the free vehicle spots.
  bool _countsSpots = false;
};

}  // namespace korvane::colony
