/*
 * Builds a tree of panels from description tables, then lays it out, shows, hides, updates and
 * destroys it. A change to one panel climbs to the root through _updateLayout, and the root runs
 * one pass down: priorities are set from parent to child, sizes are gathered from child to parent,
 * and each parent then places its children. Clipping rectangles are handed down the same tree.
 * Only the root is registered with the Updater; its update reaches the other panels through their
 * parents. Positions are centres with y growing upwards, and child positions count from 1, with 0
 * for not found.
 */
#include "kelmora/ui/nui/panels/Panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/shaders/BlurShader.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Assert.h"

namespace kelmora::nui {

namespace {

Logger& log() {
  static LoggerHandle handle("kelmora.nui.panels.Panel");
  return *handle;
}

std::optional<std::array<double, 2>> pairOf(const Value& v) {
  if (!v.isTable()) return std::nullopt;
  return std::array<double, 2>{v[1].asNumber(), v[2].asNumber()};
}

std::optional<double> numberOf(const Value& v) {
  Value n = toNumber(v);
  if (n.isNil()) return std::nullopt;
  return n.asNumber();
}

// Keeps three states apart: nil stays unset, which is not the same as false. Clipping and
// visibility both depend on that difference.
std::optional<bool> boolOf(const Value& v) {
  if (v.isNil()) return std::nullopt;
  return v.truthy();
}

}  // namespace

Panel::Panel() = default;
Panel::~Panel() = default;

// Keeps an existing prop, so a repeated call does not cut the panel off from its parent or layer.
void Panel::initialize() {
  if (!prop) prop = std::make_shared<platform::gfx::Prop>();
}

Value Panel::fields() {
  if (_fields.isNil()) _fields = Value::table();
  return _fields;
}

// ---- reading the description ----

void Panel::init(const Value& description, const Value& children) {
  // The prop must exist before the pivot, rotation and visuals below are applied to it.
  initialize();
  const Value& d = description;
  _description = d;
  id = d["id"];
  _flags = d["flags"].asInt(NUI::Flags::None);
  scaler = d["scaler"];
  // "Inherit" counts as no scaler here, so the sizes of this panel are taken as written.
  if (scaler.isString() && scaler.asString() == "Inherit") scaler = Value();
  pos = pairOf(d["pos"]);
  _dragDropTweenTime = d["dragdroptweentime"].isNil() ? 1.0 : d["dragdroptweentime"].asNumber(1);
  align = d["align"].asInt(NUI::Align::Center);
  width = numberOf(d["width"]);
  height = numberOf(d["height"]);
  Value sizeValue = d["size"];
  size = pairOf(sizeValue);
  // Remembered because a size equal to the screen size must not be multiplied by the scaler below.
  _sizeIsScreen = sizeValue.isTable() && sizeValue == NUI::ScreenSize();
  pivot = pairOf(d["pivot"]);
  _clipping = boolOf(d["clipping"]);
  _localPriority = d["priority"].isNil() ? 1.0 : d["priority"].asNumber(1);
  touchable = boolOf(d["touchable"]);
  _visible = boolOf(d["visible"]);
  _lock = d["lock"].truthy();
  _layerShader = d["layershader"].as<BlurShader>();
  _dragDirection = d["dragdirection"].asInt(NUI::Direction::Horizontal | NUI::Direction::Vertical);
  Value easing = d["drageasing"];
  if (easing.isFunction()) {
    _dragEasing = [easing](double t, double b, double c, double dd) {
      return easing.call({t, b, c, dd}).asNumber();
    };
  } else {
    _dragEasing = math::easing::inOutCubic;
  }
  _dragLimit = d["draglimit"].asInt(0);

  // With a multiplier of 2, a pos of {10, 5} becomes {20, 10}. Width and height are scaled even
  // when size is the screen size. The visual's size is scaled separately in _initVisual.
  if (scaler.truthy()) {
    double m = Unpacker::instance().multiplier(scaler);
    if (pos) pos = std::array<double, 2>{(*pos)[0] * m, (*pos)[1] * m};
    if (width) width = *width * m;
    if (height) height = *height * m;
    if (size && !_sizeIsScreen) size = std::array<double, 2>{(*size)[0] * m, (*size)[1] * m};
    if (pivot) pivot = std::array<double, 2>{(*pivot)[0] * m, (*pivot)[1] * m};
  }
  if (pivot) prop->setPiv((*pivot)[0], (*pivot)[1]);
  if (!d["rot"].isNil()) prop->setRot(d["rot"].asNumber());

  // _initLayerShader has to come last, since it adds a visual only if _initVisual made none.
  _initDebugVisual(d);
  _initVisual(d);
  _initLayerShader(d);

  // Entries that are not panels are skipped. A table, even an empty one, gives the panel a
  // children list and lays it out through insert; without a table the layout is run directly.
  if (children.isTable()) {
    std::vector<PanelPtr> list;
    for (std::size_t i = 1; i <= children.len(); ++i) {
      if (auto p = children[int(i)].as<Panel>()) list.push_back(p);
    }
    _children.emplace();
    insert(list, 1);
  } else {
    _updateInnerLayout();
  }

  // A missing id is only logged and the panel stays usable. destroy clears the entry again.
  if (hasFlag(NUI::Flags::GlobalIndex)) {
    if (id.isNil()) {
      log().error("Panel is set to have GlobalId, but its missing it!");
    } else {
      NUI::Globals().set(id, Value(self()));
    }
  }
}

// ---- accessors ----

std::pair<double, double> Panel::getSize() const {
  // Each axis is resolved by itself: the explicit width or height, then size, then the size
  // gathered from the children, then 0. Width 50 with size {200, 80} gives 50 x 80.
  double w = width ? *width : size ? (*size)[0] : _childrenSize ? (*_childrenSize)[0] : 0;
  double h = height ? *height : size ? (*size)[1] : _childrenSize ? (*_childrenSize)[1] : 0;
  return {w, h};
}

double Panel::getPriority() const { return prop ? prop->getPriority() : 0; }

// An empty value restores the default of 1. The whole tree is laid out again because the
// priorities of descendants build on this one.
void Panel::setLocalPriority(std::optional<double> priority) {
  _localPriority = priority.value_or(1);
  _updateLayout();
}

std::pair<double, double> Panel::getPos() const {
  if (!pos) return {0, 0};
  return {(*pos)[0], (*pos)[1]};
}

void Panel::setPos(double x, double y) {
  pos = std::array<double, 2>{x, y};
  _updateLayout();
}

// Moves only the prop, not the panel's place in the tree. A null transform puts the prop back
// under the parent panel's prop, or under nothing for a root.
void Panel::setPropParent(const platform::gfx::TransformPtr& transform) {
  if (!prop) return;
  if (transform) {
    prop->setParent(transform);
  } else if (auto p = getParent()) {
    prop->setParent(p->prop);
  } else {
    prop->setParent(nullptr);
  }
}

SkeletonObjectPtr Panel::getSpine() const {
  if (auto s = std::dynamic_pointer_cast<SpineVisual>(_visual)) return s->getSpine();
  return nullptr;
}

int Panel::getIndex(const PanelPtr& child) const {
  if (!_children) return 0;
  for (std::size_t i = 0; i < _children->size(); ++i) {
    if ((*_children)[i] == child) return int(i + 1);
  }
  return 0;
}

// Creates the list on first use. From then on _updateSize computes a children size, 0 x 0 while
// the list is empty.
std::vector<PanelPtr>& Panel::getChildren() {
  if (!_children) _children.emplace();
  return *_children;
}

PanelPtr Panel::getRoot() {
  PanelPtr p = self();
  while (auto up = p->getParent()) p = up;
  return p;
}

// Searches depth first and returns the first match. The number is the match's position in its own
// parent, or 0 when this panel itself matches. A nil id never matches.
std::pair<PanelPtr, int> Panel::find(const Value& wanted) {
  if (id == wanted && !id.isNil()) return {self(), 0};
  if (!_children) return {nullptr, 0};
  auto snapshot = *_children;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    auto& c = snapshot[i];
    // Checked here before descending, because the child's own find would report itself with
    // position 0.
    if (c->id == wanted && !c->id.isNil()) return {c, int(i + 1)};
    auto found = c->find(wanted);
    if (found.first) return found;
  }
  return {nullptr, 0};
}

