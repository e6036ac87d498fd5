// Panel touches: selection, callbacks, lock and cancel, hover and wheel, drag and drop.
#include <algorithm>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/ui/nui/panels/Panel.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/StackTrace.h"

namespace kelmora::nui {

namespace {

// The handle is a function-local static, so it is created at the first log call and not during
// static initialisation of the program.
Logger& log() {
  static LoggerHandle handle("kelmora.nui.panels.Panel");
  return *handle;
}

using T = Touch::TYPE;

// nil or true: handled.
bool handledResult(const Value& v) { return v.isNil() || (v.isBool() && v.asBool()); }

}  // namespace

std::pair<double, double> Panel::touchPosition(const TouchPtr& touch) const {
  // Forced cancels pass a null touch down the normal handlers, so a null touch must give a usable
  // position here.
  if (!touch) return {0, 0};
  return touch->getLayerPosition(layer);
}

// ---- registering ----

PanelPtr Panel::onTouchKey(const Value& key, TouchCallback callback) {
  // The list comes into being with the first registration. Callbacks under one key run in the
  // order they were added.
  if (!_touchCallbacks) _touchCallbacks.emplace();
  for (auto& [k, list] : *_touchCallbacks) {
    if (k == key) {
      list.push_back(std::move(callback));
      return self();
    }
  }
  _touchCallbacks->push_back({key, {std::move(callback)}});
  return self();
}

PanelPtr Panel::onTouch(int type, TouchCallback callback) { return onTouchKey(Value(type), std::move(callback)); }

// Down must report handled for a button to claim the touch, so the three fillers return true and
// only Up reaches `callback`.
PanelPtr Panel::onTouch(TouchCallback callback) {
  TouchCallback positive = [](const TouchPtr&) { return Value(true); };
  onTouchKey(Value(int(T::Down)), positive);
  onTouchKey(Value(int(T::Move)), positive);
  onTouchKey(Value(int(T::Cancel)), positive);
  return onTouchKey(Value(int(T::Up)), std::move(callback));
}

PanelPtr Panel::onTouch(const std::string& type, TouchCallback callback) {
  log().warn("Invalid call to panel:onTouch! Did you intend to do panel:getSpine():onTouch instead?",
             [] { return stackTrace(); });
  return onTouchKey(Value(type), std::move(callback));
}

PanelPtr Panel::clearTouch(std::optional<int> type) {
  if (!_touchCallbacks) return self();
  auto drop = [&](int t) {
    auto& list = *_touchCallbacks;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& e) { return e.first == Value(t); }), list.end());
  };
  if (type) {
    drop(*type);
  } else {
    // Only the four touch phases are cleared; callbacks filed under any other key through
    // onTouchKey stay registered.
    for (int t : {int(T::Down), int(T::Move), int(T::Cancel), int(T::Up)}) drop(t);
  }
  return self();
}

bool Panel::hasTouchCallbacks(const Value& key) const {
  if (!_touchCallbacks) return false;
  for (auto& [k, list] : *_touchCallbacks) {
    if (k == key) return !list.empty();
  }
  return false;
}

bool Panel::_callTouchCallbacks(const Value& type, const TouchPtr& touch) {
  if (!_touchCallbacks) return false;
  // Works on a copy, so a callback may register or clear callbacks on this panel without
  // invalidating the loop. Such changes take effect from the next touch event.
  std::vector<TouchCallback> list;
  for (auto& [k, l] : *_touchCallbacks) {
    if (k == type) list = l;
  }
  if (list.empty()) return false;
  // Every callback runs, also after one has handled the touch.
  bool handled = false;
  // The result is an "or" over all callbacks: results false, nil give true, while false, false
  // give false.
  for (auto& cb : list) {
    if (handledResult(cb(touch))) handled = true;
  }
  return handled;
}

// ---- choosing the panel under the point ----

bool Panel::_canTouch() const { return !(touchable.has_value() && !*touchable) && showing; }

// Returns the winner of this subtree, or null. Children are searched even when the point is
// outside this box or this panel cannot take touches itself, so a child may stick out of its
// parent. The winner must then have the point on its visual or have its id allowed by
// canTouchLabel; if it fails, the result is null and no runner-up is tried.
PanelPtr Panel::_findTouchable(const TouchPtr& touch) {
  if (_destroyed) return nullptr;
  auto [x, y] = touchPosition(touch);
  // With this flag a miss on the visual rules out the children too, because the search ends before
  // they are visited.
  if (hasFlag(NUI::Flags::VisualTouchPriority) && _visual && !_visual->isPointOnVisual(x, y)) return nullptr;
  PanelPtr candidate = (_canTouch() && _isPointInside(x, y)) ? self() : nullptr;
  candidate = _findTouchableChildren(touch, candidate);
  if (!candidate) return nullptr;
  bool onVisual = candidate->_visual && candidate->_visual->isPointOnVisual(x, y);
  if (!onVisual && !TouchInputService::instance().canTouchLabel(candidate->id)) return nullptr;
  return candidate;
}

