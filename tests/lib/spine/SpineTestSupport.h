#pragma once
// Skeletons for the runtime's tests: setup data read from inline JSON under names of their own,
// and a loader whose images are plain coloured quads of the attachment's size.

#include <string>
#include <vector>

#include "lib/spine/AttachmentLoader.h"
#include "lib/spine/Skeleton.h"
#include "lib/spine/SkeletonJson.h"
#include "platform/gfx/Deck.h"

namespace spine::test {

class QuadLoader : public AttachmentLoader {
 public:
  // Names of the attachments asked for, in order.
  std::vector<std::string> made;
  // Attachment names that get no image (nothing, or FAILED when `failMarked`).
  std::vector<std::string> refuse;
  bool failMarked = false;
  // Attachment names that become text boxes (flagged isTextbox).
  std::vector<std::string> texts;

  AttachmentImage createImage(const AttachmentPtr& att, Slot& slot, Skeleton& skeleton) override {
    made.push_back(att->name);
    for (const auto& r : refuse) {
      if (r == att->name) return failMarked ? AttachmentImage::FAILED() : AttachmentImage{};
    }
    auto deck = std::make_shared<kelmora::platform::gfx::QuadDeck>();
    deck->setRect(-att->width / 2, att->height / 2, att->width / 2, -att->height / 2);
    auto p = std::make_shared<kelmora::platform::gfx::Prop>();
    p->setDeck(deck);
    p->fields().set("slotName", slot.name());
    for (const auto& t : texts) {
      if (t == att->name) p->fields().set("isTextbox", true);
    }
    skeleton.props.push_back(p);
    skeleton.propsBySlot[slot.name()] = p;
    return AttachmentImage{p};
  }
};

inline SkeletonDataPtr readInline(const std::string& text, AttachmentLoaderPtr loader = nullptr, double scale = 1) {
  static int n = 0;
  SkeletonJson reader(std::move(loader));
  reader.scale = scale;
  Error err;
  auto data = reader.readSkeletonData("inline/test-" + std::to_string(++n) + ".json", text, &err);
  EXPECT_TRUE(data) << err.message;
  return data;
}

inline SkeletonPtr posed(const SkeletonDataPtr& data) {
  auto s = Skeleton::create(data);
  if (s) s->setToBindPose();
  return s;
}

}  // namespace spine::test
