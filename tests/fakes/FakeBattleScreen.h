#pragma once
// The ground battle's HUD as the colony map sees it, for tests without the battles: a test starts
// and ends the battle by hand, and the screen notes the touches the map controller hands it,
// taking none (as the battle HUD does) unless told to.

#include <memory>
#include <vector>

#include "game/colony/BattleScreen.h"
#include "kelmora/foundation/touches/Touch.h"

namespace korvane::fakes {

class FakeBattleScreen : public BattleScreen {
 public:
  bool isInBattle() const override { return inBattle; }
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch) override {
    touches.push_back(touch);
    return consumesTouches;
  }

  bool inBattle = false;
  bool consumesTouches = false;
  std::vector<std::shared_ptr<kelmora::Touch>> touches;
};

}  // namespace korvane::fakes
