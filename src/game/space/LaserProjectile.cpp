/*
 * Drives a beam whose prop hangs on its turret's prop, so place and direction come from the turret
 * and only length and width are worked out here. shoot attaches the prop and starts the widening;
 * update then casts the ray, hands a hit to _onBeamHit and stretches the children to the distance
 * found. Once the lifetime is over, update starts a fade whose end calls the base class's destroy.
 * The turret is held weakly and looked up again on each tick.
 */
#include "game/space/LaserProjectile.h"

#include <cmath>

#include "game/space/BattleEffects.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "game/space/Turret.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/render/particles/Particle.h"

namespace korvane {

using kelmora::Value;
namespace math = kelmora::math;

namespace {
constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180; }

// One effect description with the table entry's own layers and the one layer of its quality.
Value withQualityLayer(const Value& entry, const char* colours, const Value& quality) {
  // The layers are collected in a new table, so the entry's own list isn't extended. Two own
  // layers and a match for the quality give three; without a match the result has just the two.
  Value layers = Value::table();
  int n = 0;
  const Value own = entry["layers"];
  for (std::size_t i = 1; i <= own.len(); ++i) layers.set(++n, own[static_cast<int>(i)]);
  if (const Value extra = entry[colours][quality]; extra.isTable()) layers.set(++n, extra);
  return Value::record({{"layers", layers}});
}
}  // namespace

std::shared_ptr<LaserProjectile> LaserProjectile::create(const kelmora::platform::gfx::LayerPtr& layer,
                                                         const Value& description, const std::shared_ptr<Turret>& turret) {
  auto beam = std::make_shared<LaserProjectile>(layer, description, turret);
  beam->init();
  return beam;
}

void LaserProjectile::shoot(double, double, double, const std::shared_ptr<Ship>&) {
  auto turret = _turret.lock();
  if (!prop || !turret || !turret->prop) return;
  prop->setParent(turret->prop);
  // From here on locations are in the turret's space: (_offset, 0) lies on the turret's own x axis
  // and turns with it.
  prop->setLoc(_offset, 0);
  prop->setScl(1, 0);
  prop->seekScl(1, 1, 0.2, kelmora::platform::gfx::Ease::SoftEaseIn);
  if (auto animation = getFrameAnimation("laser")) animation->setAnimation("shoot", false);
  auto muzzle = battlefx::spawn(_layer, "laser_hit",
                                withQualityLayer(battlefx::gfx("laser_attack"), "muzzle_colors", turret->getQuality()), 1,
                                0, 0, turret->getPriority() + 100);
  if (muzzle && muzzle->prop) {
    muzzle->prop->setParent(turret->prop);
    muzzle->prop->setLoc(_offset, 0);
  }
}

std::pair<std::shared_ptr<Ship>, double> LaserProjectile::_checkRay() {
  auto turret = _turret.lock();
  auto battle = _combatController.lock();
  if (!turret || !battle) return {nullptr, 1};
  const auto [sx, sy] = turret->getWorldLocation();
  const double rho = rad(turret->getWorldRotation());
  const double ex = sx + NO_COLLISION_DIST * std::cos(rho), ey = sy + NO_COLLISION_DIST * std::sin(rho);
  // 1 is the full reach of 10000 units, so a crossing at 0.03 lies 300 units from the turret.
  // Because of the <= below, a hit at the very end still counts, and of two equal crossings the
  // later one wins.
  double closest = 1;
  std::shared_ptr<Ship> victim;
  for (const auto& object : battle->getObjects()) {
    if (!object || object->getTeam() == _team || !object->isCollidable() || !object->prop) continue;
    const auto at = object->prop->worldLoc();
    // A coarse test with one circle per ship, which saves going through the collision circles of
    // ships far from the ray. getCollisionRange must therefore enclose all of a ship's circles.
    if (!math::lineCircleIntercept(sx, sy, ex, ey, at.x, at.y, object->getCollisionRange())) continue;
    for (const auto& circle : object->getCollisionCircles()) {
      const auto crossing = math::lineCircleIntercept(sx, sy, ex, ey, circle.x, circle.y, circle.radius);
      if (!crossing) continue;
      const double t = crossing->first;
      if (t <= closest) {
        closest = t;
        victim = object;
      }
    }
  }
  return {victim, closest};
}

