#pragma once
// What GameController asks of the colony's map objects and units without knowing their classes:
// the materials a construction site still awaits, the charge of the exoskeletons an object holds
// or carries, a building's own re-engagement notification, and the hovering ship's leave. The
// building and worker classes implement the ones that apply to them.

#include <functional>

#include "platform/core/Value.h"

namespace korvane {

class ReengagementController;

// A construction site.
class ConstructionResourceSource {
 public:
  virtual ~ConstructionResourceSource() = default;
  // Item type id to the count still to come.
  virtual kelmora::Value getTotalConstructionResources() const = 0;
};

// A map object with an exoskeleton slot, or a worker carrying an exoskeleton.
class ExoskeletonPowerSource {
 public:
  virtual ~ExoskeletonPowerSource() = default;
  // Calls back with the power of every exoskeleton held.
  virtual void forEachExoskeletonPower(const std::function<void(double power)>& visit) const = 0;
};

// A building that may add its own local notification (an expedition centre for its returning
// expedition).
class LocalNotificationSource {
 public:
  virtual ~LocalNotificationSource() = default;
  virtual void attemptAddLocalNotification(ReengagementController& controller) = 0;
};

// The hovering ship above the colony, which leaves when the space map opens.
class FlyingAway {
 public:
  virtual ~FlyingAway() = default;
  // Plays the leave animation.
  virtual void flyAway() = 0;
};

}  // namespace korvane
