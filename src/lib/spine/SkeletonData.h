#pragma once
// The setup data of one skeleton file: bones, slots, skins with their region attachments, and
// the animations (Animation.h). A reader (SkeletonJson) builds it anew on every read; a posed
// Skeleton is made from it, and its animations' value caches belong to it.
//
// Conventions of the whole runtime: lengths and positions are in skeleton units times the
// reader's scale; angles in degrees, counter-clockwise in the skeleton's y-up space; colours are
// red, green, blue, alpha from 0 to 255. Bone and slot indices are 0-based positions in the
// setup data's lists (a posed Skeleton keeps the same order), and -1 means "none".

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/spine/Error.h"

namespace spine {

class Animation;
class AttachmentLoader;

struct BoneData {
  std::string name;
  const BoneData* parent = nullptr;  // none for a root; always earlier in the bone list
  double length = 0;
  double x = 0, y = 0;  // position in the parent's space
  double rotation = 0;
  double scaleX = 1, scaleY = 1;
  bool inheritScale = true;
  bool inheritRotation = true;

  BoneData(std::string name_, const BoneData* parent_) : name(std::move(name_)), parent(parent_) {}
};

struct SlotData {
  std::string name;
  const BoneData* boneData;
  double r = 255, g = 255, b = 255, a = 255;
  bool additive = false;  // attachments drawn with additive blending
  std::optional<std::string> attachmentName;  // setup attachment

  SlotData(std::string name_, const BoneData* boneData_) : name(std::move(name_)), boneData(boneData_) {}
  void setColor(double r_, double g_, double b_, double a_) { r = r_; g = g_; b = b_; a = a_; }
};

// The only attachment kind: an image centred at (x, y) of its bone.
struct RegionAttachment {
  std::string name;  // the image name; the builder shows the file name + ".png"
  double x = 0, y = 0, rotation = 0;
  double scaleX = 1, scaleY = 1;
  double width = 0, height = 0;
  std::optional<std::string> color;  // colour text; sets the slot's colour when put on

  explicit RegionAttachment(std::string name_) : name(std::move(name_)) {}

  // name + ".png", made once: every skeleton of the data draws its attachments by that file.
  const std::string& imageFile() const {
    if (imageFile_.size() != name.size() + 4 || imageFile_.compare(0, name.size(), name) != 0) imageFile_ = name + ".png";
    return imageFile_;
  }

 private:
  mutable std::string imageFile_;
};
using AttachmentPtr = std::shared_ptr<RegionAttachment>;

// A colour text of eight hex digits, read as red, green, blue, alpha pairs (0 to 255). Missing or
// non-hex pairs read as 255, so a short text still gives a colour.
struct Rgba {
  double r = 255, g = 255, b = 255, a = 255;
};
Rgba parseColor(std::string_view hex);

class Skin {
 public:
  struct Entry {
    int slotIndex;
    std::string name;  // the key the skin lists it under (may differ from attachment->name)
    AttachmentPtr attachment;
  };

  explicit Skin(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // A second attachment under the same (slot, key) replaces the first in place.
  void addAttachment(int slotIndex, const std::string& name, AttachmentPtr attachment);
  AttachmentPtr getAttachment(int slotIndex, std::string_view name) const;
  std::vector<std::string> findNamesForSlot(int slotIndex) const;
  std::vector<AttachmentPtr> findAttachmentsForSlot(int slotIndex) const;
  // In the order first added.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Slots past this (or negative) are listed apart rather than given a list each.
  static constexpr int kMaxListedSlot = 4096;
  // The entries of one slot, by place in entries_; null for a slot listed apart.
  const std::vector<std::size_t>* listed(int slotIndex) const;
  std::size_t find(int slotIndex, std::string_view name) const;
  std::string name_;
  std::vector<Entry> entries_;
  // Per slot index, the places of its entries in entries_ (lookups compare names, no keys spelt).
  std::vector<std::vector<std::size_t>> bySlot_;
  std::vector<std::size_t> unlisted_;
};
using SkinPtr = std::shared_ptr<Skin>;

class SkeletonData {
 public:
  // Null (with "attachmentLoader cannot be nil") without a loader.
  static std::shared_ptr<SkeletonData> create(std::shared_ptr<AttachmentLoader> loader, Error* err = nullptr);
  explicit SkeletonData(std::shared_ptr<AttachmentLoader> loader);
  ~SkeletonData();

  std::shared_ptr<AttachmentLoader> attachmentLoader;
  std::vector<std::unique_ptr<BoneData>> bones;  // file order; parents first
  std::vector<std::unique_ptr<SlotData>> slots;  // file order = setup draw order
  std::vector<SkinPtr> skins;                    // reading order
  SkinPtr defaultSkin;  // "default", else the first skin read
  std::vector<std::shared_ptr<Animation>> animations;

  BoneData* findBone(std::string_view name) const;
  int findBoneIndex(std::string_view name) const;
  SlotData* findSlot(std::string_view name) const;
  int findSlotIndex(std::string_view name) const;
  SkinPtr findSkin(std::string_view name) const;
  std::shared_ptr<Animation> findAnimation(std::string_view name) const;
};
using SkeletonDataPtr = std::shared_ptr<SkeletonData>;

}  // namespace spine
