/*
 * Steers a ship without a player by giving it a new turn or move order at slightly random
 * intervals. At construction the ship's turrets are studied for the bearing and range from which
 * they hurt most, so its parts must be mounted by then. Each order first revises the state (idle,
 * attacking or retreating), then picks a target, then turns or flies the ship to suit. The pilot
 * holds ship and target weakly, so either may vanish between orders. It draws random numbers as it
 * goes, so the order of those draws affects the outcome.
 */
#include "game/space/ShipAI.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/space/CombatController.h"
#include "game/space/ReplayController.h"
#include "game/space/Turret.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/map/tools/DebugLine.h"
#include "platform/core/Random.h"

namespace korvane {

namespace math = kelmora::math;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.space.ShipAI");

// Count times step must stay 360, because an index stands for a bearing counted from -180 in these
// steps.
constexpr int kBearings = 36;
constexpr double kBearingStep = 10;
constexpr double kRangeShare = 0.9;
// Wider than the range the ship fights at, so a target hovering around that range isn't dropped at
// once. With a preferred range of 900 it is given up beyond 1080.
constexpr double kRetargetFactor = 1.2;
// Divided by the distance to an enemy, this gives the length of its push: 1000 units from an enemy
// 1000 away, 2000 from one 500 away.
constexpr double kRetreatPush = 1000000;
constexpr int kDetourTries = 20;

double bearingAt(int i) { return -180 + kBearingStep * i; }
int bearingIndex(double bearing) {
  const double wrapped = math::wrapAngle(bearing);
  // The modulo folds 180 onto -180, which would otherwise give index 36, one past the arrays.
  return static_cast<int>(std::lround((wrapped + 180) / kBearingStep)) % kBearings;
}

// Whether the segment from a to b comes within r of c (a start inside the circle included).
bool segmentMeetsCircle(Ship::Point a, Ship::Point b, Ship::Point c, double r) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A segment without length would divide by zero; it is tested as the single point a.
  double t = len2 > 0 ? ((c.x - a.x) * dx + (c.y - a.y) * dy) / len2 : 0;
  // Limits the nearest point to the segment itself, so a circle behind the start or past the end
  // doesn't count unless it reaches that end.
  t = std::clamp(t, 0.0, 1.0);
  const double px = a.x + t * dx, py = a.y + t * dy;
  return math::pointDistSquared(px, py, c.x, c.y) <= r * r;
}

Ship::Point clampInto(const CombatController::Bounds& b, Ship::Point p) {
  return {math::clamp(p.x, b.minX, b.maxX), math::clamp(p.y, b.minY, b.maxY)};
}
}  // namespace

// Finds the middle of the widest run of bearings at which the summed damage peaks. Arcs 90 wide
// about 0 and 60, with 10 and 20 damage per second, overlap at 20, 30 and 40 with 30 in total, so
// the angle is 30. Between runs of equal width the first one found wins.
ShipAI::Study ShipAI::studyArcs(const std::vector<Arc>& arcs) {
  std::array<double, kBearings> damage{}, range{};
  for (int i = 0; i < kBearings; ++i) {
    const double bearing = bearingAt(i);
    for (const auto& arc : arcs) {
      // An arc's start is used as its centre: half the width counts to either side.
      if (std::abs(math::angleDiff(bearing, arc.start)) <= arc.width / 2) {
        damage[i] += arc.dps;
        range[i] = std::max(range[i], arc.range);
      }
    }
  }
  const double highest = *std::max_element(damage.begin(), damage.end());
  // One and a half turns, so a run through 180 is seen whole once it ends by 0.
  int run = 0, longest = 0;
  double end = 0;
  for (double b = -180; b <= 360; b += kBearingStep) {
    if (damage[bearingIndex(b)] == highest) {
      ++run;
      if (run > longest) {
        longest = run;
        end = b;
      }
    } else {
      run = 0;
    }
  }
  Study study;
  // Damage is the same all round, also when there are no arcs at all. The angle stays unset and
  // the caller chooses a side; without arcs the range is 0.
  if (longest >= kBearings) {
    study.range = *std::max_element(range.begin(), range.end());
    return study;
  }
  // The end may lie past 180: a run from 150 to 210 has 7 steps, so its middle is 210 - 30 = 180.
  study.angle = math::wrapAngle(end - (longest - 1) * kBearingStep / 2);
  for (int k = 0; k < longest; ++k) study.range = std::max(study.range, range[bearingIndex(end - k * kBearingStep)]);
  return study;
}

