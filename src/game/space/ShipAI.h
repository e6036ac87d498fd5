#pragma once
// The pilot of a ship that the player does not steer. Until the pilots arrive it gives no orders:
// its ship keeps the orders it was given and otherwise stays where it is.

#include <memory>

#include "platform/core/Object.h"

namespace korvane {

class Ship;

class ShipAI : public kelmora::Object {
  KEL_CLASS(ShipAI, "korvane.game.space.ShipAI", kelmora::Object)
 public:
  explicit ShipAI(std::weak_ptr<Ship> ship) : _ship(std::move(ship)) {}
  // One tick of the pilot, while its ship is alive and enabled.
  void update(double /*deltaTime*/) {}
  std::shared_ptr<Ship> getShip() const { return _ship.lock(); }

 private:
  std::weak_ptr<Ship> _ship;
};

}  // namespace korvane
