#include "lib/spine/SkeletonData.h"

#include "lib/spine/Animation.h"
#include "lib/spine/AttachmentLoader.h"

namespace spine {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
double pair(std::string_view hex, std::size_t i) {
  if (hex.size() < i * 2 + 2) return 255;
  int hi = hexDigit(hex[i * 2]);
  int lo = hexDigit(hex[i * 2 + 1]);
  if (hi < 0 || lo < 0) return 255;
  return hi * 16 + lo;
}
}  // namespace

Rgba parseColor(std::string_view hex) { return Rgba{pair(hex, 0), pair(hex, 1), pair(hex, 2), pair(hex, 3)}; }

namespace {
void spellKey(std::string& k, int slotIndex, std::string_view name) {
  k.clear();
  k += std::to_string(slotIndex);
  k += ':';
  k += name;
}
}  // namespace

std::string Skin::key(int slotIndex, std::string_view name) {
  std::string k;
  spellKey(k, slotIndex, name);
  return k;
}

void Skin::addAttachment(int slotIndex, const std::string& name, AttachmentPtr attachment) {
  std::string k = key(slotIndex, name);
  auto it = index_.find(k);
  if (it != index_.end()) {
    entries_[it->second].attachment = std::move(attachment);
    return;
  }
  index_.emplace(std::move(k), entries_.size());
  entries_.push_back(Entry{slotIndex, name, std::move(attachment)});
}

AttachmentPtr Skin::getAttachment(int slotIndex, std::string_view name) const {
  // Every slot of every skeleton made asks for its setup attachment: the key is spelt in a buffer
  // kept for the next lookup rather than in a new string.
  thread_local std::string k;
  spellKey(k, slotIndex, name);
  auto it = index_.find(k);
  return it == index_.end() ? nullptr : entries_[it->second].attachment;
}

std::vector<std::string> Skin::findNamesForSlot(int slotIndex) const {
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    if (e.slotIndex == slotIndex) out.push_back(e.name);
  }
  return out;
}

std::vector<AttachmentPtr> Skin::findAttachmentsForSlot(int slotIndex) const {
  std::vector<AttachmentPtr> out;
  for (const auto& e : entries_) {
    if (e.slotIndex == slotIndex) out.push_back(e.attachment);
  }
  return out;
}

std::shared_ptr<SkeletonData> SkeletonData::create(std::shared_ptr<AttachmentLoader> loader, Error* err) {
  if (!loader) {
    fail(err, "attachmentLoader cannot be nil");
    return nullptr;
  }
  return std::make_shared<SkeletonData>(std::move(loader));
}

SkeletonData::SkeletonData(std::shared_ptr<AttachmentLoader> loader) : attachmentLoader(std::move(loader)) {}
SkeletonData::~SkeletonData() = default;

BoneData* SkeletonData::findBone(std::string_view name) const {
  for (const auto& b : bones) {
    if (b->name == name) return b.get();
  }
  return nullptr;
}

int SkeletonData::findBoneIndex(std::string_view name) const {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

SlotData* SkeletonData::findSlot(std::string_view name) const {
  for (const auto& s : slots) {
    if (s->name == name) return s.get();
  }
  return nullptr;
}

int SkeletonData::findSlotIndex(std::string_view name) const {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

SkinPtr SkeletonData::findSkin(std::string_view name) const {
  for (const auto& s : skins) {
    if (s->name() == name) return s;
  }
  return nullptr;
}

std::shared_ptr<Animation> SkeletonData::findAnimation(std::string_view name) const {
  for (const auto& a : animations) {
    if (a->name == name) return a;
  }
  return nullptr;
}

}  // namespace spine
