#pragma once
// The space game as the colony's layers and the game root see it (SpaceScreens): the battle's
// state and, as they arrive, the space game's screens. The root makes it over its battle and
// installs it in the world.

#include <memory>

#include "game/core/SpaceScreens.h"

namespace korvane {

class CombatController;

class SpaceGame : public SpaceScreens {
 public:
  explicit SpaceGame(std::weak_ptr<CombatController> combat) : _combat(std::move(combat)) {}
  bool isInCombat() const override;

 private:
  std::weak_ptr<CombatController> _combat;
};

}  // namespace korvane
