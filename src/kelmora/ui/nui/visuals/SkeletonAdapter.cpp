/*
 * Puts different framework skeleton objects behind one SkeletonObject interface, so that a panel
 * can show, place, clip and touch them alike. adaptSkeletonObject picks the adapter by the
 * object's runtime type; makeSkeletonObject first has PropFactory build the object from a
 * description. ExtendedAdapter stores the panel's settings and replays them when the skeleton
 * inside is swapped, so settings made past the adapter are not replayed. ScriptAdapter writes
 * touch callbacks into the props' action tables and keeps the earlier entries to put them back,
 * while PlainAdapter ignores touches.
 */
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"

#include <algorithm>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/NativeSkeletonObject.h"
#include "kelmora/render/spine/ScriptSkeletonObject.h"
#include "kelmora/render/spine/SkeletonObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/PropFactory.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "lib/spine/SkeletonData.h"

namespace kelmora::nui {

namespace {

Logger& adapterLog() {
  static LoggerHandle handle("kelmora.nui.visuals.SkeletonAdapter");
  return *handle;
}

// Makes a slot callback callable as a script function. A call without arguments hands it a null
// touch, so the callback must cope with one.
Value wrap(SkeletonObject::SlotCallback callback) {
  return Value::function([callback = std::move(callback)](const Args& args) {
    return callback(args.empty() ? TouchPtr() : args[0].as<Touch>());
  });
}

// The extended runtime, alone or inside a native-runtime object. The native object may swap its
// skeleton (a placeholder replaced by the real one), so the skeleton is looked up at every call;
// after a swap the new skeleton gets the layer, scissor, priority and slot registrations again.
class ExtendedAdapter final : public SkeletonObject {
 public:
  // adaptSkeletonObject passes one of the two and leaves the other null. Recording the current
  // skeleton and root here keeps the first main() from replaying settings; a native object that
  // still has no skeleton leaves seen_ null, so its first skeleton counts as a swap.
  ExtendedAdapter(spine::SpineObjectPtr alone, std::shared_ptr<spine::NativeSkeletonObject> native)
      : alone_(std::move(alone)), native_(std::move(native)) {
    seen_ = current();
    seenMain_ = getMainProp();
  }

  void start() override {
    auto m = main();
    if (native_) native_->start();
    else if (m) m->start();
  }
  void stop() override {
    auto m = main();
    if (native_) native_->stop();
    else if (m) m->stop();
  }
  void update(double deltaTime) override {
    auto m = main();
    if (native_) native_->update(deltaTime);
    else if (m) m->update(deltaTime);
  }
  void show(const platform::gfx::LayerPtr& layer) override {
    // A null layer keeps the one from an earlier show. Both fields are set before main() runs, as
    // a swap found there shows the new skeleton from them.
    if (layer) layer_ = layer;
    shown_ = true;
    // The framework object was built without a layer (the kit has none yet): it is handed the
    // layer so that its own hide and placeholder swap take the skeleton off it again.
    if (native_) native_->layer = layer_;
    if (auto m = main()) m->show(layer_);
    if (native_) native_->show();
  }
  void hide() override {
    shown_ = false;
    if (native_) native_->hide();
    else if (auto m = main()) m->hide();
  }
  bool isHiding() const override {
    auto m = current();
    return m && m->_hiding;
  }
  void destroy() override {
    // The list is emptied before main() runs, so that nothing is registered again on a skeleton
    // that is about to go.
    registrations_.clear();
    if (native_) native_->destroy();
    else if (auto m = main()) m->destroy();
  }
  platform::gfx::PropPtr getMainProp() const override {
    if (native_) return native_->getMainProp();
    return alone_ ? alone_->getMainProp() : nullptr;
  }
  void setPriority(double priority) override {
    priority_ = priority;
    // The skeleton orders its slots' images from the priority; the root alone draws nothing.
    if (auto m = main()) m->setPriority(priority);
    if (auto prop = getMainProp()) prop->setPriority(priority);
  }
  void setScissorRect(const platform::gfx::ScissorRectPtr& rect) override {
    scissor_ = rect;
    if (auto m = main()) m->setScissorRect(rect);
  }

