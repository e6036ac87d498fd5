#pragma once
// The skeleton object on the engine's native runtime: its skeleton is a SpineObject loaded with
// data of this object's own, so that it can stand in a placeholder while the skeleton's atlas is
// not on disk (resource packs may bring it later). While a placeholder, every animation request
// plays "idle" (the request is remembered) and shaders are kept for later; updatePlaceholder()
// swaps in the real skeleton once the atlas exists and leaves the object stopped.
//
// Draw priority: `spine.priority` first, then the settings' `depth`.

#include <functional>
#include <string>
#include <utility>

#include "kelmora/render/spine/SkeletonObject.h"
#include "kelmora/render/spine/SpineObject.h"

namespace kelmora::spine {

class NativeSkeletonObject : public SkeletonObject {
  KEL_CLASS(NativeSkeletonObject, "kelmora.spine.NativeSkeletonObject", SkeletonObject)
 public:
  // (skeleton path, atlas path) of an object whose atlas is missing -> the two paths to load.
  using Override = std::function<std::pair<std::string, std::string>(const std::string&, const std::string&)>;
  static Override PlaceholderOverride;

  NativeSkeletonObject(platform::gfx::LayerPtr layer, const Value& settings, Value actions = Value(),
                       Value animationCallbacks = Value());

  SpineObjectPtr skeleton;
  Value allActions;
  std::string _animationName;
  platform::gfx::ShaderPtr _shader;
  std::string _skin;

  void setShader(const platform::gfx::ShaderPtr& shader) override;
  void initSkeleton() override;
  void position(double x, double y) override;
  platform::gfx::ActionPtr animatePosition(const std::array<double, 2>& pos, double duration, platform::gfx::Curve easing) override;
  std::string getCurrentAnimation() const override { return _animationName; }
  void setAnimation(const std::string& name, bool loop) override;
  void setStartTime(std::optional<double> time) override;
  void setForceTime(std::optional<double> time) override;
  void _start() override;
  void _stop() override;
  void hide() override;
  // The skeleton's images are props of their own: they go back into the layer with the root.
  void show() override;
  void destroy() override;
  bool performDefaultAction(const TouchPtr& touch);
  void forceUpdate() override;
  bool handleTouch(const Value& touch, const Value& cameFrom = Value()) override;
  void setToBindPose() override;
  void setFlip(bool flipX, bool flipY) override;
  void setSkin(const std::string& name, bool override = false) override;
  platform::gfx::PropPtr getMainProp() const override { return skeleton ? skeleton->root() : nullptr; }
  bool updatePlaceholder() override;
  bool _doesAtlasExist() const;

 protected:
  // No playback state of the base's kind: `spine.forceTime` and timed callbacks do not apply.
  std::string currentName() const override { return {}; }

 public:

  void finishAnimation() override;
  std::string currentSkin() const override { return skeleton ? skeleton->getSkin() : std::string(); }

 private:
  // One logger per class: every logger asked for is kept by the logging service for good.
  static inline LoggerHandle nlog_{"kelmora.spine.NativeSkeletonObject"};
};
using NativeSkeletonObjectPtr = std::shared_ptr<NativeSkeletonObject>;

}  // namespace kelmora::spine