std::vector<PanelPtr> Panel::findAll(const Value& wanted, std::vector<PanelPtr> list) {
  if (id == wanted && !id.isNil()) list.push_back(self());
  if (_children) {
    for (auto& c : *_children) list = c->findAll(wanted, std::move(list));
  }
  return list;
}

void Panel::lock(bool flag) {
  _lock = flag;
  if (_visual) _visual->lock(flag);
  if (_children) {
    for (auto& c : *_children) c->lock(flag);
  }
}

// ---- showing ----

PanelPtr Panel::show(const platform::gfx::LayerPtr& givenLayer, bool fromParent) {
  if (_destroyed) return nullptr;
  if (givenLayer) layer = givenLayer;
  // When a parent is shown, a child whose visibility was set to false stays hidden. A direct show
  // overrides that and sets it to true.
  if (fromParent && _visible.has_value() && !*_visible) return nullptr;
  if (!fromParent) _visible = true;
  if (!layer) {
    log().error("Panel shown without a layer, id:", id);
    return self();
  }
  layer->insertProp(prop);
  showing = true;
  platform::gfx::LayerPtr visualLayer = layer;
  if (_layerShader) {
    // Only the panel's visual goes into the shader's layer. The prop, the debug rectangle and the
    // children stay in the panel's own layer.
    _layerShader->push();
    if (auto l = _layerShader->getLayer()) visualLayer = l;
  }
  // The debug rectangle goes in first: at the same priority the visual then draws over it rather
  // than under a translucent veil (the label, one priority higher, stays on top of both).
  if (_debugVisual) _debugVisual->show(layer);
  if (_visual) _visual->show(visualLayer);
  if (_children) {
    // Iterates over a copy, so a child that changes the list while being shown does not break the
    // loop.
    auto snapshot = *_children;
    for (auto& c : snapshot) c->show(layer, true);
  }
  // Children are left out because their parent's update already calls them; registering them too
  // would update them twice.
  if (!getParent()) Updater::instance().add(self());
  return self();
}