  void onTouch(const std::string& slot, const Value& attachment, const Value& touchType,
               SlotCallback callback) override {
    if (!callback) return;
    Registration r{slot, attachment, touchType, wrap(std::move(callback))};
    // Applied before it is stored: if main() finds a swap it replays the whole list, and an entry
    // already in it would then be registered twice on the new skeleton.
    if (auto m = main()) apply(*m, r);
    registrations_.push_back(std::move(r));
  }
  void clearTouch(const std::string& slot, const Value& attachment, const Value& touchType) override {
    // The stored entries go first, otherwise a swap found by main() below would register them
    // again. A nil attachment or touch type matches any, so a slot name alone drops every entry of
    // that slot.
    std::erase_if(registrations_, [&](const Registration& r) {
      return r.slot == slot && (attachment.isNil() || r.attachment == attachment) &&
             (touchType.isNil() || r.touchType == touchType);
    });
    if (auto m = main()) m->clearTouch(slot, attachment, touchType);
  }
  void lock(bool locked) override {
    locked_ = locked;
    if (auto m = main()) m->lock(locked);
  }
  bool hasTouchableOnPoint(double x, double y) override {
    auto m = main();
    return m && m->hasTouchableOnPoint(x, y);
  }
  bool onTouchEnter(const TouchPtr& touch) override {
    auto m = main();
    return m && m->onTouchEnter(touch);
  }
  bool onTouchMove(const TouchPtr& touch) override {
    auto m = main();
    return m && m->onTouchMove(touch);
  }
  bool onTouchCancel(const TouchPtr& touch) override {
    auto m = main();
    return m && m->onTouchCancel(touch);
  }
  bool onTouchRelease(const TouchPtr& touch) override {
    auto m = main();
    return m && m->onTouchRelease(touch);
  }
  bool onMouseMove(const TouchPtr& touch) override {
    auto m = main();
    return m && m->onMouseMove(touch);
  }

  spine::SpineObjectPtr extended() { return main(); }

 private:
  struct Registration {
    std::string slot;
    Value attachment, touchType, fn;
  };

  spine::SpineObjectPtr current() const { return native_ ? native_->skeleton : alone_; }

  // The skeleton now drawing, brought up to date when it was swapped since the last call.
  spine::SpineObjectPtr main() {
    auto m = current();
    if (m && m != seen_) {
      seen_ = m;
      // The panel placed the old root under its prop; the new root takes that place.
      auto root = getMainProp();
      // seenMain_ holds the old root alive, so its parent and location can still be read here.
      // Only these two are carried over, and an unchanged root is left where it is.
      if (seenMain_ && root && root != seenMain_) {
        root->setParent(seenMain_->getParent());
        root->setLoc(seenMain_->getLoc().x, seenMain_->getLoc().y);
      }
      seenMain_ = root;
      for (const auto& r : registrations_) apply(*m, r);
      // Only settings that were made are replayed: an unset priority stays empty rather than 0,
      // and the lock is passed on only when it is on.
      if (locked_) m->lock(true);
      if (scissor_) m->setScissorRect(scissor_);
      if (shown_ && layer_) m->show(layer_);
      if (priority_) {
        m->setPriority(*priority_);
        if (auto prop = m->getMainProp()) prop->setPriority(*priority_);
      }
    }
    return m;
  }

  // Picks the overload by what was given: a string attachment and a numeric touch type each narrow
  // the registration, and any other kind of value counts as not given.
  static void apply(spine::SpineObject& m, const Registration& r) {
    if (r.attachment.isString()) {
      if (r.touchType.isNumber()) m.onTouch(r.slot, r.attachment, r.touchType, r.fn);
      else m.onTouch(r.slot, r.attachment, r.fn);
    } else if (r.touchType.isNumber()) {
      m.onTouch(r.slot, r.touchType, r.fn);
    } else {
      m.onTouch(r.slot, r.fn);
    }
  }

