/*
 * Puts a skeleton animation on screen as a UI element. setSpine() stores a description, and the
 * skeleton object is built from it by the maker when show() first has a layer; hide() detaches its
 * props but normally keeps the object, so a later show() reuses it. Skin, shader, strings, offset
 * and attachments may be given before the skeleton exists: they are held in members or written
 * into the description, then reach the skeleton in show() or through the maker. Most other calls
 * just forward to the skeleton and do nothing, or assert, without one. Touch, state and animation
 * callbacks are kept by the element, so they can be registered before the first show().
 */
#include "kelmora/ui/elements/Spine.h"

#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/render/spine/ScriptSkeletonObject.h"
#include "kelmora/render/system/PropFactory.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "platform/core/Assert.h"

namespace kelmora::ui {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.ui.elements.Spine");
  return l;
}

// Holds the replaceable maker in a function-local static, so it is constructed on first use
// whatever the order of static initialisation. It returns a reference because setSkeletonMaker()
// assigns through it.
Spine::SkeletonMaker& maker() {
  static Spine::SkeletonMaker m;
  return m;
}

// Returns null when the factory gives nothing or an object of another type. In the second case the
// object is destroyed here, since no caller ever sees it; show() then stops without a skeleton.
spine::SkeletonObjectPtr defaultMaker(const platform::gfx::LayerPtr& layer, const Value& description, const Value& actions,
                                      const Value& animationCallbacks) {
  ObjectPtr made = PropFactory::instance().skeletonObject(layer, description, actions, animationCallbacks);
  auto object = std::dynamic_pointer_cast<spine::SkeletonObject>(made);
  if (!object && made) {
    // The extended object exposes no skeleton of its own; this element does not use it.
    log()->error("skeleton element needs a script or native skeleton runtime:", description["spine"]["runtime"]);
    made->destroy();
  }
  return object;
}

// Null for a null pointer as well as for any other kind of skeleton, so callers need no separate
// check of _skeleton.
std::shared_ptr<spine::ScriptSkeletonObject> asScript(const spine::SkeletonObjectPtr& s) {
  return std::dynamic_pointer_cast<spine::ScriptSkeletonObject>(s);
}
}  // namespace

void Spine::setSkeletonMaker(SkeletonMaker m) { maker() = std::move(m); }

// An empty maker selects the default one, so passing an empty function to setSkeletonMaker()
// restores the default.
const Spine::SkeletonMaker& Spine::skeletonMaker() {
  static const SkeletonMaker fallback = defaultMaker;
  return maker() ? maker() : fallback;
}

Spine::Spine() { touchable_ = true; }

void Spine::onDestroy() { dropSkeleton(); }

void Spine::setShader(platform::gfx::ShaderPtr shader) {
  shader_ = std::move(shader);
  // A null shader is a valid setting, so a separate flag tells "set to null" from "never set";
  // show() applies the shader only when the flag is on.
  shaderSet_ = true;
  if (_skeleton) _skeleton->setShader(shader_);
}

// Components are read at indices 1 to 4. The colour is not stored, so a call made before the
// skeleton exists has no effect, unlike setShader() or setSkin().
void Spine::setColor(const Value& color) {
  if (!_skeleton || !color.isTable()) return;
  auto at = [&](int i) { return static_cast<float>(color[i].asNumber(1)); };
  _skeleton->setColor(platform::gfx::Color{at(1), at(2), at(3), at(4)});
}

void Spine::initFromConfig(const Value& config) {
  UIElement::initFromConfig(config);
  setSpine(config);
}

// The main prop leaves props_ before the skeleton is destroyed, so the element does not go on
// handling the prop of a dead object. Does nothing when there is no skeleton.
void Spine::dropSkeleton() {
  if (_skeleton) {
    auto main = _skeleton->getMainProp();
    if (main) props_.erase(std::remove(props_.begin(), props_.end(), main), props_.end());
    _skeleton->destroy();
  }
  _skeleton.reset();
}

// Only replaces the description; the new skeleton is built by the next show(). As show() returns
// early on an element that is already showing, such an element must be hidden first.
void Spine::setSpine(const Value& description) {
  dropSkeleton();
  description_ = description;
}

