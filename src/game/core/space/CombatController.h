#pragma once
// The real-time space battles; owned by the game root for the whole game. Until the combat
// arrives no battle ever runs; the back button, the ticks and the tutorial's holds are recorded.

#include <memory>
#include <optional>
#include <vector>

#include "game/core/CallLog.h"
#include "game/core/space/Ship.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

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

  // The battle's objects, indexable by position (1 is the first); empty while no battle runs.
  const std::vector<std::shared_ptr<Ship>>& getObjects() const { return _objects; }
  // The layer battle objects are drawn on; none while no battle runs.
  const kelmora::gfx::LayerPtr& getLayer() const { return _layer; }

  // --- tutorial holds ---------------------------------------------------------------------------
  // False makes pausing do nothing.
  void setCanPause(bool can) {
    record("setCanPause", {can});
    _canPause = can;
  }
  bool canPause() const { return _canPause; }
  // True stops the battle clock and blanks the HUD time.
  void setFrozenTimeLeft(bool frozen) {
    record("setFrozenTimeLeft", {frozen});
    _frozenTimeLeft = frozen;
  }
  bool isTimeLeftFrozen() const { return _frozenTimeLeft; }
  // False makes the battle ignore the player's taps.
  void setPlayerInputEnabled(bool enabled) {
    record("setPlayerInputEnabled", {enabled});
    _playerInputEnabled = enabled;
  }
  bool isPlayerInputEnabled() const { return _playerInputEnabled; }
  // A tap then counts only within |dx| + |dy| <= distance of the point; unless noMarker, a
  // fly-here marker stands there. No point clears the target.
  struct TargetPosition {
    double x = 0, y = 0, distance = 0;
    bool marker = true;
  };
  void setTargetShipPosition(std::optional<double> x, std::optional<double> y, std::optional<double> distance,
                             bool noMarker = false) {
    record("setTargetShipPosition", {x ? kelmora::Value(*x) : kelmora::Value(), y ? kelmora::Value(*y) : kelmora::Value(),
                                     distance ? kelmora::Value(*distance) : kelmora::Value(), noMarker});
    if (x && y && distance) {
      _target = TargetPosition{*x, *y, *distance, !noMarker};
    } else {
      _target.reset();
    }
  }
  const std::optional<TargetPosition>& getTargetShipPosition() const { return _target; }

  // Test seam until battles exist: poses as a running battle.
  void setInCombatForTest(bool value) { _inCombat = value; }
  // Test seam until battles exist: the running battle's objects and layer.
  void setObjectsForTest(std::vector<std::shared_ptr<Ship>> objects, kelmora::gfx::LayerPtr layer = nullptr) {
    _objects = std::move(objects);
    _layer = std::move(layer);
  }

 private:
  std::vector<std::shared_ptr<Ship>> _objects;
  kelmora::gfx::LayerPtr _layer;
  bool _canPause = true;
  bool _frozenTimeLeft = false;
  bool _playerInputEnabled = true;
  std::optional<TargetPosition> _target;
  bool _inCombat = false;
  int _updates = 0;
};

}  // namespace korvane
