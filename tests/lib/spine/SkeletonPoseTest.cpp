/*
 * Checks the pose of a skeleton without drawing it: world transforms of bones, slot colours and
 * attachments, and skin changes. Helpers read the data, create a skeleton and put it in its bind
 * pose before a test changes anything. World values are worked out by updateBones, so each change
 * to a flip or a local value needs another call before they are read.
 */
#include <gtest/gtest.h>

#include "lib/spine/Skeleton.h"
#include "lib/spine/SkeletonJson.h"

using namespace ::spine;

namespace {

SkeletonPtr hero() {
  SkeletonJson reader;
  Error err;
  auto data = reader.readSkeletonDataFile("tests/lib/spine/data/hero.json", "", &err);
  // gtest's ASSERT macros return without a value and cannot be used in a function that returns
  // one, hence EXPECT.
  EXPECT_TRUE(data) << err.message;
  auto s = Skeleton::create(data);
  s->setToBindPose();
  return s;
}

SkeletonPtr inlineSkeleton(const std::string& text) {
  static int n = 0;
  SkeletonJson reader;
  // Decoded documents are cached by name, so each text needs a new name or an earlier skeleton
  // would come back.
  auto data = reader.readSkeletonData("inline/pose-" + std::to_string(++n) + ".json", text);
  EXPECT_TRUE(data);
  auto s = Skeleton::create(data);
  s->setToBindPose();
  return s;
}

}  // namespace

TEST(SkeletonPose, RootPositionFollowsTheFlips) {
  auto s = inlineSkeleton(R"({"bones":[{"name":"root","x":10,"y":20}]})");
  struct Case {
    bool flipX, flipY;
    // flipX negates world x and flipY negates world y, each on its own: (10, 20) with both set
    // becomes (-10, -20).
    double worldX, worldY;
  } cases[] = {{false, true, 10, -20}, {false, false, 10, 20}, {true, true, -10, -20}};
  for (const auto& c : cases) {
    s->flipX = c.flipX;
    s->flipY = c.flipY;
    s->updateBones();
    EXPECT_DOUBLE_EQ(s->bones[0]->worldX, c.worldX);
    EXPECT_DOUBLE_EQ(s->bones[0]->worldY, c.worldY);
  }
}

TEST(SkeletonPose, ChildFollowsRotatedAndFlippedParent) {
  auto s = inlineSkeleton(R"({"bones":[{"name":"root","rotation":90},{"name":"c","parent":"root","x":10}]})");
  s->flipY = true;
  s->updateBones();
  Bone& c = *s->bones[1];
  // The root's quarter turn carries the child's (10, 0) to (0, 10), and flipY makes that (0, -10).
  // The cosine of 90 degrees is not exactly 0 in floating point, so a tolerance is needed.
  EXPECT_NEAR(c.worldX, 0, 1e-9);
  EXPECT_NEAR(c.worldY, -10, 1e-9);  // shown at (0, 10): the view negates world y
  EXPECT_DOUBLE_EQ(c.worldRotation, 90);
  s->flipY = false;
  s->updateBones();
  EXPECT_NEAR(c.worldY, 10, 1e-9);
}

TEST(SkeletonPose, InheritanceOfScaleAndRotation) {
  auto s = hero();
  s->updateBones();
  Bone* body = s->findBone("body");
  Bone* arm = s->findBone("arm");
  Bone* head = s->findBone("head");
  body->scaleX = 3;
  s->updateBones();
  // The arm keeps its own 2 where inheriting would give 2 * 3 = 6.
  EXPECT_DOUBLE_EQ(arm->worldScaleX, 2);  // inheritScale off
  EXPECT_DOUBLE_EQ(head->worldScaleX, 3);
  EXPECT_DOUBLE_EQ(arm->worldRotation, 90);
  EXPECT_DOUBLE_EQ(head->worldRotation, 0);  // inheritRotation off
  // World x of a child = x * m00 + y * m01 + parent world x (body rotated 90: along +y).
  EXPECT_NEAR(arm->worldX, 10, 1e-9);
  // Switching off inheritScale does not protect the position: the arm's x of 30 is still stretched
  // by the body's 3, giving 20 + 90 = 110.
  EXPECT_NEAR(arm->worldY, 20 + 30 * 3, 1e-9);
}

