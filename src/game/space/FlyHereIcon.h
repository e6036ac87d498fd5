#pragma once
// The tutorial's fly-here marker in a battle: it stands at a point, waits for one ship and, once
// that ship is within its distance of the point in a straight line, fires "reached_position" with
// itself and removes itself. It registers itself as a misc object of the battle, which updates
// it. Its look is the move marker's, kept at a steady size on screen.

#include <memory>

#include "game/core/Updatable.h"
#include "kelmora/map/GameObject.h"

namespace korvane {

class CombatController;
class Ship;

class FlyHereIcon : public kelmora::GameObject, public Updatable {
  KEL_CLASS(FlyHereIcon, "game.space.FlyHereIcon", kelmora::GameObject)
 public:
  static constexpr const char* EVENT_REACHED = "reached_position";
  // Built and registered with the battle.
  static std::shared_ptr<FlyHereIcon> create(const std::shared_ptr<CombatController>& battle);

  explicit FlyHereIcon(kelmora::platform::gfx::LayerPtr layer);
  void setTargetShip(const std::shared_ptr<Ship>& ship) { _ship = ship; }
  void setTargetPosition(double x, double y);
  void setTargetDistance(double distance) { _distance = distance; }
  double getTargetDistance() const { return _distance; }
  void update(double deltaTime) override;
  void destroy() override;

 private:
  std::weak_ptr<CombatController> _battle;
  std::weak_ptr<Ship> _ship;
  double _x = 0, _y = 0, _distance = 0;
};

}  // namespace korvane
