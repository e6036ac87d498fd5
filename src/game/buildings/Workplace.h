#pragma once
// The staff side of a building as workers and tasks use it: taking up a reserved staff place,
// leaving it, whether a worker may leave, and the cells around the building that workers stand on.

#include <memory>
#include <optional>

#include "kelmora/map/MapTypes.h"
#include "platform/core/Value.h"

namespace korvane {

class Peep;
class StaffSlot;
using PeepPtr = std::shared_ptr<Peep>;
using StaffSlotPtr = std::shared_ptr<StaffSlot>;

class Workplace {
 public:
  virtual ~Workplace() = default;

  // Puts the worker into a place reserved earlier in the staff slot and sets it to work there.
  virtual void placeStaff(const StaffSlotPtr& staffSlot, const PeepPtr& peep) = 0;
  // Takes the worker out of the staff; the caller then stops its work.
  virtual void staffLeaves(const PeepPtr& peep) = 0;
  virtual bool isPeepAllowedToLeave(const PeepPtr& peep) = 0;
  // Object-map index of each cell around the building -> 1 reachable, 0 not.
  virtual const kelmora::Value& getSurroundingCells() = 0;
  // A random reachable cell around the building within `distance` of `cell` (any reachable one
  // without a limit); nothing when there is none.
  virtual std::optional<kelmora::MapPair> getRandomSurroundingCell(std::optional<double> distance = std::nullopt,
                                                                   std::optional<kelmora::MapPair> cell = std::nullopt) = 0;
};

}  // namespace korvane
