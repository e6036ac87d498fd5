#pragma once
// A posed instance of a skeleton's setup data: bones with local and world transforms and slots
// with their colour and shown attachment, in the setup data's order, shown with one scene-graph
// prop per attachment.
//
// The pose changes only through setToBindPose, the timelines (Animation.h), setSkin and
// setAttachment; world transforms follow at the next updateBones, and the props at the next
// updateWorldTransform.
//
// Drawing: every prop hangs from a bone proxy (a prop without a deck, never in a layer) that
// follows its bone, and every proxy from the root `prop`, so moving, scaling, hiding or
// colouring the root does so to the whole skeleton. A prop is made by the setup data's loader
// the first time its attachment shows, and stays; a replaced attachment's prop is hidden. Props
// are drawn at 2 * (draw-order position from 1) + `priority` when a base priority is set.
// The skeleton's y-up space shows the right way round with flipX off and flipY on.
//
// Fields the skeleton reads on an attachment prop (its fields() table), all optional:
//   isTextbox (placed through a second "text proxy", coloured without the root's colour),
//   colorOverride (the owner sets the colour: never recoloured or hidden for a clear slot),
//   sclOverride (the owner sets the scale), linkedProp (a prop whose "maskShader", a slot mask
//   shader, receives this attachment's size and bone scale), shadowProp (inserted and removed
//   with the prop), actions (touch type -> function(touch, cameFrom) giving true to claim the
//   touch) and slotName (the touch label and the "touch_slot" argument).
// Fields it sets: bone (the bone proxy) and, for text boxes, tbProxy.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/spine/Error.h"
#include "lib/spine/Graphics.h"
#include "lib/spine/Hooks.h"
#include "lib/spine/SkeletonData.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Shader.h"

namespace spine {

class Skeleton;

class Bone {
 public:
  Bone(const BoneData& data, Bone* parent) : data(data), parent(parent) {}

  const BoneData& data;
  Bone* parent;

  // Local pose (zero until setToBindPose).
  double x = 0, y = 0, rotation = 0, scaleX = 0, scaleY = 0;
  // World transform; the rows (m00 m01) and (m10 m11) give world x and world y.
  double worldX = 0, worldY = 0, worldRotation = 0, worldScaleX = 0, worldScaleY = 0;
  double m00 = 0, m01 = 0, m10 = 0, m11 = 0;
  // Bone overlay, made on the first debug pass.
  GraphicsPtr line, circle;

  // Parents must be updated first. The flips mirror a root's position and the matrix.
  void updateWorldTransform(bool flipX, bool flipY);
  void setToBindPose();
};

class Slot {
 public:
  Slot(const SlotData& data, Skeleton& skeleton, Bone& bone, int index);

  const SlotData& data;
  // The slot's place in the setup data (and in the skeleton's slots).
  const int index;
  Skeleton& skeleton;
  Bone& bone;
  const std::string& name() const { return data.name; }

  double r = 255, g = 255, b = 255, a = 255;
  AttachmentPtr attachment;
  double attachmentTime = 0;  // the skeleton clock at the last attachment change
  // Replaces red, green and blue of the prop's colour (the slot keeps its own).
  std::optional<std::array<double, 3>> colorChromaOverride;

  void setColor(double r_, double g_, double b_, double a_) { r = r_; g = g_; b = b_; a = a_; }
  // Hides the old attachment's prop, resets a colour the old attachment brought, takes the new
  // attachment's colour, and marks the slot dirty. Null hides the slot.
  void setAttachment(AttachmentPtr attachment);
  void setToBindPose();
  bool isDirty() const { return dirty_; }
  void cleanDirty() { dirty_ = false; }
  // Given to the attachment's prop at the next update after an attachment change.
  void setShader(kelmora::platform::gfx::ShaderPtr s) { shader_ = std::move(s); }
  const kelmora::platform::gfx::ShaderPtr& getShader() const { return shader_; }
  void setAttachmentTime(double time);
  double getAttachmentTime() const;

 private:
  bool dirty_ = false;
  kelmora::platform::gfx::ShaderPtr shader_;
};


class Skeleton {
 public:
  struct EVENTS {
    static constexpr const char* TouchedSlot = "touch_slot";
  };

  // Null (with "skeletonData cannot be nil") without data.
  static std::shared_ptr<Skeleton> create(SkeletonDataPtr data, Error* err = nullptr);
  explicit Skeleton(SkeletonDataPtr data);
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  SkeletonDataPtr data;
  // This skeleton's own image factory, for a runtime whose factory answers to one skeleton while
  // many share the data; none: the data's.
  std::shared_ptr<AttachmentLoader> loader;
  std::vector<std::unique_ptr<Bone>> bones;
  std::vector<std::unique_ptr<Slot>> slots;
  std::vector<Slot*> drawOrder;  // first drawn first; setup order
  SkinPtr skin;
  bool flipX = false;
  // True shows the skeleton as authored (y up); callers store the negation of a requested flip.
  bool flipY = false;
  bool animationCache = false;
  double cachePerSecond = 0;
  double time = 0;  // the skeleton clock

