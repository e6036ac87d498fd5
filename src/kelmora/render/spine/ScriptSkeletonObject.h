#pragma once
// The skeleton object on the framework's script runtime (lib/spine): its skeleton is built by the
// deck service's skeleton builder from options derived from the settings, a playback state
// poses it, and a task of its own advances it once per frame (capped by `spine.fps` when set).
//
// Advancing happens at most once per engine frame: an owner that also calls update(dt) every
// frame (the world map does) does not make the object play faster. update(0) always poses.
//
// A skeleton file that cannot be read leaves an inert object (logged): every operation does
// nothing and getMainProp() is null.
//
// Press feedback: `spine.highlighting` entries {tappable, sound, highlight, zoom} give their
// tappable slots touch-down/up actions that flash and zoom slots, merged with the owner's actions.

#include <unordered_map>

#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/render/spine/SkeletonObject.h"
#include "lib/spine/AnimationState.h"
#include "lib/spine/Skeleton.h"
#include "platform/core/Task.h"

namespace kelmora::spine {

class ScriptSkeletonObject : public SkeletonObject {
  KEL_CLASS(ScriptSkeletonObject, "kelmora.spine.ScriptSkeletonObject", SkeletonObject)
 public:
  ScriptSkeletonObject(platform::gfx::LayerPtr layer, const Value& settings, Value actions = Value(),
                       Value animationCallbacks = Value());
  ~ScriptSkeletonObject() override;

  ::spine::SkeletonPtr skeleton;
  ::spine::AnimationStatePtr animationState;
  std::optional<double> fps;
  double timeSinceLastUpdate = 0;
  bool _cullingEnabled = false;
  std::unordered_map<std::string, platform::gfx::ActionPtr> _spoolActions;
  std::unordered_map<std::string, std::shared_ptr<LocalizedString>> _localizedStrings;

  void initSkeleton() override;
  void setShader(const platform::gfx::ShaderPtr& shader) override { setShader(shader, std::nullopt); }
  void setShader(const platform::gfx::ShaderPtr& shader, const std::optional<std::string>& slot);
  void position(double x, double y) override;
  platform::gfx::ActionPtr animatePosition(const std::array<double, 2>& pos, double duration, platform::gfx::Curve easing) override;
  void setAnimation(const std::string& name, bool loop) override;
  void setStartTime(std::optional<double> time) override;
  void setForceTime(std::optional<double> time) override;
  void _start() override;
  void _startAnimation();
  std::string getCurrentAnimation() const override;
  double getAnimationLength() const;
  void setCulling(bool cull);
  void update(double dt) override;
  void _update(double dt);
  void _stopAnimation();
  void hide() override;
  void show() override {}
  void destroy() override;
  bool handleTouch(const Value& touch, const Value& cameFrom = Value()) override;
  void setToBindPose() override;
  void spool(const std::string& textBox, double speed) override;
  void revealTextBox(const std::string& textBox) override;
  bool isTextRevealed(const std::string& textBox) const override;
  Value attachmentOverride();
  Value mergedActions();
  Value skeletonOptions();
  void setFlip(bool flipX, bool flipY) override;
  void setSkin(const std::string& name, bool override = false) override;
  void setString(const std::string& tag, const Value& text) override;
  platform::gfx::PropPtr getTextBox(const std::string& tag) const override;
  void setSlotColor(const std::string& slot, const std::optional<platform::gfx::Color>& colour) override;
  void setColor(const std::optional<platform::gfx::Color>& colour) override;
  void setStringSize(const std::string& tag, double size) override;
  platform::gfx::PropPtr setAttachment(const std::string& slot, const std::string& attachment, const Value& file,
                             bool hidden = false) override;
  platform::gfx::PropPtr getMainProp() const override { return skeleton ? skeleton->prop : nullptr; }
  const std::vector<platform::gfx::PropPtr>& getExtraProps() const override;
  platform::gfx::PropPtr getPropBySlot(const std::string& slot) const override;
  Value _scriptDefaultActions();

  void finishAnimation() override;
  std::string currentSkin() const override;
  // The engine frame of the last advance (none before the first).
  std::optional<std::uint64_t> lastAdvancedFrame() const { return lastFrame_; }

 protected:
  double currentPosition() const override;
  std::string currentName() const override { return getCurrentAnimation(); }

 private:
  // One logger per class: every logger asked for is kept by the logging service for good.
  static inline LoggerHandle slog_{"kelmora.spine.ScriptSkeletonObject"};
  TaskPtr task_;
  bool active_ = false;
  std::optional<std::uint64_t> lastFrame_;
};
using ScriptSkeletonObjectPtr = std::shared_ptr<ScriptSkeletonObject>;

}  // namespace kelmora::spine
