/*
 * Builds a battle ship from its catalogue record and carries it through warp-in, flight, combat
 * and death or warp-out. Orders only store targets; each tick the pilot and the items act first,
 * then the targets become a wanted speed and turn rate, then the ship turns and moves, and last it
 * is pushed away from ships it overlaps. While a battle records, moves, attack targets and
 * warp-outs are logged with the ship's state, so that playback can restore that state and repeat
 * the order. Collision circles are cached in world space, so code that moves or turns the ship, or
 * switches its shield between empty and not empty, must drop that cache. Animation and timer
 * callbacks hold the ship weakly, because it may be gone before they run.
 */
#include "game/space/Ship.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/BattleEffects.h"
#include "game/space/CombatController.h"
#include "game/space/ReplayController.h"
#include "game/space/ScaledLayers.h"
#include "game/space/ShipAI.h"
#include "game/space/ShipItem.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "kelmora/render/particles/Particle.h"
#include "kelmora/render/system/PropFactory.h"

namespace korvane {

using kelmora::Value;
namespace math = kelmora::math;

namespace {
kelmora::LoggerHandle log("korvane.game.space.Ship");

constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180; }
double deg(double radians) { return radians * 180 / kPi; }

// Reads a record's number; a missing, non-numeric, NaN or infinite value gives the fallback, so
// none of these can spread through the sums and the motion.
double num(const Value& v, double fallback = 0) {
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

// A finite rate from a thrust and a mass; 0 (logged) for a mass of 0 or a missing statistic.
double rate(double thrust, double mass, const char* what, const Value& shipId) {
  // Written as !(mass > 0) rather than mass <= 0 so that a NaN mass is caught too.
  if (!(mass > 0) || !std::isfinite(thrust) || !std::isfinite(mass)) {
    log->warn("No", what, "for ship", shipId, "(mass", mass, "thrust", thrust, "): 0");
    return 0;
  }
  // A thrust of 500 on a mass of 1000 gives 50. The quotient can still overflow for a tiny mass,
  // and that becomes 0 as well.
  const double value = thrust / mass * 100;
  return std::isfinite(value) ? value : 0;
}

// Radius of the circle through three points; the limit of the construction (half the distance of
// the first two) when they lie on one line.
double circleThrough(double x1, double y1, double x2, double y2, double x3, double y3) {
  const double a = math::pointDist(x1, y1, x2, y2);
  const double b = math::pointDist(x2, y2, x3, y3);
  const double c = math::pointDist(x3, y3, x1, y1);
  // The cross product is twice the triangle's area, so the usual a * b * c / (4 * area) becomes
  // division by 2 * cross. Points (0,0), (2,0), (1,1): sides 2, 1.414 and 1.414, cross 2, radius 4
  // / 4 = 1.
  const double cross = std::abs((x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1));
  // The cross product is a * c times the sine of the angle at the first point, so scaling the
  // tolerance by a * c makes this a test of the angle at large distances. Coinciding points end
  // here too, before the division.
  if (cross <= 1e-9 * std::max(1.0, a * c)) return a / 2;
  return a * b * c / (2 * cross);
}


}  // namespace

// Construction takes two steps because build() calls shared_from_this(), which works only once a
// shared_ptr owns the ship. A ship made by the constructor alone has no props, slots or
// statistics.
std::shared_ptr<Ship> Ship::create(const kelmora::platform::gfx::LayerPtr& layer, const Value& record, int team, bool noAppear) {
  auto ship = std::make_shared<Ship>(layer, record);
  ship->build(team, noAppear);
  return ship;
}

Ship::Ship(kelmora::platform::gfx::LayerPtr layer, Value record) : GameObject(std::move(layer)), _config(std::move(record)) {}

Ship::~Ship() = default;

void Ship::build(int team, bool noAppear) {
  _overallScale = num(_config["overall_scale"], 1);
  // Without a scale in the record the plain build is used, and the shared record is not touched
  // even for a moment.
  const bool scaled = _config["overall_scale"].isNumber();
  loadScaledConfig(*this, "ship", _config, scaled ? std::optional<double>(_overallScale) : std::nullopt);
  const Value slots = _config["slots"];
  for (std::size_t i = 1; i <= slots.len(); ++i) {
    const Value slot = slots[static_cast<int>(i)];
    // One entry is kept per record slot, even a malformed one, so slot number n stays at index n -
    // 1. The first two values grow with the ship; the third is taken as it stands.
    _slots.push_back({num(slot[1]) * _overallScale, num(slot[2]) * _overallScale, num(slot[3])});
  }

  _team = team;
  _totalTakenDamage = 0;
  _destroyed = false;
  // Statistics of the bare hull, since no items are mounted yet; loadItems() works them out again.
  // They come before the status display is made, so it starts with health and shield already set.
  _recalculateStats();

  _statusDisplay = ShipStatusDisplay::create(_layer, std::static_pointer_cast<Ship>(shared_from_this()),
                                             num(_config["status_display_offset"]));

  // The named props' skeletons and particles.
  auto skeletonNamed = [this](const char* name) -> std::shared_ptr<kelmora::spine::SpineObject> {
    auto p = getPropByName(name);
    if (!p) return nullptr;
    // Finds the child drawn by the named prop and takes its skeleton. A missing layer or one
    // without a skeleton gives null, which is why later uses test for it.
    for (const auto& child : getChildren()) {
      if (child.prop == p && child.animated) return child.animated->spineObject();
    }
    return nullptr;
  };
  _spine = skeletonNamed("spine");
  _thrusters = skeletonNamed("thrusters");
  _thrustersProp = getPropByName("thrusters");
  _thrustersParticlesProp = getPropByName("thrusters_particles");
  if (_thrustersParticlesProp) _thrustersParticles = _thrustersParticlesProp->fields()["particle"].as<kelmora::particles::Particle>();

  std::weak_ptr<Ship> weak = std::static_pointer_cast<Ship>(shared_from_this());
  // With an entrance, _hasWarpedIn is set only in the animation's callback, and until then
  // update() returns at once: the ship neither moves, fires nor collides.
  if (_spine && !noAppear) {
    _statusDisplay->hide();
    _spine->setAnimation(
        "show",
        [weak](kelmora::spine::SpineObject&, int, int) {
          if (auto ship = weak.lock()) {
            ship->_hasWarpedIn = true;
            if (ship->_spine) ship->_spine->setAnimation("idle", true, TRACKS::APPEAR);
            if (ship->_statusDisplay) ship->_statusDisplay->show();
            ship->_finishWarpIn();
          }
          return false;
        },
        TRACKS::APPEAR);
    // The handle is kept so that destroy() can cancel a sound that has not started yet.
    _warpInSound = kelmora::_::performAfterDelay(1, [weak] {
      auto ship = weak.lock();
      if (!ship || !ship->prop) return;
      const auto at = ship->prop->worldLoc();
      kelmora::AudioService::instance().playSoundPositional("ship_warp_in", at.x, at.y);
    });
  } else if (_spine) {
    _spine->setAnimation(
        "show_instant",
        [weak](kelmora::spine::SpineObject&, int, int) {
          if (auto ship = weak.lock(); ship && ship->_spine) ship->_spine->setAnimation("idle", true, TRACKS::APPEAR);
          return false;
        },
        TRACKS::APPEAR);
    // An instant appearance counts as arrived at once and does not go through _finishWarpIn(), so
    // neither the warp-in callback nor the warped-in event follows.
    _hasWarpedIn = true;
  }
  if (_thrusters) {
    _thrusters->setAnimation("idle", true, 1);
    if (_spine) _spine->setAttachment("thrusters", _thrusters);
  }
  if (_thrustersParticles) _thrustersParticles->stopEmitting();
  if (DRAW_COLLISION_CIRCLES) _drawCollisionCircles();
}

void Ship::_finishWarpIn() {
  // The callback is taken out of its field before it runs, so it fires once and may itself install
  // another. It runs before the event's listeners.
  if (auto callback = std::exchange(_finishWarpInCallback, nullptr)) callback();
  Value self(std::static_pointer_cast<kelmora::Object>(shared_from_this()));
  kelmora::Events::instance().fire(_playerShip ? EVENTS::PlayerWarpedIn : EVENTS::EnemyWarpedIn, self);
}

// --- statistics ------------------------------------------------------------------------------------

void Ship::_recalculateStats() {
  // Starts again from the record each time instead of from the present figures, so a second call
  // does not count the items twice.
  _mass = num(_config["mass"]);
  _maxHealth = num(_config["health"]);
  _thrust = num(_config["thrust"]);
  _lateralThrust = num(_config["lateral_thrust"]);
  _maxShield = num(_config["shield"]);
  ShipItem::StatSums sums;
  for (const auto& [slot, item] : _items) item->applyStats(*this, sums);
  _mass += sums.mass;
  _thrust += sums.thrust;
  _lateralThrust += sums.lateralThrust;
  _maxHealth += sums.health;
  _maxShield += sums.shield;
  // Refills the hull and the shield. Health set by setIsPlayerShip(), setMaxHealth() or
  // setReplayState() is lost if the statistics are recalculated afterwards.
  _health = _maxHealth;
  setShield(_maxShield);
  // Both rates use the total mass, so a heavy item slows flight and turning alike. These maxima
  // are also the accelerations used in _updateMovement().
  _speed = rate(_thrust, _mass, "speed", _config["type"]);
  _turnRate = rate(_lateralThrust, _mass, "turn rate", _config["type"]);
  if (_statusDisplay) {
    _statusDisplay->recalculatedStats();
    _statusDisplay->update();
  }
}

void Ship::loadItems(const Value& items) {
  // In slot order, whatever order the record lists them in.
  std::vector<std::pair<int, Value>> parts;
  if (auto* table = items.tablePtr()) {
    for (const auto& [key, part] : table->entries()) {
      if (!part.isTable()) continue;
      // Slot numbers, or their texts in a record decoded from JSON.
      const Value number = key.isString() ? kelmora::toNumber(key) : key;
      // A key such as 1.5, or a text that is no number, names no slot and is passed over.
      if (!number.isNumber() || number.asNumber() != std::floor(number.asNumber())) continue;
      parts.emplace_back(number.asInt(), part);
    }
  }
  // The keys 2 and "2" can both be present and mean the same slot. The stable sort keeps them in
  // table order, so the first is mounted and _mountItem() refuses the second.
  std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [slot, part] : parts) _mountItem(slot, part);
  // Once for all the items, not after each mount.
  _recalculateStats();
}