  spine::SpineObjectPtr alone_;
  std::shared_ptr<spine::NativeSkeletonObject> native_;
  spine::SpineObjectPtr seen_;
  platform::gfx::PropPtr seenMain_;
  std::vector<Registration> registrations_;
  platform::gfx::LayerPtr layer_;
  platform::gfx::ScissorRectPtr scissor_;
  std::optional<double> priority_;
  bool shown_ = false;
  bool locked_ = false;
};

// The script runtime: its skeleton's props carry per-touch-type actions, which the skeleton
// dispatches itself (the first prop under the touch with actions decides). A panel's slot
// callback is added to the actions of the slot's prop (or of one attachment's prop) and runs
// after whatever the object already had there (its press highlighting, the owner's actions).
class ScriptAdapter final : public SkeletonObject {
 public:
  explicit ScriptAdapter(std::shared_ptr<spine::ScriptSkeletonObject> object) : object_(std::move(object)) {}

  void start() override { object_->start(); }
  void stop() override { object_->stop(); }
  void update(double deltaTime) override { object_->update(deltaTime); }
  void show(const platform::gfx::LayerPtr& layer) override {
    if (layer) object_->layer = layer;
    // Without a skeleton or a layer the call ends here, with a given layer remembered in the
    // object but hidden unchanged.
    if (!object_->skeleton || !object_->layer) return;
    object_->skeleton->addToLayer(object_->layer);
    object_->hidden = false;
    applyScissor();
  }
  void hide() override {
    object_->hide();
    object_->hidden = true;
  }
  // The script runtime has no hide animation.
  bool isHiding() const override { return false; }
  void destroy() override {
    // The original actions are put back before the object is destroyed, while its props can still
    // be reached.
    restoreAll();
    object_->destroy();
  }
  platform::gfx::PropPtr getMainProp() const override { return object_->getMainProp(); }
  void setPriority(double priority) override {
    if (object_->skeleton) object_->skeleton->setPriority(priority);
  }
  void setScissorRect(const platform::gfx::ScissorRectPtr& rect) override {
    scissor_ = rect;
    applyScissor();
  }

