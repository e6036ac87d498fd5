/*
 * Moves one camera from two sides: touches change its location and scale as they arrive, while a
 * task calls update once per frame for the hooks, the glide and the pull-back. The two sides meet
 * in touching_, touchTime_, moveSamples_ and velocity_. Moves record samples stamped with the
 * touch time that update advances, the last lift turns them into a velocity, and update then
 * spends it. Zoom limits are stored as scales, so the screen scale must be set before true zooms
 * are converted.
 */
#include "kelmora/map/camera/Nikon.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/Steps.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Engine.h"

namespace kelmora {

namespace {

// Falls back to 1 because callers divide by the result.
double screenHeight() {
  double h = System::instance().getScreenSize().height;
  return h > 0 ? h : 1;
}

// A number of a record, or the fallback when the key is absent or not a number.
double numberOr(const Value& v, double fallback) {
  Value n = toNumber(v);
  return n.isNumber() ? n.asNumber() : fallback;
}

CameraPair pairOr(const Value& v, CameraPair fallback) {
  if (!v.isTable()) return fallback;
  return {numberOr(v[1], fallback[0]), numberOr(v[2], fallback[1])};
}

// Zero has no sign here, so a sum still at 0 counts as agreeing with whatever is added next.
bool oppositeSigns(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

}  // namespace

const std::vector<Nikon::UpdateHook>& Nikon::UPDATE_HOOKS() {
  static const std::vector<UpdateHook> hooks = [] {
    std::vector<UpdateHook> list;
    NikonMove::included(list);
    NikonFollow::included(list);
    NikonShake::included(list);
    return list;
  }();
  return hooks;
}

// A screen 1280 pixels high gives a screen scale of 640 / 1280 = 0.5. The initial zoom limits are
// not multiplied by it: until a setter or record replaces them, they apply as scales.
Nikon::Nikon() {
  // The frame delta comes from Steps, whose task must run before ours within a frame.
  Steps::instance();
  camera_ = std::make_shared<platform::gfx::Camera>();
  screenScale_ = calculateScreenScale();
  const auto& size = System::instance().getScreenSize();
  halfScreen_ = {size.width / 2.0, size.height / 2.0};
  task_ = Engine::startTask(
      [this] {
        for (;;) {
          update(Steps::instance().getDelta());
          Scheduler::yield();
        }
      },
      "kelmora.map.camera.Nikon");
  _limitCamera();
}

// The task's function holds a bare this, so it must not run on after the object is gone.
Nikon::~Nikon() {
  if (task_) task_->stop();
}

double Nikon::calculateScreenScale() const { return REFERENCE_HEIGHT / screenHeight(); }

void Nikon::clearTouches() {
  touches_.clear();
  maxTouchCount_ = 0;
}

// The screen scale comes first because the default zoom and both pairs of zoom limits are
// multiplied by it. Keys that are absent mostly keep the current value, but an absent screen_scale
// means 640 and an absent zoom_adjust_lefttop clears the adjustment.
Nikon& Nikon::applyConfig(const Value& record) {
  screenScale_ = numberOr(record["screen_scale"], REFERENCE_HEIGHT) / screenHeight();
  falloffRatio_ = numberOr(record["falloff_ratio"], falloffRatio_);
  Value def = record["default"];
  if (def.isTable()) {
    auto loc = camera_->getLoc();
    double s = camera_->getScl().x;
    Value zoom = toNumber(def["zoom"]);
    camera_->setLoc(numberOr(def["x"], loc.x), numberOr(def["y"], loc.y));
    if (zoom.isNumber()) s = zoom.asNumber() * screenScale_;
    camera_->setScl(s, s);
  }
  auto lt = pairOr(record["bound_lefttop"], boundLeftTop_);
  auto rb = pairOr(record["bound_rightbottom"], boundRightBottom_);
  // The fallback is divided by the new screen scale because the setter multiplies by it again: a
  // stored 0.8 at screen scale 0.5 passes as 1.6 and is stored as 0.8.
  auto lz = pairOr(record["limit_zoom"], {zoomLimits_[0] / screenScale_, zoomLimits_[1] / screenScale_});
  setLimits(lt[0], lt[1], rb[0], rb[1], lz[0], lz[1]);
  auto slt = pairOr(record["soft_bound_lefttop"], softLeftTop_);
  auto srb = pairOr(record["soft_bound_rightbottom"], softRightBottom_);
  auto slz = pairOr(record["soft_limit_zoom"], {softZoomLimits_[0] / screenScale_, softZoomLimits_[1] / screenScale_});
  setSoftLimits(slt[0], slt[1], srb[0], srb[1], slz[0], slz[1]);
  Value adjust = record["zoom_adjust_lefttop"];
  if (adjust.isTable()) {
    zoomAdjust_ = pairOr(adjust, {0, 0});
  } else {
    zoomAdjust_.reset();
  }
  // The pull-back rate belongs to the main camera section, whichever record is applied.
  elasticSpeed_ = numberOr(config()["camera"]["elastic_speed"], elasticSpeed_);
  // setLimits clamped before the zoom adjustment was replaced, so the top bound has to be applied
  // once more.
  _limitCamera();
  return *this;
}

Nikon& Nikon::setLimits(double left, double top, double right, double bottom, double zoomMin, double zoomMax) {
  setBoundaries(left, top, right, bottom);
  setZoomLimits(zoomMin, zoomMax);
  _limitCamera();
  return *this;
}

void Nikon::setBoundaries(double left, double top, double right, double bottom) {
  boundLeftTop_ = {left, top};
  boundRightBottom_ = {right, bottom};
}

// The arguments run bottom before top, unlike setBoundaries. With y up, the soft top lies below
// the hard one: (0, 0, 4000, 3000) gives soft edges at left 500, top 2500, right 3500 and bottom
// 500.
void Nikon::setBoundsLegacy(double left, double bottom, double right, double top) {
  setBoundaries(left, top, right, bottom);
  double o = defaultSoftOffset_;
  setSoftBoundaries(left + o, top - o, right - o, bottom + o);
}

// Converted once, at the call: a later change of screen scale leaves the stored scales alone. At
// screen scale 0.5, limits 1 and 5 become 0.5 and 2.5.
void Nikon::setZoomLimits(double min, double max) { zoomLimits_ = {min * screenScale_, max * screenScale_}; }

// The clamp here applies the hard limits; the soft ones take effect gradually in update.
void Nikon::setSoftLimits(double left, double top, double right, double bottom, double zoomMin, double zoomMax) {
  setSoftBoundaries(left, top, right, bottom);
  setZoomSoftLimits(zoomMin, zoomMax);
  _limitCamera();
}

void Nikon::setSoftBoundaries(double left, double top, double right, double bottom) {
  softLeftTop_ = {left, top};
  softRightBottom_ = {right, bottom};
}

void Nikon::setZoomSoftLimits(double min, double max) { softZoomLimits_ = {min * screenScale_, max * screenScale_}; }

// All old layers are detached before any new one is attached, so a layer in both lists ends up
// attached. Null layers are skipped.
Nikon& Nikon::setLayers(const std::vector<platform::gfx::LayerPtr>& layers) {
  for (auto& layer : layers_) {
    if (!layer) continue;
    layer->setCamera(nullptr);
    layer->fields().set("camera", Value());
  }
  layers_.clear();
  for (auto& layer : layers) {
    if (!layer) continue;
    layer->setCamera(camera_);
    layer->fields().set("camera", Value(ObjectPtr(camera_)));
    layers_.push_back(layer);
  }
  return *this;
}

Fictional3DPos Nikon::getFictional3DPos() const {
  auto loc = camera_->getLoc();
  return {loc.x, loc.y, fictionalBaseHeight_ * getTrueZoom()};
}

double Nikon::getZoomMin() const { return softZoomLimits_[0] / screenScale_; }
double Nikon::getZoomMax() const { return softZoomLimits_[1] / screenScale_; }
double Nikon::getZoomValue() const { return camera_->getScl().x; }
double Nikon::getTrueZoom() const { return getZoomValue() / screenScale_; }

const CameraPair& Nikon::getCameraPosition() {
  auto loc = camera_->getLoc();
  position_ = {loc.x, loc.y};
  return position_;
}

// With half screen 568 × 320 and scale 2 at (1000, 1000), the result is left -136, top 1640, right
// 2136, bottom 360.
RenderBounds Nikon::getRenderBounds(std::optional<double> scale, const platform::gfx::CameraPtr& otherCamera) const {
  auto loc = otherCamera ? otherCamera->getLoc() : camera_->getLoc();
  double k = scale ? *scale : getZoomValue();
  double w = halfScreen_[0] * k;
  double h = halfScreen_[1] * k;
  return {loc.x - w, loc.y + h, loc.x + w, loc.y - h};
}

Nikon& Nikon::enableTouches(bool value) {
  touchesEnabled_ = value;
  return *this;
}
// Switching off keeps the stored velocity, which glides on when switched back on; a release while
// off stores zero.
Nikon& Nikon::enableVelocity(bool value) {
  velocityEnabled_ = value;
  return *this;
}
Nikon& Nikon::enableBounds(bool value) {
  boundsEnabled_ = value;
  return *this;
}

int Nikon::addPostUpdateCallback(PostUpdateCallback callback) {
  int id = nextCallbackId_++;
  postUpdateCallbacks_.emplace_back(id, std::move(callback));
  return id;
}

void Nikon::removePostUpdateCallback(int id) {
  std::erase_if(postUpdateCallbacks_, [id](const auto& entry) { return entry.first == id; });
}

// Tests the prop's location alone, not its extent: a wide prop centred just outside the view
// counts as invisible.
bool Nikon::isVisible(const platform::gfx::TransformPtr& prop) const {
  if (!prop) return false;
  auto p = prop->worldLoc();
  auto b = getRenderBounds();
  return p.x >= b.left && p.x <= b.right && p.y >= b.bottom && p.y <= b.top;
}

// The touch time restarts from 0 while no finger is down. The hard clamp comes last, so that
// neither a hook nor the glide leaves the view outside the bounds.
void Nikon::update(double delta) {
  for (const auto& hook : UPDATE_HOOKS()) hook(*this, delta);
  if (touching_) {
    touchTime_ += delta;
  } else {
    touchTime_ = 0;
    if (velocityEnabled_) _adjustVelocity(delta);
    _softLimitCamera(delta);
    _limitCamera();
  }
  _handlePostUpdateCallbacks();
}

void Nikon::updateMaxTouchCount() { maxTouchCount_ = std::max(maxTouchCount_, getTouchCount()); }

void Nikon::moveCamera(double dx, double dy) { camera_->addLoc(dx, dy); }

void Nikon::addTouch(const TouchPtr& touch) {
  touches_.push_back(touch);
  auto m = _getMidpoint();
  reference_.x = m.x;
  reference_.y = m.y;
}

bool Nikon::handleTouch(const TouchPtr& touch) {
  if (!touchesEnabled_) return false;
  // Must come before any midpoint is taken, since stale touches would shift it and null ones would
  // be dereferenced.
  _cleanupTouches();
  if (touch) {
    switch (touch->getType()) {
      case Touch::TYPE::Down:
        touches_.push_back(touch);
        // Taking a new reference when a finger lands keeps the shift of the midpoint from counting
        // as a drag.
        reference_ = _getMidpoint();
        touching_ = true;
        break;
      case Touch::TYPE::Move:
        if (!touches_.empty()) panAndPinch();
        break;
      case Touch::TYPE::Up: {
        std::erase(touches_, touch);
        if (touches_.empty()) {
          // The velocity is computed from the samples and the touch time, so it has to precede the
          // clearing and the end of touching.
          velocity_ = _calculateVelocity();
          moveSamples_.clear();
          touching_ = false;
        } else {
          auto m = _getMidpoint();
          reference_.x = m.x;
          reference_.y = m.y;
        }
        break;
      }
      default:
        break;
    }
  }
  if (touches_.empty()) {
    maxTouchCount_ = 0;
  } else {
    updateMaxTouchCount();
  }
  return true;
}

// Keeps the world point that was under the old midpoint under the new one, before limits apply.
// The camera moves against the fingers: at scale 2, a finger going 10 pixels right moves it 20
// units left.
void Nikon::panAndPinch() {
  auto m = _getMidpoint();
  double k = getZoomValue();
  double dx = reference_.x - m.x;
  double dy = m.y - reference_.y;
  double c = 0;
  // A reference spread of 0 (fingers that started on one pixel, or tracking begun by addTouch)
  // gives no ratio to zoom by: this step only pans and the spread becomes the reference.
  if (m.spread != 0 && reference_.spread != 0) {
    // Spreading from 100 to 200 pixels gives r = 0.5, so scale 2 becomes 1 and c is -1.
    double r = reference_.spread / m.spread;
    camera_->setScl(k * r, k * r);
    c = (r - 1) * k;
  }
  // Offsets the scale change away from the screen centre. With the midpoint 200 pixels right of
  // centre and c = -1, ox is +200: the point 400 units right of the camera is then 200 units away,
  // which at scale 1 is again 200 pixels.
  double ox = std::abs(halfScreen_[0] - m.x) * c;
  if (m.x > halfScreen_[0]) ox = -ox;
  double oy = std::abs(halfScreen_[1] - m.y) * c;
  if (m.y < halfScreen_[1]) oy = -oy;
  moveCamera(dx * k + ox, dy * k + oy);
  reference_ = m;
  // Movement is stored in screen pixels, hence the division by k; _calculateVelocity multiplies by
  // the scale at release.
  _addMoveSample(dx + ox / k, dy + oy / k, c, touchTime_);
  _limitCamera();
}

// No touches give all zeros and one finger gives spread 0, so a single finger cannot zoom. Two
// fingers 100 pixels apart give 50 + 50 = 100.
Nikon::Midpoint Nikon::_getMidpoint() const {
  Midpoint m;
  if (touches_.empty()) return m;
  for (const auto& t : touches_) {
    auto p = t->getScreenPosition();
    m.x += p.x;
    m.y += p.y;
  }
  double n = static_cast<double>(touches_.size());
  m.x /= n;
  m.y /= n;
  for (const auto& t : touches_) {
    auto p = t->getScreenPosition();
    m.spread += std::hypot(p.x - m.x, p.y - m.y);
  }
  return m;
}

// The velocity is added whole on each call; delta affects just the decay. At falloff 5 and delta
// 0.1, a speed of 10 drops to 5. A step long enough to reverse the sign yields 0, so the glide
// cannot turn back.
void Nikon::_adjustVelocity(double delta) {
  auto& v = velocity_;
  if (std::abs(v.x) < 0.1 && std::abs(v.y) < 0.1 && std::abs(v.scale) < 0.001) return;
  auto decay = [&](double c) {
    double n = c - c * delta * falloffRatio_;
    return n * c < 0 ? 0.0 : n;
  };
  v.x = decay(v.x);
  v.y = decay(v.y);
  v.scale = decay(v.scale);
  camera_->addLoc(v.x, v.y);
  double s = getZoomValue() + v.scale;
  camera_->setScl(s, s);
  _limitCamera();
}

// Walks the samples from newest to oldest, weighting each by the time until the next newer one, or
// until release. The weights sum to at most 0.1, so the factor 10 makes this an average: steady
// 8-pixel moves filling the window at scale 2 give 16 units per frame. A finger resting longer
// than 0.1 s before lifting gives no fling.
Nikon::Velocity Nikon::_calculateVelocity() const {
  Velocity out;
  if (!velocityEnabled_) return out;
  double T = touchTime_;
  double k = getZoomValue();
  double previous = T;
  for (std::size_t i = 0; i + 3 < moveSamples_.size(); i += 4) {
    double x = moveSamples_[i], y = moveSamples_[i + 1], c = moveSamples_[i + 2], t = moveSamples_[i + 3];
    if (t < T - 0.1) break;
    double gap = previous - t;
    previous = t;
    if (oppositeSigns(out.x, x)) out.x = 0;
    if (oppositeSigns(out.y, y)) out.y = 0;
    out.x += x * gap * k;
    out.y += y * gap * k;
    out.scale += c * gap;
  }
  out.x *= 10;
  out.y *= 10;
  out.scale *= 10;
  return out;
}

// Four numbers make one sample, newest first. Trimming whole samples keeps that alignment; the
// list peaks at 44 numbers, or 11 samples.
void Nikon::_addMoveSample(double dx, double dy, double scaleChange, double touchTime) {
  while (moveSamples_.size() > 40) moveSamples_.resize(moveSamples_.size() - 4);
  moveSamples_.insert(moveSamples_.begin(), {dx, dy, scaleChange, touchTime});
}

// The scale is clamped even with bounds disabled. Where the view is larger than the bounds, the
// later checks win, so the right and bottom edges hold: bounds 200 to 9000 with w = 5000 put x at
// 4000.
void Nikon::_limitCamera() {
  double k = math::clamp(getZoomValue(), zoomLimits_[0], zoomLimits_[1]);
  camera_->setScl(k, k);
  if (!boundsEnabled_) return;
  double w = halfScreen_[0] * k;
  double h = halfScreen_[1] * k;
  // Zoomed in, the top bound comes down (the left factor is kept but moves nothing).
  double a = zoomAdjust_ ? (*zoomAdjust_)[1] * (zoomLimits_[1] - k) : 0;
  auto loc = camera_->getLoc();
  double x = loc.x, y = loc.y;
  if (x - w < boundLeftTop_[0]) x = boundLeftTop_[0] + w;
  if (y + h > boundLeftTop_[1] - a) y = boundLeftTop_[1] - a - h;
  if (x + w > boundRightBottom_[0]) x = boundRightBottom_[0] - w;
  if (y - h < boundRightBottom_[1]) y = boundRightBottom_[1] + h;
  camera_->setLoc(x, y);
}

// Closes a share of the remaining gap per frame, so the pull weakens as it nears the limit. At
// delta 0.02, scale 6 with soft maximum 5 becomes 5.9; a left edge 200 units outside moves by 4 at
// elastic speed 1. The scale goes first because the edges depend on it.
void Nikon::_softLimitCamera(double delta) {
  if (!boundsEnabled_) return;
  double k = getZoomValue();
  if (k < softZoomLimits_[0]) {
    k += (softZoomLimits_[0] - k) * delta * 5;
  } else if (k > softZoomLimits_[1]) {
    k -= (k - softZoomLimits_[1]) * delta * 5;
  }
  camera_->setScl(k, k);
  double w = halfScreen_[0] * k;
  double h = halfScreen_[1] * k;
  double e = delta * elasticSpeed_;
  auto loc = camera_->getLoc();
  double x = loc.x, y = loc.y;
  if (x - w < softLeftTop_[0]) x += (softLeftTop_[0] - (x - w)) * e;
  if (y + h > softLeftTop_[1]) y -= (y + h - softLeftTop_[1]) * e;
  if (x + w > softRightBottom_[0]) x -= (x + w - softRightBottom_[0]) * e;
  if (y - h < softRightBottom_[1]) y += (softRightBottom_[1] - (y - h)) * e;
  camera_->setLoc(x, y);
}

// Looks at the edges of the view and not at the soft zoom limits.
bool Nikon::_isOutOfSoftBounds() const {
  auto b = getRenderBounds();
  return b.left < softLeftTop_[0] || b.top > softLeftTop_[1] || b.right > softRightBottom_[0] ||
         b.bottom < softRightBottom_[1];
}

void Nikon::_cleanupTouches() {
  std::erase_if(touches_, [](const TouchPtr& t) { return !t || t->isDismissed() || t->isHandled(); });
}

// Location and scale are read once, so each callback gets the same values even if an earlier one
// moves the camera. One removed during the round still runs in it.
void Nikon::_handlePostUpdateCallbacks() {
  auto loc = camera_->getLoc();
  double s = getZoomValue();
  // A callback may remove itself; walk a copy.
  auto list = postUpdateCallbacks_;
  for (const auto& [id, callback] : list) {
    if (callback) callback(loc.x, loc.y, s);
  }
}

}  // namespace kelmora
