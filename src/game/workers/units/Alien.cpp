/*
 * Moves its figure by timer and random heading instead of along MapUnit's paths: update counts
 * down to a new heading, tests the next spot against the hive's ellipse and ground, and sets the
 * prop there itself. The current animation is the state that steers this, as steps are taken only
 * during "walk"; attack and death switch it and leave a finish callback to resume walking or
 * remove the unit. The hive, the callbacks and the hover task are tied by weak pointers, so either
 * side may go first.
 */
#include "game/workers/units/Alien.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/workers/units/HiveArea.h"
#include "kelmora/render/animation/AnimationController.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kHoverRise = 30;
constexpr double kHoverSeconds = 1.5;
constexpr double kShadowBreath = 0.35;

// Eases from 0 through 0.5 at half time to 1, with no slope at either end, so the hovering body
// reverses without a jerk.
kelmora::platform::gfx::Curve inOutSine() {
  return kelmora::platform::gfx::Curve([](double t) { return -(std::cos(kPi * t) - 1) / 2; });
}

// Waits for the action to end; false when the alien went meanwhile.
bool waitFor(const kelmora::platform::gfx::ActionPtr& action) {
  std::weak_ptr<kelmora::platform::gfx::Action> weak = action;
  return kelmora::Scheduler::waitUntil([weak] {
    auto a = weak.lock();
    return !a || a->isDone();
  });
}

// Whether every layer of the record is an image or a frame animation: those are built alike
// now or later, from the record and the object's own parts (which no alien sets).
bool onlyImagesAndFrames(const Value& record) {
  const Value layers = record["layers"];
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layer = layers[static_cast<int>(i)];
    if (layer.isTable() && (layer["spine"] || layer["particle"])) return false;
  }
  return true;
}
}  // namespace

Alien::Alien(const WalkingGroundPtr& ground) : MapUnit(ground) {
  _currentAnimation = "walk";
  _animController = ANIM_CONTROLLER;
}

void Alien::loadConfig(const Value& id, const Value& record) {
  _unitId = id.asString("");
  _waitingPick.reset();
  // The flag is read and cleared before the other tests, so a deferral serves this one load even
  // when they turn it down.
  if (std::exchange(_deferNextLayers, false) && _unitId != "marauder" && onlyImagesAndFrames(record)) {
    // The root prop now (as GameObject::loadConfig makes it, scaled by the record), the layers
    // when first asked for or shown.
    loadConfigWithLayersWaiting(id, record);
    const Value scale = record["scale"];
    if (scale.isTable() && prop) {
      prop->setScl(scale[1].isNumber() ? scale[1].asNumber() : 1, scale[2].isNumber() ? scale[2].asNumber() : 1);
    }
    _waitingPick.emplace(_getCurrentAnimation(), _directionAngle);
  } else {
    GameObject::loadConfig(id, record);
  }
  _speedFactor = record["speed"].asNumber(1);
  // Refreshing looks up the body layer, and asking for it would build the waiting layers right
  // away.
  if (!_waitingPick) _refreshAnimation(_animController);
  if (_unitId == "marauder") startHovering();
}

void Alien::onWaitingLayersBuilt() {
  MapUnit::onWaitingLayersBuilt();
  if (const auto pick = std::exchange(_waitingPick, std::nullopt)) {
    if (auto controller = getAnimationController(_animController)) controller->setToClosestDirection(pick->first, pick->second);
  }
}

bool Alien::isInBattle() const {
  auto hive = _hive.lock();
  return hive && hive->isInBattle();
}

// The centre and half-axes are kept as copies for the test on every step, so a hive whose area
// changes must be set again.
void Alien::setHive(const std::shared_ptr<HiveArea>& hive) {
  _hive = hive;
  if (!hive) return;
  _hiveCentre = hive->getCentreWorld();
  _blockRadiusWorld = hive->getBlockRadiusWorld();
}

void Alien::setDirection(double angle) {
  _directionAngle = angle;
  _refreshAnimation(_animController);
  // Heading 0 is up but cosine and sine count from the right, hence the 90: heading 90 gives cos
  // 180 = -1, which is 50 units a second to the left at factor 1.
  const double rad = (angle + 90) * kPi / 180;
  const double speed = _speedFactor * VELOCITY_PER_SPEED;
  _velocity = {std::cos(rad) * speed, std::sin(rad) * speed};
}

bool Alien::isValidSpot(double x, double y) const {
  auto hive = _hive.lock();
  if (!hive || _blockRadiusWorld.x <= 0 || _blockRadiusWorld.y <= 0) return false;
  const double dx = (x - _hiveCentre.x) / _blockRadiusWorld.x, dy = (y - _hiveCentre.y) / _blockRadiusWorld.y;
  // With half-axes 200 and 100, an offset of (100, 50) sums to 0.5 and is inside; (200, 50) sums
  // to 1.25 and is outside.
  if (dx * dx + dy * dy > 1) return false;
  return hive->isWalkableCell(hive->cellAtWorld({x, y}));
}

void Alien::jumpIntoBlockedArea() {
  auto hive = _hive.lock();
  if (!hive || !prop) return;
  if (auto cell = hive->getRandomCellInBlockedArea()) {
    const MapPair at = hive->worldOfCell(*cell);
    prop->setLoc(at.x, at.y);
  }
}

