// The builders a drawn world object uses by default: images, frame animations, particle emitters
// and skeleton objects all come from the prop factory.
#include <cmath>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/render/spine/NativeSkeletonObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/PropFactory.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.map.GameObject");

// Both pointers are used unchecked in the methods below; the builder in defaults() gives back null
// rather than make a child with either missing. The prop is only handed out, while time, order,
// visibility and removal all go to the controller.
class FrameAnimationChild : public GameObjectChild {
 public:
  FrameAnimationChild(platform::gfx::PropPtr prop, AnimationControllerPtr controller)
      : prop_(std::move(prop)), controller_(std::move(controller)) {}
  Kind kind() const override { return Kind::FrameAnimation; }
  platform::gfx::PropPtr mainProp() const override { return prop_; }
  void update(double dt) override { controller_->update(dt); }
  void setPriority(double p) override { controller_->setPriority(p); }
  void setVisible(bool v) override { controller_->setVisible(v); }
  void destroy() override { controller_->destroy(); }
  const AnimationControllerPtr& controller() const { return controller_; }

 private:
  platform::gfx::PropPtr prop_;
  AnimationControllerPtr controller_;
};

// update() and stop() keep the interface's empty bodies, so neither reaches the emitter: dt is not
// passed on, and emission is ended through stopEmission() or destroy().
class ParticleChild : public GameObjectChild {
 public:
  ParticleChild(platform::gfx::PropPtr prop, particles::ParticlePtr particle) : prop_(std::move(prop)), particle_(std::move(particle)) {}
  Kind kind() const override { return Kind::Particle; }
  platform::gfx::PropPtr mainProp() const override { return prop_; }
  void setPriority(double p) override { particle_->setPriority(p); }
  void setVisible(bool v) override { particle_->setVisible(v); }
  void start() override { particle_->start(); }
  void destroy() override { particle_->destroy(); }
  void setEmitterAngle(double mn, double mx) override { particle_->setEmitterAngle(mn, mx); }
  void stopEmission() override { particle_->stopEmitting(); }

 private:
  platform::gfx::PropPtr prop_;
  particles::ParticlePtr particle_;
};

// The engine's skeleton object animates itself; its update has nothing to add.
class SpineChild : public GameObjectChild {
 public:
  explicit SpineChild(std::shared_ptr<spine::SpineObject> s) : s_(std::move(s)) {}
  Kind kind() const override { return Kind::Skeleton; }
  platform::gfx::PropPtr mainProp() const override { return s_->getMainProp(); }
  std::vector<platform::gfx::PropPtr> extraProps() const override { return s_->getExtraProps(); }
  void setPriority(double p) override { s_->setPriority(p); }
  void setVisible(bool v) override {
    if (v) s_->show();
    else s_->hide();
  }
  void start() override { s_->start(); }
  void stop() override { s_->stop(); }
  void destroy() override { s_->destroy(); }
  void setFlip(bool x, bool y) override { s_->setFlip(x, y); }
  void setShader(const platform::gfx::ShaderPtr& shader) override { s_->setShader(shader); }
  void setSkin(const std::string& skin) override { s_->setSkin(skin); }
  // The time is forced on track 1, the main track, before the pose is computed; in the other order
  // forceUpdate() would pose the skeleton at the time it had before.
  void setAnimationTime(double time) override {
    s_->setForcedTime(1, time);
    s_->forceUpdate();
  }
  // A length is given only when it is finite and above zero, so a caller may divide or wrap by it:
  // 1.5 comes back as 1.5, while 0, infinity, NaN and an unknown name all give nullopt.
  std::optional<double> getAnimationLength(const std::string& name) const override {
    if (!s_->hasAnimation(name)) return std::nullopt;
    const double d = s_->animationDuration(name);
    return std::isfinite(d) && d > 0 ? std::optional<double>(d) : std::nullopt;
  }
  // True tells the caller that the start time was passed on; the interface's own version answers
  // false.
  bool setStartTime(double time) override {
    s_->setStartTime(1, time);
    return true;
  }
  void setAnimation(const std::string& name, bool loop) override { s_->setAnimation(name, loop); }
  void forceUpdate() override { s_->forceUpdate(); }
  platform::gfx::PropPtr getInternalAttachment(const std::string& slot, const std::string& attachment) override {
    return s_->getInternalAttachment(slot, attachment);
  }
  // Shares ownership, so a caller that keeps the pointer keeps the skeleton object alive after
  // this child is gone.
  std::shared_ptr<spine::SpineObject> spineObject() const override { return s_; }
  // Replaces the interface's fallback, which drops tracks other than 1: here track 2 is passed on
  // as track 2.
  void setTrackAnimation(const std::string& name, bool loop, int track) override { s_->setAnimation(name, loop, track); }
  // The runtime's count goes straight to the callback and the callback's answer straight back. An
  // empty callback answers false instead of being called, which would throw.
  void playPasses(const std::string& name, PassCallback onPass) override {
    s_->setAnimation(name, [onPass = std::move(onPass)](spine::SpineObject&, int, int count) { return onPass && onPass(count); });
  }

 private:
  std::shared_ptr<spine::SpineObject> s_;
};

