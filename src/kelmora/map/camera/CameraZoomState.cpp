/*
 * Turns pinches, drags, flings and seeks into a wanted zoom and position, and eases the camera
 * towards them. enter takes a snapshot of camera and fingers; later input is measured against it
 * and goes through _update, which applies the elastic bounds and makes sure smoothing runs.
 * smoothStep then writes the camera. leave brings an overshot zoom or position back within limits.
 * The tasks share the members and capture this, so they must be stopped before the object goes.
 */
#include "kelmora/map/camera/CameraZoomState.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace kelmora {

namespace {

// Read anew at each call, so a changed setting takes effect without a restart; a missing or
// non-numeric entry gives the fallback.
double cameraNumber(const char* key, double fallback) {
  Value n = toNumber(config()["camera"][key]);
  return n.isNumber() ? n.asNumber() : fallback;
}

double deviceNow() { return Clocks::device().now(); }

// The out-back ease with overshoot 1 over t in [0, 1]: it peaks at about 1.037.
double outBack(double t) {
  // At t = 0, u = -1 gives 1 + 1 × (-1) = 0, and t = 1 gives 1. The peak lies at t = 2/3, so a
  // correction runs slightly past its target before it settles.
  double u = t - 1;
  return 1 + u * u * (2 * u + 1);
}

double planarLength(const Vector& v) { return std::hypot(v.x, v.y); }

}  // namespace

CameraZoomState::CameraZoomState(platform::gfx::CameraPtr camera) : CameraState(std::move(camera)) {
  const auto& size = System::instance().getScreenSize();
  _W = size.width;
  // The height scale divides by _H, so a window without height counts as 1 pixel high.
  _H = size.height > 0 ? size.height : 1;
  Value zoom = config()["camera"]["zoom"];
  _zoomMin = toNumber(zoom[1]).asNumber(1);
  _zoomMax = toNumber(zoom[2]).asNumber(8);
  // A touch at the window centre that belongs to no finger; seekPosition uses it to enter the
  // state.
  _touch = std::make_shared<Touch>(Value(-1), TouchPoint{_W / 2, _H / 2}, Touch::TYPE::Up);
}

CameraZoomState::~CameraZoomState() { stopAllCoroutines(); }

int CameraZoomState::addZoomCallback(ZoomCallback callback) {
  int id = _nextCallbackId++;
  _zoomCallbacks.emplace_back(id, std::move(callback));
  return id;
}

void CameraZoomState::removeZoomCallback(int id) {
  std::erase_if(_zoomCallbacks, [id](const auto& e) { return e.first == id; });
}

// Makes zoom limits independent of window height: at 1280 pixels and a base of 640 the scale is
// 0.5, so a limit of 8 becomes 4 and still shows 1280 × 4 = 640 × 8 = 5120 world units.
double CameraZoomState::getHeightScale() const {
  Value base = config()["camera"]["scale_base"];
  return toNumber(base[2]).asNumber(640) / _H;
}

double CameraZoomState::getZoomMin() const { return _zoomMin * getHeightScale(); }
double CameraZoomState::getZoomMax() const { return _zoomMax * getHeightScale(); }
double CameraZoomState::getZoomVariation() const { return cameraNumber("zoom_variation", 0.3) * getHeightScale(); }
double CameraZoomState::getPositionVariation() const {
  return cameraNumber("position_variation", 500) * getHeightScale();
}

void CameraZoomState::setRenderBounds() {
  auto loc = _camera->getLoc();
  double s = _camera->getScl().x;
  // Scale times half the window reaches from the centre to each edge: 1000 pixels at scale 2
  // around x = 0 cover -1000 to 1000.
  _render = RenderRect{loc.x - _W * 0.5 * s, loc.y - _H * 0.5 * s, loc.x + _W * 0.5 * s, loc.y + _H * 0.5 * s};
}

