#include "game/space/SpaceGame.h"

#include "game/space/CombatController.h"

namespace korvane {

bool SpaceGame::isInCombat() const {
  auto combat = _combat.lock();
  return combat && combat->isInCombat();
}

}  // namespace korvane
