#pragma once
// A posed instance of a skeleton's setup data: bones with local and world transforms and slots
// with their colour and shown attachment, in the setup data's order.
//
// The pose changes only through setToBindPose, the timelines (Animation.h), setSkin and
// setAttachment; world transforms follow at the next updateBones / updateWorldTransform.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/spine/Error.h"
#include "lib/spine/SkeletonData.h"

namespace kelmora::spine {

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

  // Parents must be updated first. The flips mirror a root's position and the matrix.
  void updateWorldTransform(bool flipX, bool flipY);
  void setToBindPose();
};

class Slot {
 public:
  Slot(const SlotData& data, Skeleton& skeleton, Bone& bone);

  const SlotData& data;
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
  void setAttachmentTime(double time);
  double getAttachmentTime() const;

 private:
  bool dirty_ = false;
};

class Skeleton {
 public:
  // Null (with "skeletonData cannot be nil") without data.
  static std::shared_ptr<Skeleton> create(SkeletonDataPtr data, Error* err = nullptr);
  explicit Skeleton(SkeletonDataPtr data);
  virtual ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  SkeletonDataPtr data;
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

  // World transform of every bone, in order.
  void updateBones();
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
  // The first slot of that name shows getAttachment(...); a name the skin lacks hides it.
  bool setAttachment(std::string_view slotName, std::string_view attachmentName, Error* err = nullptr);
  void update(double delta) { time += delta; }

  // Called when a slot stops showing `attachment` for another one; the drawn skeleton hides
  // that attachment's prop.
  virtual void attachmentReplaced(const RegionAttachment& attachment);

 private:
  Bone* boneOf(const BoneData* boneData) const;
};
using SkeletonPtr = std::shared_ptr<Skeleton>;

}  // namespace kelmora::spine
