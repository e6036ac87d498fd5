#pragma once
// The weapon part: every tick, while its ship is alive and its parts are enabled, it picks a
// target (the ship's attack target first, else the last suitable object of the battle's list),
// leads it, turns toward the lead point within its firing arc and, pointing at it with its
// cooldown run out, fires a bullet or a beam. Shots are recorded for replays; during playback
// only recorded shots leave it.
//
// Record keys: range, angle (the arc, centred on the slot's angle), attack_rate, turn_rate,
// accuracy, spread_angle, shoot_sfx (a name or a list), shoot_gfx (an effect table key) and
// projectile {type "bullet" or "laser", damage, speed, lifetime, ...}. The target's catalogue
// entry gives `target_points`, offsets in its own frame tried in order (its centre without any).
// A projectile of another type fires nothing and records nothing (logged once per part); the
// turret still aims.

#include <memory>
#include <optional>

#include "game/space/ShipItem.h"
#include "platform/audio/Audio.h"

namespace korvane {

class Projectile;

class Turret : public ShipItem {
  KEL_CLASS(Turret, "korvane.game.space.Turret", ShipItem)
 public:
  struct ProjectileStats {
    double damage = 0, speed = 0, lifetime = 5;
  };
  // Turning closer than this counts as on target.
  static constexpr double ON_TARGET_ANGLE = 0.1;

  using ShipItem::ShipItem;

  void update(double deltaTime) override;
  double getDPS() const { return _attackRate * _projectileStats.damage; }
  double getRange() const { return _range; }
  double getAngleRange() const { return _angleRange; }
  double getStartAngle() const { return _startAngle; }
  double getMinAngleLimit() const { return _minAngleLimit; }
  double getMaxAngleLimit() const { return _maxAngleLimit; }
  double getTurnRate() const { return _turnRate; }
  double getAttackRate() const { return _attackRate; }
  double getAttackCooldown() const { return _attackCooldown; }
  double getAccuracy() const { return _accuracy; }
  double getSpread() const { return _spreadAffector; }
  double getProjectileSpeed() const { return _projectileStats.speed; }
  const ProjectileStats& getProjectileStats() const { return _projectileStats; }
  const kelmora::Value& getProjectileConfig() const { return _projectileCfg; }
  std::shared_ptr<Ship> getTarget() const { return _target.lock(); }
  // The aim point on the target in its own frame; none aims at its centre.
  const std::optional<Ship::Point>& getTargetOffset() const { return _targetOffset; }
  const kelmora::platform::SoundPtr& getLastShootSfx() const { return _lastShootSfx; }
  // The turret's place and heading in the world.
  Ship::Point getWorldLocation() const;
  double getWorldRotation() const;

  // Whether a target point of the object lies strictly within range and arc; sets the aim offset.
  bool _inRange(Ship& object);
  // The same from the turret's world place and arc centre (world degrees), found once per scan.
  bool _inRangeFrom(Ship& object, Ship::Point turret, double centre);
  // Where a shot meets the target moving on as it does; its location without a solution or for
  // beams.
  Ship::Point _getTargetAdvancePos(Ship& target) const;
  double _angleToTargetAdvance(Ship& target) const;
  // Turns toward the world angle by at most one step within the limits; true when on target.
  bool _rotateTowardsAngle(double angle, double deltaTime);
  // A recorded shot: no cooldown and no record.
  void _shootReplay(double x, double y, double rot, double accuracyAngle);

 protected:
  void build(const Ship::Slot& slot, std::optional<double> overallScale) override;
  void _shoot(const std::shared_ptr<Ship>& target);
  // The projectile of the description's type; none (logged once) for another type.
  std::shared_ptr<Projectile> _makeProjectile();
  void _shotEffects(double x, double y);

  std::weak_ptr<Ship> _target;
  double _range = 0, _angleRange = 0, _startAngle = 0, _minAngleLimit = 0, _maxAngleLimit = 0;
  double _turnRate = 0, _attackCooldown = 0, _attackRate = 1, _attackAnimLength = 1, _accuracy = 1;
  double _spreadAffector = 0;
  kelmora::Value _projectileCfg;
  ProjectileStats _projectileStats;
  std::optional<Ship::Point> _targetOffset;
  kelmora::platform::SoundPtr _lastShootSfx;
  bool _badProjectileTold = false;
};

}  // namespace korvane
