/*
 * Keeps a tree of elements in step with the layer it is drawn on: placement, draw priority,
 * colour, debug outline and touches all pass through here. One transformation prop carries the
 * element's location and scale, and the children's transformations are parented to it, so moving
 * it moves the subtree. Positions are recorded as given and resolved against the parent, or the
 * window at a root, so a change of the element's own size or parent resolves them again. Showing
 * records the layer that depth changes, hiding and touch tests rely on later.
 */
#include "kelmora/ui/elements/UIElement.h"

#include <algorithm>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"

namespace kelmora::ui {

namespace {

LoggerHandle& log() {
  static LoggerHandle l("kelmora.ui.elements.UIElement");
  return l;
}

// Draws the outline of every prop of its element, as thin quads, at each draw.
class OutlineDeck : public platform::gfx::Deck {
 public:
  // Asked again at each draw, so the outline follows props that move after the deck is made. Each
  // pair is a corner and a size in the outline prop's own space.
  std::function<std::vector<std::pair<platform::gfx::Vec2, platform::gfx::Vec2>>()> rects;
  double width = 0, height = 0;
  platform::gfx::Rect bounds(int) const override { return {0, 0, width, height}; }
  void emit(platform::gfx::QuadSink& sink, const platform::gfx::Affine& toTarget, const platform::gfx::Color& color, int) const override {
    if (!rects) return;
    // The prop's own transform is folded into toTarget; outlines are given in world space, so
    // undo the prop's placement through the matrix of a unit square at the origin.
    const std::uint32_t rgba = platform::gfx::packPremultiplied(color);
    const std::array<float, 8> uv{0, 0, 1, 0, 1, 1, 0, 1};
    // Turns an axis-aligned segment into a quad one unit thick: the ends are sorted, then the axis
    // on which they agree is widened by 1. From (5, 0) to (5, 40) gives x from 5 to 6 and y from 0
    // to 40.
    auto line = [&](platform::gfx::Vec2 a, platform::gfx::Vec2 b) {
      const double t = 1;
      const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x) + (a.x == b.x ? t : 0);
      const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y) + (a.y == b.y ? t : 0);
      sink.pushQuad({toTarget.apply(x0, y1), toTarget.apply(x1, y1), toTarget.apply(x1, y0), toTarget.apply(x0, y0)},
                    uv, rgba);
    };
    for (const auto& [pos, size] : rects()) {
      const auto points = UIElement::onDrawDebug(pos, size);
      for (std::size_t i = 0; i + 1 < points.size(); ++i) line(points[i], points[i + 1]);
    }
  }
};

}  // namespace

bool descriptionFlag(const Value& config, const char* key) { return config[key].truthy(); }

// The entries are weak: being listed does not keep an element alive, so a reader has to lock what
// it finds.
std::map<std::string, std::weak_ptr<UIElement>>& UIElement::GLOBALS() {
  static std::map<std::string, std::weak_ptr<UIElement>> globals;
  return globals;
}

// Unlike the global ids, this list owns its elements and keeps them alive until they are taken off
// it.
std::vector<UIElementPtr>& UIElement::PLACEHOLDERS() {
  static std::vector<UIElementPtr> placeholders;
  return placeholders;
}

void UIElement::UpdatePlaceholders() {
  auto& list = PLACEHOLDERS();
  std::vector<UIElementPtr> done;
  // Walks a copy and erases afterwards, because updatePlaceholder is virtual and an override may
  // change the list while the loop runs.
  for (const auto& e : std::vector<UIElementPtr>(list))
    if (e && e->isPlaceholder() && e->updatePlaceholder()) done.push_back(e);
  for (const auto& e : done) list.erase(std::remove(list.begin(), list.end(), e), list.end());
}

UIElement::UIElement() {
  _transformation = std::make_shared<platform::gfx::Prop>();
  // A prop without a deck, there so that getDepth has a priority to read before a subclass adds
  // props. addProp appends, so this one stays in front.
  props_.push_back(std::make_shared<platform::gfx::Prop>());
  props_.back()->setParent(_transformation);
  color_ = Value::list({1, 1, 1, 1});
}

// Only records the prop; show is what puts recorded props on the layer and gives them their
// priority. With noTransformLink the prop keeps the parent it came with and does not follow the
// element.
void UIElement::addProp(platform::gfx::PropPtr prop, bool noTransformLink) {
  if (!prop) return;
  if (!noTransformLink) prop->setParent(_transformation);
  props_.push_back(std::move(prop));
}