// Slot numbers start at 1. Each failure leaves just this item out, and the ship goes on with the
// others.
void Ship::_mountItem(int slotNumber, const Value& part) {
  if (slotNumber < 1 || slotNumber > static_cast<int>(_slots.size())) {
    log->error("This ship is misconfigured, likely there are more items than slots, id: ", slotNumber, " total: ",
               _slots.size());
    return;
  }
  if (_items.count(slotNumber)) {
    log->error("Loading item into slot where another item already exists! Slot id:", slotNumber);
    return;
  }
  const Value record = kelmora::config()["space_items"][part["id"]];
  if (!record.isTable()) {
    log->error("No ship part record for", part["id"], "in slot", slotNumber);
    return;
  }
  const Slot& slot = _slots[static_cast<std::size_t>(slotNumber - 1)];
  // A part without a level counts as level 1.
  auto item = ShipItem::create(record, *this, slot, slotNumber, num(part["level"], 1), part["quality"]);
  if (!item) return;
  item->setPriority(getPriority() + 1);
  _items[slotNumber] = item;
}

// Sets the current health along with the maximum, so a damaged ship becomes whole. A missing or
// non-finite value changes nothing.
void Ship::setMaxHealth(std::optional<double> health) {
  if (!health || !std::isfinite(*health)) return;
  _health = *health;
  _maxHealth = *health;
}