// Narrows the bounds as the zoom grows. A width of 1000 at zoom 1.5 gives 500 on each side, capped
// at 3000 when the maximum is 8; at zoom 1 or below nothing is taken off.
Vector CameraZoomState::_inset() const {
  double z = _zoom - 1;
  double zmax = getZoomMax();
  return {math::clamp(_W * z, 0, _W * zmax * 0.375), math::clamp(_H * z, 0, _H * zmax * 0.475)};
}

Vector CameraZoomState::_effectiveMin() const { return _boundMin + _inset(); }
Vector CameraZoomState::_effectiveMax() const { return _boundMax - _inset(); }

// Signed distance outside the narrowed bounds, 0 inside: for 0 to 100, 130 gives 30 and -20 gives
// -20. Subtracting the result lands exactly on the bound.
Vector CameraZoomState::_overshoot(const Vector& p) const {
  Vector lo = _effectiveMin(), hi = _effectiveMax();
  auto axis = [](double v, double mn, double mx) {
    double o = 0;
    if (v < mn) o = v - mn;
    if (v > mx) o = v - mx;
    return o;
  };
  return {axis(p.x, lo.x, hi.x), axis(p.y, lo.y, hi.y)};
}

Vector CameraZoomState::midpointOf(const std::vector<Vector>& positions) const {
  Vector m;
  if (positions.empty()) return m;
  for (const auto& p : positions) m.add(p);
  return m.div(static_cast<double>(positions.size()));
}

void CameraZoomState::enter() {
  _active = true;
  if (_correctionTask) _correctionTask->stop();
  // _curve keeps the scale at the start of the gesture, the reference for pinch ratios, while
  // _zoom moves on.
  _zoom = _curve = _camera->getScl().x;
  const auto& positions = getTouchVectors();
  _distance = positions.size() >= 2 ? positions[0].distance(positions[1]) : 1;
  _center = midpointOf(positions);
  _lastMidpoint = _center;
  _cameraPos = _getCameraPosition();
  _location = _cameraPos;
  // The camera's distance from the world point under the fingers, which _update needs to hold that
  // point still during a pinch.
  _diff = _cameraPos - world(_center);
  _offset.zero();
  _target.zero();
}

bool CameraZoomState::handleTouch(const TouchPtr& touch) {
  if (!existTouch(touch) || _locked) return false;
  touch->setCamera(true);
  // Copied, because getTouchVectors returns a list that its next call overwrites.
  std::vector<Vector> positions = getTouchVectors();
  if (!positions.empty()) {
    _previousTouchesX.push_back(positions[0].x);
    _previousTouchesY.push_back(positions[0].y);
    while (_previousTouchesX.size() > SAMPLE_SIZE) _previousTouchesX.pop_front();
    while (_previousTouchesY.size() > SAMPLE_SIZE) _previousTouchesY.pop_front();
  }

  double distance = positions.size() >= 2 ? positions[0].distance(positions[1]) : 1;
  double lo = getZoomMin() - getZoomVariation();
  double hi = getZoomMax() + getZoomVariation();
  // Fingers 200 pixels apart at the start and 100 now double the starting scale, so closing them
  // zooms out. The limits are widened by the variation; leave takes back the excess.
  double zoomStep = 0;
  // Fingers on one pixel (at the start or now) give no ratio to pinch by: no zoom step then.
  if (_distance > 0 && distance > 0) zoomStep = math::clamp(_distance / distance * _curve, lo, hi) - _zoom;

  if (touch->getType() == Touch::TYPE::Up) {
    // The countdown was set by earlier moves; this flag lets the fling loop use it up. The
    // position of the lift itself moves nothing.
    _inertiaCountdownTrigger = true;
    startFling();
    return true;
  }

  if (_previousTouchesX.size() == SAMPLE_SIZE && _previousTouchesY.size() == SAMPLE_SIZE && !positions.empty()) {
    Vector a;
    for (std::size_t i = 0; i < SAMPLE_SIZE; ++i) {
      a.x += _previousTouchesX[i] - positions[0].x;
      a.y += _previousTouchesY[i] - positions[0].y;
    }
    a.div(static_cast<double>(SAMPLE_SIZE));
    // The factor grows with the length, so the throw grows with its square: an average of 10
    // pixels gives 30, one of 20 gives 120.
    double k = 0.3 * planarLength(a);
    a.set(math::clamp(a.x, -300, 300) * k, math::clamp(a.y, -300, 300) * k);
    _lastAverageVector = _averageVector;
    _averageVector = a;
    double l1 = planarLength(_lastAverageVector), l2 = planarLength(_averageVector);
    bool turned = false;
    if (l1 > 0 && l2 > 0) {
      double c = std::abs(_lastAverageVector.x * _averageVector.x + _lastAverageVector.y * _averageVector.y) / (l1 * l2);
      // A cosine below 0.96, about 16 degrees between the two lines, counts as a turn. The history
      // is then dropped, and a fling needs a full set of new samples.
      turned = 1 - c > 0.04;
    }
    if (turned) {
      _averageVector.zero();
      _lastAverageVector.zero();
      _previousTouchesX.clear();
      _previousTouchesY.clear();
      _inertiaCountdownTrigger = false;
      stopFling();
      _inertiaCountdown = 0;
    } else {
      _inertiaCountdown = TIME;
    }
  }

  _lastMidpoint = midpointOf(positions);
  _update(zoomStep, world(_center) - world(_lastMidpoint), true);
  return true;
}

