#pragma once
// A turret's bullet: it flies straight at a fixed speed from the muzzle, hits the first enemy
// object (in the battle's list order) whose collision shape it touches, and is removed on that
// hit or once its time exceeds its lifetime. Any hit uses it up, also one that a shield took
// whole or that an immune ship ignored. Shots do not home.
//
// The description is the weapon's `projectile` record: size (the collision diameter), offset
// (how far ahead of the muzzle it starts), align_to_target (the sprite turns to the flight
// direction) and layers (a layer with `color_quality` takes the colour of the turret's quality).
// A shot keeps its team when its turret or ship dies.

#include <memory>

#include "kelmora/map/GameObject.h"
#include "platform/core/Value.h"

namespace korvane {

class CombatController;
class Ship;
class Turret;

class Projectile : public kelmora::GameObject {
  KEL_CLASS(Projectile, "korvane.game.space.Projectile", kelmora::GameObject)
 public:
  static constexpr double PRIORITY = 1000;

  // Built on the layer from the description, in the turret's battle's projectile list.
  static std::shared_ptr<Projectile> create(const kelmora::platform::gfx::LayerPtr& layer,
                                            const kelmora::Value& description, const std::shared_ptr<Turret>& turret);
  Projectile(kelmora::platform::gfx::LayerPtr layer, kelmora::Value description, std::weak_ptr<Turret> turret);

  // Starts the shot at (x, y) toward rot (degrees).
  virtual void shoot(double x, double y, double rot, const std::shared_ptr<Ship>& target);
  void update(double deltaTime) override;
  // Leaves the battle's list (at its next clean-up) and removes the props; a second call does
  // nothing.
  void destroy() override;

  int getTeam() const { return _team; }
  double getTime() const { return _time; }
  double getDamage() const { return _damage; }
  double getSpeed() const { return _speed; }
  double getLifetime() const { return _lifetime; }
  double getHalfSize() const { return _halfSize; }
  std::shared_ptr<Turret> getTurret() const { return _turret.lock(); }
  bool isRemoved() const { return _removed; }

 protected:
  virtual void init();
  // The first enemy of the list that the bullet touches.
  std::shared_ptr<Ship> _checkCollisions();
  virtual void _onHit(const std::shared_ptr<Ship>& victim);
  void _leaveBattle();

  kelmora::Value _description;
  std::weak_ptr<Turret> _turret;
  std::weak_ptr<CombatController> _combatController;
  int _team = 0;
  double _speed = 0, _lifetime = 0, _damage = 0, _time = 0, _halfSize = 0, _offset = 0;
  bool _alignToTarget = false;
  double _dir = 0, _deltaX = 0, _deltaY = 0;
  bool _removed = false;
};

}  // namespace korvane
