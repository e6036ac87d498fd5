#pragma once
// The skeleton element: shows one skeletal animation, made on its first show from the element's
// description (`spine`, `offset`, `method`, `depth`) and kept across hides. It remembers skins,
// shaders, texts and attachments set before the skeleton exists, runs callbacks on show and hide,
// orders the skeleton within the tree and fires "touch_element" with its id for a tap it takes.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kelmora/render/spine/SkeletonObject.h"
#include "lib/spine/Skeleton.h"
#include "kelmora/ui/elements/UIElement.h"

namespace kelmora::ui {

class Spine : public UIElement {
  KEL_CLASS(Spine, "kelmora.ui.elements.Spine", UIElement)
 public:
  static constexpr const char* NAME = "SPINE";
  struct EVENTS {
    static constexpr const char* TouchedElement = "touch_element";
  };
  struct STATE_TYPE {
    static constexpr const char* SHOW = "SHOW";
    static constexpr const char* HIDE = "HIDE";
  };
  // Makes the skeleton object of a description on a layer, with the slot touch callbacks (slot ->
  // touch type -> function) and the animation callbacks (key -> function).
  using SkeletonMaker = std::function<spine::SkeletonObjectPtr(const platform::gfx::LayerPtr& layer, const Value& description,
                                                               const Value& actions, const Value& animationCallbacks)>;
  // Replaces how skeleton objects are made (none restores the default: the prop factory, which
  // picks the runtime by `spine.runtime`).
  static void setSkeletonMaker(SkeletonMaker maker);
  static const SkeletonMaker& skeletonMaker();

  using StateCallback = std::function<void(const spine::SkeletonObjectPtr& skeleton)>;
  // Called with the touch and the element; a true result takes the touch.
  using TouchCallback = std::function<bool(const TouchPtr& touch, Spine& element)>;

  Spine();

  void setShader(platform::gfx::ShaderPtr shader) override;
  void setColor(const Value& color) override;
  void initFromConfig(const Value& config) override;
  void setSpine(const Value& description);
  void show(platform::gfx::LayerPtr layer = nullptr) override;
  void hide() override;
  void setDepth(std::optional<double> depth = std::nullopt) override;
  void spool(const std::string& textBox, double speed = 30);
  void revealTextBox(const std::string& textBox);
  std::optional<bool> isTextRevealed(const std::string& textBox) const;
  void setClipping(const platform::gfx::ScissorRectPtr& scissorRect) override;
  bool handleTouch(const TouchPtr& touch) override;
  void addTouchCallback(const std::string& slot, int action, TouchCallback callback);
  void removeTouchCallback(const std::string& slot, std::optional<int> action = std::nullopt);
  void addStateCallback(const std::string& state, StateCallback callback);
  void initDefaultShow();
  void initDefaultHide();
  void setSkin(const std::string& name, bool override = false);
  const std::optional<std::string>& getSkin() const { return skin_; }
  void switchAnimation(const std::string& animation, bool loop = false, std::function<void()> callback = {},
                       std::optional<std::string> idleAnim = std::nullopt);
  const spine::SkeletonObjectPtr& getSkeleton() const { return _skeleton; }
  std::string getCurrentAnimation() const;
  void setForceTime(std::optional<double> time);
  void setSlotColor(const std::string& slotName, const std::optional<platform::gfx::Color>& color);
  void setOffset(double x, double y);
  void position(double x, double y);
  void forceUpdate();
  void animateToTime(double endTime, double duration, spine::EasingFn easing = nullptr);
  // A plain text or a LocalizedString, which keeps the tag up to date when translated again.
  void setString(const std::string& tag, const Value& newString);
  platform::gfx::PropPtr getTextBox(const std::string& tag) const;
  void setStringSize(const std::string& tag, double size);
  void setAnimationCallback(const std::string& id, const std::string& animation, double time,
                            std::function<void()> callback);
  // `filename`: an image name, an element of this kit, or another attachment value.
  void setAttachment(const std::string& slotName, const std::string& attachmentName, const Value& filename);
  void addAnimationCallback(const std::string& animation, std::function<void()> callback);
  // The named attachment of a slot and a slot by name, on a script-runtime skeleton.
  ::spine::AttachmentPtr getAttachment(const std::string& slot, const std::string& attachment) const;
  ::spine::Slot* findSlot(const std::string& name) const;
  platform::gfx::PropPtr getPropBySlot(const std::string& slotName) const;
  bool isPlaceholder() const override;
  bool updatePlaceholder() override;
  const Value& getDescription() const { return description_; }

  // The skeleton object, none until the first show.
  spine::SkeletonObjectPtr _skeleton;

 protected:
  bool _isTouchInside(const TouchPtr& touch) override;
  void onDestroy() override;

 private:
  void _setString(const std::string& tag, const Value& text);
  void dropSkeleton();
  void runState(const std::string& state);
  double skeletonPriority() const;

  Value description_;
  std::optional<std::string> skin_;
  bool skinOverride_ = false;
  platform::gfx::ShaderPtr shader_;
  bool shaderSet_ = false;
  Value touchCallbacks_ = Value::table();
  std::map<std::string, StateCallback> stateCallbacks_;
  Value animationCallbacks_ = Value::table();
  std::vector<std::pair<std::string, std::pair<std::string, Value>>> pendingAttachments_;
  std::map<std::string, UIElementPtr> attachedElements_;
  std::map<std::string, std::weak_ptr<Object>> localized_;
};

}  // namespace kelmora::ui