void LaserProjectile::update(double deltaTime) {
  if (_removed) return;
  auto turret = _turret.lock();
  if (!turret || !turret->isLoaded()) {
    destroy(true);
    return;
  }
  GameObject::update(deltaTime);
  _hitGfxTimer -= deltaTime;
  // At 6 per second the value reaches 1 after about 0.17 s.
  _appearValue = std::min(_appearValue + deltaTime * APPEAR_SPEED, 1.0);
  auto [victim, t] = _checkRay();
  double length = NO_COLLISION_DIST;
  if (victim) {
    const auto [sx, sy] = turret->getWorldLocation();
    const double rho = rad(turret->getWorldRotation());
    const double x = sx + t * NO_COLLISION_DIST * std::cos(rho), y = sy + t * NO_COLLISION_DIST * std::sin(rho);
    _onBeamHit(victim, x, y, deltaTime);
    length = NO_COLLISION_DIST * t;
  }
  // Tested again because onHit runs other code, which may have removed the beam by now.
  if (_removed || !prop) return;
  // A hit at 0.03 gives 300; an _offset of 40 leaves 260, and an _appearValue of 0.5 makes it 130.
  // The minimum applies before the growth factor, so a new beam can be shorter than 25.
  length = std::max(length - _offset, MIN_LENGTH) * _appearValue;
  _dist = length;
  // The prop sits at the middle of the beam: 40 + 130 / 2 = 105 in the same example.
  prop->setLoc(_offset + length / 2, 0);
  for (const auto& child : getChildren()) {
    if (child.prop) child.prop->setScl(length, 1);
  }
  _time += deltaTime;
  if (_time > _lifetime && !_destroyAction) destroy(false);
}

void LaserProjectile::_onBeamHit(const std::shared_ptr<Ship>& victim, double x, double y, double deltaTime) {
  // Damage 100 over a lifetime of 2 s comes to 2.5 for a tick of 0.05 s. The condition keeps a
  // zero lifetime out of the division.
  const double damage = _lifetime > 0 ? _damage / _lifetime * deltaTime : _damage;
  const bool wounded = victim->onHit(damage, std::static_pointer_cast<GameObject>(shared_from_this()), x, y);
  if (wounded && _hitGfxTimer <= 0 && _appearValue > 0.5) {
    _hitGfxTimer = HIT_GFX_INTERVAL;
    auto turret = _turret.lock();
    const Value quality = turret ? turret->getQuality() : Value("common");
    _lastHitParticle = battlefx::spawn(_layer, "laser_hit",
                                       withQualityLayer(battlefx::gfx("laser_hit"), "secondary_blast_colors", quality), 1,
                                       x, y, victim->getPriority() + 100);
  } else if (auto last = _lastHitParticle.lock(); last && last->prop) {
    // Between two spawns the last effect follows the hit point, which moves as turret and victim
    // do.
    last->prop->setLoc(x, y);
  }
}

void LaserProjectile::destroy(bool instant) {
  if (_removed) return;
  if (auto last = _lastHitParticle.lock()) {
    if (const auto& particles = last->getParticles()) {
      // Only the emission stops here; the effect object itself isn't destroyed.
      for (const auto& p : *particles) p->stopEmission();
    }
  }
  if (auto turret = _turret.lock(); turret && turret->isLoaded()) {
    if (const auto& sound = turret->getLastShootSfx(); sound && kelmora::AudioService::isSoundPlaying(sound)) sound->stop();
  }
  if (instant || !prop) {
    Projectile::destroy();
    return;
  }
  // A fade already running is left alone, so its listener isn't set up twice.
  if (_destroyAction) return;
  // Weak, since the beam holds the action and the action holds the listener: a strong pointer
  // would close a cycle.
  std::weak_ptr<LaserProjectile> weak = std::static_pointer_cast<LaserProjectile>(shared_from_this());
  _destroyAction = prop->seekScl(1, 0, FADE_TIME, kelmora::platform::gfx::Ease::SoftEaseOut);
  // The qualified call goes straight to the base class instead of through this class's own
  // destroy.
  _destroyAction->setListener([weak] {
    if (auto self = weak.lock()) self->Projectile::destroy();
  });
}

}  // namespace korvane