void Ship::setShield(double shield) {
  // The circles' radii depend only on whether there is any shield. Going from 50 to 20 keeps the
  // cached circles; going from 20 to 0 drops them.
  const bool before = _shield > 0;
  _shield = shield;
  if ((_shield > 0) != before) _collisionsCalculated = false;
}

// --- marks and sides -------------------------------------------------------------------------------

void Ship::setIsPlayerShip() {
  _playerShip = true;
  if (_spine) _spine->setAnimation("glow", true, TRACKS::GLOW);
  double fraction = 1;
  if (const auto& player = GameWorld::instance().getPlayer(); player && player->getShip()) {
    fraction = player->getShip()->getShipHealth();
  }
  // The world ship's health is used as a fraction: 0.4 of a maximum of 500 gives 200. Call this
  // after loadItems(), which would otherwise refill the hull.
  _health = _maxHealth * fraction;
  if (_statusDisplay) {
    _statusDisplay->createPlayerEmblem();
    _statusDisplay->update();
  }
}

void Ship::setIsEnemyTargetShip() {
  _enemyTarget = true;
  if (_spine) _spine->setAnimation("glow", true, TRACKS::GLOW);
  if (_statusDisplay) {
    _statusDisplay->createEnemyEmblem();
    _statusDisplay->update();
  }
}

void Ship::setColor(const kelmora::platform::gfx::Color& color) {
  if (!_spine) return;
  if (auto slot = _spine->getSlotAction("ship_colour")) slot->setColor(color.r, color.g, color.b, color.a);
}

// Keeps the parts stacked around the hull: at priority 100 the thruster particles get 90, the
// thrusters 99, the items 101 and the status display 105.
void Ship::setPriority(double priority, bool force) {
  GameObject::setPriority(priority, force);
  for (const auto& [slot, item] : _items) item->setPriority(priority + 1, force);
  if (_statusDisplay) _statusDisplay->setPriority(priority + 5, force);
  if (_thrusters) _thrusters->setPriority(priority - 1);
  if (_thrustersParticles) _thrustersParticles->setPriority(priority - 10);
}

// Replaces the pilot even when the team is unchanged, and gives one to a ship that had none.
void Ship::setTeam(int team) {
  _team = team;
  enableAI();
}

void Ship::enableAI() {
  // The old pilot is dropped; the new one studies the ship afresh.
  if (_ai) _ai->destroy();
  _ai = std::make_shared<ShipAI>(std::static_pointer_cast<Ship>(shared_from_this()));
}

// No speed, or 0, hides the thrusters. Any other number becomes part of the animation's name, so
// 50 plays "fly_50" and must be a speed the skeleton has an animation for.
void Ship::enableThrusters(std::optional<int> speed) {
  if (!_thrusters) return;
  auto root = _thrusters->root();
  if (!speed || *speed == 0) {
    if (root) root->setVisible(false);
    _thrusters->setAnimation("idle", true, 1);
    return;
  }
  if (root) root->setVisible(true);
  _thrusters->setAnimation("fly_" + std::to_string(*speed), true, 2);
  _thrusters->setAnimation("idle_space_map", true, 1);
}

// --- geometry ---------------------------------------------------------------------------------------

double Ship::getRotation() const { return prop ? prop->getRot() : 0; }

Ship::Point Ship::getPosition() const {
  if (!prop) return {};
  const auto l = prop->getLoc();
  return {l.x, l.y};
}

void Ship::setPosition(double x, double y) {
  if (prop) prop->setLoc(x, y);
  _collisionsCalculated = false;
}

void Ship::setRotation(double degrees) {
  if (prop) prop->setRot(degrees);
  _collisionsCalculated = false;
}

// The speed the present order allows, not the speed being flown: 0 during a turn in place or
// without a destination, and the reduced speed when moveTo() found the turn too tight.
double Ship::getSpeed() const {
  if (_rotTarget || !_moveTarget) return 0;
  return _limitedSpeed ? *_limitedSpeed : _speed;
}

// Heading 0 points along +x, so a speed of 10 at heading 90 gives about (0, 10). The current speed
// is used, which may still be rising or falling.
Ship::Point Ship::getVelocities() const {
  const double r = rad(getRotation());
  return {std::cos(r) * _currentSpeed, std::sin(r) * _currentSpeed};
}

// --- orders ------------------------------------------------------------------------------------------

