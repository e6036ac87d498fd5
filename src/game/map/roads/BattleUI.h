#pragma once
// The ground battle's HUD. While a battle runs the map controller gives it every map touch, and
// it takes none, so the map does nothing during a battle. Until the HUD arrives, start and
// finish only switch the in-battle state (recorded).

#include <memory>

#include "game/CallLog.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class BattleUI : public kelmora::Object, public CallLog {
  KEL_CLASS(BattleUI, "korvane.game.map.roads.BattleUI", kelmora::Object)
 public:
  void start(const kelmora::Value& hive) {
    record("start", {hive});
    _inBattle = true;
  }
  void finish(bool victory) {
    record("finish", {victory});
    _inBattle = false;
  }
  bool isInBattle() const { return _inBattle; }
  // The map takes no touch during a battle.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>&) {
    record("handleTouch");
    return false;
  }

 private:
  bool _inBattle = false;
};

}  // namespace korvane