PanelPtr Panel::_findTouchableChildren(const TouchPtr& touch, PanelPtr best) {
  if (!_children) return best;
  auto snapshot = *_children;
  for (auto& c : snapshot) {
    PanelPtr r = c->_findTouchable(touch);
    // The comparison is strict, so a tie keeps the earlier candidate: the parent beats a child of
    // equal priority, and of children with priorities 2, 3, 3 the first 3 wins. _getDragTarget
    // resolves ties the other way.
    if (r && (!best || r->getPriority() > best->getPriority())) best = r;
  }
  return best;
}

// ---- the receiver entries ----

bool Panel::handleTouch(const TouchPtr& touch) {
  if (!touch || _destroyed) return false;
  if ((touchable.has_value() && !*touchable) || !showing) return false;
  switch (touch->getType()) {
    case T::Down: {
      PanelPtr chosen = _findTouchable(touch);
      // Stored even when null, so that Move and Up after a Down that hit nothing do not reach the
      // panel of an earlier touch.
      _selected = chosen;
      if (!chosen) return false;
      _rootTouchStart = touchPosition(touch);
      return chosen->onTouchEnter(touch);
    }
    case T::Move: {
      PanelPtr s = _selected.lock();
      return s ? s->onTouchMove(touch) : false;
    }
    case T::Cancel: {
      PanelPtr s = _selected.lock();
      return s ? s->onTouchCancel(touch) : false;
    }
    case T::Up: {
      PanelPtr s = _selected.lock();
      if (!s) return false;
      auto [x, y] = s->touchPosition(touch);
      // A release outside the selected panel, or on a locked one, ends as a cancel, so its Up
      // callbacks do not run. The local strong pointer keeps the panel alive while its handlers
      // change the tree.
      bool result = (s->_isPointInside(x, y) && !s->_lock) ? s->onTouchRelease(touch) : s->onTouchCancel(touch);
      _selected.reset();
      _rootTouchStart.reset();
      return result;
    }
    case T::WheelMove: {
      // The wheel looks up its panel afresh and leaves _selected alone, so it does not disturb a
      // touch in progress.
      PanelPtr chosen = _findTouchable(touch);
      return chosen ? chosen->onWheelMove(touch) : false;
    }
    default:
      return false;
  }
}

bool Panel::handleMouse(const TouchPtr& touch) {
  if (!touch || _destroyed) return false;
  PanelPtr chosen = _findTouchable(touch);
  return chosen ? chosen->onMouseMove(touch) : false;
}

// ---- the selected panel's handlers ----

bool Panel::onTouchEnter(const TouchPtr& touch) {
  bool handled = hasFlag(NUI::Flags::TouchBlock);
  _touchStart = touchPosition(touch);
  // Dragging starts before the visual and the callbacks are asked, so neither can prevent it by
  // handling the touch.
  if (hasFlag(NUI::Flags::Draggable)) {
    _onDragEnter(touch);
    handled = true;
  }
  if (_visual && _visual->onTouchEnter(touch)) return true;
  // The callbacks stand first in the "or" on purpose: swapped, a draggable or blocking panel would
  // short-circuit and never run them. Move, cancel and release do the same.
  return _callTouchCallbacks(Value(int(T::Down)), touch) || handled;
}

bool Panel::onTouchMove(const TouchPtr& touch) {
  bool handled = hasFlag(NUI::Flags::TouchBlock);
  if (hasFlag(NUI::Flags::Draggable)) {
    _onDragMove(touch);
    handled = true;
  }
  if (_visual && _visual->onTouchMove(touch)) return true;
  return _callTouchCallbacks(Value(int(T::Move)), touch) || handled;
}

bool Panel::onTouchCancel(const TouchPtr& touch) {
  bool handled = hasFlag(NUI::Flags::TouchBlock);
  if (hasFlag(NUI::Flags::Draggable)) {
    _onDragCancel(touch);
    handled = true;
  }
  if (_visual && _visual->onTouchCancel(touch)) return true;
  return _callTouchCallbacks(Value(int(T::Cancel)), touch) || handled;
}

