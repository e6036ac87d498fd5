#pragma once
// What the game world asks of the colony's map objects and units beyond the building bases: the
// charge of the exoskeletons an object holds in its exoskeleton slot or a worker carries, the
// hovering ship's leave, and the meals the economy's offline catch-up feeds the workers. The
// classes they apply to implement them.

#include <array>
#include <functional>
#include <string>

#include "platform/core/Value.h"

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

// A worker as the offline catch-up feeds it: its type names its food, and a missed meal is
// recorded without eating.
class OfflineEater {
 public:
  virtual ~OfflineEater() = default;
  // The worker type ("worker", "engineer", "scientist").
  virtual const std::string& getType() const = 0;
  // One meal of the fullness (0 to 1), recorded without eating.
  virtual void simulateEating(double fullness) = 0;
};

// A map object the building selector selects (buildings, unbuilt mines, alien hives): told when
// it is selected and deselected, and the tint a blink of the selection ends on.
class Selectable {
 public:
  virtual ~Selectable() = default;
  virtual void onSelected() {}
  virtual void onDeselected() {}
  // The selection HUD made a button for it: (the button, its kind of BUTTON_TYPES).
  virtual void onCreateSelectionButton(const kelmora::Value& /*button*/, const kelmora::Value& /*buttonId*/) {}
  virtual std::array<double, 4> getDefaultColor() const { return {1, 1, 1, 1}; }
};

// A large map object that a tap anywhere in a box of cells selects: {{minimum x, maximum x},
// {minimum y, maximum y}}, both ends included.
class FakeSelectable {
 public:
  using CellBox = std::array<std::array<double, 2>, 2>;
  virtual ~FakeSelectable() = default;
  virtual CellBox getFakeObjPos() const = 0;
};

// What shows the tutorial's arrow over itself when asked (a selection button that a building's
// hint points at).
class ArrowTarget {
 public:
  virtual ~ArrowTarget() = default;
  virtual void createArrowPointer() = 0;
};

// A map object other than a building that answers a tap of its own (crates).
class TapAnswering {
 public:
  virtual ~TapAnswering() = default;
  virtual void onSelect() = 0;
};

}  // namespace korvane