bool Ship::moveTo(double x, double y, bool retarget) {
  // A departing ship refuses moves, and the refused order is not recorded. Otherwise true means
  // that the destination can be flown to at full speed, and false that the ship must first turn in
  // place or fly slower.
  if (_warpingOut) return false;
  // A limit belongs to one destination only; left standing, it would slow the flight to the next
  // one.
  _limitedSpeed.reset();
  _rotTarget.reset();
  // Cut to the precision of the replay state, so that the point flown to now is the same as the
  // point recorded: 12.3456 becomes 12.345.
  x = math::san(x);
  y = math::san(y);
  _moveTarget = Point{x, y};
  const auto [sx, sy] = getPosition();
  const double r = getRotation();
  const double a = math::angle(sx, sy, x, y);
  const double d = math::pointDist(sx, sy, x, y);
  const double delta = math::angleDiff(r, a);
  // A retarget is the tick's own repetition of an order already recorded. Playback makes its own,
  // so recording it would give the order twice.
  if (!retarget) {
    if (auto battle = getBattle(); battle && battle->getReplayController()->isRecording()) {
      battle->getReplayController()->event(ReplayController::EVENTS::MoveTo, shipIndex,
                                           Value::list({x, y, ReplayController::stateValue(getReplayState())}));
    }
  }
  // A near point behind the ship is met by turning first. The destination stays set, and flight
  // towards it begins when the turn ends.
  if (std::abs(delta) >= BACKWARDS_MOVEMENT_ANGLE && d <= BACKWARDS_MOVEMENT_DISTANCE) {
    _rotTarget = a;
    return false;
  }
  // A ship that cannot turn or move has no turning circle to keep to.
  if (!(_turnRate > 0) || !(_speed > 0)) return true;
  // Time for a full circle with two seconds added, and the radius flown in that time at full
  // speed. Turn rate 36 and speed 60 give T = 12 and R = 720 / 6.283 = 114.6.
  const double T = 360 / _turnRate + 2;
  const double R = _speed * T / (2 * kPi);
  // The centres of the two turning circles lie at right angles to the heading, one on each side.
  // The circles touch at the ship, so a point can be strictly inside only one of them.
  const double nx = std::cos(rad(r + 90)), ny = std::sin(rad(r + 90));
  const double c1x = sx + R * nx, c1y = sy + R * ny;
  const double c2x = sx - R * nx, c2y = sy - R * ny;
  // A point inside a turning circle cannot be reached by turning at full speed: the ship would go
  // round it.
  const bool inC1 = math::pointDist(x, y, c1x, c1y) < R;
  const bool inC2 = math::pointDist(x, y, c2x, c2y) < R;
  bool free = !inC1 && !inC2;
  if (!free) {
    const double theta = inC1 ? r + 90 : r - 90;
    const double alpha = math::angleDiff(theta, a);
    // The destination mirrored across the line to the circle's centre. The circle through ship,
    // destination and mirror point is therefore tangent to the heading, which makes it the arc
    // that the ship can fly.
    const double mx = sx + d * std::cos(rad(theta - alpha));
    const double my = sy + d * std::sin(rad(theta - alpha));
    const double rho = circleThrough(sx, sy, x, y, mx, my);
    // At one turn rate the radius is proportional to the speed. From (0,0) at heading 0 to
    // (60,60), the mirror point is (-60,60) and rho is 60; with R = 114.6 and speed 60 the limit
    // is about 31.4.
    _limitedSpeed = rho / R * _speed;
  }
  const double top = _turnRate;
  // The circles assume a turn at nearly full rate in the right direction. Until then the plan is
  // provisional, and _retarget has it made again. At a top rate of 36, a rate of 33 is close
  // enough (0.083), 30 is not (0.167).
  const bool offRate = (top - std::abs(_currentTurnRate)) / top >= 0.1;
  if (offRate || math::sign(_currentTurnRate) != math::sign(delta)) _retarget = true;
  return free;
}

void Ship::setRotationTarget(double angle) {
  _rotTarget = math::san(angle);
  // Without this the ship would fly on to its old destination after the turn. Compare moveTo(),
  // which keeps the destination while it turns first.
  _moveTarget.reset();
}

void Ship::setAttackTarget(const std::shared_ptr<Ship>& target) {
  _attackTarget = target;
  if (auto battle = getBattle(); battle && battle->getReplayController()->isRecording()) {
    battle->getReplayController()->event(
        ReplayController::EVENTS::SetTarget, shipIndex,
        Value::list({target ? Value(target->shipIndex) : Value(false), ReplayController::stateValue(getReplayState())}));
  }
}

void Ship::warpOut(bool finishCombat, bool forceVictory) {
  if (auto battle = getBattle(); battle && battle->getReplayController()->isRecording()) {
    battle->getReplayController()->event(ReplayController::EVENTS::WarpOut, shipIndex,
                                         Value::list({finishCombat, ReplayController::stateValue(getReplayState())}));
  }
  // Blocks later moves. With both targets cleared and both wanted rates at 0, the ship slows down
  // over the next ticks instead of stopping dead.
  _warpingOut = true;
  if (_statusDisplay) _statusDisplay->fadeOut();
  _rotTarget.reset();
  _moveTarget.reset();
  _targetSpeed = 0;
  _targetTurnRate = 0;
  if (_thrustersParticles) _thrustersParticles->stopEmitting();
  // With no animation to wait for, the battle is ended at once; otherwise it ends from the
  // animation's callback, if the ship still exists.
  if (!_spine) {
    if (finishCombat) {
      if (auto battle = getBattle()) battle->finishCombat(forceVictory);
    }
    return;
  }
  std::weak_ptr<Ship> weak = std::static_pointer_cast<Ship>(shared_from_this());
  _spine->setAnimation(
      "warp_out",
      [weak, finishCombat, forceVictory](kelmora::spine::SpineObject&, int, int) {
        if (!finishCombat) return false;
        if (auto ship = weak.lock()) {
          if (auto battle = ship->getBattle()) battle->finishCombat(forceVictory);
        }
        return false;
      },
      TRACKS::APPEAR);
}

// --- the tick ----------------------------------------------------------------------------------------

void Ship::update(double deltaTime) {
  if (!_hasWarpedIn || !prop) return;
  // Disabling stops the pilot and the items only; targets, motion and collisions go on. A dead
  // ship likewise keeps drifting while its death animation plays.
  if (_enabled) {
    if (_alive && _ai) _ai->update(deltaTime);
    if (_shipItemsEnabled && _alive) {
      for (const auto& [slot, item] : _items) item->update(deltaTime);
    }
  }
  // After the pilot, so that an order given in this tick already steers this tick's motion.
  _updateTargetsLogic();
  _updateMovement(deltaTime);
  _updateShipCollisions(deltaTime);
}