bool Panel::onTouchRelease(const TouchPtr& touch) {
  bool handled = hasFlag(NUI::Flags::TouchBlock);
  if (hasFlag(NUI::Flags::Draggable)) {
    _onDragRelease(touch);
    handled = true;
  }
  // A touch that moved, or a drop that changed the parent, is not a click, so it is turned into a
  // cancel and the Up callbacks are skipped. onTouchCancel calls _onDragRelease a second time,
  // which returns at once because the first pass has cleared _dragTarget.
  if (_wasDragging(touch)) {
    onTouchCancel(touch);
    return true;
  }
  if (_visual && _visual->onTouchRelease(touch)) return true;
  return _callTouchCallbacks(Value(int(T::Up)), touch) || handled;
}

bool Panel::onMouseMove(const TouchPtr& touch) {
  // Starts with no best candidate, so this panel's own priority does not compete with its
  // children. Each recursive call goes to a descendant, and a panel's visual is asked only if the
  // descendants did not handle the move.
  PanelPtr child = _findTouchableChildren(touch, nullptr);
  if (child && child->onMouseMove(touch)) return true;
  if (_visual && _visual->onMouseMove(touch)) return true;
  return false;
}

bool Panel::onWheelMove(const TouchPtr&) { return false; }

// Climbs the tree until it meets the panel whose _selected is `element`, normally the root. Called
// without an element, it stands for the panel it is called on, and the search starts at its
// parent.
void Panel::_forceCancelTouch(const PanelPtr& element) {
  if (element && _selected.lock() == element) {
    // Cleared before the cancel runs, so a nested forced cancel finds nothing to cancel. Handlers
    // and Cancel callbacks receive a null touch here.
    _selected.reset();
    element->onTouchCancel(nullptr);
    return;
  }
  if (auto p = getParent()) p->_forceCancelTouch(element ? element : self());
}

// ---- drag and drop ----

PanelPtr Panel::setDragBound(const PanelPtr& bound) {
  _dragBound = bound;
  return self();
}

// Moves this panel directly under the root of another panel's tree and starts a drag in the middle
// of a touch, without running Down callbacks. A given `target` is remembered first, so that
// _onDragEnter does not replace it with the new parent.
void Panel::forceDrag(const PanelPtr& anyPanelOfTree, const TouchPtr& touch, const PanelPtr& target) {
  if (_destroyed || !anyPanelOfTree) return;
  if (target) {
    _dragTarget = target;
    _forcedTarget = target;
  }
  PanelPtr root = anyPanelOfTree->getRoot();
  if (root.get() == this) return;
  if (getParent()) pluck();
  root->add(self());
  // Must come before touchPosition, which converts the touch with this panel's layer.
  layer = root->layer;
  auto [x, y] = touchPosition(touch);
  // Puts the centre under the finger, in the root's frame: touch x 300 with the root at 100 gives
  // 200. _onDragEnter then takes this location as the drag origin, so it has to run afterwards.
  prop->setLoc(x - root->prop->worldLoc().x, y - root->prop->worldLoc().y);
  // From here on the root sends the rest of the touch to this panel.
  root->_selected = self();
  _onDragEnter(touch);
}

void Panel::_onDragEnter(const TouchPtr& touch) {
  // Holds the touch position at pick-up, not a difference; _onDragMove subtracts it from the
  // current position.
  _dragOffset = touchPosition(touch);
  platform::gfx::Vec2 loc = prop->getLoc();
  _dragOrigin = {loc.x, loc.y};
  if (_dragTarget.expired()) _dragTarget = _parent;
  if (_onDragPickCb) _onDragPickCb(touch);
  if (_tween.active) {
    // Stops where it is, without the jump to its end.
    _tween.active = false;
    _reparented = false;
  }
  if (auto t = _dragTarget.lock()) {
    if (t->_onDraggableRemoveCb) t->_onDraggableRemoveCb(self(), touch);
  }
}

