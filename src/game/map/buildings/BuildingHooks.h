#pragma once
// Operations that only some kinds of building offer, which the colony load and the workers look
// for on whatever map object they meet: catching up the time spent away, recomputing the
// priority of its work, and taking back a worker restored from a save.

#include <map>
#include <memory>
#include <string>

#include "platform/core/Value.h"

namespace korvane {

class Peep;
class Slot;

// Advances what runs while the player is away (an expedition).
class OfflineCatchUp {
 public:
  virtual ~OfflineCatchUp() = default;
  virtual void passedTimeOffline(double seconds) = 0;
};

// Recomputes the priority of its standing work tasks (production).
class WorkPriorityRecalculation {
 public:
  virtual ~WorkPriorityRecalculation() = default;
  virtual void recalculateWorkPriority() = 0;
};

// A restored worker whose last workplace this was comes back to it.
class ReturningToWork {
 public:
  virtual ~ReturningToWork() = default;
  virtual void returningToWork(const std::shared_ptr<Peep>& peep) = 0;
};

}  // namespace korvane

namespace korvane {

// Takes over what a demolished object left: the salvaged items (item type -> slot), the demolished
// object's draw priority and its access cells, and starts as a finished building (a wreckage).
class RemainsTaker {
 public:
  virtual ~RemainsTaker() = default;
  virtual void takeRemains(const std::map<std::string, std::shared_ptr<Slot>, std::less<>>& remains, double priority,
                           const kelmora::Value& accessCells) = 0;
};

}  // namespace korvane
