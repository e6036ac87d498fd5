#pragma once
// The report of what the colony produced and ate while the game was away: the produced items (a
// count above 0) in one list and the eaten ones (a count below 0) in another. Until the feature
// popups arrive it keeps the two maps it is made with and records its calls; nothing is drawn.

#include <utility>

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class SimulationPopup : public kelmora::Object, public CallLog {
  KEL_CLASS(SimulationPopup, "korvane.ui.popups.SimulationPopup", kelmora::Object)
 public:
  // Item type id -> count produced (above 0), and item type id -> count eaten (below 0).
  SimulationPopup(kelmora::Value produced, kelmora::Value eaten) : _produced(std::move(produced)), _eaten(std::move(eaten)) {
    record("new", {_produced, _eaten});
  }

  const kelmora::Value& getProduced() const { return _produced; }
  const kelmora::Value& getEaten() const { return _eaten; }

 private:
  kelmora::Value _produced;
  kelmora::Value _eaten;
};

}  // namespace korvane
