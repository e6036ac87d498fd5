/*
 * Steers one 2D camera along two paths. Touches enter at receiveTouch, which offers them to the
 * active state, then updates the tracked list and lets refresh decide whether the zoom state
 * drives. Timed seeks bypass that state: seekZoom moves the camera with a tween while a task keeps
 * the visible rectangle and the zoom listeners in step. Both paths write the same camera, so a
 * seek first stops the zoom state's tasks. Visibility tests read a cached rectangle, which has to
 * be recomputed after a move.
 */
#include "kelmora/map/camera/CameraController.h"

#include <algorithm>

#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Engine.h"

namespace kelmora {

// Holds its owner by raw pointer; the controller's destructor nulls it, so an event that still
// reaches the handler afterwards does nothing.
struct CameraController::Listener : EventHandler {
  explicit Listener(CameraController* owner) : owner(owner) {}
  void handleEvent(const std::string& event, const Args& args) override {
    if (owner) owner->handleEvent(event, args);
  }
  CameraController* owner;
};

CameraController::CameraController() {
  _camera = std::make_shared<platform::gfx::Camera>();
  _zoom = std::make_shared<CameraZoomState>(_camera);
  _listener = std::make_shared<Listener>(this);
  Events::instance().addEventHandler(_listener, {"start_loading", "finish_loading"});
}

// The seek task captures this, so it is stopped before the members go. The exists check covers an
// Events singleton that is already gone.
CameraController::~CameraController() {
  static_cast<Listener&>(*_listener).owner = nullptr;
  if (Events::exists()) Events::instance().removeEventHandler(_listener);
  stopAllCoroutines();
}

void CameraController::stopAllCoroutines() {
  if (_seekTask) _seekTask->stop();
  _seekTask.reset();
  _zoom->stopAllCoroutines();
}

void CameraController::reset() {
  _zoom->reset();
  centerCameraPosition();
}

void CameraController::setPosition(double x, double y) { _zoom->seekPosition(Vector(x, y)); }

void CameraController::forceCameraPosition(double x, double y) {
  _zoom->forceCameraPosition(Vector(x, y));
  _zoom->setRenderBounds();
}

// Scale is world units per pixel, so zooming out means seeking the maximum. Without a point the
// camera stays where it is and just the scale changes.
platform::gfx::ActionPtr CameraController::seekZoomOut(double time, std::optional<Point> point, platform::gfx::Curve ease) {
  return seekZoom(getZoomMax(), time, point.value_or(getCameraPosition()), std::move(ease));
}

platform::gfx::ActionPtr CameraController::seekZoomIn(double time, std::optional<Point> point, platform::gfx::Curve ease) {
  return seekZoom(getZoomMin(), time, point.value_or(getCameraPosition()), std::move(ease));
}

platform::gfx::ActionPtr CameraController::seekZoomPercentage(double zoom, double time, std::optional<Point> point,
                                                    platform::gfx::Curve ease) {
  // With limits 1 and 8, a fraction of 0.5 gives 1 + 0.5 × 7 = 4.5. Negative fractions are not
  // raised here; seekZoom stops the level at 0.
  double f = zoom > 1 ? 1 : zoom;
  double level = getZoomMin() + f * (getZoomMax() - getZoomMin());
  return seekZoom(level, time, point.value_or(getCameraPosition()), std::move(ease));
}

platform::gfx::ActionPtr CameraController::seekZoom(std::optional<double> zoom, double time, Point point, platform::gfx::Curve ease) {
  // The smoothing task writes location and scale at every step and would pull against the tween,
  // so it is stopped first.
  _zoom->stopAllCoroutines();
  double level = math::clamp(zoom.value_or(getZoomValue()), 0, getZoomMax());
  if (_action) _action->stop();
  _action.reset();
  if (_seekTask) _seekTask->stop();
  _seekTask.reset();

  // One timed move of location, rotation and scale together.
  struct Start {
    double x = 0, y = 0, rot = 0, scale = 1;
  };
  auto start = std::make_shared<Start>();
  std::weak_ptr<platform::gfx::Camera> weakCamera = _camera;
  double tx = point[0], ty = point[1];
  // The start values are read when the tween begins, not when it is built; both callbacks share
  // them through the pointer.
  auto begin = [weakCamera, start] {
    if (auto cam = weakCamera.lock()) {
      auto loc = cam->getLoc();
      *start = Start{loc.x, loc.y, cam->getRot(), cam->getScl().x};
    }
  };
  auto apply = [weakCamera, start, tx, ty, level](double, double progress) {
    auto cam = weakCamera.lock();
    if (!cam) return;
    cam->setLoc(start->x + (tx - start->x) * progress, start->y + (ty - start->y) * progress);
    cam->setRot(start->rot + (0 - start->rot) * progress);
    double s = start->scale + (level - start->scale) * progress;
    cam->setScl(s, s);
  };
  auto tween = std::make_shared<platform::gfx::Tween>(time, std::move(ease), _camera, begin, apply);
  _action = tween->start();
  _zoom->setRenderBounds();
  if (_action) {
    std::weak_ptr<platform::gfx::Action> weakAction = _action;
    _seekTask = Engine::startTask(
        [this, weakAction] {
          for (;;) {
            auto action = weakAction.lock();
            if (!action || action->isDone() || !action->isActive()) break;
            if (getZoomValue() > getZoomMax()) {
              double m = getZoomMax();
              _camera->setScl(m, m);
              return;
            }
            // The tween writes the camera directly, so the rectangle that isVisible reads and the
            // zoom callbacks are brought up to date here on each pass.
            _zoom->setRenderBounds();
            _zoom->updateZoomValue();
            // The strong reference is dropped before the yield, so the sleeping task does not keep
            // the action alive.
            action.reset();
            Scheduler::yield();
          }
          _zoom->setRenderBounds();
        },
        "kelmora.map.camera.CameraController.seek");
  }
  return _action;
}

void CameraController::setLayers(const std::vector<platform::gfx::LayerPtr>& layers) {
  // Old layers are released before new ones are attached; in the other order, a layer present in
  // both lists would end up without a camera.
  for (auto& layer : _layers) {
    if (!layer) continue;
    layer->setCamera(nullptr);
    layer->fields().set("camera", Value());
  }
  _layers.clear();
  for (auto& layer : layers) {
    if (layer) _layers.push_back(layer);
  }
  _zoom->setLayers(_layers);
  for (auto& layer : _layers) {
    layer->setCamera(_camera);
    layer->fields().set("camera", Value(ObjectPtr(_camera)));
  }
}

void CameraController::setBounds(const std::array<double, 6>& bounds) {
  _bounds = bounds;
  _zoom->setBoundMin(Vector(bounds[0], bounds[1]));
  _zoom->setBoundMax(Vector(bounds[3], bounds[4]));
  _zoom->setRenderBounds();
}

void CameraController::setBoundsSlim(const std::array<double, 4>& b) { setBounds({b[0], b[1], 0, b[2], b[3], 0}); }

CameraController::Point CameraController::getCameraPosition() const {
  auto loc = _camera->getLoc();
  return {loc.x, loc.y};
}

// The height follows the zoom freed of window size: with a height scale of 0.5, scale 1 is a true
// zoom of 2, and the base of 600 gives 1200.
Fictional3DPos CameraController::getFictional3DPos() const {
  auto loc = _camera->getLoc();
  return {loc.x, loc.y, _fictionalBaseHeight * getTrueZoom()};
}

bool CameraController::isVisible(const platform::gfx::TransformPtr& prop) const {
  if (!prop) return false;
  // Before anything has asked for it, the rectangle is taken from the camera as it stands.
  if (!_zoom->getRenderBounds()) _zoom->setRenderBounds();
  const auto& r = *_zoom->getRenderBounds();
  auto p = prop->worldLoc();
  // The prop's location is tested, not its extent, so cullSize has to cover its size. With minX 0
  // and cullSize 20, x = -15 passes and x = -20 does not.
  double c = toNumber(prop->fields()["cullSize"]).asNumber(0);
  return r.minX - c < p.x && p.x < r.maxX + c && r.minY - c < p.y && p.y < r.maxY + c;
}

void CameraController::refresh() {
  std::vector<TouchPtr> candidates;
  for (const auto& [id, t] : _touches) {
    if (!t->isHandled()) candidates.push_back(t);
  }
  // A single finger takes the camera once it has moved, so a still press does not; two fingers
  // take it at once.
  bool zoomState = (candidates.size() == 1 && candidates[0]->hasMoved()) || candidates.size() == 2;
  if (zoomState) {
    _state = _zoom.get();
    _zoom->setTouches(candidates);
  } else {
    _state = nullptr;
    // The state keeps the one candidate list, whether or not it drives.
    _zoom->keepTouches(candidates);
    _zoom->leave();
  }
}

void CameraController::handleEvent(const std::string& event, const Args&) {
  if (event == "start_loading") setLocked(true);
  if (event == "finish_loading") setLocked(false);
}

void CameraController::updateMaxTouchCount() { _maxTouchCount = std::max(_maxTouchCount, getTouchCount()); }

bool CameraController::isTracked(const TouchPtr& touch) const {
  return std::any_of(_touches.begin(), _touches.end(), [&](const auto& e) { return e.first == touch->getId(); });
}

void CameraController::forget(const TouchPtr& touch) {
  std::erase_if(_touches, [&](const auto& e) { return e.first == touch->getId(); });
}

std::optional<bool> CameraController::receiveTouch(const TouchPtr& touch) {
  if (!touch || !_enabled) return false;
  std::erase_if(_touches, [](const auto& e) { return e.second->isDismissed(); });
  for (auto& [id, t] : _touches) t->setCanSelect(true);

  std::optional<bool> result;
  // The state sees the touch before the tracked list changes, so a lifted finger can still start
  // its fling before refresh makes the state leave.
  if (_state) result = _state->handleTouch(touch);

  // A third finger cancels the gesture: the list is emptied and the new touch is not added. Since
  // Down alone adds a touch, fingers still resting on the screen stay untracked until pressed
  // again.
  if (!isTracked(touch) && _touches.size() >= 2) {
    for (auto& [id, t] : _touches) {
      t->setHandled(false);
      t->setCanSelect(false);
      t->setDismissed(false);
    }
    _touches.clear();
    refresh();
    _lastTouches = 0;
    return std::nullopt;
  }

  bool refreshNeeded = false;
  if (touch->getType() == Touch::TYPE::Down && !isTracked(touch)) {
    _touches.emplace_back(touch->getId(), touch);
    refreshNeeded = true;
  } else if (touch->getType() == Touch::TYPE::Up) {
    forget(touch);
    refreshNeeded = true;
  }
  if (_touches.empty()) {
    _maxTouchCount = 0;
  } else {
    updateMaxTouchCount();
  }
  // A lone finger qualifies by moving, which changes no count, so without an active state every
  // touch leads to a refresh.
  if (!_state) refreshNeeded = true;
  int count = getTouchCount();
  if (count != _lastTouches) {
    for (auto& [id, t] : _touches) {
      // setTouches marked these touches handled and refresh skips handled ones; clearing the mark
      // makes them candidates for the new finger count.
      t->setHandled(false);
      t->resetDistance();
      if (count < _lastTouches) t->setCanSelect(false);
    }
    refreshNeeded = true;
  }
  if (refreshNeeded) refresh();
  _lastTouches = count;
  return result;
}

}  // namespace kelmora
