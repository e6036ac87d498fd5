#include "kelmora/render/spine/SpineObject.h"

#include "kelmora/render/spine/SpineActions.h"

#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/PropFactory.h"
#include "kelmora/render/system/Unpacker.h"
#include "platform/gfx/Deck.h"

namespace kelmora::spine {

namespace {

bool isNumberKeyed(const Value& t) {
  bool any = false, allNumbers = true;
  if (auto* tab = t.tablePtr()) {
    tab->forEach([&](const Value& k, const Value&) {
      any = true;
      if (!k.isNumber()) allNumbers = false;
    });
  }
  return any && allNumbers;
}

platform::gfx::PropPtr imageProp(const std::string& texture, double w, double h) {
  auto source = DeckService::instance().skeletons().source();
  std::shared_ptr<platform::gfx::QuadDeck> deck = source ? source->deckForImage(texture) : nullptr;
  if (!deck) deck = std::make_shared<platform::gfx::QuadDeck>();
  // Attachments hang in the skeleton's y-down space; the rectangle is turned as the runtime turns
  // the attachments' own images, so the picture stands upright.
  deck->setRect(-w / 2, h / 2, w / 2, -h / 2);
  auto p = std::make_shared<platform::gfx::Prop>();
  p->setDeck(deck);
  return p;
}

}  // namespace

namespace {
// Reads several keys of a settings table in one walk, as many reads would find them: init asks a
// dozen keys of a table of a few. A table with a lookup fallback is asked key by key.
template <std::size_t N>
std::array<Value, N> readKeys(const Value& settings, const std::array<std::string_view, N>& names) {
  std::array<Value, N> out;
  const Table* t = settings.tablePtr();
  if (!t) return out;
  if (t->hasIndexFallback()) {
    for (std::size_t i = 0; i < N; ++i) out[i] = settings[names[i]];
    return out;
  }
  t->forEach([&](const Value& key, const Value& value) {
    if (!key.isString()) return;
    const std::string_view text = key.asString();
    for (std::size_t i = 0; i < N; ++i) {
      if (text == names[i]) {
        out[i] = value;
        return;
      }
    }
  });
  return out;
}

double initScaleOf(const Value& spine) {
  double scale = spine["scale"].asNumber(1);
  if (spine["scaler"].isString()) scale *= Unpacker::instance().multiplier(spine["scaler"]);
  return scale;
}
}  // namespace

::spine::SkeletonDataPtr SpineObject::loadDataFor(const Value& settings) {
  const Value spine = settings["spine"].isTable() ? settings["spine"] : settings;
  if (!spine.isTable()) return nullptr;
  return NativeSkeleton::loadData(spine["file"].asString(""), spine["atlas"].asString(""), initScaleOf(spine));
}

std::shared_ptr<SpineObject> SpineObject::create(const platform::gfx::LayerPtr& layer, const Value& settings) {
  return createWithData(layer, settings, nullptr);
}

std::shared_ptr<SpineObject> SpineObject::createWithData(const platform::gfx::LayerPtr& layer, const Value& settings,
                                                         const ::spine::SkeletonDataPtr& data) {
  auto o = std::make_shared<SpineObject>();
  o->_layer = layer;
  o->_settings = settings["spine"].isTable() ? settings["spine"] : settings;
  if (!o->_settings.isTable()) o->_settings = Value::table();
  o->_initScale = initScaleOf(o->_settings);
  o->init(data);
  // Just posed by init: showing it adds no pose of its own.
  o->insertShown(nullptr);
  o->setAnimation("idle");
  return o;
}

void SpineObject::init(const ::spine::SkeletonDataPtr& spinedata) {
  ::spine::SkeletonDataPtr data = spinedata;
  if (!data) {
    data = NativeSkeleton::loadData(_settings["file"].asString(""), _settings["atlas"].asString(""), _initScale);
  }
  std::weak_ptr<SpineObject> weak = std::static_pointer_cast<SpineObject>(shared_from_this());
  setSlotProcessor([weak](NativeSkeleton& s, const std::string& slot, const Value& att) -> platform::gfx::PropPtr {
    auto o = weak.lock();
    if (!o) return nullptr;
    if (o->textSlotProcessor) return o->textSlotProcessor(s, slot, att);
    return o->_slotProcessor(s, slot, att);
  }, [weak](const std::string& slot) {
    // The built-in processor answers for text slots only, and those all begin with the prefix.
    auto o = weak.lock();
    return o && (o->textSlotProcessor || slot.starts_with(TEXT_SLOT_PREFIX));
  });
  NativeSkeleton::init(data);
  _initialized = true;
  setFlip(false, false);
  // A skeleton made from the data stands in its setup pose already; one kept from before does not.
  if (!data) setToSetupPose();
  initAnimationState();
  // Nothing up to the attachments runs the owner's code: what they read is read at once.
  const auto [noCallbacks, flip, off, shader, skin, attachments] =
      readKeys<6>(_settings, {"no_animation_callbacks", "flip", "offset", "shader", "skin", "attachments"});
  if (!noCallbacks.truthy()) {
    setListener([weak](int index, int count) {
      auto o = weak.lock();
      if (!o || o->_destroyed) return;
      int track = index + 1;
      if (o->onTrackComplete) o->onTrackComplete(track);
      if (o->_destroyed) return;
      o->onComplete(track, o->_callbackLoops[track] + count);
    });
  }
  if (flip.isTable()) {
    setFlip((flip["flipX"].isNil() ? flip[1] : flip["flipX"]).truthy(),
            (flip["flipY"].isNil() ? flip[2] : flip["flipY"]).truthy());
  }
  if (off.isTable()) root()->setLoc((off["x"].isNil() ? off[1] : off["x"]).asNumber(), (off["y"].isNil() ? off[2] : off["y"]).asNumber());
  setShader(shader.as<platform::gfx::Shader>());
  // The skin's pose waits for the pose at the end, unless attachments or press actions ask for
  // the drawing before then: nothing else in between moves the skeleton.
  bool unposed = false;
  if (skin.isString()) unposed = switchSkin(skin.asString());
  if (unposed && attachments.isTable()) {
    forceUpdate();
    unposed = false;
  }
  if (auto* t = attachments.tablePtr()) {
    for (const auto& [k, v] : t->entries()) {
      if (k.isString()) {
        setAttachment(k.asString(), v);
      } else if (v.isTable()) {
        Value att = v["attachment"];
        setAttachment(v["slot"].asString(""), att.isString() ? std::optional<std::string>(att.asString()) : std::nullopt,
                      v["prop"]);
      }
    }
  }
  // Read after the attachments: a nested skeleton's making runs code that may write them.
  const auto [animations, mixes, lock, flags, touch] =
      readKeys<5>(_settings, {"animations", "mixes", "lock", "flags", "touch"});
  if (!animations.isTable()) _settings.set("animations", Value::table());
  if (auto* m = mixes.tablePtr()) {
    for (const auto& [k, v] : m->entries()) {
      if (v.isTable()) setMix(v[1].asString(""), v[2].asString(""), v[3].asNumber());
    }
  }
  _lock = lock;
  _flags = unsigned(flags.asNumber(0));
  if (unposed && touch.isTable()) forceUpdate();
  setupPressActions();
  forceUpdate();
}

Value SpineObject::mappingOf(const std::string& key) const {
  Value m = _settings["animations"][key];
  return m.isNil() ? Value(key) : m;
}

void SpineObject::mapAnimation(const std::string& key, const Value& value) {
  if (!_settings["animations"].isTable()) _settings.set("animations", Value::table());
  _settings["animations"].set(key, value);
}

SpineObject& SpineObject::setAnimation(const std::string& key, bool loop, int track) {
  _callbacks.erase(track);
  if (!loop) _callbacks[track] = TrackCallback{true, nullptr};
  _callbackLoops[track] = 0;
  playMapping(mappingOf(key), track, loop);
  return *this;
}

SpineObject& SpineObject::setAnimation(const std::string& key, SequenceCallback callback, int track) {
  if (!callback) return setAnimation(key, true, track);
  _callbacks[track] = TrackCallback{true, std::move(callback)};
  _callbackLoops[track] = 0;
  playMapping(mappingOf(key), track, false);
  return *this;
}

namespace {
// The animation name of a mapping entry: a text, or a record's `animation` (else its first text).
Value recordName(const Value& rec) {
  if (rec.isString()) return rec;
  if (!rec.isTable()) return Value();
  Value name = rec["animation"];
  if (name.isNil()) {
    rec.tablePtr()->forEach([&](const Value&, const Value& v) {
      if (name.isNil() && v.isString()) name = v;
    });
  }
  return name.isString() ? name : Value();
}
}  // namespace

bool SpineObject::canPlay(const std::string& key) const {
  Value m = mappingOf(key);
  bool any = false;
  auto check = [&](const Value& rec) {
    Value name = recordName(rec);
    if (name.isString() && NativeSkeleton::hasAnimation(name.asString())) any = true;
  };
  if (m.isTable() && isNumberKeyed(m)) {
    m.tablePtr()->forEach([&](const Value&, const Value& v) { check(v); });
  } else {
    check(m);
  }
  return any;
}

void SpineObject::playRecord(const Value& rec, int track, bool loop) {
  if (rec.isString()) {
    NativeSkeleton::setAnimation(rec.asString(), track, loop);
    return;
  }
  Value name = recordName(rec);
  if (!name.isString()) return;
  NativeSkeleton::setAnimation(name.asString(), track, loop);
  if (rec["start"].isNumber()) setStartTime(track, rec["start"].asNumber());
  if (rec["finish"].isNumber()) setEndTime(track, rec["finish"].asNumber());
  if (rec["force"].isNumber()) setForcedTime(track, rec["force"].asNumber(), true);
  if (rec["setup"].truthy()) setToSetupPose();
  log_->debug("animation", name, "track", track);
}

void SpineObject::playMapping(const Value& mapping, int track, bool loop) {
  if (mapping.isString()) {
    playRecord(mapping, track, loop);
  } else if (mapping.isTable() && isNumberKeyed(mapping)) {
    mapping.tablePtr()->forEach([&](const Value& k, const Value& v) { playRecord(v, k.asInt(), loop); });
  } else if (mapping.isTable()) {
    playRecord(mapping, track, loop);
  }
  forceUpdate();
}

void SpineObject::onComplete(int track, int count) {
  auto it = _callbacks.find(track);
  if (it == _callbacks.end() || !it->second.fn) return;
  SequenceCallback fn = it->second.fn;
  // Taken off before the call: a callback that starts the next play on its own track (with a
  // callback of its own) keeps that play's callback.
  const int loops = _callbackLoops[track];
  _callbacks.erase(it);
  _callbackLoops.erase(track);
  auto keep = shared_from_this();
  bool again = fn(*this, track, count);
  if (_destroyed) return;
  if (again) {
    setAnimation(getCurrentAnimation(track), fn, track);
    _callbackLoops[track] = loops + 1;
  }
}

int SpineObject::bestTrack(const std::string& key) const {
  Value m = mappingOf(key);
  if (!m.isTable()) return 1;
  int best = 1;
  bool found = false;
  m.tablePtr()->forEach([&](const Value& k, const Value&) {
    if (!found && k.isNumber()) {
      best = k.asInt();
      found = true;
    }
  });
  return best;
}

void SpineObject::show(const platform::gfx::LayerPtr& layer) {
  if (insertShown(layer)) forceUpdate();
}

bool SpineObject::insertShown(const platform::gfx::LayerPtr& layer) {
  if (!_initialized) init();
  if (_layer && this->layer()) removeFromLayer();
  platform::gfx::LayerPtr target = layer ? layer : _layer;
  if (!target) {
    log_->debug("Trying to show spine with no layer.");
    return false;
  }
  _layer = target;
  insertInto(target);
  _hiding = false;
  _destroy = false;
  // A destruction called off: the owner holds the object again (alive to the end of this call).
  auto calledOff = std::move(_keepUntilHidden);
  _keepUntilHidden = nullptr;
  auto parent = root()->getParent();
  if (!parent || parent == _hideProp) root()->setParent(_lastParent);
  _lastParent = nullptr;
  if (_flags & (DefaultShow | ShowOnce)) {
    _flags &= ~unsigned(ShowOnce);
    setAnimation("show", SequenceCallback([](SpineObject& o, int, int) {
      o.setAnimation("idle");
      return false;
    }), bestTrack("show"));
  }
  return true;
}

void SpineObject::start() {
  if (_destroyed || _settings["no_anim"].truthy()) return;
  startAnimation();
}

void SpineObject::stop() {
  if (_destroyed || _settings["no_anim"].truthy()) return;
  stopAnimation();
}

void SpineObject::hide() {
  platform::gfx::LayerPtr noted = layer();
  if (_flags & (DefaultHide | HideOnce)) {
    _flags &= ~unsigned(HideOnce);
    // Without a hide animation no completion would ever take the object off (or finish a
    // pending destruction): it goes at once.
    if (!_hiding && !canPlay("hide")) {
      log_->debug("No hide animation in", _settings["file"], "- hidden at once.");
      if (noted) removeFromLayer();
      return;
    }
    if (!_hiding) {
      if (!_hideProp) _hideProp = std::make_shared<platform::gfx::Transform>();
      auto parent = root()->getParent();
      if (parent != _hideProp) _lastParent = parent;
      auto at = _lastParent ? _lastParent->worldLoc() : platform::gfx::Vec2{0, 0};
      _hideProp->setLoc(at.x, at.y);
      setAnimation("hide", SequenceCallback([noted](SpineObject& o, int, int) {
        if (!o._hiding) return false;
        if (noted) o.removeFromLayer();
        o.root()->setParent(o._lastParent);
        o._lastParent = nullptr;
        o._hiding = false;
        if (o._destroy) o.completeDestroy();
        return false;
      }), bestTrack("hide"));
    }
    root()->setParent(_hideProp);
    _hiding = true;
    return;
  }
  if (noted) removeFromLayer();
}

void SpineObject::destroy() {
  if (_destroyed) return;
  hide();
  if (_hiding) {
    _destroy = true;
    _keepUntilHidden = std::static_pointer_cast<SpineObject>(shared_from_this());
  } else {
    completeDestroy();
  }
}

namespace {
// A text box follows the container that holds it, and its shadow follows the box that holds the
// shadow: cut those links so that none of them keeps the others alive.
void emptyTextContainer(const platform::gfx::LayerPtr& container) {
  for (const auto& p : container->props()) {
    if (auto box = std::dynamic_pointer_cast<platform::gfx::TextBox>(p)) {
      if (const auto& shadow = box->getShadow()) shadow->setParent(nullptr);
    }
  }
  container->clear();
}
}  // namespace

SpineObject::~SpineObject() {
  // Dropped while still drawn: nothing would ever take the props off the layer again.
  if (!_destroyed) removeFromLayer();
  for (auto& [att, container] : textContainers_) emptyTextContainer(container);
}

void SpineObject::releaseTextContainers() {
  auto containers = std::move(textContainers_);
  textContainers_.clear();
  for (auto& [att, container] : containers) {
    if (getSlotOverride(att) == container) setSlotOverride(att, nullptr);
    emptyTextContainer(container);
    container->setParent(nullptr);
  }
}

void SpineObject::completeDestroy() {
  auto keep = std::move(_keepUntilHidden);  // alive to the end of this call
  _keepUntilHidden = nullptr;
  _destroy = false;
  stopAnimation();
  removeFromLayer();
  releaseTextContainers();
  for (auto& [att, n] : nestedObjects_) n->destroy();
  for (auto& [att, p] : overrideProps_) p->setParent(nullptr);
  nestedObjects_.clear();
  overrideProps_.clear();
  _internalAttachments.clear();
  // Actions drop their pointer back to this object; one still held elsewhere then does nothing.
  for (const auto& a : std::vector<ObjectPtr>(_actions)) a->destroy();
  _actions.clear();
  _activeActions.clear();
  _initialized = false;
  _destroyed = true;
  _hideProp = nullptr;
  root()->setParent(nullptr);
  _touches = Value();
  _strings = Value();
  _textboxes = Value();
  _spoolActions = Value();
  _callbacks.clear();
  _callbackLoops.clear();
  _layer = nullptr;
  setListener(nullptr);
}

NativeAttachmentPtr SpineObject::getInternalAttachment(const std::string& slot,
                                                       const std::optional<std::string>& attachment, bool onlyActive) {
  std::string name = attachment ? *attachment : getSlotAttachmentName(slot);
  if (name.empty()) return nullptr;
  auto a = NativeSkeleton::getAttachment(slot, name, onlyActive);
  if (a) {
    a->fields().set("slot", slot);
    a->fields().set("name", attachment ? Value(*attachment) : Value());
  }
  return a;
}

::spine::AttachmentPtr SpineObject::getAttachment(const std::string& slot,
                                                  const std::optional<std::string>& attachment) {
  std::string name = attachment ? *attachment : getSlotAttachmentName(slot);
  return getAttachmentData(slot, name);
}

Value SpineObject::setAttachment(const std::string& slot, const Value& prop) {
  return setAttachment(slot, std::nullopt, prop);
}

Value SpineObject::setAttachment(const std::string& slot, const std::optional<std::string>& attachment,
                                 const Value& prop) {
  auto att = getInternalAttachment(slot, attachment);
  if (!att) {
    log_->error("No internal attachment in", slot, attachment ? *attachment : std::string("(current)"),
                "found.\n",
                "Common causes are that the spine does have skins and it is switched to either the default skin or a "
                "skin which doesn't have this slot.\n",
                "Another issue could be that the slot has no default attachment and it's defined only later in an "
                "animation. Use the full {slot=...,attachment=...,prop=...} syntax in config or the full parameters "
                "when getting/setting attachments.\n",
                "Or it could be just a typo.");
    return Value();
  }
  const double w = att->width, h = att->height;
  platform::gfx::PropPtr override;
  std::shared_ptr<SpineObject> nested;
  if (prop.isString()) {
    override = imageProp(prop.asString(), w, h);
  } else if (prop.isTable() && prop["spine"].isTable()) {
    Value sp = prop["spine"];
    std::vector<std::string> filled;
    auto fill = [&](const char* k, Value v) {
      if (sp[k].isNil() && !v.isNil()) {
        sp.set(k, std::move(v));
        filled.push_back(k);
      }
    };
    fill("shader", _settings["shader"]);
    fill("scale", _initScale);
    fill("runtime", RUNTIME);
    if (sp["runtime"].asString("") != RUNTIME) {
      log_->warn("Spine runtime not marked", RUNTIME, "in attachment. Please fix");
      sp.set("runtime", RUNTIME);
    }
    nested = SpineObject::create(nullptr, prop);
    nested->start();
    for (const auto& k : filled) sp.set(k, Value());
    override = nested->root();
    // The nested skeleton lays itself out y-up like any root; under the attachment it is turned back.
    override->setScl(1, -1);
  } else if (prop.isTable()) {
    bool fillSize = prop["size"].isNil();
    bool fillScale = !fillSize && prop["scale"].isNil();
    if (fillSize) prop.set("size", Value::list({w, h}));
    if (fillScale) prop.set("scale", _initScale);
    // The factory reads the rest of the description (colour, blend, shader, uv, ...).
    override = PropFactory::instance().imageObject(nullptr, prop);
    if (fillSize) prop.set("size", Value());
    if (fillScale) prop.set("scale", Value());
    // Turned like the attachments' own images, so that the picture stands upright.
    if (override) override->setScl(1, -1);
  } else {
    override = prop.as<platform::gfx::Prop>();
  }
  if (!override) return Value();
  if (!override->getShader() && objectShader_) override->setShader(objectShader_);
  // A nested skeleton draws its own images, which clip and shade only by what is set on them.
  if (nested && !nested->objectShader_ && objectShader_) nested->setShader(objectShader_);
  setSlotOverride(att, override, nested);
  if (_scissorRect) override->setScissorRect(_scissorRect);
  if (nested && _scissorRect) nested->setScissorRect(_scissorRect);
  overrideProps_[att.get()] = override;
  if (nested) nestedObjects_[att.get()] = nested; else nestedObjects_.erase(att.get());
  _internalAttachments[att.get()] = prop;
  forceUpdate();
  return prop;
}

bool SpineObject::setAttachment(const std::string& slot, const std::shared_ptr<SpineObject>& skeleton) {
  if (!skeleton || skeleton.get() == this || !skeleton->initialized()) {
    log_->error("No skeleton to attach to slot", slot);
    return false;
  }
  auto att = getInternalAttachment(slot, std::nullopt);
  if (!att) {
    log_->error("No internal attachment in", slot, "(current) found: the skeleton is not attached.");
    return false;
  }
  // It leaves the layer it was shown in: from now on it goes in and out with this one.
  skeleton->removeFromLayer();
  auto root = skeleton->root();
  // Laid out y-up like any root; under the attachment it is turned back.
  root->setScl(1, -1);
  root->setLoc(0, 0);
  if (!root->getShader() && objectShader_) root->setShader(objectShader_);
  if (_scissorRect) skeleton->setScissorRect(_scissorRect);
  setSlotOverride(att, root, skeleton);
  overrideProps_[att.get()] = root;
  nestedObjects_[att.get()] = skeleton;
  _internalAttachments[att.get()] = Value(std::static_pointer_cast<Object>(skeleton));
  forceUpdate();
  return true;
}

SlotActionPtr SpineObject::getSlotAction(const std::string& slot) {
  if (auto it = slotActions_.find(slot); it != slotActions_.end()) return it->second;
  auto s = skeleton();
  if (!s || !s->findSlot(slot)) return nullptr;
  auto action = std::make_shared<SlotAction>(
      std::static_pointer_cast<NativeSkeleton>(shared_from_this()), slot);
  slotActions_[slot] = action;
  return action;
}

SlotAction& SlotAction::setColor(double r, double g, double b, double a) {
  if (auto s = skeleton_.lock()) {
    auto t = s->getSlotActionTransform(slot_);
    t.color = platform::gfx::Color{float(r), float(g), float(b), float(a)};
    s->setSlotActionTransform(slot_, t);
  }
  return *this;
}

platform::gfx::Color SlotAction::getColor() const {
  auto s = skeleton_.lock();
  return s ? s->getSlotActionTransform(slot_).color : platform::gfx::Color{1, 1, 1, 1};
}

platform::gfx::PropPtr SpineObject::getAttachmentProp(const std::string& slot, const std::optional<std::string>& attachment) {
  auto att = getInternalAttachment(slot, attachment);
  if (!att) return nullptr;
  auto it = overrideProps_.find(att.get());
  return it == overrideProps_.end() ? nullptr : it->second;
}

void SpineObject::setShader(const platform::gfx::ShaderPtr& shader) {
  if (auto* t = _textboxes.tablePtr()) {
    t->forEach([&](const Value&, const Value& v) {
      if (auto p = v.as<platform::gfx::Prop>()) p->setShader(shader);
    });
  }
  // Overrides that took the object's shader follow it; one with a shader of its own keeps that.
  for (auto& [att, p] : overrideProps_) {
    if (!p->getShader() || p->getShader() == objectShader_) p->setShader(shader);
  }
  for (auto& [att, n] : nestedObjects_) {
    if (!n->objectShader_ || n->objectShader_ == objectShader_) n->setShader(shader);
  }
  objectShader_ = shader;
  NativeSkeleton::setShader(shader);
}

void SpineObject::setScissorRect(const platform::gfx::ScissorRectPtr& rect) {
  // Text boxes, their shadows and debug boxes.
  for (auto& [att, container] : textContainers_) {
    for (const auto& p : container->props()) p->setScissorRect(rect);
  }
  for (auto& [att, p] : overrideProps_) p->setScissorRect(rect);
  for (auto& [att, n] : nestedObjects_) n->setScissorRect(rect);
  NativeSkeleton::setScissorRect(rect);
  _scissorRect = rect;
}

bool SpineObject::hasAnimation(const std::string& key) const {
  if (!_settings["animations"][key].isNil()) return true;
  return NativeSkeleton::hasAnimation(key);
}

void SpineObject::setSkin(const std::string& skin) {
  switchSkin(skin);
  forceUpdate();
}

bool SpineObject::switchSkin(const std::string& skin) {
  NativeSkeleton::setSkin(skin);
  for (const auto& a : _actions)
    if (auto action = std::dynamic_pointer_cast<SpineActions>(a)) action->switchSkin();
  return true;
}

}  // namespace kelmora::spine