void UIElement::setShader(platform::gfx::ShaderPtr shader) {
  for (const auto& p : props_) p->setShader(shader);
  for (const auto& e : elements_) e->setShader(shader);
}

void UIElement::insertProp(const platform::gfx::PropPtr& prop) {
  if (layer_ && prop) layer_->insertProp(prop);
}

void UIElement::removePropFromLayer(const platform::gfx::PropPtr& prop) {
  if (layer_ && prop) layer_->removeProp(prop);
}

void UIElement::show(platform::gfx::LayerPtr layer) {
  // A call while showing is ignored even if it names another layer, so moving an element to a new
  // layer takes a hide first.
  if (isShowing_ || (!layer && !layer_)) return;
  if (layer) layer_ = std::move(layer);
  insertProp(_transformation);
  for (const auto& p : props_) insertProp(p);
  isShowing_ = true;
  // Has to follow the recording of the layer, since setDepth sets no priority without one, and has
  // to precede the children, which add this element's priority to their own depth.
  setDepth(depth_);
  if (debugEnabled_) showDebug(true);
  for (const auto& e : std::vector<UIElementPtr>(elements_))
    if (e->isVisible()) e->show(layer_);
  if (!globalId_.isNil()) GLOBALS()[globalKey(globalId_)] = std::static_pointer_cast<UIElement>(shared_from_this());
}

// Keeps the recorded layer, so a later show without an argument returns to it. Children are hidden
// whatever their visible flag says.
void UIElement::hide() {
  showDebug(false);
  if (layer_) {
    removePropFromLayer(_transformation);
    for (const auto& p : props_) removePropFromLayer(p);
    if (!globalId_.isNil()) GLOBALS().erase(globalKey(globalId_));
  }
  isShowing_ = false;
  for (const auto& e : std::vector<UIElementPtr>(elements_)) e->hide();
}

void UIElement::setDepth(std::optional<double> depth) {
  if (depth) depth_ = depth;
  if (!layer_) return;
  // The recorded depth is relative and getDepth of the parent is absolute: depth 5 under a parent
  // at priority 10 gives 15. Without a parent the depth is used as it is.
  const double own = depth_.value_or(0);
  auto parent = _getParent();
  const double priority = parent ? parent->getDepth() + own : own;
  for (const auto& p : props_) p->setPriority(priority);
}

double UIElement::getDepth() const {
  if (!props_.empty()) return props_.front()->getPriority();
  return depth_.value_or(0);
}

void UIElement::showDebug(bool debug) {
  if (debug) {
    if (!debugEnabled_ || debugProp_) return;
    auto deck = std::make_shared<OutlineDeck>();
    deck->width = size_.x;
    deck->height = size_.y;
    // The element owns the outline prop, which holds the deck and through it this function. Strong
    // pointers here would close a cycle and keep all of them alive.
    std::weak_ptr<UIElement> weak = std::static_pointer_cast<UIElement>(shared_from_this());
    auto prop = std::make_shared<platform::gfx::Prop>();
    std::weak_ptr<platform::gfx::Prop> weakProp = prop;
    deck->rects = [weak, weakProp] {
      std::vector<std::pair<platform::gfx::Vec2, platform::gfx::Vec2>> out;
      auto self = weak.lock();
      auto own = weakProp.lock();
      if (!self || !own) return out;
      // Outline coordinates are in the outline prop's space, which sits at the world origin.
      for (const auto& p : self->props_) {
        const platform::gfx::Vec2 w = p->worldLoc();
        const platform::gfx::Vec2 local = own->worldToModel(w.x, w.y);
        out.push_back({local, self->getWorldSize()});
      }
      return out;
    };
    prop->setDeck(deck);
    prop->setColor(1, 0, 0, 1);
    prop->setPriority(getDepth());
    debugProp_ = prop;
    insertProp(prop);
  } else if (debugProp_) {
    removePropFromLayer(debugProp_);
    debugProp_.reset();
  }
}

std::vector<platform::gfx::Vec2> UIElement::onDrawDebug(platform::gfx::Vec2 p, platform::gfx::Vec2 s) {
  return {{p.x, p.y}, {p.x + s.x, p.y}, {p.x + s.x, p.y + s.y}, {p.x, p.y + s.y}, {p.x, p.y}};
}

platform::gfx::Vec2 UIElement::parentSize() const {
  if (auto parent = _getParent()) return parent->getSize();
  return RenderService::instance().getWindowSize();
}

