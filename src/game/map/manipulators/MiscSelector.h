#pragma once
// Picks the map's other objects (crates, hives, story objects) under a tap, before the building
// selector. Until it arrives, the touches it is offered are recorded and none is taken.

#include <memory>

#include "game/CallLog.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"

namespace korvane {

class MiscSelector : public kelmora::Object, public CallLog {
  KEL_CLASS(MiscSelector, "korvane.game.map.manipulators.MiscSelector", kelmora::Object)
 public:
  // True when the tap opened or picked something.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>&) {
    record("handleTouch");
    return false;
  }
};

}  // namespace korvane