PanelPtr Panel::hide(bool fromParent) {
  if (_destroyed && !prop) return nullptr;
  if (!layer || !showing) return self();
  layer->removeProp(prop);
  platform::gfx::LayerPtr visualLayer = layer;
  if (_layerShader) {
    _layerShader->pop();
    if (auto l = _layerShader->getLayer()) visualLayer = l;
  }
  // Hiding along with a parent leaves the flag alone, so the child comes back when the parent is
  // shown again.
  if (!fromParent) _visible = false;
  showing = false;
  if (_visual) _visual->hide(visualLayer);
  if (_debugVisual) _debugVisual->hide(layer);
  if (_children) {
    auto snapshot = *_children;
    for (auto& c : snapshot) c->hide(true);
  }
  _forceCancelTouch();
  if (!getParent()) _purgeUpdates();
  return self();
}

void Panel::destroy(bool fromParent) {
  if (_destroyed) return;
  // Must run first: it needs the layer, prop and visuals that are released below.
  hide();
  // Detaching makes the old parent erase this panel and lay itself out again. It is skipped when
  // the parent is being destroyed, as that parent drops its whole list itself.
  if (!fromParent) pluck();
  _destroyed = true;
  layer.reset();
  // The clip rectangle hangs from the node that holds it: cut that loop, or both outlive the panel.
  if (_scissorRect) _scissorRect->setParent(nullptr);
  _scissorRect.reset();
  if (prop) prop->setParent(nullptr);
  prop.reset();
  _dragBound.reset();
  _onDragPickCb = nullptr;
  _onDragMoveCb = nullptr;
  _onDragDropCb = nullptr;
  _onDraggableRemoveCb = nullptr;
  _onDraggableHoverCb = nullptr;
  _onDraggableEnterCb = nullptr;
  _onDraggableLeaveCb = nullptr;
  _onDraggableAcceptCb = nullptr;
  if (_visual) _visual->destroyVisual();
  _visual.reset();
  if (_debugVisual) _debugVisual->destroyVisual();
  _debugVisual.reset();
  if (_children) {
    auto snapshot = *_children;
    // Passing true keeps the children from plucking themselves out of a parent whose prop is
    // already gone.
    for (auto& c : snapshot) c->destroy(true);
  }
  _parent.reset();
  _children.reset();
  _touchCallbacks.reset();
  _tween.active = false;
  Updater::instance().remove(this);
  if (hasFlag(NUI::Flags::GlobalIndex) && !id.isNil()) NUI::Globals().set(id, Value());
  Object::destroy();
}

