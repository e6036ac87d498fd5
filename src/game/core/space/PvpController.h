#pragma once
// Attacks on other players' ships and their replays; owned by the game root. Until the PvP flow
// arrives no PvP battle runs; the battle's hand-overs are recorded.

#include "game/core/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class PvpController : public kelmora::Object, public CallLog {
  KEL_CLASS(PvpController, "korvane.game.space.PvpController", kelmora::Object)
 public:
  // Whether an attack on another player's ship is under way.
  bool isInPvpBattle() const { return _inPvpBattle; }
  // The attack's battle has ended (after the battle's hand-over delay); PvP judges it.
  void onCombatFinished() { record("onCombatFinished"); }
  // A replay of a stored battle has ended.
  void onReplayFinished() { record("onReplayFinished"); }
  // The events the battle recorded, handed over when it finishes.
  void setReplayEvents(const kelmora::Value& events) { record("setReplayEvents", {events}); }
  // Test seam until the PvP flow exists: poses as an attack under way.
  void setInPvpBattleForTest(bool value) { _inPvpBattle = value; }

 private:
  bool _inPvpBattle = false;
};

}  // namespace korvane