// The offset is the whole distance since the gesture began, not a step, so it replaces _offset.
void CameraZoomState::_update(double zoomStep, const Vector& offset, bool rubberBand) {
  _zoom += zoomStep;
  _zoomValue = _zoom;
  // Scales the camera's distance from the pinch point along with the zoom: from scale 2 to 3, a
  // distance of 10 becomes 15, so the location moves by 5.
  if (_curve != 0) _location.add(_diff * (zoomStep / _curve));
  Vector s(1, 1);
  Vector o1 = _overshoot(_location + _offset);
  if (rubberBand && (o1.x != 0 || o1.y != 0)) {
    double posVar = getPositionVariation();
    // With a variation of 500, being 100 outside gives 0.8, so another 50 outwards moves 40.
    // Movement back inwards keeps its full length.
    double sx = posVar > 0 ? 1 - std::abs(o1.x) / posVar : 0;
    double sy = posVar > 0 ? 1 - std::abs(o1.y) / posVar : 0;
    s.set(math::clamp(sx, 0, 1), math::clamp(sy, 0, 1));
  }
  Vector before = _offset;
  Vector d = offset - _offset;
  _offset.set(offset.x, offset.y);
  Vector o2 = _overshoot(_location + _offset);
  // A movement that leads further out is scaled down, to nothing at posVar beyond the bounds.
  if (std::abs(o2.x) > std::abs(o1.x)) _offset.x = before.x + d.x * s.x;
  if (std::abs(o2.y) > std::abs(o1.y)) _offset.y = before.y + d.y * s.y;
  _seekCameraValues();
  setRenderBounds();
  // Iterates over a copy, so a callback may add or remove callbacks while the loop runs.
  auto callbacks = _zoomCallbacks;
  for (const auto& [id, cb] : callbacks) {
    if (cb) cb(_zoomValue);
  }
}

void CameraZoomState::_seekCameraValues() {
  // A running task reads the new goal at its next step, so a second one is not needed.
  if (isSmoothing()) return;
  _smooth = Smoothing{};
  _smooth.clock = deviceNow();
  _smooth.z = _zoom;
  // _target is left out of the start, so a seek glides across that distance, while a drag without
  // a target starts at its goal.
  _smooth.p = _location + _offset;
  _smooth.speedZoom = cameraNumber("speed_zoom", 8);
  _smooth.speedPosition = cameraNumber("speed_position", 12);
  if (smoothStep()) return;
  _smoothTask = Engine::startTask(
      [this] {
        while (!smoothStep()) Scheduler::yield();
      },
      "kelmora.map.camera.CameraZoomState.smoothing");
}

