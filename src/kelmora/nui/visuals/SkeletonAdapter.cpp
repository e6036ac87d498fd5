/*
 * Puts one panel-kit interface over three kinds of skeleton object. The wrapper holds two
 * pointers, either of which may be null: a framework object, which comes first for most lifecycle
 * calls, and an extended skeleton, which takes touches, locking and the scissor rectangle. A call
 * that finds no receiver does nothing, or answers false or null. Building runs from a description
 * through the prop factory to a chain of casts that fills the two pointers.
 */
#include "kelmora/nui/visuals/SkeletonAdapter.h"

#include "kelmora/log/Logging.h"
#include "kelmora/spine/NativeSkeletonObject.h"
#include "kelmora/spine/SkeletonObject.h"
#include "kelmora/spine/SpineObject.h"
#include "kelmora/system/PropFactory.h"

namespace kelmora::nui {

namespace {

Logger& adapterLog() {
  static LoggerHandle handle("kelmora.nui.visuals.SkeletonAdapter");
  return *handle;
}

// Lifecycle goes to `object` (a framework skeleton object) or, for the extended runtime, to the
// skeleton itself; slot touches and press actions always live on the extended skeleton (`main`).
class SkeletonAdapter final : public SkeletonObject {
 public:
  SkeletonAdapter(std::shared_ptr<spine::SkeletonObject> object, spine::SpineObjectPtr main)
      : object_(std::move(object)), main_(std::move(main)) {}

  void start() override {
    if (object_) object_->start();
    else if (main_) main_->start();
  }
  void stop() override {
    if (object_) object_->stop();
    else if (main_) main_->stop();
  }
  void update(double deltaTime) override {
    if (object_) object_->update(deltaTime);
    else if (main_) main_->update(deltaTime);
  }
  void show(const gfx::LayerPtr& layer) override {
    // The framework objects remember no layer of their own here (the kit builds them before it
    // has one), so the skeleton that draws is put into the layer directly.
    if (main_) main_->show(layer);
    if (object_) object_->show();
  }
  void hide() override {
    if (object_) object_->hide();
    else if (main_) main_->hide();
  }
  // Read from the extended skeleton even when a framework object is present; without an extended
  // skeleton the answer is false.
  bool isHiding() const override { return main_ && main_->_hiding; }
  void destroy() override {
    if (object_) object_->destroy();
    else if (main_) main_->destroy();
  }
  gfx::PropPtr getMainProp() const override {
    if (object_) return object_->getMainProp();
    return main_ ? main_->getMainProp() : nullptr;
  }
  void setPriority(double priority) override {
    // The prop is looked up on each call instead of being kept, and a skeleton that has none is
    // skipped.
    if (auto prop = getMainProp()) prop->setPriority(priority);
  }
  void setScissorRect(const gfx::ScissorRectPtr& rect) override {
    if (main_) main_->setScissorRect(rect);
  }

  void onTouch(const std::string& slot, const Value& attachment, const Value& touchType,
               SlotCallback callback) override {
    if (!main_ || !callback) return;
    // The skeleton calls back with a generic argument list. Its first entry becomes the touch, and
    // an empty list yields a null touch, so callbacks must cope with null.
    Value fn = Value::function([callback = std::move(callback)](const Args& args) {
      return callback(args.empty() ? TouchPtr() : args[0].as<Touch>());
    });
    // Both filters are optional and their kinds pick the overload: a string attachment with a
    // numeric type passes both, a numeric type alone follows the slot directly. A value of another
    // kind is left out of the call.
    if (attachment.isString()) {
      if (touchType.isNumber()) main_->onTouch(slot, attachment, touchType, fn);
      else main_->onTouch(slot, attachment, fn);
    } else if (touchType.isNumber()) {
      main_->onTouch(slot, touchType, fn);
    } else {
      main_->onTouch(slot, fn);
    }
  }
  void clearTouch(const std::string& slot, const Value& attachment, const Value& touchType) override {
    if (main_) main_->clearTouch(slot, attachment, touchType);
  }
  void lock(bool locked) override {
    if (main_) main_->lock(locked);
  }
  bool hasTouchableOnPoint(double x, double y) override { return main_ && main_->hasTouchableOnPoint(x, y); }
  bool onTouchEnter(const TouchPtr& touch) override { return main_ && main_->onTouchEnter(touch); }
  bool onTouchMove(const TouchPtr& touch) override { return main_ && main_->onTouchMove(touch); }
  bool onTouchCancel(const TouchPtr& touch) override { return main_ && main_->onTouchCancel(touch); }
  bool onTouchRelease(const TouchPtr& touch) override { return main_ && main_->onTouchRelease(touch); }
  bool onMouseMove(const TouchPtr& touch) override { return main_ && main_->onMouseMove(touch); }

 private:
  std::shared_ptr<spine::SkeletonObject> object_;
  spine::SpineObjectPtr main_;
};

}  // namespace

SkeletonObjectPtr adaptSkeletonObject(const ObjectPtr& object) {
  if (auto extended = std::dynamic_pointer_cast<spine::SpineObject>(object)) {
    return std::make_shared<SkeletonAdapter>(nullptr, extended);
  }
  // Tested before the general class: a native object is also a spine::SkeletonObject, and matching
  // it there would leave main_ null and lose its touches and scissor rectangle.
  if (auto native = std::dynamic_pointer_cast<spine::NativeSkeletonObject>(object)) {
    return std::make_shared<SkeletonAdapter>(native, native->skeleton);
  }
  if (auto other = std::dynamic_pointer_cast<spine::SkeletonObject>(object)) {
    return std::make_shared<SkeletonAdapter>(other, nullptr);
  }
  return nullptr;
}

SkeletonObjectPtr makeSkeletonObject(const Value& description) {
  auto adapted = adaptSkeletonObject(PropFactory::instance().skeletonObject(nullptr, description));
  // The failure is logged and null still goes back, so the caller has to check the result.
  if (!adapted) adapterLog().error("The skeleton of a panel could not be built");
  return adapted;
}

}  // namespace kelmora::nui
