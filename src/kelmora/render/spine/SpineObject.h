#pragma once
// The extended native skeleton: a NativeSkeleton with the framework's operations, so one object is
// both the drawn skeleton and the skeleton object of panels and map decorations.
//
//   auto s = SpineObject::create(layer, Value::record({{"spine", Value::record({{"file", "x.json"}})}}));
//   s->setAnimation("show", [](SpineObject&, int track, int count) { return false; });
//
// Animation keys map (settings.animations) to a name, a record {animation, start, finish, force,
// setup} or a per-track list of those; an unmapped key is the animation name. Per track, a play
// loops (no callback), plays once (false) or plays once and asks its callback at each completion
// whether to play again. Flags choose show and hide animations; destroy() waits for a running hide
// animation. Attachment overrides draw images or nested skeletons in place of attachments.
//
// A skeleton file that cannot be read leaves an inert object (logged).
//
// Tests: finishAnimation(track) jumps a single play to its end and runs its completion path;
// getCurrentAnimation(track) and getSkin() report what is shown.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/NativeSkeleton.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/TextBox.h"

namespace kelmora::spine {

// The colour handle of one slot: what setColor writes is multiplied into the slot's drawing (the
// skeleton's slot action transform, its scale kept) from the next pose on. The handle holds its
// skeleton weakly: once the skeleton is gone it does nothing.
class SlotAction {
 public:
  SlotAction(std::weak_ptr<NativeSkeleton> skeleton, std::string slot)
      : skeleton_(std::move(skeleton)), slot_(std::move(slot)) {}
  SlotAction& setColor(double r, double g, double b, double a = 1);
  platform::gfx::Color getColor() const;
  const std::string& getSlot() const { return slot_; }

 private:
  std::weak_ptr<NativeSkeleton> skeleton_;
  std::string slot_;
};
using SlotActionPtr = std::shared_ptr<SlotAction>;

class SpineObject : public NativeSkeleton {
  KEL_CLASS(SpineObject, "kelmora.spine.SpineObject", NativeSkeleton)
 public:
  static constexpr const char* RUNTIME = "extended";
  enum FLAGS : unsigned {
    None = 0,
    DefaultShow = 1,
    DefaultHide = 2,
    DefaultShowHide = 3,
    ShowOnce = 4,
    HideOnce = 8,
    LegacyFont = 16,
    MultiTouch = 32,
  };
  struct Events {
    static constexpr const char* TouchedSlot = "touch_slot";
  };
  // Called at each completion of a single play: (object, track, count); true plays it again.
  using SequenceCallback = std::function<bool(SpineObject&, int track, int count)>;

  // Creates, initialises, shows (when a layer is given) and loops "idle". `settings` is a
  // description with a `spine` record (or the record itself).
  static std::shared_ptr<SpineObject> create(const platform::gfx::LayerPtr& layer, const Value& settings);
  // The same with skeleton data already loaded.
  static std::shared_ptr<SpineObject> createWithData(const platform::gfx::LayerPtr& layer, const Value& settings,
                                                     const ::spine::SkeletonDataPtr& data);
  // The skeleton data `create` reads for a description, from the shared cache: what an owner asks
  // of a skeleton it has not made yet. Null when the file does not read.
  static ::spine::SkeletonDataPtr loadDataFor(const Value& settings);

  SpineObject() = default;
  ~SpineObject() override;

  // Fields.
  SpineObject* skeletonSelf() { return _initialized ? this : nullptr; }
  platform::gfx::LayerPtr _layer;
  Value _settings;
  double _initScale = 1;
  bool _initialized = false;
  unsigned _flags = 0;
  Value _lock;
  platform::gfx::TransformPtr _hideProp;
  // Held while a destruction waits for the hide animation: the owner has usually let go by then.
  std::shared_ptr<SpineObject> _keepUntilHidden;
  platform::gfx::TransformPtr _lastParent;
  bool _hiding = false;
  bool _destroy = false;
  bool _destroyed = false;
  // Made by their first write (readers find nothing in a nil value): most skeletons never have
  // a text, a spool or a touch.
  Value _strings, _textboxes, _spoolActions;
  Value _touches;
  Value _selectedSlot, _selectedAttachment;
  std::vector<ObjectPtr> _actions, _activeActions;
  // Replaces the built-in text slots: asked once a slot's drawing and attachment object exist; a
  // returned prop becomes the attachment's override.
  SlotProcessor textSlotProcessor;
  // Told the track number of every completion (before the track's callback).
  std::function<void(int track)> onTrackComplete;
  // The touch record of the last press on the whole skeleton.
  TouchPtr touchDown;