// The parent's depth plus the element's own, where an unset depth counts as 0. With a parent at
// 100 and an own depth of 5 the skeleton gets 105; without a parent it gets 5.
double Spine::skeletonPriority() const {
  const double own = depth_.value_or(0);
  auto parent = _getParent();
  return parent ? parent->getDepth() + own : own;
}

void Spine::runState(const std::string& state) {
  auto it = stateCallbacks_.find(state);
  if (it != stateCallbacks_.end() && it->second) {
    // Called through a copy, so a callback that registers another one for the same state does not
    // overwrite the function while it is running.
    auto cb = it->second;
    cb(_skeleton);
  }
}

void Spine::show(platform::gfx::LayerPtr layer) {
  // Read before the base call, which may change the flag.
  const bool wasShowing = isShowing_;
  UIElement::show(std::move(layer));
  // The argument was moved into the base call, so from here on only layer_ may be used.
  if (!layer_ || !description_.isTable() || wasShowing) return;
  if (!_skeleton) {
    _skeleton = skeletonMaker()(layer_, description_, touchCallbacks_, animationCallbacks_);
    if (!_skeleton) return;
  } else if (auto script = asScript(_skeleton); script && script->skeleton) {
    // A kept script skeleton is put on the current layer directly; any other kind is hidden first,
    // so that it leaves its old layer before the new one is assigned.
    script->layer = layer_;
    script->skeleton->addToLayer(layer_);
  } else {
    _skeleton->hide();
    _skeleton->layer = layer_;
    _skeleton->show();
  }
  if (skin_) _skeleton->setSkin(*skin_, skinOverride_);
  addProp(_skeleton->getMainProp());
  _skeleton->start();
  runState(STATE_TYPE::SHOW);
  // Applied again because setDepth() cannot reach the skeleton while it or the layer is missing.
  setDepth(depth_);
  // The queue is emptied before the replay, so the same attachments are not applied again by a
  // later show().
  auto pending = std::move(pendingAttachments_);
  pendingAttachments_.clear();
  for (const auto& [slot, att] : pending) _skeleton->setAttachment(slot, att.first, att.second);
  if (shaderSet_) _skeleton->setShader(shader_);
  if (_skeleton->isPlaceholder()) PLACEHOLDERS().push_back(std::static_pointer_cast<UIElement>(shared_from_this()));
}

void Spine::hide() {
  if (_skeleton) {
    _skeleton->stop();
    auto main = _skeleton->getMainProp();
    props_.erase(std::remove(props_.begin(), props_.end(), main), props_.end());
    for (const auto& extra : _skeleton->getExtraProps())
      props_.erase(std::remove(props_.begin(), props_.end(), extra), props_.end());
    // A registered hide callback takes over what happens to the skeleton, for instance playing a
    // last animation as initDefaultHide() does. Without one the skeleton is hidden right away.
    if (stateCallbacks_.count(STATE_TYPE::HIDE)) {
      runState(STATE_TYPE::HIDE);
    } else {
      // Only hidden: its frame task may be the one running a finish callback that hid this
      // element and goes on working (the start-up loads the game there). The object is dropped
      // with the element, by setSpine or by initFromConfig.
      _skeleton->hide();
    }
    isShowing_ = false;
  }
  for (auto& [slot, element] : attachedElements_)
    if (element) element->hide();
  // Attachments still queued are discarded too, so those set before a hide() do not appear at the
  // next show().
  attachedElements_.clear();
  pendingAttachments_.clear();
  UIElement::hide();
}

void Spine::setDepth(std::optional<double> depth) {
  // The base call comes first because skeletonPriority() reads depth_.
  UIElement::setDepth(depth);
  if (!_skeleton || !layer_) return;
  const double p = skeletonPriority();
  if (auto script = asScript(_skeleton); script && script->skeleton) script->skeleton->setPriority(p);
  else if (auto main = _skeleton->getMainProp()) main->setPriority(p);
}

void Spine::spool(const std::string& textBox, double speed) {
  KEL_ASSERT(_skeleton != nullptr, "No skeleton to spool a text on");
  // Checked again after the assert, so a build where the assert does not stop the program still
  // avoids a null call.
  if (_skeleton) _skeleton->spool(textBox, speed);
}

void Spine::revealTextBox(const std::string& textBox) {
  KEL_ASSERT(_skeleton != nullptr, "No skeleton to reveal a text on");
  if (_skeleton) _skeleton->revealTextBox(textBox);
}