ShipAI::ShipAI(const std::shared_ptr<Ship>& ship) : _ship(ship) {
  if (ship) setUp(*ship);
}

ShipAI::~ShipAI() = default;

void ShipAI::setUp(Ship& ship) {
  _state = ship.isStation() ? State::Idle : State::Attacking;
  _noRetreat = ship.getAICfg()["no_retreat"].truthy();
  std::vector<Arc> arcs;
  for (const auto& [slot, item] : ship.getItems()) {
    if (auto* turret = dynamic_cast<Turret*>(item.get())) {
      arcs.push_back({turret->getStartAngle(), turret->getAngleRange(), turret->getDPS(), turret->getRange()});
    }
  }
  const Study study = studyArcs(arcs);
  // Without a best bearing the ship shows a flank, left or right by chance. Both values also fall
  // in the band below that sets a minimum speed.
  _preferredAngle = study.angle ? *study.angle : (math::coinFlip() ? 90 : -90);
  _preferredRange = kRangeShare * study.range;
  const double size = std::abs(_preferredAngle);
  // Weapons that bear sideways let the ship keep moving while it turns to aim, as the minimum
  // speed holds during a turn in place. A top speed of 100 gives 20.
  if (size > 30 && size < 120) {
    const double minSpeed = math::san(ship.getMaxSpeed() / 5);
    ship.setMinSpeed(minSpeed);
    // The minimum speed is recorded because it is set directly on the ship, not through an order.
    if (auto battle = ship.getBattle(); battle && battle->getReplayController()->isRecording()) {
      battle->getReplayController()->event(ReplayController::EVENTS::AISetup, ship.shipIndex, Value::list({minSpeed}));
    }
  }
}

void ShipAI::update(double deltaTime) {
  auto ship = _ship.lock();
  if (!ship) return;
  _orderTimer -= deltaTime;
  if (_orderTimer > 0) return;
  // The spread of a tenth either way keeps pilots from giving their orders in step. The timer is
  // set afresh, so a long tick yields one order, not several.
  _orderTimer = TIME_BETWEEN_ORDERS * kelmora::Random::nextReal(0.9, 1.1);
  reviseState(*ship);
  giveOrder(*ship);
}

// Time in a state is counted in orders, not seconds. An idle pilot stays idle, since neither
// branch applies to it.
void ShipAI::reviseState(Ship& ship) {
  ++_timeInState;
  const double maxShield = ship.getMaxShield();
  if (_state == State::Attacking) {
    if (!_noRetreat && _timeInState >= ATTACKING_MIN_TIME) {
      const bool shieldLow = maxShield > 0 && ship.getShield() / maxShield < 0.1;
      // Compares with the health at the previous order, so older wounds don't trigger a retreat.
      const bool lostHealth = ship.getHealth() < _healthAtLastOrder;
      if (shieldLow || lostHealth) {
        _state = State::Retreating;
        _timeInState = 0;
        _retreatLimit.reset();
        // With the shield still up, or with no shield at all, a wound alone causes a retreat of at
        // most half the usual length.
        if (lostHealth && !shieldLow) _retreatLimit = RETREATING_MAX_TIME / 2;
      }
    }
  } else if (_state == State::Retreating) {
    const bool long_ = _timeInState >= RETREATING_MAX_TIME;
    const bool limit = _retreatLimit && _timeInState >= *_retreatLimit;
    // A ship without a shield can't meet this and returns to the attack by time alone. With a
    // maximum of 1000, a retreat begins below 100 and ends at 900.
    const bool shieldBack = maxShield > 0 && ship.getShield() >= 0.9 * maxShield;
    if (long_ || limit || shieldBack) {
      _state = State::Attacking;
      _timeInState = 0;
      _retreatLimit.reset();
    }
  }
  _healthAtLastOrder = ship.getHealth();
}