// Returns true when it is time to stop turning, not when the angle is reached; the slowing turn
// covers what is left. The rate falls by _turnRate per second, so at a maximum of 40 and a rate of
// 20 it takes 0.5 s and 20 * 0.5 / 2 = 5 degrees.
bool Ship::_rotateTowardsAngle(double angle) {
  const double delta = math::angleDiff(getRotation(), angle);
  const double stopTime = _turnRate > 0 ? std::abs(_currentTurnRate) / _turnRate : 0;
  if (std::abs(delta) <= std::abs(_currentTurnRate) * stopTime / 2) {
    _targetTurnRate = 0;
    return true;
  }
  _targetTurnRate = _turnRate * math::sign(delta);
  return false;
}

void Ship::_updateTargetsLogic() {
  // Kept to notice a change at the end, so that animations and sound are touched only when the
  // wanted speed differs, not every tick.
  const double before = _targetSpeed;
  if (_rotTarget) {
    _targetSpeed = _minSpeed;
    // Once the turn is done, the move below starts in the same tick.
    if (_rotateTowardsAngle(*_rotTarget)) _rotTarget.reset();
  }
  if (_moveTarget && !_rotTarget) {
    const auto [sx, sy] = getPosition();
    const auto [tx, ty] = *_moveTarget;
    // Arrival is tested on each axis, so the goal is a square around the destination, not a
    // circle.
    if (std::abs(sx - tx) >= ARRIVAL_DISTANCE || std::abs(sy - ty) >= ARRIVAL_DISTANCE) {
      const double a = math::angle(sx, sy, tx, ty);
      _rotateTowardsAngle(a);
      // The turn has now come up to the rate that moveTo() assumed, so the turning circles and any
      // speed limit are worked out afresh from the present position.
      if (_retarget && _turnRate > 0) {
        const double remaining = math::angleDiff(getRotation(), a);
        const bool atRate = (_turnRate - std::abs(_currentTurnRate)) / _turnRate < 0.1;
        if (atRate && math::sign(_currentTurnRate) == math::sign(remaining)) {
          moveTo(tx, ty, true);
          // Cleared after the call, because moveTo() is where the flag gets set.
          _retarget = false;
        }
      }
      const double D = math::pointDist(sx, sy, tx, ty);
      // Speed falls by _speed per second, so stopping from 30 at a maximum of 60 takes 0.5 s and
      // 30 * 0.5 / 2 = 7.5 units. This is tested every tick: if the ship has slowed too early, the
      // distance exceeds the braking distance again and it speeds up.
      const double braking = _speed > 0 ? _currentSpeed * (_currentSpeed / _speed) / 2 : 0;
      if (D <= braking) _targetSpeed = 0;
      else _targetSpeed = _limitedSpeed ? *_limitedSpeed : _speed;
    } else {
      _targetSpeed = _minSpeed;
      _targetTurnRate = 0;
      _moveTarget.reset();
    }
  }
  if (_targetSpeed != before) _onTargetSpeedChanged();
}

void Ship::_updateMovement(double deltaTime) {
  // Speed and turn rate each change by at most their own maximum per second, so going from rest to
  // full takes one second. The stopping distances in _rotateTowardsAngle() and
  // _updateTargetsLogic() rest on this and must change with it.
  _currentSpeed = math::approach(_currentSpeed, _targetSpeed, _speed * deltaTime);
  _currentTurnRate = math::approach(_currentTurnRate, _targetTurnRate, _turnRate * deltaTime);
  // The wanted rate is within the limits, but a rate written by setReplayState() need not be.
  _currentTurnRate = math::clamp(_currentTurnRate, -_turnRate, _turnRate);
  // The turn comes first and the step follows the new heading; swapping them would alter every
  // curved path.
  const double r = getRotation() + _currentTurnRate * deltaTime;
  prop->setRot(r);
  const double step = _currentSpeed * deltaTime;
  prop->addLoc(std::cos(rad(r)) * step, std::sin(rad(r)) * step);
  _collisionsCalculated = false;
  if (_shieldGfxTimer > 0) _shieldGfxTimer -= deltaTime;
  if (_thrustersProp) {
    // Runs from -1 to 1, and is 0 for a ship that cannot turn. The flames lean against the turn,
    // fully so at the full rate.
    const double lean = _turnRate > 0 ? _currentTurnRate / _turnRate : 0;
    _thrustersProp->setRot(-lean * THRUSTERS_VISUAL_MAX_ANGLE);
  }
}

void Ship::_onTargetSpeedChanged() {
  // The share of full speed now wanted. At 0.5 the thrusters play "fly_50" and the emitter's
  // frequency is 0.5 - 0.4 * 0.5 = 0.3; the cap at 1 keeps it from going under 0.1.
  const double f = _speed > 0 ? _targetSpeed / _speed : 0;
  if (_thrusters) _thrusters->setAnimation(f > 0.66 ? "fly_100" : f > 0.2 ? "fly_50" : "idle", true, 1);
  if (_thrustersParticles) {
    if (f > 0.1) {
      if (const auto& emitter = _thrustersParticles->getEmitter()) emitter->setFrequency(0.5 - 0.4 * std::min(f, 1.0));
      if (!_thrustersParticles->isActive()) _thrustersParticles->startEmitting(true);
    } else {
      _thrustersParticles->stopEmitting();
    }
  }
  auto& audio = kelmora::AudioService::instance();
  // The sound starts at the first change of speed and is only faded after that.
  if (!_thrusterSound) {
    auto played = audio.playSound("ship_thruster");
    if (played.sound) {
      _thrusterSound = played.sound;
      if (const auto* pool = audio.getSound("ship_thruster")) {
        for (const auto& instance : pool->sounds) {
          // Fades set an absolute volume, so the instance's own base volume is needed to scale it.
          if (instance.sound == played.sound) _thrusterBaseVolume = instance.baseVolume;
        }
      }
    }
  } else {
    // A fade still running would compete with the new one for the volume.
    if (const auto& fade = _thrusterSound->fade()) fade->cancel();
    _thrusterSound->fadeTo(f * _thrusterBaseVolume, 1);
  }
}