// ---- tree operations ----

PanelPtr Panel::add(const PanelPtr& child) { return insert(child, int(getChildren().size()) + 1); }

void Panel::insertOne(const PanelPtr& child, int position) {
  KEL_ASSERT(!child->getParent(), "a panel inserted anywhere must have no parent");
  // The child is detached before the position is clamped, so the list already has its final length
  // if the old parent is this panel. It is left showing; _updateVisibility settles that later.
  if (auto old = child->getParent()) old->remove(child, true);
  auto& list = getChildren();
  // In a list of three, position 10 becomes 4 (append) and position 0 becomes 1.
  int at = std::clamp(position, 1, int(list.size()) + 1);
  _reparent(child);
  list.insert(list.begin() + (at - 1), child);
}

PanelPtr Panel::insert(const PanelPtr& child, int position) {
  if (!child) {
    log().warn("Inserting nil child into panel with id:", id);
    return self();
  }
  if (_destroyed) return self();
  if (child->isDestroyedPanel() || child.get() == this) {
    log().warn("Inserting a destroyed panel or a panel into itself, id:", id);
    return self();
  }
  getChildren();
  insertOne(child, position);
  // Layout comes before visibility, so a child is already placed when it is shown.
  _updateLayout();
  _updateVisibility(child);
  return self();
}

PanelPtr Panel::insert(const std::vector<PanelPtr>& children, int position) {
  if (_destroyed) return self();
  getChildren();
  int at = position;
  std::vector<PanelPtr> inserted;
  for (auto& c : children) {
    // Skipped entries use up no position: inserting {a, null, b} at 2 puts a at 2 and b at 3. The
    // layout then runs once for the whole batch instead of once per child.
    if (!c || c->isDestroyedPanel() || c.get() == this) continue;
    insertOne(c, at++);
    inserted.push_back(c);
  }
  _updateLayout();
  for (auto& c : inserted) _updateVisibility(c);
  return self();
}

// The coordinates are not used; the child is appended.
PanelPtr Panel::insertByPos(const PanelPtr& child, double, double) { return add(child); }

PanelPtr Panel::move(const PanelPtr& child, int position) {
  int index = child ? getIndex(child) : 0;
  if (index == 0) return self();
  auto& list = *_children;
  list.erase(list.begin() + (index - 1));
  // The position refers to the list without the child. Moving a to 3 in [a, b, c] first leaves [b,
  // c], then gives [b, c, a].
  int at = std::clamp(position, 1, int(list.size()) + 1);
  list.insert(list.begin() + (at - 1), child);
  _updateLayout();
  return self();
}

std::pair<PanelPtr, int> Panel::remove(const PanelPtr& child, bool keepVisible) {
  int index = child ? getIndex(child) : 0;
  if (index == 0) return {nullptr, 0};
  // The parent link is cut before hiding, so hide treats the child as a root and purges its whole
  // subtree from the Updater.
  _unparent(child);
  if (!keepVisible && child->isShowing()) child->hide();
  auto& list = *_children;
  list.erase(list.begin() + (index - 1));
  _updateLayout();
  // The index is the position the child had before it was removed.
  return {self(), index};
}

