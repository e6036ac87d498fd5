/*
 * Holds the base answers: only being built unlocks techs, and slots are one shared empty map.
 */
#include "game/buildings/Building.h"

namespace korvane {

bool Building::canUnlockTech(const std::string& event, const kelmora::Args&) { return event == EVENT_BUILDING_BUILT; }

const SlotMap& Building::getSlots() { return noSlots(); }

const SlotMap& Building::noSlots() {
  static const SlotMap none;
  return none;
}

}  // namespace korvane
