#pragma once
// The combat state a ground battle keeps on each participant (a worker holding a weapon) in the
// participant's field battleModule. Until the battles arrive it only names its unit; the battle
// attaches and drops it.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "platform/core/Object.h"

namespace korvane {

class BattleModule : public kelmora::Object {
  KEL_CLASS(BattleModule, "korvane.game.battle.BattleModule", kelmora::Object)
 public:
  void initialize(const std::shared_ptr<kelmora::GameObject>& unit) { _unit = unit; }
  std::shared_ptr<kelmora::GameObject> getUnit() const { return _unit.lock(); }

 private:
  std::weak_ptr<kelmora::GameObject> _unit;
};

}  // namespace korvane
