#pragma once
// What the battle and the replay recorder ask of the PvP side: whether an attack runs, and the
// hand-overs at its end. The space game's PvpBattles is the game's one; this plain form (no PvP
// battle ever runs, the hand-overs go nowhere) serves a bare world.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class PvpController : public kelmora::Object {
  KEL_CLASS(PvpController, "korvane.game.space.PvpController", kelmora::Object)
 public:
  ~PvpController() override = default;
  // Whether an attack on another player's ship is under way.
  virtual bool isInPvpBattle() const { return _inPvpBattle; }
  // The attack's battle has ended (after the battle's hand-over delay); PvP judges it.
  virtual void onCombatFinished() {}
  // A replay of a stored battle has ended.
  virtual void onReplayFinished() {}
  // The events the battle recorded, handed over when it finishes.
  virtual void setReplayEvents(const kelmora::Value& events) { (void)events; }
  // Test seam for the plain form: poses as an attack under way.
  void setInPvpBattleForTest(bool value) { _inPvpBattle = value; }

 private:
  bool _inPvpBattle = false;
};

}  // namespace korvane