// The same factor scales the parent's length and the element's own, so the matching points of both
// line up. For a parent 400 wide and an element 100 wide, CENTER gives 200 - 50 = 150 and RIGHT
// gives 400 - 100 = 300.
double UIElement::_getAnchorPoint(int index, platform::gfx::Vec2 scale, double defaultSize) const {
  const platform::gfx::Vec2 ps = parentSize();
  const double parentLen = index == 0 ? ps.x : ps.y;
  const double factorParent = index == 0 ? scale.x : scale.y;
  return parentLen * factorParent - defaultSize * (index == 0 ? scale.x : scale.y);
}

// Each axis is resolved alone, so a word on one can go with a number on the other. An unknown word
// or a missing value gives 0, the left or top edge.
platform::gfx::Vec2 UIElement::_convertStringToValue(const Value& x, const Value& y) const {
  platform::gfx::Vec2 out;
  if (x.isString()) {
    const std::string& w = x.asString();
    out.x = w == "left" ? _getLeftPos() : w == "center" ? _getCenterPosX() : w == "right" ? _getRightPos() : 0;
  } else {
    out.x = x.asNumber(0);
  }
  if (y.isString()) {
    const std::string& w = y.asString();
    out.y = w == "top" ? _getTopPos() : w == "center" ? _getCenterPosY() : w == "bottom" ? _getBottomPos() : 0;
  } else {
    out.y = y.asNumber(0);
  }
  return out;
}

// Flips y and moves from the top-left to the bottom-left corner: y 20 for an element 100 high in a
// parent 600 high gives 600 - 20 - 100 = 480. A root is placed from the window's centre instead:
// in an 800 by 600 window, (0, 0) for that element becomes (-400, 200).
platform::gfx::Vec2 UIElement::_convert(double x, double y) const {
  if (auto parent = _getParent()) return {x, parent->getHeight() - y - size_.y};
  const platform::gfx::Vec2 w = RenderService::instance().getWindowSize();
  return {x - w.x * 0.5, w.y * 0.5 - y - size_.y};
}

// Records the raw values, words included, so that refresh can resolve them again. They are taken
// by value because refresh passes in the very pair that is overwritten here.
void UIElement::setPosition(Value x, Value y) {
  const platform::gfx::Vec2 v = _convertStringToValue(x, y);
  const platform::gfx::Vec2 loc = _convert(v.x, v.y);
  _transformation->setLoc(loc.x, loc.y);
  position_ = {std::move(x), std::move(y)};
}

platform::gfx::ActionPtr UIElement::seekLoc(Value x, Value y, double time, platform::gfx::Curve interp) {
  const platform::gfx::Vec2 v = _convertStringToValue(x, y);
  const platform::gfx::Vec2 loc = _convert(v.x, v.y);
  // The target is recorded at once, so a refresh during the glide resolves to the destination and
  // not to the starting point.
  position_ = {std::move(x), std::move(y)};
  return _transformation->seekLoc(loc.x, loc.y, time, std::move(interp));
}

// Passes x and y straight to the prop, without words or the y flip, and leaves the recorded
// position alone. The next refresh therefore places the element by the old record.
platform::gfx::ActionPtr UIElement::moveLoc(double x, double y, double time, platform::gfx::Curve interp) {
  return _transformation->moveLoc(x, y, time, std::move(interp));
}

platform::gfx::ActionPtr UIElement::seekScl(double x, double y, double time, platform::gfx::Curve interp) {
  return _transformation->seekScl(x, y, time, std::move(interp));
}

// Animates the transformation only; the recorded color_ and the colours set on the props by
// setColor stay as they were.
platform::gfx::ActionPtr UIElement::seekColor(double r, double g, double b, double a, double time, platform::gfx::Curve interp) {
  return _transformation->seekColor(r, g, b, a, time, std::move(interp));
}

platform::gfx::ActionPtr UIElement::fade(double r, double g, double b, double a, double time, platform::gfx::Curve interp) {
  return seekColor(r, g, b, a, time, std::move(interp));
}

platform::gfx::ActionPtr UIElement::seekPosition(Value x, Value y, double time) {
  // Two running glides would both drive the same location, so the earlier one is stopped first.
  if (positionMove_ && positionMove_->isActive()) positionMove_->stop();
  positionMove_.reset();
  const platform::gfx::Vec2 v = _convertStringToValue(x, y);
  const platform::gfx::Vec2 loc = _convert(v.x, v.y);
  position_ = {std::move(x), std::move(y)};
  positionMove_ = _transformation->seekLoc(loc.x, loc.y, time, platform::gfx::Ease::SmoothStep);
  return positionMove_;
}