// --- collisions ---------------------------------------------------------------------------------------

const std::vector<Ship::Circle>& Ship::getCollisionCircles() {
  if (!_collisionRangeKnown) getCollisionRange();
  if (_collisionsCalculated) return _collisionCircles;
  _collisionCircles.clear();
  // The flag stays unset here, so the circles are computed once there is a prop.
  if (!prop) return _collisionCircles;
  const auto w = prop->worldLoc();
  const double phi = rad(prop->worldRot());
  const double c = std::cos(phi), s = std::sin(phi);
  // Applies to the radii: 20 at an overall scale of 1.5 with a shield factor of 1.2 becomes 36.
  const double factor = (_shield > 0 ? shieldRadiusFactor() : 1) * _overallScale;
  const Value circles = _config["collision_circles"];
  for (std::size_t i = 1; i <= circles.len(); ++i) {
    const Value circle = circles[static_cast<int>(i)];
    const double x = num(circle[1]), y = num(circle[2]), radius = num(circle[3]);
    _collisionCircles.push_back({w.x + x * c - y * s, w.y + y * c + x * s, radius * factor});
  }
  _collisionsCalculated = true;
  return _collisionCircles;
}

// An upper bound for ruling out distant pairs cheaply: the largest radius plus the largest offset,
// even when they belong to different circles. A circle of 30 at the centre and one of 10 at offset
// 40 give 70, though the true reach is 50. It is cached without the shield, which comes and goes.
double Ship::getCollisionRange() {
  if (!_collisionRangeKnown) {
    double radius = 0, offset = 0;
    const Value circles = _config["collision_circles"];
    for (std::size_t i = 1; i <= circles.len(); ++i) {
      const Value circle = circles[static_cast<int>(i)];
      radius = std::max(radius, num(circle[3]));
      offset = std::max(offset, std::hypot(num(circle[1]), num(circle[2])));
    }
    _collisionRange = (radius + offset) * _overallScale;
    _collisionRangeKnown = true;
  }
  return _collisionRange * (_shield > 0 ? shieldRadiusFactor() : 1);
}

double Ship::getTargetPointReach() {
  // The optional tells a reach not yet computed from a true reach of 0, as for a record without
  // target points.
  if (!_targetPointReach) {
    double reach = 0;
    const Value points = _config["target_points"];
    for (std::size_t i = 1; i <= points.len(); ++i) {
      const Value p = points[static_cast<int>(i)];
      reach = std::max(reach, std::hypot(num(p[1]), num(p[2])));
    }
    _targetPointReach = reach;
  }
  return *_targetPointReach;
}

// Runs in each ship's own update, so two moving ships can handle the same pair once from each
// side. A station does not run it and is not pushed.
void Ship::_updateShipCollisions(double deltaTime) {
  if (isStation() || !isCollidable()) return;
  auto battle = getBattle();
  if (!battle) return;
  const auto self = std::static_pointer_cast<Ship>(shared_from_this());
  const double range = getCollisionRange();
  for (const auto& other : battle->getObjects()) {
    if (!other || other == self || !other->isCollidable() || !other->prop) continue;
    const double reach = range + other->getCollisionRange();
    // Ships hang in the layer itself, so their places are their world places: far pairs are
    // passed over before any world transform is computed (the margin covers the rounding).
    {
      const auto pa = prop->getLoc(), pb = other->prop->getLoc();
      if (math::pointDistSquared(pa.x, pa.y, pb.x, pb.y) > (reach + 1) * (reach + 1)) continue;
    }
    const auto a = prop->worldLoc();
    const auto b = other->prop->worldLoc();
    if (math::pointDistSquared(a.x, a.y, b.x, b.y) >= reach * reach) continue;
    const auto& mine = getCollisionCircles();
    const auto& theirs = other->getCollisionCircles();
    // A pair gets at most one push per pass. After it the cached circles no longer match the
    // positions, so both loops are left.
    bool pushed = false;
    for (const auto& c1 : mine) {
      for (const auto& c2 : theirs) {
        const double d2 = math::pointDistSquared(c1.x, c1.y, c2.x, c2.y);
        const double sum = c1.radius + c2.radius;
        if (d2 > sum * sum) continue;
        // The push follows the line between the ships' centres, not between the two circles that
        // met.
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        // Two ships on one spot part along the heading.
        const double ux = length > 0 ? dx / length : std::cos(rad(getRotation()));
        const double uy = length > 0 ? dy / length : std::sin(rad(getRotation()));
        // Overlap is eased over several ticks. Radii summing to 50 with centres 30 apart give
        // sqrt(2500 - 900) = 40, and a tick of 0.05 s moves each ship 40 * 0.05 * 2 = 4. Circles
        // that just touch give 0.
        const double push = std::sqrt(sum * sum - d2) * deltaTime * 2;
        if (other->isStation()) {
          // The station stays put and this ship takes both shares, so the gap opens by as much as
          // between two ships.
          prop->addLoc(-ux * 2 * push, -uy * 2 * push);
        } else {
          prop->addLoc(-ux * push, -uy * push);
          other->prop->addLoc(ux * push, uy * push);
          other->_collisionsCalculated = false;
        }
        _collisionsCalculated = false;
        pushed = true;
        break;
      }
      if (pushed) break;
    }
  }
}

