#pragma once
// The ground battle's HUD as the colony map sees it: while a battle runs, the map controller gives
// it every map touch and the building selector selects nothing. The battle library's HUD
// implements it; the game root hands it to the map controller.

#include <memory>

#include "kelmora/foundation/touches/Touch.h"

namespace korvane {

class BattleScreen {
 public:
  virtual ~BattleScreen() = default;
  virtual bool isInBattle() const = 0;
  // A map touch during the battle; true consumes it.
  virtual bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) = 0;
};

}  // namespace korvane