bool CameraZoomState::smoothStep() {
  auto& m = _smooth;
  double now = deviceNow();
  double dt = _deltaTimeFunc ? _deltaTimeFunc() : now - m.clock;
  m.clock = now;
  dt = std::min(dt, 1.0);
  m.settle += dt;
  // At 0.016 seconds and speed 8, 12.8 percent of the remaining gap is closed. The clamp makes a
  // long frame land on the goal instead of passing it.
  m.z += (_zoom - m.z) * math::clamp(dt * m.speedZoom, 0, 1);
  Vector goal = _location + _offset + _target;
  double f = math::clamp(dt * m.speedPosition, 0, 1);
  m.p.x += (goal.x - m.p.x) * f;
  m.p.y += (goal.y - m.p.y) * f;
  if (_forceBound) {
    double posVar = getPositionVariation();
    Vector lo = _effectiveMin(), hi = _effectiveMax();
    m.p.x = math::clamp(m.p.x, lo.x - posVar, hi.x + posVar);
    m.p.y = math::clamp(m.p.y, lo.y - posVar, hi.y + posVar);
  }
  _camera->setScl(m.z, m.z);
  _camera->setLoc(m.p.x, m.p.y);
  bool done = false;
  if (std::abs(_zoom - m.z) < 0.01 && std::hypot(goal.x - m.p.x, goal.y - m.p.y) < 0.1) {
    m.settle += dt;
    done = m.settle >= 1;
  } else {
    // A step outside the tolerances restarts the settling time, so the task ends after the camera
    // has stayed close for a while, not on first contact.
    m.settle = 0;
  }
  auto callbacks = _cameraSeekCallbacks;
  for (const auto& [id, cb] : callbacks) {
    if (cb) cb(*this, m.p.x, m.p.y, m.z);
  }
  return done;
}

void CameraZoomState::startFling() {
  stopFling();
  _flingTask = Engine::startTask([this] { flingLoop(); }, "kelmora.map.camera.CameraZoomState.fling");
}

void CameraZoomState::stopFling() {
  if (_flingTask) _flingTask->stop();
  _flingTask.reset();
}

// Has no exit of its own: with no countdown left it idles from frame to frame until stopFling ends
// it.
void CameraZoomState::flingLoop() {
  for (;;) {
    if (_inertiaCountdownTrigger && _inertiaCountdown > 0) {
      _inertiaCountdown -= 1;
      if (_inertiaCountdown == 0) _inertiaCountdownTrigger = false;
      _averageVector.set(math::clamp(_averageVector.x, -1000, 1000), math::clamp(_averageVector.y, -1000, 1000));
      // Falls evenly to 0, so an undisturbed fling covers just under half the vector in window
      // pixels: 1000 gives almost 500.
      double fall = static_cast<double>(_inertiaCountdown) / TIME;
      Vector m = _center + _averageVector / TIME * fall;
      Vector w = world(m);
      const double near = 2500;
      bool nearBound = std::abs(w.x - _boundMin.x) < near || std::abs(w.x - _boundMax.x) < near ||
                       std::abs(w.y - _boundMin.y) < near || std::abs(w.y - _boundMax.y) < near;
      // A fling whose point comes within 2500 world units of a bound ends here instead of running
      // into the elastic zone.
      if (nearBound) {
        _inertiaCountdown = 0;
        Scheduler::yield();
      } else {
        _center = m;
        // _lastMidpoint stays put while _center moves, so the offset keeps growing as if the
        // finger were still dragging.
        _update(0, world(_center) - world(_lastMidpoint), true);
      }
    }
    Scheduler::yield();
  }
}