  platform::gfx::PropPtr getMainProp() const { return root(); }
  const std::vector<platform::gfx::PropPtr>& getExtraProps() const { return extra_; }
  unsigned getFlags() const { return _flags; }
  void setFlags(unsigned flags) { _flags = flags; }

  SpineObject& setAnimation(const std::string& key, bool loop = true, int track = 1);
  SpineObject& setAnimation(const std::string& key, SequenceCallback callback, int track = 1);
  void mapAnimation(const std::string& key, const Value& value);
  void init(const ::spine::SkeletonDataPtr& spinedata = nullptr);
  void show(const platform::gfx::LayerPtr& layer = nullptr);
  void start();
  void stop();
  void hide();
  void destroy();
  // `prop`: a texture name, an image description {texture, size, scale}, a nested skeleton
  // description (a table with `spine`) or a prop. Null when the attachment does not exist.
  Value setAttachment(const std::string& slot, const Value& prop);
  Value setAttachment(const std::string& slot, const std::optional<std::string>& attachment, const Value& prop);
  // Hangs a skeleton object made elsewhere in the slot's current attachment: it is drawn in the
  // slot's place, moves with the slot's bone and goes into and out of the layer with this one.
  // The caller keeps it and still plays its animations. False (logged) when the slot has no
  // attachment, the skeleton is this one, or it has no drawing.
  bool setAttachment(const std::string& slot, const std::shared_ptr<SpineObject>& skeleton);
  // The slot's colour handle, the same one for every call; null for a slot the skeleton lacks
  // (or a skeleton without data).
  SlotActionPtr getSlotAction(const std::string& slot);
  platform::gfx::PropPtr getAttachmentProp(const std::string& slot, const std::optional<std::string>& attachment = std::nullopt);
  NativeAttachmentPtr getInternalAttachment(const std::string& slot,
                                            const std::optional<std::string>& attachment = std::nullopt,
                                            bool onlyActive = false);
  ::spine::AttachmentPtr getAttachment(const std::string& slot,
                                       const std::optional<std::string>& attachment = std::nullopt);
  void setShader(const platform::gfx::ShaderPtr& shader);
  void setScissorRect(const platform::gfx::ScissorRectPtr& rect);
  bool hasAnimation(const std::string& key) const;
  void setSkin(const std::string& skin);
  int bestTrack(const std::string& key) const;
  // Whether the mapping of `key` names at least one animation that the skeleton has.
  bool canPlay(const std::string& key) const;
  // The parent transform of the drawing.
  void setParent(const platform::gfx::TransformPtr& parent) { root()->setParent(parent); }
  platform::gfx::TransformPtr getParent() const { return root()->getParent(); }
  void setLoc(double x, double y) { root()->setLoc(x, y); }

  void finishAnimation(int track = 1) { finishTrack(track); }

