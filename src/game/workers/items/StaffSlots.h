#pragma once
// A building's staff places: how many places each worker type has (the staff record: operation
// staff, construction staff, residents or an expedition's staff, read through the building's own
// record, which this group shares), which workers stand in them or are on their way, how many
// places the player switched off, and the efficiency and happiness that result.
//
// A worker may take a place of its own type or, when those are taken, of the next lower level
// down to level 1; never a higher one. Switched-off places are charged from the highest level
// down: the scientists' places first, the workers' last; places already taken or promised are
// never charged.
//
// Not saved: the building saves the switched-off count in its own record and sets it back at load.

#include <map>
#include <memory>
#include <string>

#include "game/workers/items/StaffSlot.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class StaffSlots : public kelmora::Object {
  KEL_CLASS(StaffSlots, "korvane.game.items.StaffSlots", kelmora::Object)
 public:
  // Worker type -> its places.
  using SlotMap = std::map<std::string, StaffSlotPtr, std::less<>>;

  StaffSlots() = default;

  // One staff slot per worker type of the record (worker type -> number of places), none
  // switched off.
  void initialize(const kelmora::Value& staff);
  // As initialize gave for a record without worker types: no slots, the record held for its
  // places all the same (a building makes its group this way when first asked for it).
  void initializeWithoutPlaces(const kelmora::Value& staff);

  // A place type is found for the worker type and the group's places in use (held plus promised)
  // are below the places left switched on.
  bool acceptsStaff(const std::string& staffType) const;
  // Promises one place of the type found for the worker type and returns its slot; callers test
  // acceptsStaff first (none without a place).
  StaffSlotPtr reservePlacing(const std::string& staffType);
  // Puts the worker into the place reserved for it in the slot.
  void placeStaff(const StaffSlotPtr& slot, const PeepPtr& staff);
  // Takes the worker out of whichever place it holds; false (logged) when it holds none.
  bool removeStaff(const PeepPtr& staff);

  int getNumDisabledSlots() const { return _numDisabledSlots; }
  // At most the total.
  void setNumDisabledSlots(int num);
  // The held workers' efficiencies over all places, empty ones counting 0. A group without
  // places is never asked: its owner works at 1 then.
  double calculateEfficiency() const;
  // The held workers' happiness over the places in use, a place promised to a worker on its way
  // counting 0; 0 with none in use.
  double calculateAvarageHappiness() const;
  // Every slot's exoskeletons spend the time's power; true when any ran empty.
  bool useExoskeletonsPower(double deltaTime);
  // Switches one more place off and returns the slot it falls in; none when all are off.
  StaffSlotPtr disableOneSlot();

  StaffSlotPtr getSlotOfType(const std::string& staffType) const;
  const SlotMap& getSlots() const { return _slots; }
  int getNumOccupiedSlots() const;
  // The places of the type neither held nor promised, once the switched-off places are charged:
  // the number of workers of that type the building's work task asks for.
  int getFreeSlotsOfType(const std::string& staffType) const;
  int getTotalSlotSize() const { return _totalSlotSize; }
  // The places the staff record gives the type.
  int getNumPlaces(const std::string& staffType) const;

 private:
  // The type whose place a worker of the type gets, or empty.
  std::string findPlaceType(const std::string& staffType) const;
  // Whether the type has a slot with a place neither held nor promised.
  bool hasOpenPlace(const std::string& type) const;
  // Visits (type, slot, places) of each level that has places, from the group's highest level
  // down to 1, until the visit answers true.
  template <typename Visit>
  void forEachLevelDown(Visit&& visit) const;

  SlotMap _slots;
  kelmora::Value _staff;
  int _totalSlotSize = 0;
  int _numDisabledSlots = 0;
};

using StaffSlotsPtr = std::shared_ptr<StaffSlots>;

}  // namespace korvane
