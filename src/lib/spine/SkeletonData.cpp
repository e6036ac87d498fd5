/*
 * Finds the parts of a skeleton's setup data by name, keeps a skin's attachments, and reads colour
 * text. A skin holds its attachments in one list in the order added, with per-slot lists of places
 * into that list beside it, so a lookup compares only the names of one slot. Adding goes through
 * the same search as getting, which keeps each (slot, key) pair single. The searches by name scan
 * from the front, so the first of two equal names is the one found.
 */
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
// Value of the i-th digit pair. The whole pair becomes 255 when either digit is bad or the text
// ends before it: "ff8000" gives 255, 128, 0 and, with no fourth pair, alpha 255.
double pair(std::string_view hex, std::size_t i) {
  if (hex.size() < i * 2 + 2) return 255;
  int hi = hexDigit(hex[i * 2]);
  int lo = hexDigit(hex[i * 2 + 1]);
  if (hi < 0 || lo < 0) return 255;
  return hi * 16 + lo;
}
}  // namespace

Rgba parseColor(std::string_view hex) { return Rgba{pair(hex, 0), pair(hex, 1), pair(hex, 2), pair(hex, 3)}; }

const std::vector<std::size_t>* Skin::listed(int slotIndex) const {
  if (slotIndex < 0 || static_cast<std::size_t>(slotIndex) >= bySlot_.size()) return nullptr;
  return &bySlot_[static_cast<std::size_t>(slotIndex)];
}

std::size_t Skin::find(int slotIndex, std::string_view name) const {
  if (const auto* places = listed(slotIndex)) {
    for (std::size_t at : *places) {
      if (entries_[at].name == name) return at;
    }
    return npos;
  }
  // An index in the listed range that has no list yet has no entries, so the scan of unlisted_ is
  // left to negative indices and those from 4096 up.
  if (slotIndex >= 0 && slotIndex < kMaxListedSlot) return npos;
  for (std::size_t at : unlisted_) {
    if (entries_[at].slotIndex == slotIndex && entries_[at].name == name) return at;
  }
  return npos;
}

void Skin::addAttachment(int slotIndex, const std::string& name, AttachmentPtr attachment) {
  const std::size_t at = find(slotIndex, name);
  if (at != npos) {
    entries_[at].attachment = std::move(attachment);
    return;
  }
  // The index the new entry is about to get. Entries are not removed or reordered, so the stored
  // places stay right.
  const std::size_t place = entries_.size();
  entries_.push_back(Entry{slotIndex, name, std::move(attachment)});
  if (slotIndex >= 0 && slotIndex < kMaxListedSlot) {
    // Grows only as far as the highest slot used: slot 5 as the first one makes six lists, five of
    // them empty.
    if (static_cast<std::size_t>(slotIndex) >= bySlot_.size()) bySlot_.resize(static_cast<std::size_t>(slotIndex) + 1);
    bySlot_[static_cast<std::size_t>(slotIndex)].push_back(place);
  } else {
    unlisted_.push_back(place);
  }
}

AttachmentPtr Skin::getAttachment(int slotIndex, std::string_view name) const {
  // Every slot of every skeleton made asks for its setup attachment: a slot lists a few names.
  const std::size_t at = find(slotIndex, name);
  return at == npos ? nullptr : entries_[at].attachment;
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