void Ship::_drawCollisionCircles() {
  auto& factory = kelmora::PropFactory::instance();
  const Value circles = _config["collision_circles"];
  for (std::size_t i = 1; i <= circles.len(); ++i) {
    const Value circle = circles[static_cast<int>(i)];
    // The texture is 100 wide, so a radius of 30 means a diameter of 60 and a scale of 0.6. Being
    // children of the ship's prop, the circles follow it.
    const double diameter = num(circle[3]) * 2 * _overallScale;
    auto p = factory.imageObject(_layer, Value::record({{"texture", "general/100circle.png"},
                                                         {"size", Value::list({100, 100})},
                                                         {"color", Value::list({1, 1, 1, 0.1})}}));
    if (!p) continue;
    p->setParent(prop);
    p->setLoc(num(circle[1]), num(circle[2]));
    p->setScl(diameter / 100, diameter / 100);
    p->setPriority(getPriority() + 100);
    _debugCircles.push_back(p);
  }
  const double range = getCollisionRange() * 2;
  auto p = factory.imageObject(_layer, Value::record({{"texture", "general/100circle.png"},
                                                       {"size", Value::list({100, 100})},
                                                       {"color", Value::list({0, 0.4, 0, 0.1})}}));
  if (p) {
    p->setParent(prop);
    p->setScl(range / 100, range / 100);
    p->setPriority(getPriority() - 1);
    _debugCircles.push_back(p);
  }
}

// --- damage ------------------------------------------------------------------------------------------

Value Ship::SHIELD_GFX_CONFIG() {
  // Built once and shared by all flashes, so treat it as read-only.
  static const Value config = Value::record(
      {{"layers", Value::list({Value::record({{"texture", "spacecrafts/shields/hit_shield.png"},
                                               {"offset", Value::list({-87, 0})},
                                               {"size", Value::list({175, 256})}})})}});
  return config;
}

void Ship::_playSfx(const char* key) {
  if (!prop) return;
  const auto at = prop->worldLoc();
  battlefx::playAt(_config["sfx"][key], at.x, at.y);
}

bool Ship::onHit(double damage, const std::shared_ptr<kelmora::GameObject>& attacker, double x, double y) {
  // The result is true only if damage reached the hull: a hit fully absorbed by the shield returns
  // false, as does one on an immune or dead ship.
  if (_immune) return false;
  if (!_alive) {
    log->error("A dead object was hit, shouldn't happen!");
    return false;
  }
  // Invalid damage counts as 0, but the items are still told and the event still fires.
  if (!std::isfinite(damage) || damage < 0) damage = 0;
  if (_shield > 0) {
    // A shield of 30 against a hit of 50 absorbs 30, and the other 20 goes on to the hull.
    const double absorbed = std::min(_shield, damage);
    setShield(_shield - absorbed);
    damage -= absorbed;
    // The shield flash and the hit effect check and restart one shared timer, so rapid fire does
    // not produce an effect for every shot.
    if (_shieldGfxTimer <= 0) {
      _showShieldFlash(x, y);
      _playSfx("shield_absorb");
    }
  }
  // Counts hull damage only, after the shield's share, and in full even when it exceeds the health
  // left.
  _totalTakenDamage += damage;
  if (damage > 0) {
    if (_spine) _spine->setAnimation("hit", false, TRACKS::HIT);
    if (_shieldGfxTimer <= 0) {
      _showHitEffect(x, y);
      if (_playerShip) GameWorld::instance().performHapticFeedback(1);
    }
    _playSfx("hit");
    _health = std::max(_health - damage, 0.0);
    if (_playerShip) {
      const auto& player = GameWorld::instance().getPlayer();
      if (player && !player->getPermanentTrigger(CombatController::PERMANENT_TRIGGER_FIRST_FIGHT).truthy()) {
        // Until the first-fight trigger is set, the player's hull is held at this share of its
        // maximum. With a floor of 0.1 and a maximum of 200, a deadly hit would leave 20, so the
        // death check below is not met.
        _health = std::max(_health, _maxHealth * FIRST_FIGHT_HEALTH_FLOOR);
      }
    }
  }
  for (const auto& [slot, item] : _items) item->onHit(damage);
  if (_statusDisplay) _statusDisplay->update();
  // Hold on to the ship: its death may end with the battle letting go of it.
  const auto self = std::static_pointer_cast<Ship>(shared_from_this());
  // A hit that does no hull damage cannot kill, even if a restored replay state has put health at
  // 0.
  if (damage > 0 && _health <= 0) _die(attacker);
  Value target(std::static_pointer_cast<kelmora::Object>(self));
  Value by = attacker ? Value(std::static_pointer_cast<kelmora::Object>(attacker)) : Value();
  // Fired after the death handling, so listeners may get a ship that is already dying.
  kelmora::Events::instance().fire(EVENTS::TookDamage, target, by);
  return damage > 0;
}

void Ship::regenShield(double amount) {
  if (!std::isfinite(amount)) return;
  // Capped at the maximum: 95 plus 10 of 100 gives 100. Going through setShield() drops the
  // circles when an empty shield comes back.
  const double shield = std::min(_shield + amount, _maxShield);
  // A full pool is refilled every tick: nothing to redraw then.
  if (shield == _shield) return;
  setShield(shield);
  if (_statusDisplay) _statusDisplay->update();
}

