#pragma once
// Operations that only some kinds of building offer, which the colony load and the workers look
// for on whatever map object they meet: catching up the time spent away, recomputing the
// priority of its work, and taking back a worker restored from a save.

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/Value.h"

namespace korvane {

class Peep;
class Slot;

// Finds which of many objects offer an operation (or are of a kind): a cast per object, but a
// failed one only once per concrete class, since a failed cross-cast walks the whole class tree
// and a load meets some 2,000 objects of a dozen classes. One finder serves one pass.
//
//   OfferedBy<OfflineCatchUp> offline;
//   for (const auto& object : objects) if (auto* away = offline(object.get())) ...
template <typename To>
class OfferedBy {
 public:
  template <typename From>
  To* operator()(From* object) {
    if (!object) return nullptr;
    const std::type_index type(typeid(*object));
    auto known = _offers.find(type);
    if (known != _offers.end() && !known->second) return nullptr;
    To* offered = dynamic_cast<To*>(object);
    if (known == _offers.end()) _offers.emplace(type, offered != nullptr);
    return offered;
  }

 private:
  std::unordered_map<std::type_index, bool> _offers;
};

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