void CameraZoomState::leave() {
  if (!_active || isCorrecting()) return;
  // 0 stands for a zoom within its limits; the checks against 0.01 rely on that.
  double target = 0;
  if (_zoomValue < getZoomMin()) {
    target = getZoomMin();
  } else if (_zoomValue > getZoomMax()) {
    target = getZoomMax();
  }
  Vector over = _overshoot(_location + _offset);
  if (std::abs(target) <= 0.01 && planarLength(over) <= 0.01) {
    _active = false;
    return;
  }
  double z0 = _zoomValue;
  _correctionTask = Engine::startTask(
      [this, target, over, z0] {
        double elapsed = 0;
        double last = deviceNow();
        bool first = true;
        for (;;) {
          double scrollTime = cameraNumber("scroll_time", 2);
          double now = deviceNow();
          elapsed = math::clamp(elapsed + (now - last), 0, scrollTime);
          last = now;
          double t = scrollTime > 0 ? elapsed / scrollTime : 1;
          if (std::abs(target) > 0.01) _zoom = z0 + outBack(t) * (target - z0);
          // The position is corrected once, and smoothing turns the jump into a glide; the zoom
          // follows the ease on each pass. From 9 to 8 it dips to about 7.963 and ends at 8.
          if (first && planarLength(over) > 0.01) _offset.sub(over);
          first = false;
          // The elastic scaling is off, so it cannot shorten the way back.
          _update(0, _offset, false);
          if (t >= 1) break;
          Scheduler::yield();
        }
        _active = false;
      },
      "kelmora.map.camera.CameraZoomState.correction");
}

void CameraZoomState::seekPosition(const Vector& position) {
  if (!_active) {
    setTouches({_touch});
    enter();
  }
  // _update then sets the offset to zero. After a fresh enter at 100, a seek to 250 gives a target
  // of 150, and smoothing heads for 100 + 150 = 250.
  _target = position - _location + _offset;
  _update(0, Vector(), false);
  leave();
}

// The inset is added on one side and taken off on the other, so the result is the middle of the
// bounds at any zoom.
Vector CameraZoomState::getCenter() const { return (_effectiveMin() + _effectiveMax()) * 0.5; }

void CameraZoomState::centerCamera() {
  Vector c = getCenter();
  _setCameraPosition(c.x, c.y);
  setRenderBounds();
}

// Writes the camera alone; _location and _offset take over the new place at the next enter.
void CameraZoomState::forceCameraPosition(const Vector& position) {
  _setCameraPosition(position.x, position.y);
  setRenderBounds();
}

int CameraZoomState::addCameraSeekCallback(SeekCallback callback) {
  // Both callback lists draw from one counter, so an id names one entry across the two.
  int id = _nextCallbackId++;
  _cameraSeekCallbacks.emplace_back(id, std::move(callback));
  return id;
}

void CameraZoomState::removeCameraSeekCallback(int id) {
  auto it = std::find_if(_cameraSeekCallbacks.begin(), _cameraSeekCallbacks.end(),
                         [id](const auto& e) { return e.first == id; });
  if (it != _cameraSeekCallbacks.end()) _cameraSeekCallbacks.erase(it);
}

void CameraZoomState::forceRunSeekPositionCallbacks() {
  auto loc = _camera->getLoc();
  double s = _camera->getScl().x;
  auto callbacks = _cameraSeekCallbacks;
  for (const auto& [id, cb] : callbacks) {
    if (cb) cb(*this, loc.x, loc.y, s);
  }
}

void CameraZoomState::stopAllCoroutines() {
  if (_correctionTask) _correctionTask->stop();
  if (_smoothTask) _smoothTask->stop();
  stopFling();
  _correctionTask.reset();
  _smoothTask.reset();
  // A stopped correction cannot clear the flag itself; clearing it here lets the next seek enter
  // afresh.
  _active = false;
}

// For a camera moved from outside, such as by a tween: listeners get the actual scale, while _zoom
// stays until the next enter.
void CameraZoomState::updateZoomValue() {
  _zoomValue = _camera->getScl().x;
  auto callbacks = _zoomCallbacks;
  for (const auto& [id, cb] : callbacks) {
    if (cb) cb(_zoomValue);
  }
}

}  // namespace kelmora