void Panel::pluck() {
  if (auto p = getParent()) p->remove(self());
}

void Panel::removeAll() {
  while (_children && !_children->empty()) remove(_children->back());
}

void Panel::destroyAll() {
  while (_children && !_children->empty()) {
    // This copy keeps the panel alive once remove has erased it from the list.
    PanelPtr c = _children->back();
    remove(c);
    c->destroy();
  }
}

void Panel::update(double deltaTime) {
  if (_destroyed) return;
  if (_children) {
    auto snapshot = *_children;
    for (auto& c : snapshot) c->update(deltaTime);
  }
  if (_visual) _visual->update(deltaTime);
  _updateDragMove(deltaTime);
}

// ---- layout ----

void Panel::_updateSize() {
  // Without a list the children size stays unset. Otherwise it is the largest width and the
  // largest height, taken separately and ignoring positions: 100 x 20 and 40 x 60 give 100 x 60.
  if (!_children) return;
  double w = 0, h = 0;
  for (auto& c : *_children) {
    auto [cw, ch] = c->getSize();
    w = std::max(w, cw);
    h = std::max(h, ch);
  }
  if (!_childrenSize) _childrenSize.emplace();
  (*_childrenSize)[0] = w;
  (*_childrenSize)[1] = h;
}

// Hands the request up until it reaches the root, since a changed size or priority can affect the
// panels around it.
void Panel::_updateLayout() {
  if (_destroyed) return;
  if (auto p = getParent()) {
    p->_updateLayout();
    return;
  }
  _updateInnerLayout();
  // Clears registrations in the whole subtree before adding the root. A panel that was a root
  // before it was inserted would otherwise be updated on its own as well as through its parent.
  _purgeUpdates();
  Updater::instance().add(self());
}

void Panel::_purgeUpdates() {
  Updater::instance().remove(this);
  if (_children) {
    for (auto& c : *_children) c->_purgeUpdates();
  }
}

void Panel::_updateInnerLayout() {
  // Has to run first: aligning children needs their final sizes and this panel's own size, which
  // may come from them.
  _updateInnerLayoutDependencies();
  // Only a root places itself; a child's location is set by its parent in the loop below.
  if (!getParent() && pos) prop->setLoc((*pos)[0], (*pos)[1]);
  if (!_children) return;
  _resetChildrenTopLeft();
  auto [W, H] = getSize();
  for (auto& c : *_children) {
    auto [x, y, w, h] = c->_getDimensions();
    auto [ax, ay] = _calculateAlign(c->align, x, y, w, h, W, H);
    c->prop->setLoc(ax, ay);
    _adjustChildrenTopLeft(ax - w / 2, ay + h / 2);
  }
}

void Panel::_updateInnerLayoutDependencies() {
  // The order matters here. A panel's priority must be set before its children read it, the
  // children must be laid out before _updateSize measures them, and the visual is aligned last,
  // against the new size.
  if (!getParent()) _updatePriority(0);
  if (_children) {
    for (auto& c : *_children) {
      c->_updatePriority(getPriority());
      c->_updateInnerLayout();
    }
  }
  _updateSize();
  _updateVisual();
}

void Panel::_updatePriority(double parentPriority) {
  if (!prop) return;
  // With local priorities of 1, a root gets 1, its child 2 and a grandchild 3. With
  // AbsolutePriority and a local priority of 10 the panel gets 10 at every depth, and its children
  // build on that.
  double p = _localPriority + (hasFlag(NUI::Flags::AbsolutePriority) ? 0 : parentPriority);
  prop->setPriority(p);
  _updateVisual();
}

