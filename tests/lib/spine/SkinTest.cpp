#include <gtest/gtest.h>

#include "lib/spine/SkeletonData.h"

using namespace ::spine;

namespace {

AttachmentPtr region(const std::string& name) { return std::make_shared<RegionAttachment>(name); }

// A skin finds an attachment by slot and key: the same key on two slots, slots far apart or
// negative, and keys that only share a prefix are all told apart; a key added again replaces the
// first in place.
TEST(Skin, FindsAttachmentsBySlotAndKey) {
  Skin skin("s");
  const auto onZero = region("zero-badge"), onOne = region("one-badge"), far = region("far"), below = region("below"),
             longer = region("badge-long"), replaced = region("first"), replacement = region("second");
  skin.addAttachment(0, "badge", onZero);
  skin.addAttachment(1, "badge", onOne);
  skin.addAttachment(100000, "badge", far);
  skin.addAttachment(-1, "badge", below);
  skin.addAttachment(0, "badge_long", longer);
  skin.addAttachment(3, "icon", replaced);
  skin.addAttachment(3, "icon", replacement);

  struct Case {
    int slot;
    const char* key;
    AttachmentPtr want;
  };
  const Case cases[] = {
      {0, "badge", onZero},      {1, "badge", onOne},   {100000, "badge", far}, {-1, "badge", below},
      {0, "badge_long", longer}, {0, "badg", nullptr},  {2, "badge", nullptr},  {-2, "badge", nullptr},
      {99999, "badge", nullptr}, {3, "icon", replacement}, {1, "badge_long", nullptr}, {4, "", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(skin.getAttachment(c.slot, c.key), c.want) << c.slot << " " << c.key;
  }
  // The replacement keeps the first one's place in the reading order.
  ASSERT_EQ(skin.entries().size(), 6u);
  EXPECT_EQ(skin.entries()[5].attachment, replacement);
  EXPECT_EQ(skin.findNamesForSlot(0), (std::vector<std::string>{"badge", "badge_long"}));
}

}  // namespace