void Ship::_showShieldFlash(double x, double y) {
  _shieldGfxTimer = DELAY_BETWEEN_SHIELD_GFX;
  if (!prop || !_layer) return;
  const auto w = prop->worldLoc();
  // The flash hangs on the ship's prop, so the direction has to be relative to the ship: a hit
  // from 120 degrees on a ship facing 90 is placed at 30.
  const double angle = math::angle(w.x, w.y, x, y) - prop->worldRot();
  const double dist = math::pointDist(w.x, w.y, x, y);
  auto flash = std::make_shared<kelmora::GameObject>(_layer);
  flash->loadConfig("shield_hit", SHIELD_GFX_CONFIG());
  if (!flash->prop) return;
  flash->prop->fields().set("effect", "shield_hit");
  battlefx::track(flash);
  flash->setPriority(getPriority() + 100);
  flash->prop->setParent(prop);
  flash->prop->setLoc(dist * std::cos(rad(angle)), dist * std::sin(rad(angle)));
  flash->prop->setRot(angle);
  flash->prop->setColor(0.32, 0.85, 1, 1);
  auto fade = flash->prop->seekColor(0, 0, 0, 0, 1, kelmora::platform::gfx::Ease::Linear);
  // The action holds the flash's prop weakly; the listener keeps the flash until the fade ends.
  fade->setListener([flash] { flash->destroy(); });
}

void Ship::_showHitEffect(double x, double y) {
  battlefx::spawn(_layer, "hit_gfx", battlefx::gfx("ship_hit"), 3, x, y, 10);
  _shieldGfxTimer = DELAY_BETWEEN_SHIELD_GFX;
}

void Ship::_die(const std::shared_ptr<kelmora::GameObject>&) {
  if (!_alive) {
    log->error("A ship died twice");
    return;
  }
  // Set before the effects and the battle's record, so from here on onHit() refuses further hits
  // and update() no longer runs the pilot or the items.
  _alive = false;
  _playDeathEffects();
  // The battle record's ship index too: a replay's log then reads as its attack's.
  log->warn("SHIP DESTROYED, TEAM:", _team, "INDEX:", shipIndex);
  if (auto battle = getBattle(); battle && battle->getReplayController()->isRecording()) {
    battle->getReplayController()->event(ReplayController::EVENTS::ShipDestroyed, shipIndex);
  }
  if (_thrusterSound) _thrusterSound->stop();
  _thrusterSound.reset();
  if (_thrustersParticles) _thrustersParticles->stopEmitting();
}

void Ship::_finishDeath() {
  // Covers a ship destroyed while its death animation was still playing, and a callback that comes
  // twice: the battle is told once at most.
  if (_removed || _destroyed) return;
  _destroyed = true;
  const auto self = std::static_pointer_cast<Ship>(shared_from_this());
  // Told before destroy(), while the ship still has its items and display; self keeps it alive
  // when the battle lets go of it.
  if (auto battle = getBattle()) battle->onShipDestroyed(self);
  destroy();
}

void Ship::_playDeathEffects() {
  std::weak_ptr<Ship> weak = std::static_pointer_cast<Ship>(shared_from_this());
  // By either route the end comes after this call has returned, so onHit() can still update the
  // display and fire its event on a whole ship.
  if (_spine && _spine->hasAnimation("hide")) {
    _spine->setAnimation(
        "hide",
        [weak](kelmora::spine::SpineObject&, int, int) {
          // Later, between ticks: the battle's count and events come from here.
          if (auto ship = weak.lock()) ship->_finishDeath();
          return false;
        },
        TRACKS::APPEAR);
  } else {
    // Nothing to play: the end comes on the next engine step, as a finished animation would.
    kelmora::Engine::get().after(0, [weak] {
      if (auto ship = weak.lock()) ship->_finishDeath();
    });
  }
  if (!prop) return;
  const auto at = prop->worldLoc();
  battlefx::spawn(_layer, "ship_explosion", battlefx::gfx("ship_explosion"), num(_config["explosion_scale"], 1), at.x,
                  at.y, getPriority() + 100);
  _playSfx("die");
}

// --- replay state -------------------------------------------------------------------------------------

Ship::ReplayState Ship::getReplayState() const {
  const auto [x, y] = getPosition();
  // The order of the elements is the recording's format: setReplayState() reads them by index, so
  // both must change together.
  return {math::san(x), math::san(y), math::san(getRotation()), math::san(_health), math::san(_currentSpeed),
          math::san(_currentTurnRate)};
}

// Playback restores this state before giving the order again, since targets are not part of it.
// Health is written directly, so a 0 does not start the death, and the shield is left as it is.
void Ship::setReplayState(const ReplayState& state) {
  setPosition(state[0], state[1]);
  setRotation(state[2]);
  _health = state[3];
  _currentSpeed = state[4];
  _currentTurnRate = state[5];
}

// --- destruction -------------------------------------------------------------------------------------

void Ship::destroy() {
  if (_removed) return;
  // Set before anything is released, so that a call coming back from the battle or a part returns
  // at once.
  _removed = true;
  for (auto& [slot, item] : _items) item->destroy();
  _items.clear();
  if (_ai) _ai->destroy();
  _ai.reset();
  if (_thrusterSound) _thrusterSound->stop();
  _thrusterSound.reset();
  if (_warpInSound) _warpInSound->cancel();
  // The battle may drop its reference here, so the caller has to hold the ship over this call, as
  // _finishDeath() does.
  if (auto battle = getBattle()) battle->removeObject(*this);
  if (_statusDisplay) _statusDisplay->destroy();
  _statusDisplay.reset();
  for (auto& p : _debugCircles) {
    if (_layer) _layer->removeProp(p);
  }
  _debugCircles.clear();
  _thrustersParticles.reset();
  _spine.reset();
  _thrusters.reset();
  // Last, because the steps above still use the layer and the props.
  GameObject::destroy();
}

}  // namespace korvane
