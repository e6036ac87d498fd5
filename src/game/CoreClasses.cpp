/*
 * Puts the player, settings, tech tree and friend manager classes into the registry that the
 * caller passes in.
 */
#include "game/CoreClasses.h"

#include "game/Player.h"
#include "game/player/FriendManager.h"
#include "game/player/Settings.h"
#include "game/player/TechTree.h"

namespace korvane {

void registerCoreClasses(kelmora::ClassRegistry& registry) {
  registry.add<Player>();
  registry.add<Settings>();
  registry.add<TechTree>();
  registry.add<FriendManager>();
}

}  // namespace korvane