void Panel::_updateVisual() {
  // Starts without an enclosing rectangle, which unlinks a nested clipping panel for the moment.
  // The outer clipping panel makes this call after its children have been laid out and passes its
  // rectangle down, restoring the link.
  _updateClipping(nullptr);
  if (!_visual && !_debugVisual) return;
  if (_debugVisual) _debugVisual->updateLayout(*this, 0, 0);
  if (_visual) {
    auto [W, H] = getSize();
    double vw = _visualSize ? (*_visualSize)[0] : 0;
    double vh = _visualSize ? (*_visualSize)[1] : 0;
    // An unset visual size counts as 0 x 0, so a left-aligned visual in a box 200 wide is placed
    // at x = -100, on the edge.
    auto [vx, vy] = _calculateAlign(_visualAlign, 0, 0, vw, vh, W, H);
    _visual->updateLayout(*this, vx, vy);
  }
}

void Panel::_updateVisibility(const PanelPtr& child) {
  if (!child) return;
  if (!child->isShowing() && showing) {
    child->show(layer);
  } else if (child->isShowing() && !showing) {
    child->hide();
  }
}

// Clipping has three cases. True puts the panel's own rectangle inside the enclosing one and hands
// it on; unset passes the enclosing rectangle through; false takes none and ends the descent, so
// the children are not reached either.
void Panel::_updateClipping(const platform::gfx::ScissorRectPtr& enclosing) {
  if (!prop) return;
  platform::gfx::ScissorRectPtr rect = enclosing;
  if (_clipping.has_value() && *_clipping) {
    if (!_scissorRect) _scissorRect = std::make_shared<platform::gfx::ScissorRect>();
    _scissorRect->setParent(prop);
    auto [W, H] = getSize();
    _scissorRect->setRect(-W / 2, -H / 2, W / 2, H / 2);
    _scissorRect->setScissorRect(enclosing);
    rect = _scissorRect;
  }
  if (!rect) return;
  if (_clipping.has_value() && !*_clipping) return;
  if (_debugVisual) _debugVisual->updateClipping(rect);
  if (_visual) _visual->updateClipping(rect);
  prop->setScissorRect(rect);
  if (_children) {
    for (auto& c : *_children) c->_updateClipping(rect);
  }
}

// Moves a centre position so that the box touches the chosen edge. A 50 x 20 child at {5, 0} in a
// 200 x 100 parent with Left and Top lands at (-70, 40). Left wins over Right and Top over Bottom;
// with neither bit the axis stays centred.
std::pair<double, double> Panel::_calculateAlign(int a, double x, double y, double w, double h, double W,
                                                 double H) {
  if (a & NUI::Align::Left) {
    x -= (W - w) / 2;
  } else if (a & NUI::Align::Right) {
    x += (W - w) / 2;
  }
  if (a & NUI::Align::Top) {
    y += (H - h) / 2;
  } else if (a & NUI::Align::Bottom) {
    y -= (H - h) / 2;
  }
  return {x, y};
}

std::array<double, 4> Panel::_getDimensions() const {
  auto [w, h] = getSize();
  auto [x, y] = getPos();
  return {x, y, w, h};
}

// Sets the links of the child only; putting it into the list is left to insertOne.
void Panel::_reparent(const PanelPtr& child) {
  child->_parent = self();
  child->_updateClipping(prop->getScissorRect());
  child->prop->setParent(prop);
}

// Does nothing for a panel that belongs to another parent. The list entry stays, and remove erases
// it afterwards.
void Panel::_unparent(const PanelPtr& child) {
  if (child->getParent().get() != this) return;
  child->_cancelDragMove();
  child->_parent.reset();
  child->_updateClipping(nullptr);
  if (child->prop) child->prop->setParent(nullptr);
}

bool Panel::_isPointInside(double x, double y) const {
  if (_destroyed || !prop) return false;
  auto [W, H] = getSize();
  platform::gfx::Vec2 p = prop->worldLoc();
  // The location is the centre and the edges count as inside: a 100 x 40 panel at (0, 0) covers x
  // from -50 to 50 and y from -20 to 20.
  return p.x - W / 2 <= x && x <= p.x + W / 2 && p.y - H / 2 <= y && y <= p.y + H / 2;
}