void UIElement::setColor(const Value& color) {
  if (!color.isTable()) return;
  // The alpha is written into the table that was handed in, so the caller sees it too. Indices are
  // 1-based, which makes 4 the alpha.
  if (color[4].isNil()) color.set(4, 1);
  color_ = color;
  for (const auto& p : props_)
    p->setColor(color[1].asNumber(1), color[2].asNumber(1), color[3].asNumber(1), color[4].asNumber(1));
}

platform::gfx::Vec2 UIElement::getPosition() const { return _transformation->getLoc(); }

void UIElement::setSize(double width, double height) {
  size_ = {width, height};
  // The stored location is a bottom corner and depends on the height. In a parent 600 high at y
  // 20, growing from 100 to 150 moves it from 480 to 430, which keeps the top edge at 580.
  refresh();
}

platform::gfx::Vec2 UIElement::getWorldSize() const {
  const platform::gfx::Vec2 s = _transformation->worldScl();
  return {size_.x * s.x, size_.y * s.y};
}

void UIElement::addElement(const UIElementPtr& element) {
  KEL_ASSERT(element != nullptr, "Adding a nil element");
  if (!element) return;
  element->setParentTransform(_transformation);
  if (insertToBeginning_) elements_.insert(elements_.begin(), element);
  else elements_.push_back(element);
  // Needs this element to be owned by a shared pointer already, so children cannot be added from a
  // constructor. It comes before show because the child's priority is worked out from its parent.
  element->setParent(std::static_pointer_cast<UIElement>(shared_from_this()));
  if (isShowing_ && layer_ && visible_) element->show(layer_);
}

std::optional<std::size_t> UIElement::getElementPosition(const UIElementPtr& element) const {
  auto it = std::find(elements_.begin(), elements_.end(), element);
  if (it == elements_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - elements_.begin());
}

void UIElement::insertElement(const UIElementPtr& element, std::size_t pos) {
  KEL_ASSERT(element != nullptr, "Adding a nil element");
  if (!element) return;
  element->setParentTransform(_transformation);
  elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, elements_.size())), element);
  element->setParent(std::static_pointer_cast<UIElement>(shared_from_this()));
  if (isShowing_ && layer_) element->show(layer_);
}

void UIElement::removeElement(const UIElementPtr& element) {
  auto it = std::find(elements_.begin(), elements_.end(), element);
  if (it != elements_.end()) elements_.erase(it);
  if (layer_ && element) element->hide();
}

void UIElement::removeAll() {
  if (layer_)
    for (const auto& e : elements_) e->hide();
  elements_.clear();
}

// Lets go of the children without hiding them, so props they have on a layer are not taken off;
// removeAll does both.
void UIElement::clearAllElements() { elements_.clear(); }

void UIElement::setParentTransform(const platform::gfx::TransformPtr& parentTransform) {
  _transformation->setParent(parentTransform);
}

void UIElement::setParent(const UIElementPtr& parent) {
  // Held weakly, as the parent already owns its children. The refresh is needed because the same
  // recorded position converts differently under another parent.
  parent_ = parent;
  refresh();
}

void UIElement::refresh() { setPosition(position_.first, position_.second); }

bool UIElement::handleTouch(const TouchPtr& touch) {
  if (!isShowing_ || !touch) return false;
  touch->setHandled(false);
  std::vector<UIElementPtr> order;
  for (const auto& e : elements_)
    if (e->isVisible()) order.push_back(e);
  // The highest priority is asked first, and the stable sort lets equal ones keep their list
  // order: depths 5, 9, 5 are asked as second, first, third. The separate list also holds the
  // children while a handler changes the tree.
  std::stable_sort(order.begin(), order.end(),
                   [](const UIElementPtr& a, const UIElementPtr& b) { return a->getDepth() > b->getDepth(); });
  bool childTook = false;
  for (const auto& e : order) {
    if (e->handleTouch(touch)) {
      childTook = true;
      break;
    }
  }
  if (childTook) touch->setHandled(true);
  // isShowing_ is read again because a child's handler may have hidden this element in the
  // meantime.
  if (isShowing_ && _shouldHandleTouch(touch)) {
    // A disabled element that is touchable still takes the touch but runs no click, so the touch
    // is not offered to siblings beneath it.
    if (disabled_) {
      touch->setHandled(true);
      return true;
    }
    return onTouch(touch);
  }
  return childTook;
}

