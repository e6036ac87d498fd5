#pragma once
// The real-time space battles; owned by GameController for the whole game. Until the combat
// arrives no battle ever runs; the back button and the ticks are recorded.

#include <memory>

#include "game/CallLog.h"
#include "game/space/Ship.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class CombatController : public kelmora::Object, public CallLog {
  KEL_CLASS(CombatController, "game.space.CombatController", kelmora::Object)
 public:
  bool isInCombat() const { return _inCombat; }
  // Pauses the battle or closes its pause popup.
  void handleBackButton() { record("handleBackButton"); }
  void update(double /*dt*/) { ++_updates; }
  int getUpdateCount() const { return _updates; }
  // The replays arrive with the combat.
  std::shared_ptr<kelmora::Object> getReplayController() const { return nullptr; }

  struct TEAMS {
    static constexpr int PLAYER = 1;
    static constexpr int ENEMY = 2;
  };
  // A ship of the entry in the running battle (recorded; the stand-in's ship joins nothing).
  std::shared_ptr<Ship> createShip(const kelmora::Value& entry, int team) {
    record("createShip", {entry, kelmora::Value(team)});
    auto ship = std::make_shared<Ship>();
    ship->setTeamForTest(team);
    return ship;
  }

  // Test seam until battles exist: poses as a running battle.
  void setInCombatForTest(bool value) { _inCombat = value; }

 private:
  bool _inCombat = false;
  int _updates = 0;
};

}  // namespace korvane