// The infinities make the first child replace both values: the smallest left edge and the highest
// top edge are kept. They remain when there are no children.
void Panel::_resetChildrenTopLeft() {
  if (!_childrenTopLeft) _childrenTopLeft.emplace();
  (*_childrenTopLeft)[0] = std::numeric_limits<double>::infinity();
  (*_childrenTopLeft)[1] = -std::numeric_limits<double>::infinity();
}

void Panel::_adjustChildrenTopLeft(double x, double y) {
  if (!_childrenTopLeft) _resetChildrenTopLeft();
  if (x < (*_childrenTopLeft)[0]) (*_childrenTopLeft)[0] = x;
  if (y > (*_childrenTopLeft)[1]) (*_childrenTopLeft)[1] = y;
}

// ---- visuals ----

void Panel::_initVisual(const Value& cfg) {
  // The first key present decides the kind of visual, in the order image, text, prop, visual,
  // spine. For image and spine tables, visualsize and visualalign on the panel take precedence
  // over the table's own size and align.
  _visualSize = pairOf(cfg["visualsize"]);
  bool visualSizeIsScreen = cfg["visualsize"].isTable() && cfg["visualsize"] == NUI::ScreenSize();
  _visualAlign = cfg["visualalign"].asInt(NUI::Align::Center);
  Value image = cfg["image"];
  if (!image.isNil()) {
    if (image.isTable()) {
      Value vs = cfg["visualsize"].isNil() ? image["size"] : cfg["visualsize"];
      _visualSize = pairOf(vs);
      visualSizeIsScreen = vs.isTable() && vs == NUI::ScreenSize();
      Value va = cfg["visualalign"].isNil() ? image["align"] : cfg["visualalign"];
      _visualAlign = va.asInt(NUI::Align::Center);
      // The size that was chosen is written into the image table before the visual is initialised
      // from the configuration.
      if (!vs.isNil()) image.set("size", vs);
    }
    auto v = std::make_shared<ImageVisual>();
    v->initialize(cfg);
    _visual = v;
  } else if (!cfg["text"].isNil()) {
    // A label only: no visual.
  } else if (!cfg["prop"].isNil()) {
    auto v = std::make_shared<PropVisual>();
    v->initialize(cfg);
    _visual = v;
  } else if (!cfg["visual"].isNil()) {
    _visual = cfg["visual"].as<Visual>();
  } else if (cfg["spine"].isTable()) {
    Value spine = cfg["spine"];
    Value vs = cfg["visualsize"].isNil() ? spine["size"] : cfg["visualsize"];
    _visualSize = pairOf(vs);
    visualSizeIsScreen = vs.isTable() && vs == NUI::ScreenSize();
    Value va = cfg["visualalign"].isNil() ? spine["align"] : cfg["visualalign"];
    _visualAlign = va.asInt(NUI::Align::Center);
    auto v = std::make_shared<SpineVisual>();
    v->initialize(cfg);
    _visual = v;
  }
  if (scaler.truthy() && _visualSize && !visualSizeIsScreen) {
    double m = Unpacker::instance().multiplier(scaler);
    _visualSize = std::array<double, 2>{(*_visualSize)[0] * m, (*_visualSize)[1] * m};
  }
  if (_visual) {
    _visual->updateLayout(*this, 0, 0);
    _visual->lock(_lock);
  }
}

void Panel::_initDebugVisual(const Value& cfg) {
  if (!cfg["debug"].truthy()) return;
  _debugVisual = std::make_shared<DebugVisual>();
  _debugVisual->initialize(*this, cfg);
}

void Panel::_initLayerShader(const Value& cfg) {
  // In show, only the visual enters the shader's layer, so a panel with a shader but no visual is
  // given an image here, with the panel's color if one is set.
  if (!_layerShader || _visual) return;
  Value imageCfg = Value::record({{"image", "debug.png"}});
  if (!cfg["color"].isNil()) imageCfg.set("color", cfg["color"]);
  auto v = std::make_shared<ImageVisual>();
  v->initialize(imageCfg);
  _visual = v;
  _visual->updateLayout(*this, 0, 0);
}

}  // namespace kelmora::nui
