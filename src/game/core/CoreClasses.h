#pragma once
// The saved classes of the game's core state, filed in the class registry the save loader
// builds from. The main entry calls it once, before the game controller is built.

#include "platform/core/Object.h"

namespace korvane {

void registerCoreClasses(kelmora::ClassRegistry& registry);

}  // namespace korvane