// Solves for the time t at which a flight at the given speed meets the target on its present
// course. From (0, 0) at speed 100, a target at (300, 0) moving at (50, 0) gives roots 6 and -2,
// so the point is (600, 0). If no positive time exists, the target's present position is returned.
Ship::Point ShipAI::leadPoint(Ship::Point from, double speed, Ship::Point target, Ship::Point v) {
  if (!(speed > 0)) return target;
  const double tx = target.x - from.x, ty = target.y - from.y;
  const double a = v.x * v.x + v.y * v.y - speed * speed;
  const double b = 2 * (v.x * tx + v.y * ty), c = tx * tx + ty * ty;
  std::optional<double> t;
  // At equal speeds the squared term vanishes and the formula below would divide by about zero, so
  // the linear equation is solved instead.
  if (std::abs(a) < 1e-6) {
    if (b != 0 && -c / b > 0) t = -c / b;
  } else {
    const double disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const double r = std::sqrt(disc);
      const double t1 = (-b - r) / (2 * a), t2 = (-b + r) / (2 * a);
      const double lo = std::min(t1, t2), hi = std::max(t1, t2);
      // The earlier meeting wins; a negative root lies in the past.
      if (lo > 0) t = lo;
      else if (hi > 0) t = hi;
    }
  }
  if (!t) return target;
  return {target.x + v.x * *t, target.y + v.y * *t};
}

// Keeps a living target unless the coin allows a check and the target has drifted too far. The
// replacement is the nearest living, warped-in ship of another team, which may be the same one
// again.
void ShipAI::chooseTarget(Ship& ship) {
  auto target = _target.lock();
  bool anew = !target || !target->isAlive();
  if (!anew) {
    // The coin is drawn first, so the draws do not depend on where the target is.
    if (math::coinFlip()) {
      const auto at = ship.getPosition();
      const auto lead = leadPoint(at, ship.getMaxSpeed(), target->getPosition(), target->getVelocities());
      anew = math::pointDist(at.x, at.y, lead.x, lead.y) > kRetargetFactor * _preferredRange;
    }
  }
  if (!anew) return;
  // Cleared before the search, so without a battle or an enemy no stale target remains.
  _target.reset();
  auto battle = ship.getBattle();
  if (!battle) return;
  const auto at = ship.getPosition();
  double best = std::numeric_limits<double>::infinity();
  for (const auto& object : battle->getObjects()) {
    if (!object || object->getTeam() == ship.getTeam() || !object->isAlive() || !object->hasWarpedIn()) continue;
    const auto p = object->getPosition();
    const double d2 = math::pointDistSquared(at.x, at.y, p.x, p.y);
    if (d2 < best) {
      best = d2;
      _target = object;
    }
  }
}

void ShipAI::giveOrder(Ship& ship) {
  // Runs in all states, so a retreating pilot already has a target when it returns to the attack.
  chooseTarget(ship);
  switch (_state) {
    case State::Attacking:
      if (auto target = _target.lock()) {
        attack(ship, *target);
      } else {
        log->warn("AI team", ship.getTeam(), "can't find any targets!");
      }
      break;
    case State::Retreating:
      retreat(ship);
      break;
    default:
      break;
  }
}

void ShipAI::attack(Ship& ship, Ship& target) {
  const auto at = ship.getPosition();
  const auto there = target.getPosition();
  const auto lead = leadPoint(at, ship.getMaxSpeed(), there, target.getVelocities());
  if (DEBUG_LINES) drawLine(0, at, there);
  if (math::pointDist(at.x, at.y, lead.x, lead.y) <= _preferredRange) {
    // Turns the nose so that the target lies at the preferred angle from it: a target at bearing
    // 90 with a preferred angle of 90 gives heading 0, with the target to the left.
    const double heading = math::san(math::angle(at.x, at.y, there.x, there.y) - _preferredAngle);
    ship.setRotationTarget(heading);
    if (auto battle = ship.getBattle(); battle && battle->getReplayController()->isRecording()) {
      battle->getReplayController()->event(
          ReplayController::EVENTS::RotTo, ship.shipIndex,
          Value::list({heading, ReplayController::stateValue(ship.getReplayState())}));
    }
    return;
  }
  const double away = math::pointDist(there.x, there.y, at.x, at.y);
  Ship::Point point = lead;
  // Stops short of the lead point, on the ship's side. From (0, 0), a resting target at (1000, 0)
  // and a range of 400 give (600, 0). Ships on the same spot have no direction between them, so
  // the lead point is kept.
  if (away > 0) {
    point.x += (at.x - there.x) / away * _preferredRange;
    point.y += (at.y - there.y) / away * _preferredRange;
  }
  point = aroundStations(ship, point);
  auto battle = ship.getBattle();
  // Clamped last, so a point swung around a station also ends within bounds.
  if (battle) point = clampInto(battle->getBounds(), point);
  if (DEBUG_LINES) drawLine(1, at, point);
  ship.moveTo(point.x, point.y);
}

