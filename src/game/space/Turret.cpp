/*
 * Runs a ship's weapon: it finds a target, turns towards the point where a shot would meet it, and
 * fires when aimed and recharged. Each update cools the weapon down, settles the target, and then
 * either aims at it or scans the battle for a new one. The range test has a side effect the aiming
 * relies on: it leaves in _targetOffset the target point that qualified, so it must have run last
 * for the current target. Live shots are recorded while the battle records, and _shootReplay
 * repeats a shot from given numbers.
 */
#include "game/space/Turret.h"

#include <algorithm>
#include <cmath>

#include "game/core/space/ShipInfoHelper.h"
#include "game/space/BattleEffects.h"
#include "game/space/CombatController.h"
#include "game/space/LaserProjectile.h"
#include "game/space/Projectile.h"
#include "game/space/ReplayController.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;
namespace math = kelmora::math;

namespace {
kelmora::LoggerHandle log("korvane.game.space.Turret");

constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180; }
// Missing, non-numeric, infinite and NaN values become the fallback, so they cannot spread through
// the aiming arithmetic.
double num(const Value& v, double fallback = 0) { return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback; }
}  // namespace

void Turret::build(const Ship::Slot& slot, std::optional<double> overallScale) {
  ShipItem::build(slot, overallScale);
  _range = getFinalStat("range");
  _angleRange = getFinalStat("angle");
  _startAngle = slot.angle;
  // The arc is centred on the slot's angle and measured relative to the ship: a slot at 90 with a
  // range of 120 turns between 30 and 150.
  _minAngleLimit = _startAngle - _angleRange / 2;
  _maxAngleLimit = _startAngle + _angleRange / 2;
  _attackRate = _config["attack_rate"].isNil() ? 1 : getFinalStat("attack_rate");
  // At least 1, and longer for slow weapons: a rate of 0.25 gives 4, while a rate of 2 still gives
  // 1. The test keeps a zero rate from dividing.
  _attackAnimLength = _attackRate > 0 ? std::max(1 / _attackRate, 1.0) : 1;
  _turnRate = getFinalStat("turn_rate");
  _accuracy = _config["accuracy"].isNil() ? 1 : getFinalStat("accuracy");
  _spreadAffector = ShipInfoHelper::getSpreadAngle(_config["spread_angle"], _level, _quality).value_or(0);
  _projectileCfg = _config["projectile"];
  auto stat = [&](const char* key, double fallback) {
    const Value v = ShipInfoHelper::getFinalStat(_projectileCfg[key], _level, _quality);
    return num(v, fallback);
  };
  _projectileStats = {stat("damage", 0), stat("speed", 0), stat("lifetime", 5)};
}

Ship::Point Turret::getWorldLocation() const {
  if (!prop) return {};
  const auto w = prop->worldLoc();
  return {w.x, w.y};
}

double Turret::getWorldRotation() const { return prop ? prop->worldRot() : 0; }

void Turret::update(double deltaTime) {
  ShipItem::update(deltaTime);
  auto ship = _ship.lock();
  if (!ship || !prop) return;
  // The cooldown is a charge that runs from 1 to 0 at the attack rate, not a time in seconds: at
  // rate 2 it is gone after 0.5 s.
  if (_attackCooldown > 0) _attackCooldown = std::max(0.0, _attackCooldown - deltaTime * _attackRate);

  auto target = _target.lock();
  // The ship's ordered target takes over from the turret's own choice as soon as it is alive and
  // in range; until then the turret keeps what it has.
  if (auto attack = ship->getAttackTarget(); attack && attack != target && attack->isAlive() && _inRange(*attack)) {
    target = attack;
    _target = attack;
  }
  // Tested again even if the order above was just accepted or refused, because a refused order has
  // cleared _targetOffset and this call restores it for the target that is kept.
  if (target && (!_inRange(*target) || !target->isAlive() || target->getTeam() == ship->getTeam())) {
    target.reset();
    _target.reset();
  }
  if (target) {
    // The rotation comes first in the condition, so the turret keeps tracking while it recharges.
    if (_rotateTowardsAngle(_angleToTargetAdvance(*target), deltaTime) && _attackCooldown <= 0) {
      auto battle = ship->getBattle();
      const bool playback = battle && battle->isReplay();
      // During a replay the turret still aims but does not fire by its own decision.
      if (!playback) _shoot(target);
    }
    return;
  }
  auto battle = ship->getBattle();
  if (!battle) return;
  // The turret's place and arc are the same for every object of the scan.
  const auto at = getWorldLocation();
  const double centre = ship->getRotation() + _startAngle;
  for (const auto& object : battle->getObjects()) {
    if (!object || object == ship || !object->hasWarpedIn() || !object->isAlive()) continue;
    if (object->getTeam() == ship->getTeam()) continue;
    // The scan does not stop at a match, so the last qualifying object in the battle's list
    // becomes the target. Aiming at it starts with the next update.
    if (_inRangeFrom(*object, at, centre)) _target = object;
  }
  // The scan may have moved the aim offset to an object that lost; the target's own test resets it.
  if (auto chosen = _target.lock()) _inRange(*chosen);
}

