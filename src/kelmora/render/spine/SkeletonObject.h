#pragma once
// The base of the framework's skeleton objects: one skeletal animation in a layer, built from a
// settings record ({spine = {...}, offset = {x, y}, method, depth}) and played by animation keys
// (`spine.animations`: key -> animation name; an unlisted key is the name itself).
//
// On top of a runtime it adds a sound per key (`spine.sounds`), a finish callback per single play
// (configured per key in `animationCallbacks`, or given with the call), a looped key to return to
// after a single play, callbacks at set times of an animation and a forced time that holds a pose.
// Most operations are empty here; ScriptSkeletonObject and NativeSkeletonObject fill them.
//
// Objects are made with SkeletonObject::make<T>(...), which builds the skeleton after construction
// (initSkeleton is virtual). The settings record is copied shallowly: the nested tables (`spine`,
// `offset`) stay the caller's.
//
// Tests: finishAnimation() jumps the current single play to its end and runs its completion path;
// currentAnimation()/currentSkin() report what the object shows.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Easing.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"
#include "platform/gfx/Shader.h"

namespace kelmora::spine {

using EasingFn = double (*)(double t, double b, double c, double d);

class SkeletonObject : public Object {
  KEL_CLASS(SkeletonObject, "kelmora.spine.SkeletonObject", Object)
 public:
  using Callback = std::function<void()>;

  // Builds the object, then its skeleton.
  template <typename T, typename... A>
  static std::shared_ptr<T> make(A&&... args) {
    auto o = std::make_shared<T>(std::forward<A>(args)...);
    o->initSkeleton();
    return o;
  }

  // `actions`: slot name -> touch type -> function; `animationCallbacks`: key -> function.
  SkeletonObject(platform::gfx::LayerPtr layer, const Value& settings, Value actions = Value(),
                 Value animationCallbacks = Value());
  ~SkeletonObject() override = default;

  platform::gfx::LayerPtr layer;
  Value settings;  // shallow copy
  Value defaultActions;
  Value animationCallbacks;

  bool running = false;
  bool hidden = false;
  bool forceTime = false;
  std::optional<double> _pastTime;
  bool animationAssigned = false;
  bool animationLooping = false;
  std::optional<std::string> previousLoopedAnimation;
  Callback finishCallback;
  bool _placeholderData = false;

  Value spine() const { return settings["spine"]; }

  virtual void setShader(const platform::gfx::ShaderPtr&) {}
  virtual void initSkeleton() { position(0, 0); }
  virtual bool handleTouch(const Value& /*touch*/, const Value& /*cameFrom*/ = Value()) { return false; }
  virtual void spool(const std::string&, double) {}
  virtual void revealTextBox(const std::string&) {}
  virtual bool isTextRevealed(const std::string&) const { return true; }
  void setOffset(double x, double y);
  virtual void position(double, double) {}
  virtual platform::gfx::ActionPtr animatePosition(const std::array<double, 2>&, double, platform::gfx::Curve) { return nullptr; }
  // spine.scale times the `method` multiplier (none: 1 times the multiplier... only when set).
  std::optional<double> scale() const;
  // Offset times the `method` multiplier.
  std::array<double, 2> scaledOffset() const;
  virtual void setAnimation(const std::string& name, bool loop);
  bool hasAnimation(const std::string& key) const;
  virtual std::string getCurrentAnimation() const { return {}; }
  // The animation name of a key.
  std::string animationName(const std::string& key) const;
  virtual void switchAnimation(const std::string& key, bool loop = false, Callback callback = {},
                               std::optional<std::string> idleAnim = std::nullopt);
  void updateTimedAnimationCallbacks();
  void setAnimationCallback(const std::string& id, const std::string& animation, double time, Callback callback);
  virtual void setStartTime(std::optional<double>) {}
  virtual void setForceTime(std::optional<double> time);
  // Eases the forced time from the last one to `endTime` over `duration` seconds of device time.
  void animateToTime(double endTime, double duration, EasingFn easing = nullptr);
  void animationComplete();
  virtual void _start();
  void start();
  virtual void _stop() {}
  void stop();
  virtual void destroy();
  virtual void setToBindPose() {}
  virtual void setFlip(bool, bool) {}
  virtual void setSkin(const std::string&, bool = false) {}
  virtual void setString(const std::string&, const Value&) {}
  virtual void setStringSize(const std::string&, double) {}
  virtual platform::gfx::PropPtr setAttachment(const std::string&, const std::string&, const Value&, bool = false) {
    return nullptr;
  }
  virtual platform::gfx::PropPtr getTextBox(const std::string&) const { return nullptr; }
  virtual void update(double) {}
  virtual void setSlotColor(const std::string&, const std::optional<platform::gfx::Color>&) {}
  virtual void setColor(const std::optional<platform::gfx::Color>&) {}
  virtual platform::gfx::PropPtr getMainProp() const { return nullptr; }
  virtual void forceUpdate() { update(0); }
  void setLoc(double x, double y);
  platform::gfx::Vec2 getLoc() const;
  void setVisible(bool value);
  bool isVisible() const { return visible_; }
  virtual void hide();
  virtual void show();
  void setParent(const platform::gfx::TransformPtr& parent);
  platform::gfx::TransformPtr getParent() const;
  virtual const std::vector<platform::gfx::PropPtr>& getExtraProps() const;
  Value actions() const;
  virtual platform::gfx::PropPtr getPropBySlot(const std::string&) const { return nullptr; }
  bool isPlaceholder() const { return _placeholderData; }
  virtual bool updatePlaceholder() { return false; }

  // Test seam: the current single play jumps to its end and its completion path runs.
  virtual void finishAnimation() {}
  virtual std::string currentSkin() const { return {}; }

 protected:
  // The factories hand skeleton objects out as plain objects: the object model's destroy is
  // this destroy too.
  void onDestroy() override { destroy(); }
  // One logger per class: every logger asked for is kept by the logging service for good.
  static inline LoggerHandle log_{"kelmora.spine.SkeletonObject"};
  struct TimedCallback {
    bool fired = false;
    std::string animation;
    double time = 0;
    Callback callback;
  };
  std::map<std::string, TimedCallback> timedCallbacks_;
  std::vector<std::string> timedOrder_;
  virtual double currentPosition() const { return 0; }
  virtual std::string currentName() const { return getCurrentAnimation(); }
  bool visible_ = true;
};
using SkeletonObjectPtr = std::shared_ptr<SkeletonObject>;

}  // namespace kelmora::spine
