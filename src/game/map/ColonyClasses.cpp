#include "game/map/ColonyClasses.h"

#include "game/map/special/CollectablesPackController.h"

namespace korvane {

void registerColonyClasses(kelmora::ClassRegistry& registry) { registry.add<CollectablesPackController>(); }

}  // namespace korvane
