#pragma once
// The report of what the colony produced and ate while the game was away: the produced items (a
// count above 0) in one list and the eaten ones (a count below 0) in another. Until the feature
// popups arrive it is a stand-in window that keeps the two maps it is made with.

#include <utility>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class SimulationPopup : public kelmora::Object, public StandInPopup {
  KEL_CLASS(SimulationPopup, "korvane.ui.popups.SimulationPopup", kelmora::Object)
 public:
  // Item type id -> count produced (above 0), and item type id -> count eaten (below 0).
  SimulationPopup(kelmora::Value produced, kelmora::Value eaten)
      : StandInPopup("SimulationPopup", kelmora::Value::list({produced, eaten})),
        _produced(std::move(produced)),
        _eaten(std::move(eaten)) {}

  const kelmora::Value& getProduced() const { return _produced; }
  const kelmora::Value& getEaten() const { return _eaten; }

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }

 private:
  kelmora::Value _produced;
  kelmora::Value _eaten;
};

}  // namespace korvane
