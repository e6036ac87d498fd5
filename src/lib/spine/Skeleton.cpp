#include "lib/spine/Skeleton.h"

#include <cmath>
#include <numbers>

namespace kelmora::spine {

void Bone::updateWorldTransform(bool flipX, bool flipY) {
  if (parent) {
    worldX = x * parent->m00 + y * parent->m01 + parent->worldX;
    worldY = x * parent->m10 + y * parent->m11 + parent->worldY;
    if (data.inheritScale) {
      worldScaleX = parent->worldScaleX * scaleX;
      worldScaleY = parent->worldScaleY * scaleY;
    } else {
      worldScaleX = scaleX;
      worldScaleY = scaleY;
    }
    worldRotation = data.inheritRotation ? parent->worldRotation + rotation : rotation;
  } else {
    worldX = flipX ? -x : x;
    worldY = flipY ? -y : y;
    worldScaleX = scaleX;
    worldScaleY = scaleY;
    worldRotation = rotation;
  }
  double radians = worldRotation * std::numbers::pi / 180.0;
  double c = std::cos(radians);
  double s = std::sin(radians);
  m00 = c * worldScaleX;
  m10 = s * worldScaleX;
  m01 = -s * worldScaleY;
  m11 = c * worldScaleY;
  if (flipX) {
    m00 = -m00;
    m01 = -m01;
  }
  if (flipY) {
    m10 = -m10;
    m11 = -m11;
  }
}

void Bone::setToBindPose() {
  x = data.x;
  y = data.y;
  rotation = data.rotation;
  scaleX = data.scaleX;
  scaleY = data.scaleY;
}

Slot::Slot(const SlotData& data_, Skeleton& skeleton_, Bone& bone_) : data(data_), skeleton(skeleton_), bone(bone_) {
  setToBindPose();
}

void Slot::setAttachment(AttachmentPtr next) {
  if (attachment && attachment != next) skeleton.attachmentReplaced(*attachment);
  if (attachment && attachment->color) setColor(255, 255, 255, 255);
  if (next && next->color) {
    Rgba c = parseColor(*next->color);
    setColor(c.r, c.g, c.b, c.a);
  }
  attachment = std::move(next);
  attachmentTime = skeleton.time;
  dirty_ = true;
}

void Slot::setToBindPose() {
  setColor(data.r, data.g, data.b, data.a);
  AttachmentPtr setup;
  if (data.attachmentName) setup = skeleton.getAttachment(data.name, *data.attachmentName);
  setAttachment(std::move(setup));
}

void Slot::setAttachmentTime(double t) { attachmentTime = skeleton.time - t; }
double Slot::getAttachmentTime() const { return skeleton.time - attachmentTime; }

std::shared_ptr<Skeleton> Skeleton::create(SkeletonDataPtr data, Error* err) {
  if (!data) {
    fail(err, "skeletonData cannot be nil");
    return nullptr;
  }
  return std::make_shared<Skeleton>(std::move(data));
}

Skeleton::Skeleton(SkeletonDataPtr data_) : data(std::move(data_)) {
  bones.reserve(data->bones.size());
  for (const auto& bd : data->bones) {
    bones.push_back(std::make_unique<Bone>(*bd, boneOf(bd->parent)));
  }
  // Slots take their setup colour and attachment at once, so they need the slot list as it grows.
  slots.reserve(data->slots.size());
  for (const auto& sd : data->slots) {
    slots.push_back(std::make_unique<Slot>(*sd, *this, *boneOf(sd->boneData)));
    drawOrder.push_back(slots.back().get());
  }
}

Skeleton::~Skeleton() = default;

Bone* Skeleton::boneOf(const BoneData* boneData) const {
  for (const auto& b : bones) {
    if (&b->data == boneData) return b.get();
  }
  return nullptr;
}

void Skeleton::updateBones() {
  for (auto& b : bones) b->updateWorldTransform(flipX, flipY);
}

void Skeleton::setToBindPose() {
  setBonesToBindPose();
  setSlotsToBindPose();
}

void Skeleton::setBonesToBindPose() {
  for (auto& b : bones) b->setToBindPose();
}

void Skeleton::setSlotsToBindPose() {
  for (auto& s : slots) s->setToBindPose();
}

Slot* Skeleton::findSlot(std::string_view slotName) const {
  for (const auto& s : slots) {
    if (s->name() == slotName) return s.get();
  }
  return nullptr;
}

Bone* Skeleton::findBone(std::string_view boneName) const {
  for (const auto& b : bones) {
    if (b->data.name == boneName) return b.get();
  }
  return nullptr;
}

bool Skeleton::setSkin(std::optional<std::string_view> skinName, bool, Error* err) {
  if (!skinName) {
    skin = nullptr;
    return true;
  }
  SkinPtr next = *skinName == "default" ? data->defaultSkin : data->findSkin(*skinName);
  if (!next) return fail(err, "Skin not found: " + std::string(*skinName));
  for (const auto& e : next->entries()) {
    if (e.slotIndex < 0 || static_cast<std::size_t>(e.slotIndex) >= slots.size()) continue;
    slots[static_cast<std::size_t>(e.slotIndex)]->setAttachment(e.attachment);
  }
  skin = std::move(next);
  return true;
}

AttachmentPtr Skeleton::getAttachment(std::string_view slotName, std::string_view attachmentName, Error* err) const {
  int index = data->findSlotIndex(slotName);
  if (index < 0) {
    fail(err, "Slot not found: " + std::string(slotName));
    return nullptr;
  }
  if (skin) return skin->getAttachment(index, attachmentName);
  if (data->defaultSkin) return data->defaultSkin->getAttachment(index, attachmentName);
  return nullptr;
}

bool Skeleton::setAttachment(std::string_view slotName, std::string_view attachmentName, Error* err) {
  Error local;
  AttachmentPtr found = getAttachment(slotName, attachmentName, &local);
  if (local.failed()) return fail(err, local.message);
  findSlot(slotName)->setAttachment(std::move(found));
  return true;
}

void Skeleton::attachmentReplaced(const RegionAttachment&) {}

}  // namespace kelmora::spine
