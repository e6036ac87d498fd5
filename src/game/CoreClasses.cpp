#include "game/CoreClasses.h"

#include "game/player/FriendManager.h"
#include "game/player/TechTree.h"

namespace korvane {

void registerCoreClasses(kelmora::ClassRegistry& registry) {
  registry.add<TechTree>();
  registry.add<FriendManager>();
}

}  // namespace korvane