  void onTouch(const std::string& slot, const Value& attachment, const Value& touchType,
               SlotCallback callback) override {
    if (!callback) return;
    auto prop = propFor(slot, attachment);
    // The callback is dropped, not kept for later: unlike in ExtendedAdapter, nothing here replays
    // it once a prop appears.
    if (!prop) {
      adapterLog().warn("No prop for the touched slot", slot, attachment);
      return;
    }
    // The short form answers a release over the slot.
    const Value type = touchType.isNumber() ? touchType : Value(int(Touch::TYPE::Up));
    Value actions = prop->fields()["actions"];
    if (!actions.isTable()) {
      actions = Value::table();
      prop->fields().set("actions", actions);
    }
    // remember gives back the entry from before the panel's first callback, not the current one. A
    // second onTouch on the same prop and type therefore replaces the first callback instead of
    // chaining behind it.
    Saved& saved = remember(prop, type, actions[type]);
    Value before = saved.original;
    Value added = wrap(std::move(callback));
    if (before.isFunction()) {
      actions.set(type, Value::function([before, added](const Args& args) {
        // Both results are taken before the or, so the added callback runs even when the earlier
        // one has answered true.
        const bool first = before.call(args).truthy();
        const bool second = added.call(args).truthy();
        return Value(first || second);
      }));
    } else {
      actions.set(type, added);
    }
  }
  void clearTouch(const std::string& slot, const Value& attachment, const Value& touchType) override {
    auto prop = propFor(slot, attachment);
    if (!prop) return;
    // Restoring happens inside the test, so an entry leaves the list in the same step that puts
    // its original action back. A nil touch type matches all types on this prop. Without an
    // attachment this is the slot's own prop, so callbacks set on another attachment's prop stay.
    std::erase_if(saved_, [&](const Saved& s) {
      auto p = s.prop.lock();
      if (p != prop || (!touchType.isNil() && s.type != touchType)) return false;
      restore(s);
      return true;
    });
  }
  // The script runtime's press feedback lives in the slot actions themselves; there is nothing
  // separate to hold back.
  void lock(bool) override {}
  bool hasTouchableOnPoint(double x, double y) override {
    auto& skeleton = object_->skeleton;
    if (!skeleton || !skeleton->layer) return false;
    // The layer's list only tells which props lie under the point; the order of skeleton->props
    // decides which is asked first.
    auto under = skeleton->layer->propListForPoint(x, y);
    for (const auto& p : skeleton->props) {
      if (!p || std::find(under.begin(), under.end(), p) == under.end()) continue;
      Value actions = p->fields()["actions"];
      // Only a function for Down makes a prop count; one with just an Up handler is passed over.
      // The first that counts settles the answer, even when its label refuses the touch.
      if (!actions.isTable() || !actions[int(Touch::TYPE::Down)].isFunction()) continue;
      Value label = p->fields()["slotName"];
      return label.isNil() || TouchInputService::instance().canTouchLabel(label);
    }
    return false;
  }
  bool onTouchEnter(const TouchPtr& touch) override { return dispatch(touch); }
  bool onTouchMove(const TouchPtr& touch) override { return dispatch(touch); }
  // The skeleton takes no cancels.
  bool onTouchCancel(const TouchPtr&) override { return false; }
  bool onTouchRelease(const TouchPtr& touch) override { return dispatch(touch); }
  bool onMouseMove(const TouchPtr&) override { return false; }

 private:
  struct Saved {
    std::weak_ptr<platform::gfx::Prop> prop;
    Value type, original;
  };

  bool dispatch(const TouchPtr& touch) {
    return touch && object_->skeleton && object_->handleTouch(Value(touch));
  }

  // A string attachment leads to that attachment's own image prop, looked up by its address;
  // otherwise the slot's prop is used. The result is null when the skeleton is missing or the
  // lookup finds nothing.
  platform::gfx::PropPtr propFor(const std::string& slot, const Value& attachment) const {
    auto& skeleton = object_->skeleton;
    if (!skeleton) return nullptr;
    if (attachment.isString()) {
      auto att = skeleton->getAttachment(slot, attachment.asString());
      if (!att) return nullptr;
      auto it = skeleton->images.find(att.get());
      return it == skeleton->images.end() ? nullptr : it->second;
    }
    auto it = skeleton->propsBySlot.find(slot);
    return it == skeleton->propsBySlot.end() ? nullptr : it->second;
  }

  // The first registration on a prop and type keeps what was there before the kit came.
  Saved& remember(const platform::gfx::PropPtr& prop, const Value& type, const Value& current) {
    for (auto& s : saved_) {
      if (s.prop.lock() == prop && s.type == type) return s;
    }
    saved_.push_back({prop, type, current});
    return saved_.back();
  }

  // An original that was nil is written back as nil, which takes the panel's handler out. A prop
  // that is gone needs nothing.
  static void restore(const Saved& s) {
    auto p = s.prop.lock();
    if (!p) return;
    Value actions = p->fields()["actions"];
    if (actions.isTable()) actions.set(s.type, s.original);
  }

  void restoreAll() {
    for (const auto& s : saved_) restore(s);
    saved_.clear();
  }

  void applyScissor() {
    auto& skeleton = object_->skeleton;
    if (!skeleton) return;
    if (skeleton->prop) skeleton->prop->setScissorRect(scissor_);
    for (const auto& p : skeleton->props) {
      if (p) p->setScissorRect(scissor_);
    }
  }