// An empty result means there is no skeleton, as distinct from false, which means the text is not
// fully revealed.
std::optional<bool> Spine::isTextRevealed(const std::string& textBox) const {
  KEL_ASSERT(_skeleton != nullptr, "No skeleton to read a text of");
  if (!_skeleton) return std::nullopt;
  return _skeleton->isTextRevealed(textBox);
}

void Spine::setClipping(const platform::gfx::ScissorRectPtr& scissorRect) {
  // show() registers just the main prop with the element, so the skeleton's extra props are given
  // the rectangle separately.
  UIElement::setClipping(scissorRect);
  if (_skeleton)
    for (const auto& p : _skeleton->getExtraProps()) p->setScissorRect(scissorRect);
}

bool Spine::handleTouch(const TouchPtr& touch) {
  if (!touch || touch->isHandled() || !_skeleton || !touchable_) return false;
  // A layer with a truthy "allTouches" field bypasses the check of this element's id with the
  // touch service.
  const bool allTouches = layer_ && layer_->fields()["allTouches"].truthy();
  if (!allTouches && !TouchInputService::instance().canTouchLabel(id_)) return false;
  const Value self(std::static_pointer_cast<Object>(shared_from_this()));
  // A release must also be allowed to touch the UI, and fires TouchedElement if the skeleton takes
  // it. Other touch types go straight to the skeleton and fire nothing.
  if (touch->getTouchType() == Touch::TYPE::Up) {
    if (!touch->canTouchUI()) return false;
    const bool taken = _skeleton->handleTouch(Value(touch), self);
    if (taken) Events::instance().fire(EVENTS::TouchedElement, id_);
    return taken;
  }
  return _skeleton->handleTouch(Value(touch), self);
}

// Keeps one callback per slot and action: a second registration for the same pair replaces the
// first, unlike state and animation callbacks, which are chained.
void Spine::addTouchCallback(const std::string& slot, int action, TouchCallback callback) {
  Value perSlot = touchCallbacks_[slot];
  if (!perSlot.isTable()) {
    perSlot = Value::table();
    // Stored before it is filled, so perSlot has to remain a handle to the same table.
    touchCallbacks_.set(slot, perSlot);
  }
  // The element owns the table holding this function, so a strong pointer would form a cycle and
  // keep the element alive for good.
  std::weak_ptr<Spine> weak = std::static_pointer_cast<Spine>(shared_from_this());
  perSlot.set(action, Value::function([weak, callback](const Args& args) -> Value {
    auto self = weak.lock();
    auto touch = args.empty() ? nullptr : args[0].as<Touch>();
    if (!self || !callback) return Value(false);
    return Value(callback(touch, *self));
  }));
}

// Without an action, all callbacks of the slot go.
void Spine::removeTouchCallback(const std::string& slot, std::optional<int> action) {
  Value perSlot = touchCallbacks_[slot];
  if (!perSlot.isTable()) return;
  if (action) perSlot.set(*action, Value());
  else touchCallbacks_.set(slot, Value());
}

// Callbacks for one state accumulate and run in the order they were added; adding one never
// removes an earlier one.
void Spine::addStateCallback(const std::string& state, StateCallback callback) {
  auto& slot = stateCallbacks_[state];
  if (!slot) {
    slot = std::move(callback);
    return;
  }
  auto earlier = slot;
  slot = [earlier, callback](const spine::SkeletonObjectPtr& s) {
    earlier(s);
    if (callback) callback(s);
  };
}

// Plays "show" once and names "idle" as the animation to follow, if both exist. With "idle" alone
// it loops from the start, and with neither nothing is switched.
void Spine::initDefaultShow() {
  addStateCallback(STATE_TYPE::SHOW, [](const spine::SkeletonObjectPtr& s) {
    if (!s) return;
    if (s->hasAnimation("show")) {
      if (s->hasAnimation("idle")) s->switchAnimation("show", false, {}, std::string("idle"));
      else s->switchAnimation("show", false);
    } else if (s->hasAnimation("idle")) {
      s->switchAnimation("idle", true);
    }
  });
}