bool Turret::_inRange(Ship& object) {
  auto ship = _ship.lock();
  if (!ship || !object.prop) {
    _targetOffset.reset();
    return false;
  }
  return _inRangeFrom(object, getWorldLocation(), ship->getRotation() + _startAngle);
}

bool Turret::_inRangeFrom(Ship& object, Ship::Point turret, double centre) {
  if (!object.prop) {
    _targetOffset.reset();
    return false;
  }
  // Plain names, not a structured binding: the lambda below captures them.
  const double tx = turret.x, ty = turret.y;
  // Every target point lies within its reach of the ship's place (ships hang in the layer
  // itself): an object farther than range and reach, with a margin for rounding, is out at once.
  {
    const auto [ox, oy] = object.getPosition();
    const double limit = _range + object.getTargetPointReach() + 1;
    // Comparing squares spares the square root, and this early exit spares the trigonometry and
    // the walk over the target points for distant ships.
    if (math::pointDistSquared(tx, ty, ox, oy) > limit * limit) {
      _targetOffset.reset();
      return false;
    }
  }
  const auto at = object.prop->worldLoc();
  const double phi = rad(object.prop->worldRot());
  const double c = std::cos(phi), s = std::sin(phi);
  auto qualifies = [&](double px, double py) {
    // Turns the point from the ship's own axes into the world: for a ship at (100, 50) rotated by
    // 90 degrees, the point (10, 0) lies at (100, 60).
    const double x = at.x + px * c - py * s, y = at.y + py * c + px * s;
    // Written as a negated "less than" so that a NaN distance is refused as well.
    if (!(math::pointDist(tx, ty, x, y) < _range)) return false;
    // Both limits are exclusive, and the arc turns with the ship because centre includes the
    // ship's rotation. angleDiff is used so that an arc across the wrap-around is still measured
    // correctly.
    return std::abs(math::angleDiff(centre, math::angle(tx, ty, x, y))) < _angleRange / 2;
  };
  const Value points = object.getConfig()["target_points"];
  if (points.len() == 0) {
    // A target without target points is aimed at by its centre.
    _targetOffset.reset();
    return qualifies(0, 0);
  }
  // Value lists count from 1, and a point holds x at 1 and y at 2. The first qualifying point in
  // configured order is taken, not the nearest.
  for (std::size_t i = 1; i <= points.len(); ++i) {
    const Value p = points[static_cast<int>(i)];
    const double px = num(p[1]), py = num(p[2]);
    if (qualifies(px, py)) {
      // No offset and an offset of zero aim at the same place, so the centre is kept as the empty
      // case.
      if (px == 0 && py == 0) _targetOffset.reset();
      else _targetOffset = Ship::Point{px, py};
      return true;
    }
  }
  _targetOffset.reset();
  return false;
}

// Finds where a projectile fired now would meet the target if it keeps its velocity, by solving
// a*t*t + b*t + c = 0 for the flight time t. For a target 300 away along x, moving at 40 along y,
// and a projectile speed of 50: a = -900, b = 0, c = 90000, so t = 10 and the aim is 400 ahead.
// The projectile then covers 500, which is 50 * 10.
Ship::Point Turret::_getTargetAdvancePos(Ship& target) const {
  const auto location = target.getPosition();
  const double s = _projectileStats.speed;
  if (!(s > 0)) return location;
  const auto v = target.getVelocities();
  const auto [sx, sy] = getWorldLocation();
  const double a = v.x * v.x + v.y * v.y - s * s;
  const double tx = location.x - sx, ty = location.y - sy;
  const double b = 2 * (v.x * tx + v.y * ty), c = tx * tx + ty * ty;
  std::optional<double> t;
  // At equal speeds the quadratic term vanishes and dividing by 2 * a would blow up, so the linear
  // equation is solved instead.
  if (std::abs(a) < 0.000001) {
    if (b != 0 && -c / b > 0) t = -c / b;
  } else {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const double r = std::sqrt(disc);
      const double t1 = (-b - r) / (2 * a), t2 = (-b + r) / (2 * a);
      // The earlier meeting is preferred, and the later root is tried when the earlier is not in
      // the future. In the example above the roots are -10 and 10, so 10 is used.
      double chosen = std::min(t1, t2);
      if (!(chosen > 0)) chosen = std::max(t1, t2);
      if (chosen > 0) t = chosen;
    }
  }
  // No meeting is possible, for instance when a faster target is fleeing, so the aim falls back to
  // where it is now.
  if (!t) return location;
  return {location.x + v.x * *t, location.y + v.y * *t};
}

