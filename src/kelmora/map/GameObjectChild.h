#pragma once
// The animated children a drawn world object can carry besides plain image props: frame
// animations, skeletons and particle emitters. The object only talks to them through this
// interface; the builders that make them are installed in GameObjectChildFactory, so the map
// does not depend on how each kind animates.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"
#include "platform/gfx/Shader.h"

namespace kelmora {

class GameObject;
namespace spine {
class SpineObject;
}

class GameObjectChild {
 public:
  enum class Kind { FrameAnimation, Skeleton, Particle };
  virtual ~GameObjectChild() = default;
  virtual Kind kind() const = 0;
  // The prop that hangs from the object (an animation's transform, a skeleton's main prop, a
  // particle carrier).
  virtual platform::gfx::PropPtr mainProp() const = 0;
  // Further props of a skeleton (slot props drawn separately), tagged like the main prop.
  virtual std::vector<platform::gfx::PropPtr> extraProps() const { return {}; }

  virtual void update(double /*dt*/) {}
  virtual void setPriority(double priority) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void start() {}
  virtual void stop() {}
  // Removes everything the child put into its layer.
  virtual void destroy() = 0;
  virtual bool handleTouch(const Value& /*touch*/) { return false; }

  // Skeletons.
  virtual void setFlip(bool /*x*/, bool /*y*/) {}
  virtual void setShader(const platform::gfx::ShaderPtr& /*shader*/) {}
  virtual void setSkin(const std::string& /*skin*/) {}
  // Forces the animation time and poses the skeleton once at it.
  virtual void setAnimationTime(double /*time*/) {}
  virtual std::optional<double> getAnimationLength(const std::string& /*name*/) const { return std::nullopt; }
  // False when the runtime cannot start an animation part-way.
  virtual bool setStartTime(double /*time*/) { return false; }
  virtual bool isPlaceholder() const { return false; }
  virtual bool rebuild() { return false; }
  // Plays the animation from its start.
  virtual void setAnimation(const std::string& /*name*/, bool /*loop*/) {}
  // Plays the animation on a track of its own (1 is the main track); a runtime without tracks
  // plays track 1 only.
  virtual void setTrackAnimation(const std::string& name, bool loop, int track) {
    if (track == 1) setAnimation(name, loop);
  }
  // Plays the animation once on track 1 and reports each completed pass with a running count
  // from 1; an answer of true plays it again. A runtime that reports no completion only plays it.
  using PassCallback = std::function<bool(int count)>;
  virtual void playPasses(const std::string& name, PassCallback /*onPass*/) { setAnimation(name, false); }
  // Poses the skeleton at once instead of at its next frame.
  virtual void forceUpdate() {}
  // The prop that follows the slot's attachment of that name (what hangs from it moves with the
  // bone); nothing when the skeleton has no such attachment or its runtime keeps no attachment
  // objects.
  virtual platform::gfx::PropPtr getInternalAttachment(const std::string& /*slot*/, const std::string& /*attachment*/) {
    return nullptr;
  }
  // The extended-runtime skeleton object itself, for per-track control (end times, time scales,
  // forced times); nothing for other runtimes.
  virtual std::shared_ptr<spine::SpineObject> spineObject() const { return nullptr; }
  Value uniqueId;

  // Particles.
  virtual void setEmitterAngle(double /*min*/, double /*max*/) {}
  virtual void stopEmission() {}
};

using GameObjectChildPtr = std::shared_ptr<GameObjectChild>;

// Builders of the animated kinds. A kind without a builder is skipped with a warning.
struct GameObjectChildFactory {
  struct FrameAnimationArgs {
    Value parts;
    Value colors;
    Value shaders;
    GameObject* owner = nullptr;
  };
  std::function<GameObjectChildPtr(const platform::gfx::LayerPtr&, const Value& layerCfg, const FrameAnimationArgs&)> frameAnimation;
  std::function<GameObjectChildPtr(const platform::gfx::LayerPtr&, const Value& layerCfg)> skeleton;
  // The particle record (a file path or a table) at the scale given.
  std::function<GameObjectChildPtr(const platform::gfx::LayerPtr&, const Value& particle, double scale)> particle;

  // The builders in use; at first the defaults.
  static GameObjectChildFactory& instance();
  // Frame animations, particles and skeleton objects (of the runtime `spine.runtime` names)
  // from the prop factory.
  static GameObjectChildFactory defaults();
  // A skeleton object made elsewhere (what PropFactory::skeletonObject gives) as a child, so an
  // owner that carries it among its props orders, shows, hides and destroys the whole skeleton;
  // null for anything else or a skeleton without a main prop.
  static GameObjectChildPtr skeletonChild(const ObjectPtr& skeleton);
  // Whether skeletons come from the default builder (whose children an owner can tell in advance).
  bool makesDefaultSkeletons() const;
};

}  // namespace kelmora
