/*
 * Moves one layer a frame at a time: update applies zoom and spin, steps the current pass, adds
 * the wobble to a local pivot and places the prop. setTravelPosition keeps a record from which
 * startPass draws one pass, and update calls startPass again whenever a pass has ended. Without a
 * travel record only spin and wobble act.
 */
#include "game/root/RealtimeParallax.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.RealtimeParallax");

kelmora::RandomStream& looks() { return kelmora::Random::looks(); }

// A random whole number from -range to +range.
double jitter(double range) {
  // The range is floored first: 2.7 gives -2 to 2, and anything below 1 gives no jitter.
  const auto r = static_cast<std::int64_t>(std::floor(std::abs(range)));
  return static_cast<double>(looks().nextInt(-r, r));
}

// A (min, max) pair, when the value is one.
std::optional<std::pair<double, double>> range(const Value& v) {
  // Unless both entries are numbers the caller keeps what it has: the default scale, or the
  // present rotation.
  if (!v[1].isNumber() || !v[2].isNumber()) return std::nullopt;
  return std::pair{v[1].asNumber(), v[2].asNumber()};
}
}  // namespace

void RealtimeParallax::setSpinSpeed(double speed) {
  _spinSpeed = speed;
  // Kept unscaled, as each pass multiplies it by its own size; a speed set during a pass runs
  // unscaled until the next one.
  _initialSpinSpeed = speed;
}

void RealtimeParallax::setMovement(double x, double y, std::optional<double> xSpeed, std::optional<double> ySpeed,
                                   const Value& random) {
  _wobbleX = x;
  _wobbleY = y;
  _wobbleSpeedX = xSpeed.value_or(1);
  _wobbleSpeedY = ySpeed.value_or(1);
  _wobblePhase = random.asNumber(0);
}

void RealtimeParallax::setTravelPosition(const Value& travel) {
  if (!travel.isTable()) return;
  _travel = travel;
  _xEndRandom = travel["x_end_random"].asNumber(0);
  _yEndRandom = travel["y_end_random"].asNumber(0);
  _angles = travel["angles"];
  startPass();
  // Must follow startPass, which resets the progress to 0; later passes begin at their start.
  if (travel["randomize_progress"].truthy()) _progress = looks().nextReal(0.05, 0.95);
}

void RealtimeParallax::startPass() {
  const Value& t = _travel;
  _start.first = t["x_start"].asNumber(0) + jitter(_xEndRandom);
  _start.second = t["y_start"].asNumber(0) + jitter(_yEndRandom);
  _end.first = t["x_end"].asNumber(0) + jitter(_xEndRandom);
  _end.second = t["y_end"].asNumber(0) + jitter(_yEndRandom);
  double scale = _defaultScale;
  if (auto s = range(t["scale"])) scale = looks().nextReal(s->first, s->second);
  setBaseScale(scale);
  const double duration = t["duration"].asNumber(0);
  if (duration > 0) {
    // A duration of 20 gives 0.05 a second, so after 5 seconds a pass from -100 to 300 is at 0.
    _progressPerSecond = 1 / duration;
  } else {
    // Without a duration the layer waits at its start rather than dividing by nothing.
    log->warn("Travel without a positive duration:", getId());
    _progressPerSecond = 0;
  }
  _offset = _start;
  _progress = 0;
  _wobblePhase = looks().nextReal(0, std::numbers::pi);
  if (const Value spin = t["spin"]; spin.isTable() && spin.len() > 0) {
    const auto pick = looks().nextInt(1, static_cast<std::int64_t>(spin.len()));
    _initialSpinSpeed = spin[static_cast<int>(pick)].asNumber(0);
  }
  // Bigger rocks turn faster.
  _spinSpeed = _initialSpinSpeed * scale;
  if (auto a = range(_angles)) setRotation(looks().nextReal(a->first, a->second));
}

void RealtimeParallax::update(double deltaTime) {
  if (!prop) return;
  auto [position, zoom] = cameraNow();
  applyScale(zoom);
  if (_spinSpeed != 0) setRotation(_rotation + _spinSpeed);
  auto pivot = prop->getPiv();
  const double t = kelmora::Clocks::processor().now() + _wobblePhase;
  if (isTravelling()) {
    // A pass that reached its end starts over one frame later.
    if (_progress >= 1) startPass();
    // Overshoot is cut off, not carried into the next pass.
    _progress = std::min(1.0, _progress + deltaTime * _progressPerSecond);
    if (_progress >= 1) {
      _offset = _end;
    } else {
      _offset = {_start.first + _progress * (_end.first - _start.first), _start.second + _progress * (_end.second - _start.second)};
    }
  }
  // Both axes share one phase, so equal speeds swing along a straight line.
  if (_wobbleX != 0) pivot.x += std::cos(t * _wobbleSpeedX) * _wobbleX;
  if (_wobbleY != 0) pivot.y += std::cos(t * _wobbleSpeedY) * _wobbleY;
  auto [x, y] = followLocation(cameraShift(position.first, position.second), pivot.x, pivot.y);
  prop->setLoc(x, y);
}

}  // namespace korvane