bool UIElement::onTouch(const TouchPtr& touch) {
  if (disabled_ || !touchable_ || touch->getTouchType() != Touch::TYPE::Down) return false;
  auto self = std::static_pointer_cast<UIElement>(shared_from_this());
  // Takes the touch now and leaves the click to a task that waits until the touch is dismissed.
  // The captured self keeps the element alive until then.
  Engine::startTask(
      [self, touch] {
        Scheduler::waitUntil([&] { return touch->isDismissed(); });
        self->onClick(touch);
      },
      "ui.click");
  touch->setHandled(true);
  return true;
}

void UIElement::onClick(const TouchPtr& touch) {
  log()->debug(id_.isNil() ? std::string() : id_.toString());
  if (onClickCallback) onClickCallback(*this, touch);
}

const platform::gfx::Vec2& UIElement::getWorldPosition() {
  worldPosition_ = _transformation->worldLoc();
  return worldPosition_;
}

// Does nothing without a parent transform to convert into. The recorded position is not updated,
// so a later refresh overrides this placement.
void UIElement::setWorldPosition(double x, double y) {
  const auto& parent = _transformation->getParent();
  if (!parent) return;
  const platform::gfx::Vec2 local = parent->worldToModel(x, y);
  _transformation->setLoc(local.x, local.y);
}

// With duplicate ids the element itself wins, then the last matching direct child, and only then
// deeper ones, searched depth-first in list order.
UIElementPtr UIElement::getElementById(const Value& id) {
  if (!id_.isNil() && id_ == id) return std::static_pointer_cast<UIElement>(shared_from_this());
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
    if (!(*it)->getId().isNil() && (*it)->getId() == id) return *it;
  for (const auto& e : elements_)
    if (auto found = e->getElementById(id)) return found;
  return nullptr;
}

void UIElement::setClipping(const platform::gfx::ScissorRectPtr& scissorRect) {
  // Goes through the virtual getProps instead of props_, so props that a subclass reports on top
  // are clipped as well.
  for (const auto& p : getProps()) p->setScissorRect(scissorRect);
  if (internalScissor_) internalScissor_->setScissorRect(scissorRect);
  for (const auto& e : elements_) e->setClipping(scissorRect);
}

void UIElement::bringToFront() {
  auto parent = _getParent();
  if (!parent) return;
  double top = getDepth();
  for (const auto& e : parent->getElements()) top = std::max(top, e->getDepth());
  setDepth(top);
}

void UIElement::initFromConfig(const Value& config) {
  if (!config.isTable()) return;
  if (!config["id"].isNil()) id_ = config["id"];
  if (!config["globalId"].isNil()) globalId_ = config["globalId"];
  // Flags are only ever added: a false or missing key leaves a flag that is already on as it is.
  debugEnabled_ = debugEnabled_ || descriptionFlag(config, "debug");
  touchable_ = touchable_ || descriptionFlag(config, "touchable");
  disabled_ = disabled_ || descriptionFlag(config, "disabled");
  visible_ = visible_ || descriptionFlag(config, "visible");
  reorderLock_ = reorderLock_ || descriptionFlag(config, "reorderLock");
  blur_ = blur_ || descriptionFlag(config, "blur");
  insertToBeginning_ = insertToBeginning_ || descriptionFlag(config, "insertToBeginning");
  // Size is read before position because the conversion of a position subtracts the element's
  // size.
  if (Value s = config["size"]; s.isTable()) setSize(s[1].asNumber(0), s[2].asNumber(0));
  if (Value p = config["position"]; p.isTable()) setPosition(p[1], p[2]);
  if (Value d = config["depth"]; d.isNumber()) setDepth(d.asNumber());
  if (Value c = config["color"]; c.isTable()) setColor(c);
}

bool UIElement::_shouldHandleTouch(const TouchPtr& touch) { return _isTouchInside(touch) && touchable_; }

bool UIElement::_isTouchInside(const TouchPtr& touch) {
  const TouchPoint t = touch->getWorldPosition(layer_, true);
  const platform::gfx::Vec2 w = getWorldPosition();
  // The far edges are excluded: at x 50 with width 100, a touch at 50 is inside and one at 150 is
  // not, so elements placed side by side do not both claim the shared edge.
  return w.x <= t.x && t.x < w.x + size_.x && w.y <= t.y && t.y < w.y + size_.y;
}

}  // namespace kelmora::ui