// The script and native runtimes behind the framework's skeleton object.
class SkeletonObjectChild : public GameObjectChild {
 public:
  explicit SkeletonObjectChild(std::shared_ptr<spine::SkeletonObject> s) : s_(std::move(s)) {}
  Kind kind() const override { return Kind::Skeleton; }
  platform::gfx::PropPtr mainProp() const override { return s_->getMainProp(); }
  std::vector<platform::gfx::PropPtr> extraProps() const override { return s_->getExtraProps(); }
  // Unlike SpineChild, this kind gets its time from the owner: dt is passed on here.
  void update(double dt) override { s_->update(dt); }
  // The main prop is asked for on each call instead of being stored, so the priority goes to the
  // one the skeleton holds now. Extra props get no call from here.
  void setPriority(double p) override {
    if (auto m = s_->getMainProp()) m->setPriority(p);
  }
  void setVisible(bool v) override { s_->setVisible(v); }
  void start() override { s_->start(); }
  void stop() override { s_->stop(); }
  void destroy() override { s_->destroy(); }
  void setFlip(bool x, bool y) override { s_->setFlip(x, y); }
  void setShader(const platform::gfx::ShaderPtr& shader) override { s_->setShader(shader); }
  void setSkin(const std::string& skin) override { s_->setSkin(skin); }
  void setAnimationTime(double time) override {
    s_->setForceTime(time);
    s_->forceUpdate();
  }
  bool isPlaceholder() const override { return s_->isPlaceholder(); }
  bool rebuild() override { return s_->updatePlaceholder(); }
  void setAnimation(const std::string& name, bool loop) override { s_->setAnimation(name, loop); }
  void playPasses(const std::string& name, PassCallback onPass) override { playPass(s_, name, std::move(onPass), 1); }
  void forceUpdate() override { s_->forceUpdate(); }
  // Only the native runtime keeps attachment objects.
  platform::gfx::PropPtr getInternalAttachment(const std::string& slot, const std::string& attachment) override {
    // Another runtime fails the cast and a native object may hold no skeleton; both give null, and
    // the cast must be tested first.
    auto native = std::dynamic_pointer_cast<spine::NativeSkeletonObject>(s_);
    return native && native->skeleton ? native->skeleton->getInternalAttachment(slot, attachment) : nullptr;
  }

 private:
  // The runtime reports the end of one play; the next pass is a new play.
  static void playPass(const std::shared_ptr<spine::SkeletonObject>& skeleton, const std::string& name, PassCallback onPass,
                       int count) {
    // The callback is handed to the skeleton itself, so a shared pointer captured in it could make
    // the skeleton keep itself alive.
    std::weak_ptr<spine::SkeletonObject> weak = skeleton;
    skeleton->switchAnimation(name, false, [weak, name, onPass = std::move(onPass), count] {
      auto s = weak.lock();
      // With answers of true for count 1 and false for count 2, the animation plays twice and no
      // third play is started. The next callback takes its own copies of the name and onPass
      // before switchAnimation runs, so it does not depend on this one surviving the switch.
      if (s && onPass && onPass(count)) playPass(s, name, onPass, count + 1);
    });
  }

  std::shared_ptr<spine::SkeletonObject> s_;
};
// A named function and not a lambda, because makesDefaultSkeletons() recognises the default
// builder by this address.
GameObjectChildPtr defaultSkeleton(const platform::gfx::LayerPtr& layer, const Value& cfg) {
  return GameObjectChildFactory::skeletonChild(PropFactory::instance().skeletonObject(layer, cfg));
}
}  // namespace

GameObjectChildFactory GameObjectChildFactory::defaults() {
  GameObjectChildFactory f;
  f.frameAnimation = [](const platform::gfx::LayerPtr& layer, const Value& cfg, const FrameAnimationArgs& args) -> GameObjectChildPtr {
    if (!layer) return nullptr;
    platform::gfx::PropPtr prop = PropFactory::instance().frameAnimation(layer, cfg, args.parts, args.colors, args.shaders);
    if (!prop) return nullptr;
    // The controller travels in the prop's fields; without one there is nothing to drive the
    // animation, so no child is made.
    auto controller = prop->fields()["animationController"].as<AnimationController>();
    if (!controller) return nullptr;
    if (args.owner) {
      // An owner not yet held by a shared pointer, as during its own construction, locks to null;
      // the child is still made, but its controller is told of no object.
      if (auto owner = args.owner->weak_from_this().lock()) controller->setObject(owner);
    }
    return std::make_shared<FrameAnimationChild>(prop, controller);
  };
  f.particle = [](const platform::gfx::LayerPtr& layer, const Value& particle, double scale) -> GameObjectChildPtr {
    // The key "particle" serves twice: in the record it carries the file path or table, and in the
    // finished prop's fields it holds the live particle object read back below.
    platform::gfx::PropPtr prop = PropFactory::instance().particleObject(layer, Value::record({{"particle", particle}}), scale);
    if (!prop) return nullptr;
    auto p = prop->fields()["particle"].as<particles::Particle>();
    if (!p) return nullptr;
    return std::make_shared<ParticleChild>(prop, p);
  };
  f.skeleton = defaultSkeleton;
  return f;
}

bool GameObjectChildFactory::makesDefaultSkeletons() const {
  using Builder = GameObjectChildPtr (*)(const platform::gfx::LayerPtr&, const Value&);
  // target() gives a pointer only when the stored callable is exactly this function pointer type,
  // so an empty builder or an installed lambda gives null and the answer is false.
  const Builder* builder = skeleton.target<Builder>();
  return builder && *builder == &defaultSkeleton;
}

// A null argument fails both casts and ends at the final null. The main prop is tested before
// wrapping, so a new child starts out with one to hang from its owner.
GameObjectChildPtr GameObjectChildFactory::skeletonChild(const ObjectPtr& made) {
  if (auto s = std::dynamic_pointer_cast<spine::SpineObject>(made)) {
    if (!s->getMainProp()) return nullptr;
    return std::make_shared<SpineChild>(s);
  }
  if (auto s = std::dynamic_pointer_cast<spine::SkeletonObject>(made)) {
    if (!s->getMainProp()) return nullptr;
    return std::make_shared<SkeletonObjectChild>(s);
  }
  return nullptr;
}

}  // namespace kelmora
