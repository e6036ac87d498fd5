#pragma once
// The saved classes of the colony map, filed in the class registry the save loader builds from.
// The main entry calls it once, before the game controller is built.

#include <memory>

#include "platform/core/Object.h"

namespace korvane {

class Peep;

void registerColonyClasses(kelmora::ClassRegistry& registry);

// A new worker walking the colony map's ground, taking tasks from the main task queue: how the
// colony makes its workers, the saved ones included. Before the colony map exists it walks no
// ground (a record read outside a colony).
std::shared_ptr<Peep> makeColonyPeep();

}  // namespace korvane
