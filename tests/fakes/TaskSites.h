#pragma once
// Buildings for the task and walking tests: a site and a garage whose surrounding cells (object-map
// index -> 1 reachable, 0 not), random safe cell, reachability and priority toggle the test sets;
// every item and staff operation does nothing.

#include <optional>
#include <string>

#include "fakes/InertSides.h"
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
  KOR_NO_ITEMS
  KOR_NO_VEHICLES
};

}  // namespace korvane::test