void Panel::_onDragMove(const TouchPtr& touch) {
  if (!prop) return;
  auto [tx, ty] = touchPosition(touch);
  // Location is the origin plus the whole finger travel, not a sum of steps, so clamping does not
  // build up an error. Origin 100, touch down at 40 and now at 55 gives 115. An axis that is not
  // allowed stays at its origin.
  auto [nx, ny] = _filterDirection(_dragDirection, _dragOrigin.first + tx - _dragOffset.first,
                                   _dragOrigin.second + ty - _dragOffset.second, _dragOrigin.first,
                                   _dragOrigin.second);
  prop->setLoc(nx, ny);
  _filterDragBound();
  // The target is sought under the finger, not under the panel's centre, which the bound may hold
  // back.
  PanelPtr target = _getDragTarget(tx, ty, false, this);
  PanelPtr last = _lastTarget.lock();
  if (target && target != last && target->_onDraggableEnterCb) target->_onDraggableEnterCb(touch);
  if (last && target != last && last->_onDraggableLeaveCb) last->_onDraggableLeaveCb(touch);
  if (target && target->_onDraggableHoverCb) target->_onDraggableHoverCb(self(), touch);
  if (_onDragMoveCb) _onDragMoveCb(touch);
  _lastTarget = target;
  // _lastTarget becomes null when the finger leaves all targets, but _dragTarget keeps the last
  // one found. A release over empty space therefore still drops there, unless DragTargetOnPoint is
  // set.
  if (target) _dragTarget = target;
}

void Panel::_filterDragBound() {
  PanelPtr bound = _dragBound.lock();
  if (!bound || !bound->prop || !prop) return;
  platform::gfx::Vec2 w = prop->worldLoc();
  platform::gfx::Vec2 b = bound->prop->worldLoc();
  auto [W, H] = bound->getSize();
  auto [dw, dh] = getSize();
  // Keeps the whole box inside the bound, not just its centre: a bound 200 wide at x 0 and a panel
  // 50 wide allow centres from -75 to 75. The correction is computed in world coordinates and
  // added to the local location.
  double x = math::clamp(w.x, b.x - (W - dw) / 2, b.x + (W - dw) / 2);
  double y = math::clamp(w.y, b.y - (H - dh) / 2, b.y + (H - dh) / 2);
  prop->addLoc(x - w.x, y - w.y);
}

std::pair<double, double> Panel::_filterDirection(int direction, double x, double y, std::optional<double> altX,
                                                  std::optional<double> altY) {
  if (!(direction & NUI::Direction::Horizontal)) x = altX.value_or(0);
  if (!(direction & NUI::Direction::Vertical)) y = altY.value_or(0);
  return {x, y};
}

bool Panel::_acceptsDraggables() const {
  if (!hasFlag(NUI::Flags::DragTarget) || _destroyed) return false;
  int count = _children ? int(_children->size()) : 0;
  // There must be room for one more child: a limit of 3 accepts with 2 children and refuses with
  // 3. Zero or less means no limit. A dragged panel remains its parent's child until release and
  // is counted there.
  return _dragLimit <= 0 || count + 1 <= _dragLimit;
}

// Works in two phases. With scanChildren false it climbs to the root, then tests the root itself
// and scans downwards from it. A drag bound on any panel passed on the way ends that search if the
// point lies outside it.
PanelPtr Panel::_getDragTarget(double x, double y, bool scanChildren, const Panel* exclude) {
  if (auto bound = _dragBound.lock()) {
    if (!bound->_isPointInside(x, y)) return nullptr;
  }
  if (!scanChildren) {
    if (auto p = getParent()) return p->_getDragTarget(x, y, false, exclude);
    if (this != exclude && _acceptsDraggables() && _isPointInside(x, y)) return self();
    return _getDragTarget(x, y, true, exclude);
  }
  if (this == exclude || !_children) return nullptr;
  PanelPtr best;
  auto snapshot = *_children;
  for (auto& c : snapshot) {
    // The dragged panel's own subtree is never a target: a drop there would make a cycle.
    if (c.get() == exclude) continue;
    // An accepting child is taken as it is, without looking for targets inside it; only a child
    // that does not accept is searched further. With ">=" a tie goes to the later child.
    PanelPtr r = (c->_acceptsDraggables() && c->_isPointInside(x, y)) ? c : c->_getDragTarget(x, y, true, exclude);
    if (r && (!best || r->getPriority() >= best->getPriority())) best = r;
  }
  return best;
}

bool Panel::_wasDragging(const TouchPtr& touch) const {
  if (!hasFlag(NUI::Flags::Draggable)) return false;
  return _reparented || (touch && touch->hasMoved());
}

void Panel::_onDragCancel(const TouchPtr& touch) { _onDragRelease(touch); }