void Spine::initDefaultHide() {
  addStateCallback(STATE_TYPE::HIDE, [](const spine::SkeletonObjectPtr& s) {
    if (!s) return;
    if (s->hasAnimation("hide")) {
      // The skeleton stops with the element; the hide animation plays on until it ends.
      s->start();
      // The skeleton receives this callback, so capturing it strongly would let it hold itself
      // alive.
      std::weak_ptr<spine::SkeletonObject> weak = s;
      s->switchAnimation("hide", false, [weak] {
        if (auto o = weak.lock()) o->destroy();
      });
    } else {
      s->destroy();
    }
  });
}

void Spine::setSkin(const std::string& name, bool override) {
  // Remembered so that show() can apply it to a skeleton built later, including one made from a
  // new description.
  skin_ = name;
  skinOverride_ = override;
  if (_skeleton) _skeleton->setSkin(name, override);
}

void Spine::switchAnimation(const std::string& animation, bool loop, std::function<void()> callback,
                            std::optional<std::string> idleAnim) {
  if (_skeleton) _skeleton->switchAnimation(animation, loop, std::move(callback), std::move(idleAnim));
}

std::string Spine::getCurrentAnimation() const {
  KEL_ASSERT(_skeleton != nullptr, "No skeleton to read the animation of");
  return _skeleton ? _skeleton->getCurrentAnimation() : std::string();
}

void Spine::setForceTime(std::optional<double> time) {
  if (_skeleton) _skeleton->setForceTime(time);
}

void Spine::setSlotColor(const std::string& slotName, const std::optional<platform::gfx::Color>& color) {
  KEL_ASSERT(_skeleton != nullptr, "No skeleton to colour a slot of");
  if (_skeleton) _skeleton->setSlotColor(slotName, color);
}

void Spine::setOffset(double x, double y) {
  if (_skeleton) {
    _skeleton->setOffset(x, y);
    return;
  }
  // Before the skeleton exists the offset goes into the description the maker will receive, under
  // both the numbered and the named keys, so either way of reading it finds the same values.
  if (!description_.isTable()) return;
  Value offset = description_["offset"];
  if (!offset.isTable()) {
    offset = Value::table();
    description_.set("offset", offset);
  }
  offset.set(1, x);
  offset.set(2, y);
  offset.set("x", x);
  offset.set("y", y);
}

void Spine::position(double x, double y) {
  if (_skeleton) _skeleton->position(x, y);
}

void Spine::forceUpdate() {
  if (_skeleton) _skeleton->forceUpdate();
}

void Spine::animateToTime(double endTime, double duration, spine::EasingFn easing) {
  if (_skeleton) _skeleton->animateToTime(endTime, duration, easing);
}

void Spine::setString(const std::string& tag, const Value& newString) {
  // The string is recorded in the description even when a skeleton exists, so one built later from
  // the same description starts with the latest text.
  if (!description_.isTable()) description_ = Value::table();
  Value spine = description_["spine"];
  if (!spine.isTable()) {
    spine = Value::table();
    description_.set("spine", spine);
  }
  Value strings = spine["strings"];
  if (!strings.isTable()) {
    strings = Value::table();
    spine.set("strings", strings);
  }
  Value previous = strings[tag];
  strings.set(tag, newString);
  // Made from the element's address and the tag, so several elements or tags can listen to one
  // LocalizedString without replacing each other's callback.
  const std::string callbackKey = "ui.Spine:" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ":" + tag;
  // The old listener is removed before the new one is added; in the reverse order, setting the
  // same LocalizedString again would drop the listener just registered.
  if (auto old = previous.as<LocalizedString>()) old->setCallback(callbackKey, {});
  if (auto fresh = newString.as<LocalizedString>()) {
    std::weak_ptr<Spine> weak = std::static_pointer_cast<Spine>(shared_from_this());
    fresh->setCallback(callbackKey, [weak, tag](const std::string& text, const std::string&) {
      // Updates the skeleton only, so the description keeps the LocalizedString itself rather than
      // one fixed translation.
      if (auto self = weak.lock()) self->_setString(tag, Value(text));
    });
  }
  _setString(tag, newString);
}

// The skeleton always gets plain text: a LocalizedString is resolved to its current text, and
// other non-string values are converted, so a number may be passed.
void Spine::_setString(const std::string& tag, const Value& text) {
  if (!_skeleton) return;
  if (auto ls = text.as<LocalizedString>()) _skeleton->setString(tag, Value(ls->get()));
  else _skeleton->setString(tag, Value(text.isString() ? text.asString() : text.toString()));
}