  std::shared_ptr<spine::ScriptSkeletonObject> object_;
  std::vector<Saved> saved_;
  platform::gfx::ScissorRectPtr scissor_;
};

// Any other framework skeleton object: lifecycle and placement only.
class PlainAdapter final : public SkeletonObject {
 public:
  explicit PlainAdapter(std::shared_ptr<spine::SkeletonObject> object) : object_(std::move(object)) {}
  void start() override { object_->start(); }
  void stop() override { object_->stop(); }
  void update(double deltaTime) override { object_->update(deltaTime); }
  void show(const platform::gfx::LayerPtr& layer) override {
    if (layer && layer != object_->layer) {
      // Hidden while it still has the old layer, so that the hide works on that one before show()
      // uses the new one.
      object_->hide();
      object_->layer = layer;
    }
    object_->show();
  }
  void hide() override { object_->hide(); }
  bool isHiding() const override { return false; }
  void destroy() override { object_->destroy(); }
  platform::gfx::PropPtr getMainProp() const override { return object_->getMainProp(); }
  void setPriority(double priority) override {
    if (auto prop = getMainProp()) prop->setPriority(priority);
  }
  void setScissorRect(const platform::gfx::ScissorRectPtr& rect) override {
    if (auto prop = getMainProp()) prop->setScissorRect(rect);
  }
  void onTouch(const std::string&, const Value&, const Value&, SlotCallback) override {}
  void clearTouch(const std::string&, const Value&, const Value&) override {}
  void lock(bool) override {}
  bool hasTouchableOnPoint(double, double) override { return false; }
  bool onTouchEnter(const TouchPtr&) override { return false; }
  bool onTouchMove(const TouchPtr&) override { return false; }
  bool onTouchCancel(const TouchPtr&) override { return false; }
  bool onTouchRelease(const TouchPtr&) override { return false; }
  bool onMouseMove(const TouchPtr&) override { return false; }

 private:
  std::shared_ptr<spine::SkeletonObject> object_;
};

}  // namespace

// The tests run in order and the first match wins. The general spine::SkeletonObject comes last,
// so a type that also derives from it still gets its richer adapter. A null or unrelated object
// fails each cast and gives null.
SkeletonObjectPtr adaptSkeletonObject(const ObjectPtr& object) {
  if (auto extended = std::dynamic_pointer_cast<spine::SpineObject>(object)) {
    return std::make_shared<ExtendedAdapter>(extended, nullptr);
  }
  if (auto native = std::dynamic_pointer_cast<spine::NativeSkeletonObject>(object)) {
    return std::make_shared<ExtendedAdapter>(nullptr, native);
  }
  if (auto script = std::dynamic_pointer_cast<spine::ScriptSkeletonObject>(object)) {
    return std::make_shared<ScriptAdapter>(script);
  }
  if (auto other = std::dynamic_pointer_cast<spine::SkeletonObject>(object)) {
    return std::make_shared<PlainAdapter>(other);
  }
  return nullptr;
}

// A failed build is logged and returned as null, so callers must check the result.
SkeletonObjectPtr makeSkeletonObject(const Value& description) {
  auto adapted = adaptSkeletonObject(PropFactory::instance().skeletonObject(nullptr, description));
  if (!adapted) adapterLog().error("The skeleton of a panel could not be built");
  return adapted;
}

// Null for the other adapters, for a null object and for a native object without a skeleton. The
// lookup goes through main(), so it also replays settings after a swap. Fetch the pointer anew
// rather than keep it, as a later swap makes it stale.
std::shared_ptr<spine::SpineObject> extendedSkeleton(const SkeletonObjectPtr& object) {
  auto adapter = std::dynamic_pointer_cast<ExtendedAdapter>(object);
  return adapter ? adapter->extended() : nullptr;
}

}  // namespace kelmora::nui