  // Slot touches (SpineObjectTouches.cpp). Registrations per touch type, slot and attachment;
  // a callback's nil or true result counts as handled. A handled release fires "touch_slot".
  // onTouch forms: (slot, callback): positive callbacks for down, move and cancel, `callback` for
  // up; (slot, attachmentName, callback): the same for that attachment; (slot, touchType,
  // callback); (slot, attachmentName, touchType, callback).
  SpineObject& onTouch(const std::string& slot, const Value& a, const Value& b = {}, const Value& c = {});
  SpineObject& clearTouch(const std::string& slot, const Value& a = {}, const Value& b = {});
  bool isActiveAttachment(const NativeAttachmentPtr& attachment);
  bool isPointInAttachment(const NativeAttachmentPtr& attachment, double x, double y);
  bool hasTouchableOnPoint(double x, double y);
  bool onTouchEnter(const TouchPtr& touch);
  bool onTouchMove(const TouchPtr& touch);
  bool onMouseMove(const TouchPtr& touch);
  bool onTouchCancel(const TouchPtr& touch);
  bool onTouchRelease(const TouchPtr& touch);
  bool handleTouch(const TouchPtr& touch);
  SpineObject& lock(bool flag);
  bool isLocked() const { return _lock.truthy(); }
  // Advances the running press actions.
  void update(double deltaTime);
  void addActiveAction(const ObjectPtr& action);
  void removeActiveAction(const ObjectPtr& action);
  // Builds the press actions of settings.touch (a map slot -> entry, or a list of entries).
  void setupPressActions();
  // Text slots (SpineObjectTextSlots.cpp): slots named "_text_" + tag + options draw a text box
  // (with its shadow and debug box) in a container layer that overrides the slot's attachment.
  struct TextSlotName {
    std::string tag;
    std::optional<std::array<double, 3>> shadow;  // outline width, x offset, downward offset
    platform::gfx::Color shadowColor{0, 0, 0, 1};
    std::optional<double> fontSize, lineSpacing;
    std::optional<std::string> align, font;
  };
  // What every text slot's name begins with.
  static constexpr std::string_view TEXT_SLOT_PREFIX = "_text_";
  // Nothing for a name that is no text slot.
  static std::optional<TextSlotName> parseTextSlotName(const std::string& name);
  static bool _isUsableTextboxString(const Value& value);
  platform::gfx::PropPtr _slotProcessor(NativeSkeleton& skeleton, const std::string& name, const Value& attachment);
  platform::gfx::TextBoxPtr setString(const std::string& tag, const Value& text);
  platform::gfx::TextBoxPtr getTextbox(const std::string& tag) const;
  ObjectPtr getTextEntryController(const std::string& tag) const;
  platform::gfx::ActionPtr spool(const std::string& tag, double speed);
  void revealTextBox(const std::string& tag);
  bool isTextRevealed(const std::string& tag) const;
  void clearSpoolActions() { _spoolActions = Value(); }

  // The touch's point in the world space of the object's layer.
  std::optional<platform::gfx::Vec2> layerPoint(const TouchPtr& touch) const;
  // The nested skeleton objects made for overrides.
  const std::map<NativeAttachment*, std::shared_ptr<SpineObject>>& nestedObjects() const { return nestedObjects_; }

 protected:
  // The prop factory hands the object out as a plain object: the object model's destroy is
  // this destroy too.
  void onDestroy() override { destroy(); }

 private:
  // show() without its closing pose; false when there was no layer to show in.
  bool insertShown(const platform::gfx::LayerPtr& layer);
  // setSkin() without its closing pose; true.
  bool switchSkin(const std::string& skin);
  void playMapping(const Value& mapping, int track, bool loop);
  void playRecord(const Value& record, int track, bool loop);
  void onComplete(int track, int count);
  void completeDestroy();
  Value mappingOf(const std::string& key) const;
  struct TrackCallback {
    bool once = false;
    SequenceCallback fn;
  };
  std::map<int, TrackCallback> _callbacks;
  std::map<int, int> _callbackLoops;
  std::map<NativeAttachment*, Value> _internalAttachments;
  std::map<NativeAttachment*, platform::gfx::PropPtr> overrideProps_;
  std::map<NativeAttachment*, std::shared_ptr<SpineObject>> nestedObjects_;
  std::map<std::string, SlotActionPtr> slotActions_;
  // The layers that hold the text slots' boxes, with the attachment objects they stand in for.
  std::vector<std::pair<NativeAttachmentPtr, platform::gfx::LayerPtr>> textContainers_;
  void releaseTextContainers();
  platform::gfx::ScissorRectPtr _scissorRect;
  platform::gfx::ShaderPtr objectShader_;
  std::vector<platform::gfx::PropPtr> extra_;
  // One logger per class: every logger asked for is kept by the logging service for good.
  static inline LoggerHandle log_{"kelmora.spine.SpineObject"};
};
using SpineObjectPtr = std::shared_ptr<SpineObject>;

}  // namespace kelmora::spine
