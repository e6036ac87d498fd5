/*
 * Shows a strip of children along one axis that a finger can scroll, reorder or drag out of. A
 * touch going down starts a gesture task that steps until the touch is dismissed, then an inertia
 * task coasts and pulls the content back within bounds(). Finger steps, coasting and pull-back all
 * move the content prop through _scroll. With an adapter, each such move ends by giving back
 * elements that left the view and fetching ones for the space that opened, so the list holds a
 * window of the data.
 */
#include "kelmora/ui/elements/Scroll.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"

namespace kelmora::ui {

namespace {
double now() { return Clocks::device().now(); }

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

Scroll::Scroll() {
  // The clip rectangle hangs under the element and the content under the rectangle, so scrolling
  // moves the children while the clip area stays put. Its size is zero until setSize.
  _prop = std::make_shared<platform::gfx::ScissorRect>(0, 0, 0, 0);
  _prop->setParent(_transformation);
  _content = std::make_shared<platform::gfx::Prop>();
  _content->setParent(_prop);
  touchable_ = true;
}

Scroll::~Scroll() { stopTasks(); }

// Stopping comes before dropping the handles. Both tasks hold the scroll weakly, so they do not
// keep it alive by themselves.
void Scroll::stopTasks() {
  if (_inertiaThread) _inertiaThread->stop();
  if (_mainLogicThread) _mainLogicThread->stop();
  _inertiaThread.reset();
  _mainLogicThread.reset();
}

void Scroll::clip(const UIElementPtr& element) { element->setClipping(_clipping ? _prop : nullptr); }

void Scroll::show(platform::gfx::LayerPtr layer) {
  UIElement::show(std::move(layer));
  // Makes the next addElement choose the starting position again.
  _initialPositioning = true;
  _currentPosition = 1;
  assignChildDepths();
  if (_clipping)
    for (const auto& e : elements_) clip(e);
  refreshItems();
}

void Scroll::setDepth(std::optional<double> depth) {
  // Without a value the last depth is kept and the children are still reassigned.
  if (depth) _depth = *depth;
  if (layer_) assignChildDepths();
}

void Scroll::assignDepth(const UIElementPtr& element, double depth) {
  element->setDepth(depth);
  double running = 0;
  for (const auto& child : element->getElements()) {
    assignDepth(child, child->getDepth() + depth + running + 0.00001);
    running += static_cast<double>(child->getPropCount());
  }
}

void Scroll::assignChildDepths() {
  auto parent = _getParent();
  const double p = parent ? parent->getDepth() : 0;
  double running = 0;
  for (const auto& child : std::vector<UIElementPtr>(elements_)) {
    assignDepth(child, child->getDepth() + p + running + _depth);
    running += static_cast<double>(child->getPropCount());
  }
}

void Scroll::setSize(double width, double height) {
  UIElement::setSize(width, height);
  // Just the clip rectangle follows the size; children keep their places until the next
  // updateContent.
  _prop->setRect(0, 0, width, height);
}

double Scroll::contentLocation() const { return along(_content->getLoc()); }

void Scroll::setContent(double c) {
  if (_type == TYPE::VERTICAL) _content->setLoc(0, c);
  else _content->setLoc(c, 0);
}

// Picks the resting place by axis and end. With edge() at -200, a horizontal scroll starts at 0,
// or at -200 with _snapEnd; a vertical one at 200, or at 0 with _snapEnd; bottom alignment swaps
// those two. Clearing the flag makes this happen once after show().
void Scroll::setupStartingPosition() {
  const double e = edge();
  if (_type == TYPE::HORIZONTAL) setContent(_snapEnd ? e : 0);
  else if (_alignToBottom) setContent(_snapEnd ? -e : 0);
  else setContent(_snapEnd ? 0 : -e);
  _initialPositioning = false;
}

void Scroll::addElement(const UIElementPtr& element) {
  UIElement::addElement(element);
  if (!element) return;
  if (_clipping) clip(element);
  element->setParentTransform(_content);
  updateContent();
  if (_initialPositioning) setupStartingPosition();
  if (layer_) assignChildDepths();
  if (_snapEnd) {
    // A running gesture or coast would otherwise carry the content away from the end just set.
    stopTasks();
    if (_type == TYPE::VERTICAL) setContent(_alignToBottom ? -edge() : 0);
    else setContent(edge());
  }
}

// Unlike addElement, this leaves the content where it is, so fillEmptyScrollerSpace can add items
// in the middle of a scroll without a jump.
void Scroll::insertElement(const UIElementPtr& element, std::size_t pos) {
  UIElement::insertElement(element, pos);
  if (!element) return;
  if (_clipping) clip(element);
  element->setParentTransform(_content);
  updateContent();
  if (layer_) assignChildDepths();
}

void Scroll::removeElement(const UIElementPtr& element) {
  UIElement::removeElement(element);
  if (!element) return;
  element->setParentTransform(nullptr);
  element->setParent(nullptr);
  element->setClipping(nullptr);
  element->hide();
  updateContent();
}

void Scroll::hide() {
  UIElement::hide();
  stopTasks();
  // Adapter elements are given back on hiding and fetched again by show(). Children added directly
  // stay in the list.
  if (_adapter) {
    removeAll();
    _adapter->hide();
  }
}

void Scroll::removeAll() {
  if (_adapter) {
    // The number of rounds is fixed up front: dismissElement may return null and remove nothing,
    // and the loop must still end.
    const std::size_t rounds = elements_.size();
    for (std::size_t i = 0; i < rounds && !elements_.empty(); ++i) {
      UIElementPtr gone = _adapter->dismissElement(elements_.front()->scrollOrder);
      if (gone) removeElement(gone);
    }
  } else {
    for (const auto& e : std::vector<UIElementPtr>(elements_)) {
      e->setParentTransform(nullptr);
      e->setParent(nullptr);
      e->setClipping(nullptr);
      if (layer_) e->hide();
    }
    elements_.clear();
  }
  setContent(0);
}

// Places the children one after another and records the content length. While a child is being
// dragged it is skipped here, since the finger sets its position.
void Scroll::updateContent(bool smooth) {
  _contentSize = {0, 0};
  const bool vertical = _type == TYPE::VERTICAL;
  auto place = [&](const UIElementPtr& child, double p) {
    const Value x = vertical ? 0.0 : p;
    const Value y = vertical ? p : 0.0;
    if (smooth) child->seekPosition(x, y, 0.2);
    else child->setPosition(x, y);
  };
  double length = 0;
  if (_adapter) {
    // The list holds just part of the data, so the full length has to come from the adapter, and
    // placing begins at the offset of the first element held.
    length = _adapter->getOverallElementSize();
    std::stable_sort(elements_.begin(), elements_.end(), [](const UIElementPtr& a, const UIElementPtr& b) {
      return a->scrollOrder.value_or(0) < b->scrollOrder.value_or(0);
    });
    double p = _currentStartPosition;
    for (const auto& child : elements_) {
      if (child == _reorderElement) continue;
      place(child, p);
      p += lengthOf(child);
    }
  } else {
    const std::size_t n = elements_.size();
    double total = 0;
    // Each child counts with one space after it, and the last space is taken off for the length.
    // Lengths 40 and 60 with spacing 10 give a total of 120, places 0 and 50 and a length of 110.
    for (const auto& child : elements_) total += lengthOf(child) + _spaceBetweenItems;
    double before = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const auto& child = elements_[k];
      const double p = _centerElements ? viewLength() / 2 - total / 2 + before : before;
      if (child != _reorderElement) place(child, p);
      // Advances for the dragged child too, which keeps its slot open.
      before += lengthOf(child) + _spaceBetweenItems;
      if (_clipping) clip(child);
    }
    length = n ? total - _spaceBetweenItems : 0;
  }
  if (vertical) _contentSize.y = length;
  else _contentSize.x = length;
}

// Lowest and highest content location at rest. With edge() at -200 the range is -200 to 0 for a
// horizontal scroll and 0 to 200 for a vertical one. With edge() at 50, horizontal and plain
// vertical scrolls are held at 0, and a bottom-aligned one gets -50 to 0.
std::pair<double, double> Scroll::bounds() const {
  const double e = edge();
  if (_type == TYPE::HORIZONTAL) return {std::min(e, 0.0), 0};
  // Content shorter than a bottom-aligned view rests with its bottom on the view's bottom.
  if (_alignToBottom) return {std::min(0.0, -e), std::max(0.0, -e)};
  return {0, std::max(0.0, -e)};
}

bool Scroll::isOutOfBounds() const {
  const double c = contentLocation();
  const auto [lo, hi] = bounds();
  // A location exactly on a bound counts as inside, which is what lets bounceStep finish.
  return c < lo || c > hi;
}

platform::gfx::Vec2 Scroll::finger() {
  if (!_touch) return {0, 0};
  return _touch->getWorldPosition(layer_, true);
}

bool Scroll::passToChildren(const TouchPtr& touch) {
  // Children cut off by the clip still exist outside the view and must not react to touches there.
  if (_clipping && !containsTouch(touch)) return false;
  for (const auto& child : std::vector<UIElementPtr>(elements_)) {
    if (!child->containsTouch(touch)) continue;
    // A nested scroll refuses a touch already marked as handled, so the mark is cleared before
    // each try.
    touch->setHandled(false);
    if (child->handleTouch(touch)) return true;
  }
  return false;
}

bool Scroll::handleTouch(const TouchPtr& touch) {
  if (!touch || touch->isHandled()) return false;
  // While reordering, a touch with an id above 0 is turned away before it can replace _touch,
  // which the gesture task is following.
  if (_isReordering && touch->getId().asNumber(0) > 0) return false;
  _touch = touch;
  if (!_scrollable) {
    // A scroll that is switched off still lets a release through to its children and swallows the
    // other touch events.
    if (touch->getTouchType() == Touch::TYPE::Up) return passToChildren(touch);
    return true;
  }
  if (_shouldHandleTouch(touch)) return onTouch(touch);
  return passToChildren(touch);
}

bool Scroll::onTouch(const TouchPtr& touch) {
  _lastTime = now();
  const int type = touch->getTouchType();
  if (type == Touch::TYPE::Up) {
    const platform::gfx::Vec2 f = touch->getWorldPosition(layer_, true);
    // A release close to where the touch went down counts as a tap and goes to the children; a
    // longer move was a scroll and must not select anything.
    if (!draggedOut(touch) && std::abs(along(f) - along(_touchStartPosition)) <= DELTA_CAN_SELECT)
      passToChildren(touch);
    return false;
  }
  // A move just stops the coasting here. The gesture task reads the touch itself and does the
  // scrolling.
  if (type != Touch::TYPE::Down) {
    if (_inertiaThread) _inertiaThread->stop();
    return false;
  }
  _touchStartPosition = finger();
  _previousPosition = _touchStartPosition;
  _touchDownTime = now();
  // Also makes a coasting inertia task leave its first loop at its next step.
  _velocity = 0;
  _isDraggingOut = false;
  _isReordering = false;
  startGesture();
  touch->setHandled(true);
  return true;
}

void Scroll::startGesture() {
  // One gesture task runs at a time; a new touch replaces the old one.
  if (_mainLogicThread) _mainLogicThread->stop();
  std::weak_ptr<Scroll> weak = std::static_pointer_cast<Scroll>(shared_from_this());
  _mainLogicThread = Engine::startTask(
      [weak] {
        while (true) {
          auto self = weak.lock();
          if (!self || !self->_touch) return;
          // A dismissed touch leads to the closing steps below, whereas a lost scroll or touch
          // ends the task without them.
          if (self->_touch->isDismissed()) break;
          if (self->_touch->getTouchType() == Touch::TYPE::Move) self->gestureFrame();
          // The strong reference is dropped before yielding, so the scroll can be destroyed while
          // the task sleeps.
          self.reset();
          if (!Scheduler::yield()) return;
        }
        auto self = weak.lock();
        if (!self) return;
        self->_isScrolling = false;
        if (self->_isReordering) {
          // Released before snap(), so that the layout places the dropped child along with the
          // others.
          self->_reorderElement.reset();
          self->_reorderTouchOffset = {0, 0};
          self->snap();
          if (self->onReorderDone) self->onReorderDone(self->elements_);
        }
        self->startInertia();
      },
      "ui.scroll.gesture");
}

// The order matters: a drag-out may take over from scrolling in the same frame, and reordering,
// tested last, gives way to both.
void Scroll::gestureFrame() {
  if (scrollTrigger()) scrollStep();
  if (dragOutTrigger()) dragOutStep();
  if (reorderTrigger()) reorderStep();
}

bool Scroll::scrollTrigger() {
  if (draggedOut(_touch)) return false;
  if (_isScrolling) return true;
  if (_isReordering || _isDraggingOut) return false;
  // Measured from where the touch went down, not from the last frame, so a slow drag also gets
  // there. Once set, the flag holds until the gesture ends or a drag-out takes over.
  if (std::abs(along(finger()) - along(_touchStartPosition)) > DELTA_START_SCROLL) _isScrolling = true;
  return _isScrolling;
}

bool Scroll::dragOutTest() {
  if (draggedOut(_touch) || !onStartDraggingOut) return false;
  return std::abs(across(finger()) - across(_touchStartPosition)) > DELTA_START_DRAG_OUT;
}

bool Scroll::dragOutTrigger() {
  if (draggedOut(_touch)) {
    _isDraggingOut = false;
    return false;
  }
  // Tested again each frame, so moving back towards the starting line ends the drag-out.
  if (_isDraggingOut) return _isDraggingOut = dragOutTest();
  if (_isScrolling) {
    _isDraggingOut = dragOutTest();
    if (_isDraggingOut) _isScrolling = false;
    return _isDraggingOut;
  }
  if (_isReordering || !onStartDraggingOut) return false;
  return _isDraggingOut = dragOutTest();
}

bool Scroll::reorderTrigger() {
  if (!_reorderable) return false;
  if (_isReordering) return true;
  if (_isScrolling || _isDraggingOut) return false;
  // Holding long enough starts reordering, provided that neither scrolling nor a drag-out began
  // first.
  if (now() - _touchDownTime >= _reorderEnableTime) _isReordering = true;
  return _isReordering;
}

void Scroll::scrollStep() {
  const double t = now();
  const double dt = t - _lastTime.value_or(t);
  const platform::gfx::Vec2 f = finger();
  // The previous position is updated just on scrolling frames, so the first step covers the whole
  // way since the touch went down and the content catches up with the finger.
  const double movement = along(f) - along(_previousPosition);
  addSample(dt, movement);
  if (_type == TYPE::VERTICAL) _scroll(0, movement);
  else _scroll(movement, 0);
  _previousPosition = f;
  _lastTime = now();
}

void Scroll::addSample(double time, double scroll) {
  // The newest sample is at the front, so the one dropped at the back is the oldest.
  if (_scrollSamples.size() >= SCROLL_SAMPLES_SIZE) _scrollSamples.pop_back();
  _scrollSamples.insert(_scrollSamples.begin(), Sample{time, scroll});
}

// Takes total distance over total time, so uneven frames are weighted properly. Samples of 10 in
// 0.02 and 15 in 0.03 give 25 / 0.05 = 500, which is then divided by the constant sample size, not
// by the number of samples held.
double Scroll::releaseVelocity() const {
  if (_scrollSamples.empty()) return 0;
  double time = 0, moved = 0;
  for (const auto& s : _scrollSamples) {
    time += s.time;
    moved += s.scroll;
  }
  // Samples taken within one frame add up to no time: no speed can be told from them.
  double v = time > 0 ? moved / time : 0;
  if (std::abs(v) < VELOCITY_EPSILON) v = 0;
  return v / static_cast<double>(SCROLL_SAMPLES_SIZE);
}

void Scroll::dragOutStep() {
  // Crossing the threshold is not enough: the handler is called once the finger has left the
  // scroll.
  if (!onStartDraggingOut || containsTouch(_touch)) return;
  // The local copy keeps the touch passed and the touch recorded the same, even if the handler
  // changes _touch.
  auto touch = _touch;
  onStartDraggingOut(*this, touch, childUnderStart());
  _draggedTouch = touch;
}

UIElementPtr Scroll::childUnderStart() {
  const double start = along(_touchStartPosition);
  for (const auto& child : elements_) {
    const double w = along(child->getWorldPosition());
    // Both ends are exclusive: a child at 100 with a length of 50 matches a start of 120, but not
    // 100 or 150.
    if (w < start && start < w + along(child->getWorldSize())) return child;
  }
  return nullptr;
}

void Scroll::reorderStep() {
  const platform::gfx::Vec2 f = finger();
  // The child is picked once and then kept. If none lies under the start, or it is locked, the
  // next frame tries again.
  if (containsTouch(_touch) && !_reorderElement) {
    UIElementPtr child = childUnderStart();
    if (child && !child->isReorderLocked()) {
      _reorderElement = child;
      const platform::gfx::Vec2 w = child->getWorldPosition();
      // Remembers where the child was grabbed, so it does not jump to put its origin under the
      // finger.
      _reorderTouchOffset = {f.x - w.x, f.y - w.y};
    }
  }
  if (!_reorderElement) return;
  const platform::gfx::Vec2 w = _reorderElement->getWorldPosition();
  // Moves along the scroll axis and keeps the other world coordinate.
  if (_type == TYPE::HORIZONTAL) _reorderElement->setWorldPosition(f.x - _reorderTouchOffset.x, w.y);
  else _reorderElement->setWorldPosition(w.x, f.y - _reorderTouchOffset.y);
  snap();
}

void Scroll::snap() {
  // Locked children last; the others in reading order: left to right, or top to bottom (world y
  // grows upwards, so a vertical scroll orders by descending world y).
  const bool vertical = _type == TYPE::VERTICAL;
  auto key = [&](const UIElementPtr& e) {
    const double w = along(e->getWorldPosition());
    return vertical ? -w : w;
  };
  auto before = [&](const UIElementPtr& a, const UIElementPtr& b) {
    if (a->isReorderLocked() != b->isReorderLocked()) return b->isReorderLocked();
    return key(a) < key(b);
  };
  std::vector<UIElementPtr> sorted = elements_;
  std::stable_sort(sorted.begin(), sorted.end(), before);
  // During a drag the layout runs just when the order changed, so that glides in progress are not
  // restarted each frame. After the drop it runs regardless, to bring the released child into its
  // slot.
  if (!_reorderElement || sorted != elements_) {
    elements_ = std::move(sorted);
    updateContent(true);
  }
}

void Scroll::startInertia() {
  _velocity = releaseVelocity();
  if (_inertiaThread) _inertiaThread->stop();
  std::weak_ptr<Scroll> weak = std::static_pointer_cast<Scroll>(shared_from_this());
  _inertiaThread = Engine::startTask(
      [weak] {
        while (true) {
          auto self = weak.lock();
          if (!self) return;
          // A slow release skips coasting and goes straight to the pull-back.
          if (std::abs(self->_velocity) <= VELOCITY_EPSILON) break;
          const double t = now();
          const double dt = t - self->_lastTime.value_or(t);
          const double d = self->_velocity * dt;
          if (self->_type == TYPE::VERTICAL) self->_scroll(0, d);
          else self->_scroll(d, 0);
          const double rate = self->isOutOfBounds() ? OUT_OF_BOUNDS_INERTIA_WEAR_OFF_SPEED : INERTIA_WEAR_OFF_SPEED;
          // Capping the factor at 1 keeps a long frame from reversing the direction. At a velocity
          // of 100, a product of 0.4 leaves 60, and 1 or more leaves 0.
          self->_velocity -= self->_velocity * std::min(dt * rate, 1.0);
          self->_lastTime = now();
          self.reset();
          if (!Scheduler::yield()) return;
        }
        // The next gesture then measures its speed from its own samples.
        if (auto self = weak.lock()) self->_scrollSamples.clear();
        while (true) {
          auto self = weak.lock();
          if (!self || !self->bounceStep()) return;
          self.reset();
          if (!Scheduler::yield()) return;
        }
      },
      "ui.scroll.inertia");
}

// Does one step of the pull-back and tells whether another is needed. With bounds -200 to 0,
// content at 40 and g at 0.25, the step goes to 30.
bool Scroll::bounceStep() {
  if (!isOutOfBounds()) return false;
  const double t = now();
  const double dt = _lastTime ? t - *_lastTime : 0;
  const double g = std::min(dt * OUT_OF_BOUNDS_GRAVITY, 1.0);
  const double c = contentLocation();
  const auto [lo, hi] = bounds();
  const double target = std::clamp(c, lo, hi);
  // The pull is not slowed like a finger's step, and the content lands on its bounds once near.
  double next = c + (target - c) * g;
  // Each step covers a share of what is left, so without landing the content would creep towards
  // the bound.
  if (std::abs(target - next) <= BOUNCE_LANDING) next = target;
  const double d = next - c;
  if (_type == TYPE::VERTICAL) _scroll(0, d, 0.0, platform::gfx::Ease::Linear, false);
  else _scroll(d, 0, 0.0, platform::gfx::Ease::Linear, false);
  _lastTime = now();
  return isOutOfBounds();
}

void Scroll::_scroll(double dx, double dy, std::optional<double> time, platform::gfx::Curve curve, bool slowed) {
  const double d = _type == TYPE::VERTICAL ? dy : dx;
  const double c = contentLocation();
  double next = c + d;
  // Judged by the location before the move, so the step that first crosses a bound is not slowed.
  if (slowed && isOutOfBounds()) next -= d * OUT_OF_BOUNDS_SLOWING;
  const double x = _type == TYPE::VERTICAL ? 0 : next;
  const double y = _type == TYPE::VERTICAL ? next : 0;
  // A zero-length move lands at once; a timed one glides.
  if (!time || *time <= 0) _content->setLoc(x, y);
  else _content->seekLoc(x, y, *time, std::move(curve));
  afterScroll();
}

void Scroll::afterScroll() {
  if (!_adapter) return;
  // Nothing is given back while the content is pulled past its bounds, where elements leave the
  // view just for the moment.
  if (!elements_.empty() && !isOutOfBounds()) {
    const int count = _adapter->getElementCount();
    UIElementPtr last = getLastValidElement();
    // The front element goes only while more data follows the last one held.
    if ((!last || !last->scrollOrder || *last->scrollOrder < count) && outOfView(elements_.front())) {
      UIElementPtr first = getFirstValidElement();
      UIElementPtr gone = first ? _adapter->dismissElement(first->scrollOrder) : nullptr;
      // An adapter that returns null still loses the element from the list.
      if (!gone) gone = first;
      if (gone) {
        // Must come before removeElement, which lays the rest out again from this offset. With
        // items 50 long and a start of 100, the new start of 150 is where the second item already
        // stands.
        _currentStartPosition += lengthOf(gone);
        removeElement(gone);
      }
    }
    if (elements_.size() > 1 && _currentPosition > 1 && outOfView(elements_.back())) {
      UIElementPtr back = elements_.back();
      UIElementPtr gone = _adapter->dismissElement(back->scrollOrder);
      if (!gone) gone = back;
      // Removing at the back shifts no other element, so the start offset stays.
      removeElement(gone);
    }
  }
  fillEmptyScrollerSpace();
}

double Scroll::relativePosition(const UIElementPtr& e) const {
  const double c = contentLocation();
  // Horizontal distance runs from the left of the view, vertical from its top downwards. A height
  // of 300 with a child at y 100, 50 high, and the content at 20 gives 300 - 100 - 20 - 50 = 130.
  if (_type == TYPE::HORIZONTAL) return e->getPosition().x + c;
  return std::round(size_.y - e->getPosition().y - c - e->getHeight());
}

bool Scroll::outOfView(const UIElementPtr& e) const {
  const double r = relativePosition(e);
  // Out means wholly out: with a length of 50 in a view of 300, positions from -50 to 300 still
  // count as in view.
  return r < -lengthOf(e) || r > viewLength();
}

// Answers 1 for room at the front or an empty list, the element count plus 1 for room at the end,
// and 0 for none. Three elements ending at 250 in a view of 300 give 4.
int Scroll::freeSlot() const {
  if (elements_.empty() || relativePosition(elements_.front()) > 0) return 1;
  const auto& last = elements_.back();
  if (relativePosition(last) + lengthOf(last) < viewLength()) return static_cast<int>(elements_.size()) + 1;
  return 0;
}

UIElementPtr Scroll::getLastValidElement() const {
  // Elements marked ignoredByAdapter sit in the list without standing for a data item, so they
  // cannot tell which id comes next.
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
    if (!(*it)->ignoredByAdapter) return *it;
  return nullptr;
}

UIElementPtr Scroll::getFirstValidElement() const {
  for (const auto& e : elements_)
    if (!e->ignoredByAdapter) return e;
  return nullptr;
}

// Adds one element per round until no slot is free, the data ends on the side being filled or the
// adapter returns null.
void Scroll::fillEmptyScrollerSpace() {
  if (!_adapter || _adapter->getElementCount() <= 0) return;
  while (true) {
    const int slot = freeSlot();
    if (slot == 0) break;
    if (slot == 1) {
      UIElementPtr first = getFirstValidElement();
      if (first && first->scrollOrder.value_or(0) <= 1) break;
      // Continues downwards from the first item held, so 5 leads to 4; an empty list begins with
      // item 1.
      const int k = first ? *first->scrollOrder - 1 : 1;
      UIElementPtr element = _adapter->getElement(k);
      if (!element) break;
      // Moved back by the new length before inserting, so the elements already shown keep their
      // places.
      if (!elements_.empty()) _currentStartPosition -= lengthOf(element);
      _currentPosition -= 1;
      // Must be set before insertElement, whose layout sorts by it.
      element->scrollOrder = k;
      const std::size_t index = _adapter->getInsertPosition(1);
      // The adapter counts from 1 and the list from 0. The test keeps an unsigned 0 from wrapping
      // round.
      insertElement(element, index > 0 ? index - 1 : 0);
      _adapter->postInsertion(k, index, element);
    } else {
      UIElementPtr last = getLastValidElement();
      if (!last || last->scrollOrder.value_or(0) >= _adapter->getElementCount()) break;
      const int k = last->scrollOrder.value_or(0) + 1;
      UIElementPtr element = _adapter->getElement(k);
      if (!element) break;
      _currentPosition += 1;
      element->scrollOrder = k;
      const std::size_t index = _adapter->getInsertPosition(static_cast<std::size_t>(slot));
      insertElement(element, index > 0 ? index - 1 : 0);
      _adapter->postInsertion(k, index, element);
    }
  }
}

// Goes back to the first item. Elements still held are not removed here, so setAdapter and the
// data change callback call removeAll first.
void Scroll::refreshItems() {
  if (!_adapter) return;
  _currentPosition = 1;
  _currentStartPosition = 0;
  setContent(0);
  if (!_adapter->isEmpty()) {
    fillEmptyScrollerSpace();
    updateContent(true);
  }
}

void Scroll::setAdapter(const std::shared_ptr<ListDataAdapter>& adapter) {
  // Runs while the old adapter is still set, so elements go back to the adapter that supplied
  // them.
  removeAll();
  if (adapter && adapter == _adapter) {
    refreshItems();
    return;
  }
  // The replaced adapter may live on elsewhere and must no longer refresh this scroll.
  if (_adapter) _adapter->setOnDataChangeCallback(nullptr);
  if (adapter) adapter->setScroller(this);
  _adapter = adapter;
  _currentStartPosition = 0;
  if (_adapter) {
    // A strong pointer here would form a cycle, since the scroll owns the adapter that holds the
    // callback. shared_from_this also requires the scroll to be held by a shared_ptr, so this
    // cannot run in a constructor.
    std::weak_ptr<Scroll> weak = std::static_pointer_cast<Scroll>(shared_from_this());
    _adapter->setOnDataChangeCallback([weak] {
      if (auto self = weak.lock()) {
        self->removeAll();
        self->refreshItems();
      }
    });
  }
}

void Scroll::scrollToPosition(platform::gfx::Vec2 pos, std::optional<double> time, platform::gfx::Curve mode) {
  const platform::gfx::Vec2 c = _content->getLoc();
  _scroll(c.x - pos.x, c.y - pos.y, time, std::move(mode));
}

void Scroll::initFromConfig(const Value& config) {
  UIElement::initFromConfig(config);
  if (!config.isTable()) return;
  if (Value s = config["space_between_items"]; s.isNumber() && s.asNumber() > 0) _spaceBetweenItems = s.asNumber();
  Value o = config["orientation"];
  // A missing orientation sets horizontal, whereas List keeps its current one.
  _type = o.isString() && lower(o.asString()) == "vertical" ? TYPE::VERTICAL : TYPE::HORIZONTAL;
  // This flag, alignToBottom and centerElements can be switched on here but not off; clipping and
  // snapEnd take either boolean.
  if (config["reorderable"].truthy()) _reorderable = true;
  if (Value t = config["reorderEnableTime"]; t.isNumber()) _reorderEnableTime = t.asNumber();
  if (config["alignToBottom"].truthy()) _alignToBottom = true;
  if (config["centerElements"].truthy()) _centerElements = true;
  if (Value c = config["clipping"]; c.isBool()) _clipping = c.asBool();
  if (Value s = config["snapEnd"]; s.isBool()) _snapEnd = s.asBool();
  // Comes last, because setAdapter resets the content along the axis chosen above.
  if (auto a = config["adapter"].as<ListDataAdapter>()) setAdapter(a);
}

}  // namespace kelmora::ui