  // Drawing.
  kelmora::platform::gfx::PropPtr prop;  // the root; its fields may hold "actions" for the whole skeleton
  // Attachment -> the prop that shows it; null when no image could be made (skipped from then on).
  std::unordered_map<const RegionAttachment*, kelmora::platform::gfx::PropPtr> images;
  kelmora::platform::gfx::LayerPtr layer;
  std::optional<double> priority;  // base priority; none leaves priorities alone
  // Priority distance between draw-order positions (a skeleton drawn inside one slot of another
  // takes a fraction, so that it stays below the next slot).
  double priorityStep = 2;
  bool propagateTouch = true;
  // Keeps placing the props of fully transparent slots (while hidden), for owners that hit-test
  // invisible slots under their transform.
  bool placeHiddenSlots = false;
  bool debugBones = false;
  kelmora::platform::gfx::LayerPtr debugLayer;
  // Kept by whoever builds the skeleton (its loader's image factory fills them).
  std::vector<kelmora::platform::gfx::PropPtr> props;                            // in the order made
  std::unordered_map<std::string, kelmora::platform::gfx::PropPtr> propsBySlot;  // slot name -> prop
  std::unordered_map<std::string, kelmora::platform::gfx::PropPtr> textboxes;    // text tag -> text box
  std::string cacheKey;    // pool key of the builder ("file-scale"); empty: never pooled
  kelmora::Value options;  // the builder's options of the first build

  // World transform of every bone, in order.
  void updateBones();
  // Bones, then every shown attachment's prop: made when new, prioritised, placed and coloured.
  // Without dt everything is set at once; with dt (seconds, 0 included) the bone proxies'
  // location and scale and the image colours are eased linearly over dt, and the images'
  // placement too when dt > 0.
  void updateWorldTransform(std::optional<double> dt = std::nullopt);
  // Stores the base priority and runs updateWorldTransform(0).
  void setPriority(double base);
  // Inserts every made prop (with its shadow), then the root, and remembers the layer.
  void addToLayer(const kelmora::platform::gfx::LayerPtr& layer);
  // Removes every recorded image prop (with its shadow), then the root; keeps the layer.
  void removeFromLayer();
  // The bone proxy and text proxy of an attachment's prop (null until made).
  static kelmora::platform::gfx::PropPtr boneProxyOf(const kelmora::platform::gfx::PropPtr& image);

  // Touches: the first prop under the touch (in `props` order) that has actions takes it,
  // unless the tutorial's label filter (Hooks::canTouchLabel) refuses its slot (then the touch is
  // swallowed); a touch
  // on props without actions goes to the root's actions, or is claimed when propagateTouch is
  // off. A tap released on the prop it went down on runs the up action, and a true result tells
  // Hooks::touchedSlot the slot's name.
  bool handleTouch(TouchInput& touch, const kelmora::Value& cameFrom = kelmora::Value());
  // The skeleton's props under a window point, in `props` order; the list is reused by the next
  // lookup.
  const std::vector<kelmora::platform::gfx::PropPtr>& propsAtPoint(const kelmora::platform::gfx::Vec2& windowPoint);
  bool handlePropTouch(const kelmora::platform::gfx::PropPtr& prop, TouchInput& touch, const kelmora::Value& cameFrom);
  void setToBindPose();
  void setBonesToBindPose();
  void setSlotsToBindPose();
  Bone* getRootBone() const { return bones.empty() ? nullptr : bones.front().get(); }
  Slot* findSlot(std::string_view slotName) const;
  Bone* findBone(std::string_view boneName) const;

  // No name clears the current skin and changes no slot; "default" is the data's default skin.
  // The override flag has no effect. False with "Skin not found: NAME".
  bool setSkin(std::optional<std::string_view> skinName, bool override = false, Error* err = nullptr);
  // The current skin's attachment (without falling back to the default skin), or the default
  // skin's without a current skin. Null with "Slot not found: NAME" for an unknown slot.
  AttachmentPtr getAttachment(std::string_view slotName, std::string_view attachmentName, Error* err = nullptr) const;
  // The same for the slot at a place of the setup data.
  AttachmentPtr getAttachment(int slotIndex, std::string_view attachmentName) const;
  // The first slot of that name shows getAttachment(...); a name the skin lacks hides it.
  bool setAttachment(std::string_view slotName, std::string_view attachmentName, Error* err = nullptr);
  void update(double delta) { time += delta; }

  // Called when a slot stops showing `attachment` for another one: hides its prop.
  void attachmentReplaced(const RegionAttachment& attachment);

 private:
  Bone* boneOf(const BoneData* boneData) const;
  kelmora::platform::gfx::PropPtr imageFor(Slot& slot);
  // What placing reads of an image's fields, kept until the fields table is written again: every
  // visible figure places every slot each frame.
  struct ImageFields {
    kelmora::Value table;  // held, so a new table is never taken for this one
    std::uint64_t version = 0;
    bool colorOverride = false, isTextbox = false, sclOverride = false;
    kelmora::platform::gfx::PropPtr bone, linked, tbProxy, shadow;
  };
  const ImageFields& fieldsOf(const kelmora::platform::gfx::PropPtr& image);
  void place(Slot& slot, const kelmora::platform::gfx::PropPtr& image, const ImageFields& fields, std::optional<double> dt);
  void drawBones();
  std::vector<kelmora::platform::gfx::PropPtr> hits_;
  std::unordered_map<const kelmora::platform::gfx::Prop*, ImageFields> imageFields_;
};
using SkeletonPtr = std::shared_ptr<Skeleton>;

}  // namespace spine
