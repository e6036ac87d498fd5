#pragma once
// The pilot of a computer-controlled ship or station. It only steers: about once a second it
// revises its state and gives its ship one order, a move to a point or a turn in place. It never
// fires (the turrets choose and fire by themselves); its own target is for steering only.
//
// At creation it studies the ship's turrets once: the preferred angle is the bearing, relative to
// the heading, at which the turrets together deal the most damage per second (the middle of the
// longest run of such bearings, sampled every 10 degrees), and the preferred range 0.9 times the
// longest turret range over that run. Attacking, it keeps its target at that bearing and about
// that range away; a side-facing ship (angle size above 30 and below 120) keeps a fifth of its
// top speed as its minimum speed.
//
// States, counted in orders: a station is Idle; any other ship starts Attacking, retreats after
// at least 20 orders when its shield is below 0.1 of a non-zero maximum or it lost health since
// the last order (for health alone only 7.5 orders), and attacks again after 15 orders or once
// its shield is back to 0.9. A retreat is the sum of pushes away from every enemy and from the
// fighting area's edges; an attack move is swung about the ship, 10 degrees more each try and
// alternating, until no station blocks its straight path.
//
// Draws (the order interval's factor, the target's coin flip, the whole circle's side) come from
// the game's seeded Random, so a battle run twice from one seed gives the same orders.

#include <memory>
#include <optional>
#include <vector>

#include "game/space/Ship.h"
#include "platform/core/Object.h"

namespace kelmora {
class DebugLine;
}

namespace korvane {

class ShipAI : public kelmora::Object {
  KEL_CLASS(ShipAI, "korvane.game.space.ShipAI", kelmora::Object)
 public:
  static constexpr double TIME_BETWEEN_ORDERS = 1;
  static constexpr double BOUNDS_PUSH_POWER = 4000;
  static constexpr double BOUNDS_AFFECT_DISTANCE = 1500;
  static constexpr double ATTACKING_MIN_TIME = 20;
  static constexpr double RETREATING_MAX_TIME = 15;
  enum class State { None = 0, Idle = 1, Attacking = 2, Retreating = 3 };
  // Lines to the target, the move point and each detour candidate.
  static inline bool DEBUG_LINES = false;

  // One turret as the study sees it: arc centre relative to the heading, arc width, damage per
  // second and range.
  struct Arc {
    double start = 0, width = 0, dps = 0, range = 0;
  };
  // What the study settles: the preferred angle (none when every bearing deals the most, the
  // whole circle) and the longest range over the chosen bearings.
  struct Study {
    std::optional<double> angle;
    double range = 0;
  };
  static Study studyArcs(const std::vector<Arc>& arcs);

  // Studies the ship's turrets at once (and gives a side-facing ship its minimum speed).
  explicit ShipAI(const std::shared_ptr<Ship>& ship);
  ~ShipAI() override;

  // One battle step; the ship calls it while it has warped in, is enabled and alive.
  void update(double deltaTime);
  void resetTarget() { _target.reset(); }

  std::shared_ptr<Ship> getShip() const { return _ship.lock(); }
  std::shared_ptr<Ship> getTarget() const { return _target.lock(); }
  State getState() const { return _state; }
  int getTimeInState() const { return _timeInState; }
  const std::optional<double>& getRetreatLimit() const { return _retreatLimit; }
  double getPreferredAngle() const { return _preferredAngle; }
  double getPreferredRange() const { return _preferredRange; }
  double getOrderTimer() const { return _orderTimer; }
  bool hasNoRetreat() const { return _noRetreat; }

  // Where a body leaving `from` at `speed` meets the target flying on; its place without a
  // positive meeting time.
  static Ship::Point leadPoint(Ship::Point from, double speed, Ship::Point target, Ship::Point velocity);

 protected:
  // Removes the debug lines.
  void onDestroy() override;

 private:
  void setUp(Ship& ship);
  void reviseState(Ship& ship);
  void giveOrder(Ship& ship);
  void chooseTarget(Ship& ship);
  void attack(Ship& ship, Ship& target);
  void retreat(Ship& ship);
  // The move point swung about the ship until no station blocks the way.
  Ship::Point aroundStations(Ship& ship, Ship::Point point);
  void drawLine(std::size_t index, Ship::Point from, Ship::Point to);

  std::weak_ptr<Ship> _ship;
  std::weak_ptr<Ship> _target;
  double _orderTimer = 0;
  double _preferredAngle = 0;
  double _preferredRange = 0;
  State _state = State::Attacking;
  int _timeInState = 0;
  std::optional<double> _retreatLimit;
  double _healthAtLastOrder = 0;
  bool _noRetreat = false;
  std::vector<std::shared_ptr<kelmora::DebugLine>> _debugLines;
};

}  // namespace korvane