// Ends a drag for both release and cancel: picks the target, moves the panel there, starts the
// tween from the drop point to its laid-out place, then reports the drop. An empty _dragTarget
// means no drag is open, which makes a repeated call harmless.
void Panel::_onDragRelease(const TouchPtr& touch) {
  PanelPtr remembered = _dragTarget.lock();
  if (!remembered || !prop) return;
  platform::gfx::Vec2 s = prop->getLoc();
  _reparented = false;
  PanelPtr P = getParent();
  PanelPtr T = remembered;
  PanelPtr forced = _forcedTarget.lock();
  if (hasFlag(NUI::Flags::DragTargetOnPoint)) {
    PanelPtr found;
    if (touch) {
      auto [tx, ty] = touchPosition(touch);
      found = _getDragTarget(tx, ty, false, this);
    }
    // With DragTargetOnPoint the remembered target counts only if the finger is still on it.
    // Otherwise the order is the forced target, the current parent, then the remembered one. A
    // null touch finds nothing and takes the same fallback.
    if (found != remembered) T = forced ? forced : P ? P : remembered;
  }
  _forcedTarget.reset();
  // A target destroyed during the drag: back into the parent, else the panel stays where it is.
  if (T->isDestroyedPanel()) T = P;
  if (!T || T->isDestroyedPanel()) {
    _dragTarget.reset();
    return;
  }
  PanelPtr oldParent = P ? P : T;
  // The parent's child list may hold the last strong reference, so this one keeps the panel alive
  // between remove and insertByPos.
  PanelPtr me = self();
  // A drop forced by hiding the panel itself must not show it again in its new place.
  const bool hiddenDirectly = !showing && _visible.has_value() && !*_visible;
  if (T != P) {
    // Into T's frame.
    platform::gfx::Vec2 tw = T->prop->worldLoc();
    platform::gfx::Vec2 pw = oldParent->prop ? oldParent->prop->worldLoc() : platform::gfx::Vec2{0, 0};
    if (!P) pw = {0, 0};
    // Local to world to local, so the panel does not jump on screen: s 50 under a parent at 100 is
    // 150 in the world, and -150 under a target at 300. Without a parent, s is already in the
    // layer's frame and pw is zero.
    s = {s.x - tw.x + pw.x, s.y - tw.y + pw.y};
    if (P) P->remove(me, true);
    T->insertByPos(me, s.x, s.y);
    _reparented = true;
  } else {
    // Dropping into the same parent also removes and inserts, so that insertByPos can choose a new
    // place among the siblings.
    P->remove(me, true);
    T->insertByPos(me, s.x, s.y);
  }
  if (!prop) return;
  // Insertion has already laid out the tree, so this is the final place. The panel is set back to
  // the drop point and tweened from there.
  platform::gfx::Vec2 e = prop->getLoc();
  prop->setLoc(s.x, s.y);
  _tween = {true, 0, _dragDropTweenTime, s.x, s.y, e.x, e.y};
  // A time of zero or less jumps straight to the end and keeps the easing from being called with a
  // zero duration.
  if (_dragDropTweenTime <= 0) _cancelDragMove();
  _dragTarget.reset();
  if (hiddenDirectly && showing) hide();
  // The callbacks come last, when the parent, the tween and the drag state are settled, so they
  // may change the tree or start something new.
  if (T->_onDraggableAcceptCb) T->_onDraggableAcceptCb(me, oldParent, touch);
  if (_onDragDropCb) _onDragDropCb(me, T, oldParent, touch);
}

void Panel::_updateDragMove(double deltaTime) {
  if (!_tween.active || !prop) return;
  // Capped at the duration, so a long frame cannot carry the easing past its end.
  _tween.elapsed = std::min(_tween.elapsed + deltaTime, _tween.duration);
  auto ease = _dragEasing ? _dragEasing : Easing(math::easing::inOutCubic);
  // The easing takes start and change, not start and end: from 10 to 30 it gets 10 and 20, and the
  // default curve gives 20 at half time.
  double x = ease(_tween.elapsed, _tween.sx, _tween.ex - _tween.sx, _tween.duration);
  double y = ease(_tween.elapsed, _tween.sy, _tween.ey - _tween.sy, _tween.duration);
  prop->setLoc(x, y);
  if (_tween.elapsed >= _tween.duration) _cancelDragMove();
}

// Finishes the tween by jumping to its end, which also removes rounding left by the easing. To
// stop a panel where it is, _onDragEnter clears the active flag itself instead.
void Panel::_cancelDragMove() {
  if (!_tween.active) return;
  _tween.active = false;
  if (prop) prop->setLoc(_tween.ex, _tween.ey);
}

}  // namespace kelmora::nui
