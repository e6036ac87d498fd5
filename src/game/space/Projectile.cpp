/*
 * Carries one shot from the muzzle to its hit or its expiry. create builds the object and then
 * runs init, which copies team, battle and stats out of the turret, so the later steps work from
 * those copies. shoot places the shot and fixes its velocity; update then moves it, tests it
 * against the battle's ships and counts its time. A hit and an expiry both end in destroy, which
 * takes the shot off the battle's list before the base class removes it.
 */
#include "game/space/Projectile.h"

#include <cmath>

#include "game/space/BattleEffects.h"
#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "game/space/Turret.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;
namespace math = kelmora::math;

namespace {
constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180; }
double num(const Value& v, double fallback = 0) { return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback; }

// The impact's description: the small explosion's own layers and three drawn from its long
// ones (a reservoir sample). One shared record, rebuilt for every impact.
const Value& impactDescription() {
  static Value description = Value::table();
  static Value layers = Value::table();
  static Value sample = Value::table();
  const Value entry = battlefx::gfx("small_explosion");
  // Fresh tables for each impact, so a list handed out for an earlier explosion keeps its content;
  // just the outer record is reused.
  layers = Value::table();
  sample = Value::table();
  const Value own = entry["layers"];
  int n = 0;
  for (std::size_t i = 1; i <= own.len(); ++i) layers.set(++n, own[static_cast<int>(i)]);
  const Value longOnes = entry["long_explosions"];
  for (std::size_t k = 1; k <= longOnes.len(); ++k) {
    const Value layer = longOnes[static_cast<int>(k)];
    // The first three fill the sample; the k-th after them enters with chance 3/k and replaces one
    // of the three. With five long layers the fourth enters at 3/4 and the fifth at 3/5, which
    // leaves each of the five a 3/5 chance to be used.
    if (k <= 3) {
      sample.set(static_cast<int>(k), layer);
    } else if (kelmora::Random::next() < 3.0 / static_cast<double>(k)) {
      sample.set(static_cast<int>(kelmora::Random::nextInt(1, 3)), layer);
    }
  }
  for (std::size_t i = 1; i <= sample.len(); ++i) layers.set(++n, sample[static_cast<int>(i)]);
  description.set("layers", layers);
  return description;
}
}  // namespace

std::shared_ptr<Projectile> Projectile::create(const kelmora::platform::gfx::LayerPtr& layer, const Value& description,
                                               const std::shared_ptr<Turret>& turret) {
  auto shot = std::make_shared<Projectile>(layer, description, turret);
  // init calls shared_from_this, which needs an owning shared_ptr, so it cannot run from the
  // constructor.
  shot->init();
  return shot;
}

Projectile::Projectile(kelmora::platform::gfx::LayerPtr layer, Value description, std::weak_ptr<Turret> turret)
    : GameObject(std::move(layer)), _description(std::move(description)), _turret(std::move(turret)) {}

void Projectile::init() {
  loadConfig("Projectile", _description);
  // With the turret already gone the defaults stay: team 0, no battle, zero speed and lifetime.
  // Such a shot can hit nothing and ends at its first update with a positive deltaTime.
  auto turret = _turret.lock();
  auto ship = turret ? turret->getShipConfig() : nullptr;
  if (ship) {
    _team = ship->getTeam();
    _combatController = ship->getBattle();
  }
  if (turret) {
    const auto& stats = turret->getProjectileStats();
    _speed = stats.speed;
    _lifetime = stats.lifetime;
    _damage = stats.damage;
  }
  _halfSize = num(_description["size"]) / 2;
  _alignToTarget = _description["align_to_target"].truthy();
  _offset = num(_description["offset"]);
  if (auto battle = _combatController.lock()) battle->addProjectile(std::static_pointer_cast<GameObject>(shared_from_this()));
  // Layers and children are built in the same order; a layer that built nothing breaks the match.
  const Value layers = _description["layers"];
  const auto& children = getChildren();
  if (turret && children.size() == layers.len()) {
    const Value colour = kelmora::config()["space_qualities"][turret->getQuality()]["color"];
    if (colour.isTable()) {
      for (std::size_t i = 0; i < children.size(); ++i) {
        // Layers count from 1 and children from 0, so child 0 pairs with layers[1].
        if (!layers[static_cast<int>(i + 1)]["color_quality"].truthy() || !children[i].prop) continue;
        children[i].prop->setColor(num(colour[1], 1), num(colour[2], 1), num(colour[3], 1), num(colour[4], 1));
      }
    }
  }
  setPriority(PRIORITY);
}

void Projectile::shoot(double x, double y, double rot, const std::shared_ptr<Ship>&) {
  if (!prop) return;
  // The start moves along the flight direction: from (100, 50) with rot 90 and offset 20 the shot
  // begins at (100, 70).
  if (_offset != 0) {
    x += std::cos(rad(rot)) * _offset;
    y += std::sin(rad(rot)) * _offset;
  }
  if (_alignToTarget) prop->setRot(rot);
  prop->setLoc(x, y);
  _dir = rot;
  _deltaX = std::cos(rad(rot)) * _speed;
  _deltaY = std::sin(rad(rot)) * _speed;
}

void Projectile::update(double deltaTime) {
  if (_removed || !prop) return;
  prop->addLoc(_deltaX * deltaTime, _deltaY * deltaTime);
  if (auto victim = _checkCollisions()) {
    _onHit(victim);
    // _onHit is virtual, so an override may leave the shot alive; it then goes on ageing below.
    if (_removed) return;
  }
  _time += deltaTime;
  if (_time > _lifetime) destroy();
}

std::shared_ptr<Ship> Projectile::_checkCollisions() {
  auto battle = _combatController.lock();
  if (!battle || !prop) return nullptr;
  const auto p = prop->getLoc();
  for (const auto& object : battle->getObjects()) {
    if (!object || object->getTeam() == _team || !object->isCollidable() || !object->prop) continue;
    const auto at = object->prop->worldLoc();
    const double reach = _halfSize + object->getCollisionRange();
    // A cheap test against the ship's whole range comes before its circles: half size 5 and range
    // 40 give a reach of 45, so a ship 50 away is skipped. The victim is returned and not hit
    // here, so the loop over the battle's list has ended before onHit runs.
    if (math::pointDistSquared(p.x, p.y, at.x, at.y) > reach * reach) continue;
    for (const auto& circle : object->getCollisionCircles()) {
      const double r = _halfSize + circle.radius;
      if (math::pointDistSquared(p.x, p.y, circle.x, circle.y) <= r * r) return object;
    }
  }
  return nullptr;
}

void Projectile::_onHit(const std::shared_ptr<Ship>& victim) {
  const auto p = prop->getLoc();
  const bool wounded = victim->onHit(_damage, std::static_pointer_cast<GameObject>(shared_from_this()), p.x, p.y);
  if (wounded) {
    battlefx::spawn(_layer, "projectile_explosion", impactDescription(), 1, p.x, p.y, victim->getPriority() + 100);
  }
  destroy();
}

void Projectile::_leaveBattle() {
  if (auto battle = _combatController.lock()) battle->removeProjectile(std::static_pointer_cast<GameObject>(shared_from_this()));
}

void Projectile::destroy() {
  if (_removed) return;
  // Set before leaving the battle, so a call that comes back here during the removal returns at
  // once.
  _removed = true;
  _leaveBattle();
  GameObject::destroy();
}

}  // namespace korvane
