#pragma once
// Buildings for the task and walking tests: a site and a garage whose surrounding cells (object-map
// index -> 1 reachable, 0 not), random safe cell, reachability and priority toggle the test sets;
// every item and staff operation does nothing.

#include <optional>
#include <string>

#include "game/buildings/Building.h"
#include "game/buildings/Garage.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Value.h"

namespace korvane::test {

#define KOR_FAKE_STAFF_SIDE                                                                            \
  void placeStaff(const StaffSlotPtr&, const PeepPtr&) override {}                                   \
  void staffLeaves(const PeepPtr&) override {}                                                       \
  const kelmora::Value& getSurroundingCells() override { return cells; }                                      \
  std::optional<kelmora::MapPair> getRandomSurroundingCell(std::optional<double>, std::optional<kelmora::MapPair>) override { \
    return randomCell;                                                                               \
  }                                                                                                  \
  kelmora::Value cells = kelmora::Value::table();                                                                      \
  std::optional<kelmora::MapPair> randomCell;

// A building whose surrounding cells, random safe cell, reachability and priority toggle the
// test sets.
struct Site : Building {
  using Building::Building;
  KOR_FAKE_STAFF_SIDE
  bool isReachable() const override { return reachable; }
  bool isPrioritized() const override { return prioritized; }
  bool reachable = true;
  bool prioritized = false;
};

struct ParkingGarage : Garage {
  using Garage::Garage;
  KOR_FAKE_STAFF_SIDE
  bool acceptsItem(const std::string&) override { return false; }
  bool hasItem(const std::string&) override { return false; }
  SlotPtr reserveInputSlot(const std::string&, bool) override { return nullptr; }
  SlotPtr reserveOutputSlot(const std::string&) override { return nullptr; }
  SlotPtr reserveOutputSlotUnique(SlotKey, const ItemPtr&) override { return nullptr; }
  void placeItem(const SlotPtr&, const ItemPtr&) override {}
  ItemPtr takeItem(const SlotPtr&, SlotKey) override { return nullptr; }
  SlotPtr getVehicleSlot() override { return nullptr; }
  bool acceptsVehicle() override { return false; }
  SlotPtr reserveVehicleSlot() override { return nullptr; }
  void unreserveVehicleSlot() override {}
  void placeVehicle(const VehiclePtr&) override {}
  bool tryToCharge(const VehiclePtr&) override { return false; }
  void updateAnimation() override {}
};

}  // namespace korvane::test