platform::gfx::PropPtr Spine::getTextBox(const std::string& tag) const { return _skeleton ? _skeleton->getTextBox(tag) : nullptr; }

void Spine::setStringSize(const std::string& tag, double size) {
  if (_skeleton) _skeleton->setStringSize(tag, size);
}

void Spine::setAnimationCallback(const std::string& id, const std::string& animation, double time,
                                 std::function<void()> callback) {
  KEL_ASSERT(_skeleton != nullptr, "No skeleton to add an animation callback to");
  if (_skeleton) _skeleton->setAnimationCallback(id, animation, time, std::move(callback));
}

void Spine::setAttachment(const std::string& slotName, const std::string& attachmentName, const Value& filename) {
  if (_skeleton) {
    if (auto script = asScript(_skeleton)) {
      Value ao = script->attachmentOverride();
      // Clears the script skeleton's override for this slot first, so an earlier one does not
      // remain beside the new attachment.
      ao.set(slotName, Value());
    }
    _skeleton->setAttachment(slotName, attachmentName, filename, !isShowing_);
  } else {
    pendingAttachments_.push_back({slotName, {attachmentName, filename}});
  }
  // An element previously attached to the slot is hidden and forgotten, even when the new
  // attachment is not an element. A new element is recorded so that hide() can hide it as well.
  auto it = attachedElements_.find(slotName);
  if (it != attachedElements_.end()) {
    if (it->second) it->second->hide();
    attachedElements_.erase(it);
  }
  if (auto element = filename.as<UIElement>()) attachedElements_[slotName] = element;
}

void Spine::addAnimationCallback(const std::string& animation, std::function<void()> callback) {
  // Fetched before the entry is replaced, as the new function calls it first; callbacks for one
  // animation thus run in the order they were added.
  Value earlier = animationCallbacks_[animation];
  animationCallbacks_.set(animation, Value::function([earlier, callback](const Args& args) -> Value {
    if (earlier.isFunction()) earlier.call(args);
    if (callback) callback();
    return Value();
  }));
}

::spine::AttachmentPtr Spine::getAttachment(const std::string& slot, const std::string& attachment) const {
  auto script = asScript(_skeleton);
  return script && script->skeleton ? script->skeleton->getAttachment(slot, attachment) : nullptr;
}

::spine::Slot* Spine::findSlot(const std::string& name) const {
  auto script = asScript(_skeleton);
  return script && script->skeleton ? script->skeleton->findSlot(name) : nullptr;
}

platform::gfx::PropPtr Spine::getPropBySlot(const std::string& slotName) const {
  return _skeleton ? _skeleton->getPropBySlot(slotName) : nullptr;
}

bool Spine::isPlaceholder() const { return _skeleton && _skeleton->isPlaceholder(); }

bool Spine::updatePlaceholder() {
  if (!_skeleton || !_skeleton->isPlaceholder()) return false;
  if (!_skeleton->layer) return true;
  // The layer and the main prop's parent are saved first, because the update may replace the main
  // prop; the new one is then given the same parent.
  platform::gfx::LayerPtr layer = _skeleton->layer;
  auto main = _skeleton->getMainProp();
  platform::gfx::TransformPtr parent = main ? main->getParent() : nullptr;
  if (main) {
    layer->removeProp(main);
    props_.erase(std::remove(props_.begin(), props_.end(), main), props_.end());
  }
  _skeleton->updatePlaceholder();
  _skeleton->layer = layer;
  if (auto fresh = _skeleton->getMainProp()) {
    addProp(fresh, true);
    fresh->setParent(parent);
  }
  _skeleton->start();
  return !_skeleton->isPlaceholder();
}

bool Spine::_isTouchInside(const TouchPtr& touch) {
  if (!_skeleton || !touch) return false;
  // A script skeleton tests its own props against the screen position. Other kinds test the main
  // prop in world coordinates, which needs a layer for the conversion.
  if (auto script = asScript(_skeleton); script && script->skeleton)
    return !script->skeleton->propsAtPoint(touch->getScreenPosition()).empty();
  auto main = _skeleton->getMainProp();
  if (!main || !layer_) return false;
  const TouchPoint w = touch->getWorldPosition(layer_, true);
  return main->inside(w.x, w.y);
}

}  // namespace kelmora::ui
