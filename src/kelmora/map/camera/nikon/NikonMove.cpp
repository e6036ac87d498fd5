/*
 * Runs two independent tweens, one for the camera's location and one for its scale, both advanced
 * by a single per-frame hook. Starting a tween takes the current value as its start, replaces a
 * tween of the same kind without running the old callback, and steps the hook once with a delta of
 * 0. That step already looks at the touch state, so cancel permissions have to be in place before
 * a tween starts.
 */
#include "kelmora/map/camera/nikon/NikonMove.h"

#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/tools/MathHelpers.h"

namespace kelmora {

namespace {
const NikonMove::Easing& defaultEasing() {
  // One shared function object, built on first use; a tween that falls back to it stores its own
  // copy.
  static const NikonMove::Easing ease = math::easing::inOutQuad;
  return ease;
}
}  // namespace

void NikonMove::included(std::vector<Hook>& hooks) {
  hooks.push_back([](Nikon& camera, double delta) { camera._moveUpdate(delta); });
}

Nikon& NikonMove::self() { return static_cast<Nikon&>(*this); }

Nikon& NikonMove::move(double x, double y, std::optional<double> time, Easing easing, Callback callback,
                       bool resetTouchState, bool autolock) {
  Nikon& camera = self();
  if (autolock) {
    // Set ahead of the first step below: with a finger still down, that step could otherwise drop
    // the new tween at once.
    moveCancel_ = false;
    zoomCancel_ = false;
  }
  if (resetTouchState) camera.setTouching(false);
  auto loc = camera.getCamera()->getLoc();
  moveTween_ = Tween{0.0, time.value_or(1), loc.x, loc.y, x, y, easing ? std::move(easing) : defaultEasing(),
                     std::move(callback)};
  _moveUpdate(0);
  return camera;
}

Nikon& NikonMove::zoom(double zoom, std::optional<double> time, Easing easing, Callback callback,
                       bool resetTouchState) {
  Nikon& camera = self();
  if (resetTouchState) camera.setTouching(false);
  // The tween runs in camera scale, hence the factor on the target: a zoom of 2 at a screen scale
  // of 1.5 heads for 3.
  zoomTween_ = Tween{0.0, time.value_or(1), camera.getZoomValue(), 0, zoom * camera.getScreenScale(), 0,
                     easing ? std::move(easing) : defaultEasing(), std::move(callback)};
  _moveUpdate(0);
  return camera;
}

Nikon& NikonMove::seekZoomPercentage(double fraction, std::optional<double> time, double x, double y, Easing easing,
                                     bool autolock) {
  Nikon& camera = self();
  double f = fraction > 1 ? 1 : fraction;
  // Linear between the limits: with limits 0.5 and 2, a fraction of 0.5 gives 1.25, while 3 counts
  // as 1 and gives 2.
  double zoomValue = camera.getZoomMin() + f * (camera.getZoomMax() - camera.getZoomMin());
  return seekZoom(zoomValue, time, x, y, std::move(easing), autolock);
}

Nikon& NikonMove::seekZoom(double zoomValue, std::optional<double> time, double x, double y, Easing easing,
                           bool autolock) {
  Callback unlock;
  if (autolock) {
    moveCancel_ = false;
    zoomCancel_ = false;
    unlock = [this] {
      moveCancel_.reset();
      zoomCancel_.reset();
    };
  }
  move(x, y, time, easing, unlock);
  return zoom(zoomValue, time, std::move(easing), unlock);
}

Nikon& NikonMove::allowMoveCancel(std::optional<bool> value) {
  moveCancel_ = value;
  return self();
}

Nikon& NikonMove::allowZoomCancel(std::optional<bool> value) {
  zoomCancel_ = value;
  return self();
}

void NikonMove::_moveUpdate(double delta) {
  Nikon& camera = self();
  if (camera.isTouching()) {
    // An unset permission counts as allowed.
    if (moveCancel_.value_or(true)) moveTween_.elapsed.reset();
    if (zoomCancel_.value_or(true)) zoomTween_.elapsed.reset();
  }
  if (moveTween_.elapsed) {
    Tween& t = moveTween_;
    *t.elapsed += delta;
    double x = t.targetX, y = t.targetY;
    if (*t.elapsed < t.duration) {
      x = t.ease(*t.elapsed, t.startX, t.targetX - t.startX, t.duration);
      y = t.ease(*t.elapsed, t.startY, t.targetY - t.startY, t.duration);
    } else {
      t.elapsed.reset();
      // Taken out before it runs, because the callback may start another move, which overwrites
      // this tween and would destroy the function while it executes.
      Callback done = std::move(t.callback);
      t.callback = nullptr;
      if (done) done();
    }
    camera.getCamera()->setLoc(x, y);
  }
  if (zoomTween_.elapsed) {
    Tween& t = zoomTween_;
    *t.elapsed += delta;
    double s = t.targetX;
    if (*t.elapsed < t.duration) {
      s = t.ease(*t.elapsed, t.startX, t.targetX - t.startX, t.duration);
    } else {
      t.elapsed.reset();
      Callback done = std::move(t.callback);
      t.callback = nullptr;
      if (done) done();
    }
    camera.getCamera()->setScl(s, s);
  }
}

}  // namespace kelmora