// Swings the point about the ship, at unchanged distance, to alternating sides until the straight
// path misses the collision range of all other stations, friendly ones included. If every try is
// blocked, as when the ship is already inside such a range, the last one is returned.
Ship::Point ShipAI::aroundStations(Ship& ship, Ship::Point point) {
  auto battle = ship.getBattle();
  if (!battle) return point;
  const auto at = ship.getPosition();
  std::vector<Ship*> stations;
  for (const auto& object : battle->getObjects()) {
    if (object && object.get() != &ship && object->isStation() && object->isCollidable()) stations.push_back(object.get());
  }
  if (stations.empty()) return point;
  Ship::Point candidate = point;
  for (int k = 0; k < kDetourTries; ++k) {
    // 0, -10, +20, -30, ... +180, -190.
    const double turn = (k % 2 ? -1 : 1) * kBearingStep * k;
    const auto p = math::rotateAroundPoint(point.x, point.y, at.x, at.y, turn);
    candidate = {p.first, p.second};
    if (DEBUG_LINES) drawLine(2 + static_cast<std::size_t>(k), at, candidate);
    bool blocked = false;
    for (auto* station : stations) {
      if (segmentMeetsCircle(at, candidate, station->getPosition(), station->getCollisionRange())) {
        blocked = true;
        break;
      }
    }
    if (!blocked) return candidate;
  }
  return candidate;
}

void ShipAI::retreat(Ship& ship) {
  auto battle = ship.getBattle();
  if (!battle) return;
  const auto at = ship.getPosition();
  // In PVP the pushes start from the origin rather than from the ship, which draws retreating
  // ships back toward it.
  Ship::Point point = battle->isPVP() ? Ship::Point{0, 0} : at;
  for (const auto& object : battle->getObjects()) {
    if (!object || object->getTeam() == ship.getTeam() || !object->isAlive() || !object->hasWarpedIn()) continue;
    const auto p = object->getPosition();
    const double dx = at.x - p.x, dy = at.y - p.y;
    const double d2 = dx * dx + dy * dy;
    // An enemy on the very spot pushes nowhere in particular: it is left out.
    if (!(d2 > 0)) continue;
    // Dividing by the squared distance makes the push weaken with distance, so near enemies
    // dominate the direction.
    point.x += dx * kRetreatPush / d2;
    point.y += dy * kRetreatPush / d2;
  }
  const auto& b = battle->getBounds();
  // Full power at a border, falling evenly to nothing at the affect distance; halfway there it is
  // half. The lower border pushes up and the upper one down, so the two cancel in the middle.
  auto push = [](double distance) {
    return BOUNDS_PUSH_POWER * (1 - std::clamp(std::abs(distance), 0.0, BOUNDS_AFFECT_DISTANCE) / BOUNDS_AFFECT_DISTANCE);
  };
  point.x += push(at.x - b.minX) - push(at.x - b.maxX);
  point.y += push(at.y - b.minY) - push(at.y - b.maxY);
  point = clampInto(b, point);
  if (DEBUG_LINES) drawLine(1, at, point);
  ship.moveTo(point.x, point.y);
}

void ShipAI::drawLine(std::size_t index, Ship::Point from, Ship::Point to) {
  auto ship = _ship.lock();
  if (!ship || !ship->getLayer()) return;
  // Lines are made on first use and reused by index: 0 to the target, 1 to the destination, 2 and
  // up for detour tries. Growing can leave empty entries, hence the null check on destruction.
  if (_debugLines.size() <= index) _debugLines.resize(index + 1);
  if (!_debugLines[index]) _debugLines[index] = kelmora::DebugLine::create(ship->getLayer(), {1, 1, 0, 0.5});
  _debugLines[index]->worldPos(from.x, from.y, to.x, to.y);
}

void ShipAI::onDestroy() {
  for (auto& line : _debugLines) {
    if (line) line->destroy();
  }
  _debugLines.clear();
}

}  // namespace korvane
