#pragma once
// Operations that only some kinds of building offer, which the colony load and the workers look
// for on whatever map object they meet: catching up the time spent away, recomputing the
// priority of its work, and taking back a worker restored from a save.

#include <memory>

namespace korvane {

class Peep;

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
