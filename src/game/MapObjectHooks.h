#pragma once
// What GameController asks of the colony's map objects and units beyond the building bases: the
// charge of the exoskeletons an object holds in its exoskeleton slot or a worker carries, and the
// hovering ship's leave. The classes they apply to implement them.

#include <functional>

namespace korvane {

// A map object with an exoskeleton slot, or a worker carrying an exoskeleton.
class ExoskeletonPowerSource {
 public:
  virtual ~ExoskeletonPowerSource() = default;
  // Calls back with the power of every exoskeleton held.
  virtual void forEachExoskeletonPower(const std::function<void(double power)>& visit) const = 0;
};

// The hovering ship above the colony, which leaves when the space map opens.
class FlyingAway {
 public:
  virtual ~FlyingAway() = default;
  // Plays the leave animation.
  virtual void flyAway() = 0;
};

}  // namespace korvane
