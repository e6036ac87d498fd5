/*
 * Flies a shot from the shooter to a fixed point, then runs the arrival callback and destroys
 * itself. The target is not tracked.
 */
#include "game/battle/Bullet.h"

#include <cmath>

namespace korvane {

using kelmora::MapPair;
using kelmora::Value;

MapPair Bullet::_scratch;

namespace {
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
}

Bullet::Bullet(const kelmora::platform::gfx::LayerPtr& layer, const Value& description) : GameObject(layer) {
  if (description["layers"].isTable()) {
    loadConfig(Value("bullet"), description);
  } else {
    prop = std::make_shared<kelmora::platform::gfx::Prop>();
  }
  _speed = description["speed"].asNumber(1);
  // The flight time divides by the speed, so zero or negative values fall back to 1.
  if (_speed <= 0) _speed = 1;
  _alignToTarget = description["align_to_target"].truthy();
  const Value extra = description["extra_pos"];
  if (extra.isTable()) _extraPos = {extra[1].asNumber(0), extra[2].asNumber(0)};
}

void Bullet::shoot(double startX, double startY, double targetX, double targetY) {
  if (!prop) return;
  prop->setLoc(startX, startY);
  prop->addLoc(_extraPos.x, _extraPos.y);
  const auto from = prop->getLoc();
  if (_alignToTarget) {
    // Points from the target back to the start: a shot flying towards positive x gets 180 degrees.
    _scratch = {from.x - targetX, from.y - targetY};
    prop->setRot(std::atan2(_scratch.y, _scratch.x) * kDegreesPerRadian);
  }
  // Measured after the offset is added; 300 units at speed 2 take 1.5 seconds.
  const double distance = std::hypot(targetX - from.x, targetY - from.y);
  auto move = prop->seekLoc(targetX, targetY, distance / (_speed * 100), kelmora::platform::gfx::Ease::Linear);
  _move = move;
  // The flight keeps the bullet alive: the stage holds the move, the move its end.
  auto self = std::static_pointer_cast<Bullet>(shared_from_this());
  move->setListener([self] {
    // Moved out first, so the callback can run only once.
    auto done = std::move(self->_onFinish);
    if (done) done();
    self->destroy();
  });
}

}  // namespace korvane
