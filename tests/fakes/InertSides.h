#pragma once
// The sides of a building that a test fake leaves inert, as one line in its class: every pure
// item operation answers nothing (KOR_NO_ITEMS), a garage parks and charges nothing
// (KOR_NO_VEHICLES). Header-only, needing only the building bases.

#include <string>

#include "game/buildings/Building.h"
#include "game/buildings/Garage.h"

#define KOR_NO_ITEMS                                                                      \
  bool acceptsItem(const std::string&) override { return false; }                         \
  bool hasItem(const std::string&) override { return false; }                             \
  SlotPtr reserveInputSlot(const std::string&, bool) override { return nullptr; }         \
  SlotPtr reserveOutputSlot(const std::string&) override { return nullptr; }              \
  SlotPtr reserveOutputSlotUnique(SlotKey, const ItemPtr&) override { return nullptr; }   \
  void placeItem(const SlotPtr&, const ItemPtr&) override {}                              \
  ItemPtr takeItem(const SlotPtr&, SlotKey) override { return nullptr; }

#define KOR_NO_VEHICLES                                                \
  SlotPtr getVehicleSlot() override { return nullptr; }                \
  bool acceptsVehicle() override { return false; }                     \
  SlotPtr reserveVehicleSlot() override { return nullptr; }            \
  void unreserveVehicleSlot() override {}                              \
  void placeVehicle(const VehiclePtr&) override {}                     \
  bool tryToCharge(const VehiclePtr&) override { return false; }       \
  void updateAnimation() override {}