TEST(SkeletonPose, SetupPoseTakesSlotColoursAndAttachments) {
  auto s = hero();
  Slot* arm = s->findSlot("arm");
  EXPECT_DOUBLE_EQ(arm->g, 128);
  ASSERT_TRUE(arm->attachment);
  EXPECT_EQ(arm->attachment->name, "arm_plain");
  EXPECT_FALSE(s->findSlot("hat")->attachment);
  EXPECT_TRUE(arm->isDirty());
  // Cleared first, so that the flag seen below can only come from the changes that follow.
  arm->cleanDirty();
  arm->setColor(1, 2, 3, 4);
  s->setSlotsToBindPose();
  EXPECT_DOUBLE_EQ(arm->a, 128);
  EXPECT_TRUE(arm->isDirty());
  EXPECT_EQ(s->drawOrder.front(), s->slots.front().get());
}

TEST(SkeletonPose, AttachmentColourIsTakenAndResetToWhite) {
  auto s = hero();
  Slot* head = s->findSlot("head");
  head->setColor(10, 20, 30, 40);
  // The attachment's own colour, ff0000ff, overwrites the slot's; "face" then brings the slot back
  // to white.
  ASSERT_TRUE(s->setAttachment("head", "face_red"));
  EXPECT_DOUBLE_EQ(head->r, 255);
  EXPECT_DOUBLE_EQ(head->g, 0);
  ASSERT_TRUE(s->setAttachment("head", "face"));
  EXPECT_DOUBLE_EQ(head->g, 255);
  EXPECT_DOUBLE_EQ(head->a, 255);
  // A name the skin lacks hides the slot.
  ASSERT_TRUE(s->setAttachment("head", "nothing"));
  EXPECT_FALSE(head->attachment);
}

TEST(SkeletonPose, SkinsAndTheirFailures) {
  auto s = hero();
  ASSERT_TRUE(s->setSkin("winter"));
  // The hat is empty in the bind pose, so the cap comes from the skin change itself. Removing the
  // skin later leaves it on.
  EXPECT_EQ(s->findSlot("hat")->attachment->name, "wool_cap");
  // The current skin is asked alone: what only the default skin holds is not found.
  EXPECT_FALSE(s->getAttachment("head", "face"));
  EXPECT_TRUE(s->getAttachment("hat", "cap"));
  ASSERT_TRUE(s->setSkin(std::nullopt));
  EXPECT_FALSE(s->skin);
  EXPECT_EQ(s->findSlot("hat")->attachment->name, "wool_cap");
  // With no skin set, lookups go to the default skin.
  EXPECT_EQ(s->getAttachment("head", "face")->name, "face");
  ASSERT_TRUE(s->setSkin("default"));
  EXPECT_EQ(s->skin, s->data->defaultSkin);

  Error err;
  EXPECT_FALSE(s->setSkin("summer", false, &err));
  EXPECT_EQ(err.message, "Skin not found: summer");
  // A failed change leaves the current skin in place.
  EXPECT_EQ(s->skin, s->data->defaultSkin);
  EXPECT_FALSE(s->setAttachment("tail", "x", &err));
  EXPECT_EQ(err.message, "Slot not found: tail");
  // The next failure has the same text, so the error is emptied to prove that getAttachment writes
  // it itself.
  err = {};
  EXPECT_FALSE(s->getAttachment("tail", "x", &err));
  EXPECT_EQ(err.message, "Slot not found: tail");
  EXPECT_FALSE(Skeleton::create(nullptr, &err));
  EXPECT_EQ(err.message, "skeletonData cannot be nil");
}

TEST(SkeletonPose, AttachmentImageFileFollowsItsName) {
  RegionAttachment att("arm");
  EXPECT_EQ(att.imageFile(), "arm.png");
  att.name = "leg";  // same length: the kept file must not be taken for the new name
  EXPECT_EQ(att.imageFile(), "leg.png");
  att.name = "shoulder";
  EXPECT_EQ(att.imageFile(), "shoulder.png");
}