double Turret::_angleToTargetAdvance(Ship& target) const {
  auto point = _getTargetAdvancePos(target);
  // The offset is in the target's own axes, so it is turned by the target's present rotation
  // before it shifts the predicted position.
  if (_targetOffset && target.prop) {
    const double phi = rad(target.prop->worldRot());
    const double c = std::cos(phi), s = std::sin(phi);
    point.x += _targetOffset->x * c - _targetOffset->y * s;
    point.y += _targetOffset->y * c + _targetOffset->x * s;
  }
  const auto [x, y] = getWorldLocation();
  return math::angle(x, y, point.x, point.y);
}

bool Turret::_rotateTowardsAngle(double angle, double deltaTime) {
  if (!prop) return false;
  const double delta = math::angleDiff(getWorldRotation(), angle);
  if (std::abs(delta) <= ON_TARGET_ANGLE) return true;
  double step = _turnRate * deltaTime;
  bool onTarget = false;
  // The last step is shortened so the barrel does not overshoot. At 90 degrees per second and 0.1
  // s the step is 9: a difference of 5 is closed and reported as on target, while -20 turns by -9
  // and is not.
  if (std::abs(delta) <= step) {
    step = std::abs(delta);
    onTarget = true;
  }
  step = delta < 0 ? -step : step;
  // The difference was measured in world angles but is applied to the local rotation, which is
  // what the arc limits refer to.
  prop->setRot(math::clamp(prop->getRot() + step, _minAngleLimit, _maxAngleLimit));
  return onTarget;
}

std::shared_ptr<Projectile> Turret::_makeProjectile() {
  const std::string type = _projectileCfg["type"].asString("");
  auto self = std::static_pointer_cast<Turret>(shared_from_this());
  if (type == "bullet") return Projectile::create(_layer, _projectileCfg, self);
  if (type == "laser") return LaserProjectile::create(_layer, _projectileCfg, self);
  // The flag turns over on first use, so each turret reports a bad type once instead of on every
  // attempt to fire.
  if (!std::exchange(_badProjectileTold, true)) {
    log->error("A weapon's projectile of type", _projectileCfg["type"], "fires nothing:", _config["type"], "in slot",
               _slotNumber);
  }
  return nullptr;
}

void Turret::_shoot(const std::shared_ptr<Ship>& target) {
  auto projectile = _makeProjectile();
  if (!projectile) return;
  // Set after the projectile exists, so a weapon that could not make one does not begin to
  // recharge.
  _attackCooldown = 1;
  const auto [wx, wy] = getWorldLocation();
  const double x = math::san(wx), y = math::san(wy), rot = math::san(getWorldRotation());
  // The deviation shrinks as accuracy approaches 1, where it is zero. A draw of 0.9 with accuracy
  // 0.5 and a spread of 20 gives 0.4 * 0.5 * 20 = 4 degrees.
  const double a = math::san((kelmora::Random::next() - 0.5) * (1 - _accuracy) * _spreadAffector);
  projectile->shoot(x, y, rot + a, target);
  if (auto ship = _ship.lock()) {
    if (auto battle = ship->getBattle(); battle && battle->getReplayController()->isRecording()) {
      // Rotation and deviation are stored apart, in the order _shootReplay takes them, and are the
      // very values the live shot used.
      battle->getReplayController()->event(
          ReplayController::EVENTS::Shoot, ship->shipIndex,
          Value::list({_slotNumber, x, y, rot, a, ReplayController::stateValue(ship->getReplayState())}));
    }
  }
  _shotEffects(x, y);
}

// Repeats a shot without a target: the random deviation is passed in rather than drawn, and
// neither the cooldown nor the recording is touched.
void Turret::_shootReplay(double x, double y, double rot, double accuracyAngle) {
  auto projectile = _makeProjectile();
  if (!projectile) return;
  projectile->shoot(x, y, rot + accuracyAngle, nullptr);
  _shotEffects(x, y);
}

void Turret::_shotEffects(double x, double y) {
  const Value sfx = _config["shoot_sfx"];
  Value name = sfx;
  if (sfx.isTable() && sfx.len() > 0) {
    // A list offers one of its sounds at random, with both ends included because it counts from 1.
    // An empty list leaves a table in name, which fails the string test below and plays nothing.
    name = sfx[static_cast<int>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(sfx.len())))];
  }
  if (name.isString()) _lastShootSfx = battlefx::playAt(name, x, y);
  if (const Value key = _config["shoot_gfx"]; key.isString()) {
    battlefx::spawn(_layer, "shoot_gfx", battlefx::gfx(key.asString()), 2, x, y, 10);
  }
  if (_spine) {
    // The callback holds the turret weakly, so a turret closed during its firing animation is not
    // kept alive and simply skips the return to "idle".
    std::weak_ptr<ShipItem> weak = std::static_pointer_cast<ShipItem>(shared_from_this());
    _spine->setAnimation(
        "fire",
        [weak](kelmora::spine::SpineObject&, int, int) {
          if (auto self = weak.lock(); self && self->getSpine()) self->getSpine()->setAnimation("idle", true, 1);
          return false;
        },
        1);
    _spine->setTimescale(1, _attackAnimLength);
  }
}

}  // namespace korvane
