/*
 * Moves a content transform under the panel's own prop in response to touches, the wheel and
 * program calls. While a finger is down, onTouchMove shifts the content and records samples timed
 * by _touchClock; on release or cancel _endTouch turns them into _velocity, and update then
 * applies the damping and the pull back into bounds. The offset is _content's location: x runs
 * negative towards the right end, y positive towards the bottom. Children must hang under _content
 * to move with it, which _reparent sees to.
 */
#include "kelmora/ui/nui/panels/Scroll.h"

#include <algorithm>
#include <cmath>

#include "kelmora/render/system/Unpacker.h"

namespace kelmora::nui {

namespace {

using T = Touch::TYPE;

bool opposite(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

}  // namespace

const Value& Scroll::TOUCH::NoSelectRelease() {
  // A table: equal only to itself, so no other touch key can collide with it.
  static const Value key = Value::table();
  return key;
}

void Scroll::initialize() {
  Panel::initialize();
  if (_content) return;
  _content = std::make_shared<platform::gfx::Transform>();
  _content->setParent(prop);
  _scrolling = false;
  _samples.clear();
}

void Scroll::init(const Value& description, const Value& children) {
  const Value& d = description;
  _direction = d["direction"].asInt(NUI::Direction::Horizontal);
  _drag = d["drag"].asNumber(DRAG);
  _oobCancel = d["oobcancel"].asInt(0);
  _oobElementCancel = d["oobelementcancel"].asInt(0);
  _sampleCount = d["scrollsamplecount"].asInt(SAMPLES);
  _sampleTime = d["scrollsampletime"].asNumber(SAMPLE_TIME_THRESHOLD);
  _bounceback = d["bounceback"].asNumber(BOUNCEBACK);
  _moveCancel = d["movecancel"].asNumber(MOVE_CANCEL);
  _sizeLock = d["sizelock"].truthy();
  _noScrollCancel = d["noscrollcancel"].truthy();
  _anchor = d["anchor"];
  _wheelSamples.clear();
  _wheelClock = 0;
  Panel::init(description, children);
  // The scaler is read only after Panel::init has run. With movecancel 10 and a multiplier of 2
  // the finger must travel more than 20.
  if (scaler.truthy()) _moveCancel *= Unpacker::instance().multiplier(scaler);
}

void Scroll::destroy(bool fromParent) {
  if (isDestroyedPanel()) return;
  Panel::destroy(fromParent);
  // The running seek is stopped before the content it moves is released.
  if (_scrollAction) _scrollAction->stop();
  _scrollAction.reset();
  if (_content) _content->setParent(nullptr);
  _content.reset();
  _samples.clear();
  _cancelScrollCb = nullptr;
  _selectedChild.reset();
  _touchedElement.reset();
}

// The gaps tell how far the children's top-left corner sits from the panel's own, with y pointing
// up. For W 200 and a left edge at -90, leftGap is 10; for H 100 and a top edge at 40, topGap is
// -10.
Scroll::Geometry Scroll::_geometry() const {
  Geometry g{};
  g.CW = _childrenSize ? (*_childrenSize)[0] : 0;
  g.CH = _childrenSize ? (*_childrenSize)[1] : 0;
  std::tie(g.W, g.H) = getSize();
  g.VW = width ? *width : size ? (*size)[0] : 0;
  g.VH = height ? *height : size ? (*size)[1] : 0;
  double L = _childrenTopLeft ? (*_childrenTopLeft)[0] : 0;
  double Tp = _childrenTopLeft ? (*_childrenTopLeft)[1] : 0;
  // A corner that is not finite is replaced by the panel's own, which makes the gap 0.
  if (!std::isfinite(L)) L = -g.W / 2;
  if (!std::isfinite(Tp)) Tp = g.H / 2;
  g.leftGap = L + g.W / 2;
  g.topGap = Tp - g.H / 2;
  return g;
}

// ---- program moves ----

PanelPtr Scroll::scrollTo(double x, double y, std::optional<double> time, std::optional<platform::gfx::Curve> easing,
                          bool skipCentering) {
  if (!_content || !_children || _children->empty()) return nullptr;
  Geometry g = _geometry();
  // With CW 500, VW 200 and no gap, x 250 gives -250 + 100 = -150, which centres that point; x 450
  // gives -350 and is clamped to -300, where the right edges meet.
  double ox = -x - g.leftGap + (skipCentering ? 0 : g.VW / 2);
  double oy = y - g.topGap - (skipCentering ? 0 : g.VH / 2);
  ox = std::max(-g.leftGap - g.CW + g.VW, std::min(-g.leftGap, ox));
  oy = std::min(-g.topGap + g.CH - g.VH, std::max(-g.topGap, oy));
  // Content smaller than the window reverses the clamp range, so the result above is replaced by
  // the resting offset 0.
  if (g.CW <= g.VW) ox = 0;
  if (g.CH <= g.VH) oy = 0;
  platform::gfx::Vec2 now = _content->getLoc();
  if (!(_direction & NUI::Direction::Horizontal)) ox = now.x;
  if (!(_direction & NUI::Direction::Vertical)) oy = now.y;
  if (ox == now.x && oy == now.y) return nullptr;
  if (_scrollAction) _scrollAction->stop();
  _scrollAction.reset();
  if (time) {
    _scrollAction = _content->seekLoc(ox, oy, *time, easing.value_or(platform::gfx::Curve(platform::gfx::Ease::SmoothStep)));
  } else {
    _content->setLoc(ox, oy);
  }
  return self();
}

// Samples live for 0.1 on _wheelClock, at most 5 at a time. A lone fresh amount of 8 counts half,
// giving a total of 4; divided by 4 and times 25 that is a step of 25 before the scaler's
// multiplier.
void Scroll::addWheelScroll(double amount) {
  _wheelSamples.push_back({amount, _wheelClock + MAX_WHEEL_ALIVE_TIME});
  if (_wheelSamples.size() > std::size_t(MAX_WHEEL_SAMPLES)) _wheelSamples.erase(_wheelSamples.begin());
  double total = 0;
  std::vector<std::pair<double, double>> kept;
  for (auto& [a, expiry] : _wheelSamples) {
    if (expiry < _wheelClock) continue;
    kept.push_back({a, expiry});
    double age = 1 - (expiry - _wheelClock) / MAX_WHEEL_ALIVE_TIME;
    total += age * 0.5 + a * (1 - age) * 0.5;
  }
  _wheelSamples = std::move(kept);
  if (_wheelSamples.empty() || !_content) return;
  double step = total / (4.0 * double(_wheelSamples.size())) * Unpacker::instance().multiplier(scaler) * 25;
  Geometry g = _geometry();
  platform::gfx::Vec2 o = _content->getLoc();
  // This inverts the formula of scrollTo with skipCentering, so a step of 0 would map back to the
  // current offset before clamping.
  double x = -o.x - g.leftGap, y = o.y + g.topGap;
  if (_direction == NUI::Direction::Horizontal) {
    x += step;
  } else {
    y += step;
  }
  scrollTo(x, y, MAX_WHEEL_ALIVE_TIME, std::nullopt, true);
}

// A truthy anchor pins the content against the finger: update skips fling and bounce, and
// onTouchMove refuses the drag. scrollTo does not look at it, so program moves still work.
PanelPtr Scroll::setAnchor(const Value& anchor) {
  _anchor = anchor;
  return self();
}

std::pair<double, double> Scroll::getMaxScroll() const {
  Geometry g = _geometry();
  if (_direction == NUI::Direction::Horizontal) return {g.CW - g.VW, 0};
  return {0, g.CH - g.VH};
}

std::pair<double, double> Scroll::getScrollPosition() const {
  if (!_content) return {0, 0};
  platform::gfx::Vec2 o = _content->getLoc();
  return {o.x, o.y};
}

double Scroll::getScrollProgress() const {
  Geometry g = _geometry();
  auto [ox, oy] = getScrollPosition();
  bool horizontal = _direction == NUI::Direction::Horizontal;
  double range = horizontal ? g.CW - g.VW : g.CH - g.VH;
  // Content exactly as large as the window has nowhere to go: it is at its start.
  if (range == 0) return 0;
  return (horizontal ? ox : oy) / range;
}

// ---- per frame ----

void Scroll::update(double deltaTime) {
  if (isDestroyedPanel()) return;
  if (deltaTime == 0 || _anchor.truthy()) {
    Panel::update(deltaTime);
    return;
  }
  _wheelClock += deltaTime;
  if (_scrolling) {
    _touchClock += deltaTime;
  } else {
    _touchClock = 0;
    _adjustVelocity(deltaTime);
    _adjustOutOfBounds(deltaTime);
  }
  Panel::update(deltaTime);
}

void Scroll::_adjustVelocity(double deltaTime) {
  if (!_content) return;
  auto& [vx, vy] = _velocity;
  if (std::abs(vx) < MIN_VELOCITY_THRESHOLD && std::abs(vy) < MIN_VELOCITY_THRESHOLD) return;
  // The exponent counts elapsed steps of 1/60 s, so the drag 0.9 gives 0.9 for 1/60 s and 0.81 for
  // 1/30 s. At 1/60 s a velocity of 10 moves the content 29 times before it falls below 0.5.
  double k = std::pow(_drag, deltaTime * VELOCITY);
  vx *= k;
  vy *= k;
  _content->addLoc(vx, vy);
}

// Takes a share of the excess per frame, so the content eases back. With CW 500, W and VW 200, no
// gap and an offset of -330, the right edge is 30 short and cx is 30; at bounceback 10 and 1/60 s
// the content moves 5.
void Scroll::_adjustOutOfBounds(double deltaTime) {
  if (!_content || !_children || _children->empty()) return;
  Geometry g = _geometry();
  platform::gfx::Vec2 o = _content->getLoc();
  double W2 = std::min(g.W, g.CW), H2 = std::min(g.H, g.CH);
  double cx = 0, cy = 0;
  if (g.CW <= g.VW) {
    cx = -o.x;
  } else if (o.x > -g.leftGap) {
    cx = -o.x - g.leftGap;
  } else if (o.x + g.CW < W2 - g.leftGap) {
    cx = -o.x - g.CW + W2 - g.leftGap;
  }
  if (g.CH <= g.VH) {
    cy = -o.y;
  } else if (o.y < -g.topGap) {
    cy = -o.y - g.topGap;
  } else if (o.y - g.CH > -H2 - g.topGap) {
    cy = -o.y + g.CH - H2 - g.topGap;
  }
  _content->addLoc(cx * _bounceback * deltaTime, cy * _bounceback * deltaTime);
}

// ---- touches ----

PanelPtr Scroll::_findTouchable(const TouchPtr& touch) {
  if (isDestroyedPanel()) return nullptr;
  auto [x, y] = touchPosition(touch);
  return (_canTouch() && _isPointInside(x, y)) ? self() : nullptr;
}

void Scroll::_reparent(const PanelPtr& child) {
  Panel::_reparent(child);
  if (_content && child->getProp()) child->getProp()->setParent(_content);
}

bool Scroll::onTouchEnter(const TouchPtr& touch) {
  _lastTouch = touchPosition(touch);
  _scrolling = true;
  _moveCancelled = false;
  _totalOffset = {0, 0};
  PanelPtr chosen = _findTouchableChildren(touch, nullptr);
  _selectedChild = chosen;
  _callTouchCallbacks(Value(int(T::Down)), touch);
  if (chosen) chosen->onTouchEnter(touch);
  return _result();
}

bool Scroll::onWheelMove(const TouchPtr& touch) {
  if (touch) addWheelScroll(touch->getWheelDelta() * 25);
  return _result();
}

bool Scroll::onTouchMove(const TouchPtr& touch) {
  if (_anchor.truthy() || !_content) return false;
  Geometry g = _geometry();
  if (_sizeLock && g.CW <= g.W && g.CH <= g.H) return false;
  auto [x, y] = touchPosition(touch);
  double dx = x - _lastTouch.first, dy = y - _lastTouch.second;
  _lastTouch = {x, y};
  if (!(_direction & NUI::Direction::Horizontal)) dx = 0;
  if (!(_direction & NUI::Direction::Vertical)) dy = 0;
  _addScrollSample(dx, dy, _touchClock);
  _content->addLoc(dx, dy);
  _callTouchCallbacks(Value(int(T::Move)), touch);
  if (auto s = _selectedChild.lock()) s->onTouchMove(touch);
  _totalOffset.first += dx;
  _totalOffset.second += dy;

  // Once the child has been cancelled below, _selectedChild is empty but _touchedElement still
  // names it, which keeps the box tests running as the drag goes on.
  if (!_touchedElement.lock()) _touchedElement = _selectedChild;
  if (PanelPtr element = _touchedElement.lock()) {
    if (!element->getProp() || element->isDestroyedPanel()) return false;
    platform::gfx::Vec2 e = element->getProp()->worldLoc();
    auto [ew, eh] = element->getSize();
    platform::gfx::Vec2 s = prop->worldLoc();
    bool out = false;
    if ((_oobElementCancel & NUI::Direction::Horizontal) && (x < e.x - ew / 2 || x > e.x + ew / 2)) out = true;
    if ((_oobElementCancel & NUI::Direction::Vertical) && (y < e.y - eh / 2 || y > e.y + eh / 2)) out = true;
    if ((_oobCancel & NUI::Direction::Horizontal) && (x < s.x - g.W / 2 || x > s.x + g.W / 2)) out = true;
    if ((_oobCancel & NUI::Direction::Vertical) && (y < s.y - g.H / 2 || y > s.y + g.H / 2)) out = true;
    if (out) _cancelScroll(touch);
  }

  // The net distance counts, not the path: moves of 6 and 6 make 12 and pass a limit of 10, while
  // 6 and -6 return to 0. With _noScrollCancel the child keeps its touch, but _moveCancelled is
  // still set and stays so until the next onTouchEnter.
  if (std::abs(_totalOffset.first) > _moveCancel || std::abs(_totalOffset.second) > _moveCancel) {
    _moveCancelled = true;
    if (!_noScrollCancel) {
      if (PanelPtr s = _selectedChild.lock()) {
        s->onTouchCancel(touch);
        _touchedElement = s;
        _selectedChild.reset();
      }
    }
  }
  return _result();
}

void Scroll::_cancelScroll(const TouchPtr& touch) {
  PanelPtr element = _touchedElement.lock();
  _touchedElement.reset();
  if (_cancelScrollCb) _cancelScrollCb(touch, element);
}

void Scroll::_endTouch(const TouchPtr&) {
  _touchedElement.reset();
  // The velocity needs the samples and the running clock, so it is computed before the samples are
  // cleared and before update can reset the clock.
  _velocity = _calculateVelocity();
  _scrolling = false;
  _samples.clear();
}

bool Scroll::onTouchCancel(const TouchPtr& touch) {
  _endTouch(touch);
  _callTouchCallbacks(Value(int(T::Cancel)), touch);
  if (PanelPtr s = _selectedChild.lock()) {
    _selectedChild.reset();
    s->onTouchCancel(touch);
  }
  _selectedChild.reset();
  return _result();
}

bool Scroll::onTouchRelease(const TouchPtr& touch) {
  _endTouch(touch);
  _callTouchCallbacks(Value(int(T::Up)), touch);
  if (PanelPtr s = _selectedChild.lock()) {
    _selectedChild.reset();
    auto [x, y] = s->touchPosition(touch);
    if (s->_isPointInside(x, y) && !_lock) {
      s->onTouchRelease(touch);
    } else {
      s->onTouchCancel(touch);
    }
  } else if (!_moveCancelled) {
    _callTouchCallbacks(TOUCH::NoSelectRelease(), touch);
  }
  return _result();
}

// Trims before it adds, so up to _sampleCount + 1 samples are held. A negative count is taken as
// 0; cast to size_t directly it would become huge and nothing would be dropped.
void Scroll::_addScrollSample(double dx, double dy, double time) {
  while (_samples.size() > std::size_t(std::max(0, _sampleCount))) _samples.pop_back();
  _samples.push_front({dx, dy, time});
}

std::pair<double, double> Scroll::_calculateVelocity() const {
  double now = _touchClock;
  double cutoff = now - _sampleTime;
  double vx = 0, vy = 0, previous = now;
  for (auto& s : _samples) {
    // Samples run newest first, so the first one past the cutoff ends the walk. A finger held
    // still for longer than _sampleTime before release therefore leaves no fling.
    if (s.t < cutoff) break;
    // A distance is weighted by the time up to the next newer sample. With now 0.10 and moves of 5
    // at 0.10, 0.08 and 0.06, the weights are 0, 0.02 and 0.02; the sum 0.2 times a count of 10
    // gives 2.
    double weight = previous - s.t;
    previous = s.t;
    if (opposite(vx, s.dx)) vx = 0;
    if (opposite(vy, s.dy)) vy = 0;
    vx += s.dx * weight;
    vy += s.dy * weight;
  }
  return {vx * _sampleCount, vy * _sampleCount};
}

}  // namespace kelmora::nui