void Alien::update(double deltaTime) {
  // Only the walk animation is scaled by the speed factor; the step below uses the plain time,
  // since _velocity already contains the factor.
  MapUnit::update(_currentAnimation == "walk" ? deltaTime * _speedFactor : deltaTime);
  if (!isSeenByCamera()) return;
  _timeToDirChange -= deltaTime;
  if (_timeToDirChange <= 0) {
    // A draw of 0.5 gives 15 seconds. The countdown starts at 0, so the first update in view picks
    // a heading at once.
    _timeToDirChange = TIME_BETWEEN_DIR_CHANGE + kelmora::Random::next() * TIME_BETWEEN_DIR_CHANGE;
    setDirection(kelmora::Random::next() * 360);
  }
  if (_currentAnimation != "walk") return;
  const auto loc = prop->getLoc();
  const double x = loc.x + _velocity.x * deltaTime, y = loc.y + _velocity.y * deltaTime;
  if (isValidSpot(x, y)) {
    prop->setLoc(x, y);
    _lastSpotValid = true;
  } else if (_lastSpotValid) {
    // Back the way it came, give or take 30 degrees: the new heading wrapped to [-180, 180), turned.
    double turned = std::fmod(_directionAngle + kelmora::Random::nextReal(-30, 30) + 180, 360);
    // fmod keeps the sign of its first operand: heading -250 with no random turn gives -70, which
    // becomes 290.
    if (turned < 0) turned += 360;
    setDirection(turned - 180 + 180);
    // The prop has not moved this time. If the next step fails too, this flag leads to the jump
    // instead of another turn on the spot.
    _lastSpotValid = false;
  } else {
    jumpIntoBlockedArea();
  }
}

void Alien::doAttackVisual(const kelmora::platform::gfx::PropPtr& targetProp) {
  if (_unitId != "grunt" || !prop || !targetProp || _dying) return;
  // Must be saved before the heading is turned to the target; _velocity is left alone, as no step
  // is taken during "attack".
  _lastDirAngle = _directionAngle;
  const auto here = prop->getLoc();
  const auto there = targetProp->getLoc();
  _recalculateDirectionAngle(here.x, here.y, there.x, there.y);
  _currentAnimation = "attack";
  _refreshAnimation(_animController);
  auto body = getAnimationController(_animController);
  // Without a controller no finish callback would come and the alien would stay in "attack", never
  // walking again.
  if (!body) {
    _currentAnimation = "walk";
    _directionAngle = _lastDirAngle;
    return;
  }
  std::weak_ptr<Alien> weak = std::static_pointer_cast<Alien>(shared_from_this());
  body->setOnFinishCallback(
      [weak](kelmora::AnimationController&) {
        auto self = weak.lock();
        // A death that began during the attack must keep its own animation.
        if (!self || self->_dying) return;
        self->_currentAnimation = "walk";
        self->setDirection(self->_lastDirAngle);
      },
      true);
}

void Alien::onDied() {
  if (_dying) return;
  // Set before the hive is told, so a nested call returns at the guard.
  _dying = true;
  auto self = std::static_pointer_cast<Alien>(shared_from_this());
  if (auto hive = _hive.lock()) hive->alienKilled(*this);
  _currentAnimation = "death";
  _refreshAnimation(_animController);
  auto finish = [](const std::shared_ptr<Alien>& alien) {
    GameWorld::instance().removeUnit(alien);
    alien->destroy();
  };
  auto body = getAnimationController(_animController);
  if (!body) {
    finish(self);
    return;
  }
  std::weak_ptr<Alien> weak = self;
  body->setOnFinishCallback(
      [weak, finish](kelmora::AnimationController&) {
        if (auto alien = weak.lock()) finish(alien);
      },
      true);
}

void Alien::destroy() {
  if (isDestroyed()) return;
  battleModule.reset();
  // The task moves the body's prop, so it is stopped before the props are taken down.
  if (_hoverTask) {
    _hoverTask->stop();
    _hoverTask.reset();
  }
  MapUnit::destroy();
  kelmora::Object::destroy();
}

void Alien::startHovering() {
  auto bodyChild = getFrameAnimation(Value(ANIM_CONTROLLER));
  if (!bodyChild || !bodyChild->mainProp()) return;
  std::weak_ptr<Alien> weak = std::static_pointer_cast<Alien>(shared_from_this());
  // The layer's own offset is where the body hovers about.
  const auto base = bodyChild->mainProp()->getLoc();
  // The first step heads for the offset the body already has, so it is only a delay: a draw of
  // 1500 waits 1.5 seconds, which keeps marauders out of step with each other.
  const double firstMs = static_cast<double>(kelmora::Random::nextInt(1, 3000));
  _hoverTask = kelmora::Engine::startTask(
      [weak, base, firstMs] {
        auto step = [&](double dy, double seconds, double shadowGrowth) {
          kelmora::platform::gfx::ActionPtr move;
          {
            // The alien is locked afresh for each move and released before the wait, so the task
            // does not keep it alive.
            auto self = weak.lock();
            if (!self || !self->prop) return false;
            auto body = self->getFrameAnimation(Value(ANIM_CONTROLLER));
            if (!body || !body->mainProp()) return false;
            if (shadowGrowth != 0) {
              if (auto shadow = self->getPropByName("shadow")) shadow->moveScl(shadowGrowth, shadowGrowth, seconds, inOutSine());
            }
            move = body->mainProp()->seekLoc(base.x, base.y + dy, seconds, inOutSine());
          }
          return waitFor(move);
        };
        if (!step(0, firstMs / 1000, 0)) return;
        // The body swings between 30 above and 30 below its base. The shadow's two changes are
        // equal and opposite, so its scale does not drift.
        while (step(kHoverRise, kHoverSeconds, kShadowBreath) && step(-kHoverRise, kHoverSeconds, -kShadowBreath)) {
        }
      },
      "korvane.game.map.units.Alien.hover");
}

}  // namespace korvane
