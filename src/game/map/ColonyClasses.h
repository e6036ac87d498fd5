#pragma once
// The saved classes of the colony map, filed in the class registry the save loader builds from.
// The main entry calls it once, before the game controller is built.

#include "platform/core/Object.h"

namespace korvane {

void registerColonyClasses(kelmora::ClassRegistry& registry);

}  // namespace korvane
