/*
 * Checks how skeleton JSON is read into bones, slots, skins and animations, from a data file and
 * from short inline documents. A reader takes its scale before the read, decodes the text under a
 * document name and builds new data from it. Decoded documents are kept by name across readers and
 * tests, so a reused name brings back the earlier document whatever text is passed. A failed read
 * gives no data and puts its reason in the error object.
 */
#include <gtest/gtest.h>

#include "lib/spine/Animation.h"
#include "lib/spine/SkeletonJson.h"

using namespace ::spine;

namespace {

const char* kHeroPath = "tests/lib/spine/data/hero.json";

// The document cache lives for the whole run, so every inline document gets a name of its own.
std::string uniqueName(const std::string& stem) {
  // One counter serves all stems, so names differ even between "doc" and "cached"; the first call
  // with "doc" might give "inline/doc-1.json".
  static int n = 0;
  return "inline/" + stem + "-" + std::to_string(++n) + ".json";
}

SkeletonDataPtr readInline(const std::string& text, Error* err = nullptr, double scale = 1) {
  SkeletonJson reader;
  // The scale has to be set before the read, because lengths and positions are multiplied while
  // the data is built.
  reader.scale = scale;
  return reader.readSkeletonData(uniqueName("doc"), text, err);
}

}  // namespace

// Expected values mirror hero.json, so a change to that data file has to be matched here and in
// the other tests that load it.
TEST(SkeletonJson, ReadsBonesSlotsSkinsAndAnimationsOfAFile) {
  SkeletonJson reader;
  Error err;
  auto data = reader.readSkeletonDataFile(kHeroPath, "", &err);
  ASSERT_TRUE(data) << err.message;

  ASSERT_EQ(data->bones.size(), 4u);
  EXPECT_EQ(data->bones[0]->parent, nullptr);
  // A parent is a plain pointer to a bone held by the same data object, so identity is compared,
  // not just the name.
  EXPECT_EQ(data->bones[1]->parent, data->bones[0].get());
  EXPECT_EQ(data->findBone("arm")->parent, data->findBone("body"));
  EXPECT_DOUBLE_EQ(data->findBone("body")->rotation, 90);
  EXPECT_DOUBLE_EQ(data->findBone("arm")->scaleX, 2);
  EXPECT_DOUBLE_EQ(data->findBone("arm")->scaleY, 1);
  EXPECT_FALSE(data->findBone("arm")->inheritScale);
  EXPECT_TRUE(data->findBone("arm")->inheritRotation);
  EXPECT_FALSE(data->findBone("head")->inheritRotation);
  EXPECT_EQ(data->findBoneIndex("head"), 3);
  // An unknown name gives -1, not an error.
  EXPECT_EQ(data->findBoneIndex("tail"), -1);

  ASSERT_EQ(data->slots.size(), 4u);
  const SlotData* arm = data->findSlot("arm");
  EXPECT_EQ(arm->boneData, data->findBone("arm"));
  // Colour channels run from 0 to 255 and not from 0 to 1: hex 80 is read as 128.
  EXPECT_DOUBLE_EQ(arm->r, 255);
  EXPECT_DOUBLE_EQ(arm->g, 128);
  EXPECT_DOUBLE_EQ(arm->b, 0);
  EXPECT_DOUBLE_EQ(arm->a, 128);
  EXPECT_DOUBLE_EQ(data->findSlot("body")->a, 255);
  EXPECT_TRUE(data->findSlot("head")->additive);
  EXPECT_FALSE(data->findSlot("body")->additive);
  EXPECT_EQ(data->findSlot("body")->attachmentName, "torso");
  // A slot without an attachment has no name at all, which is different from having an empty one.
  EXPECT_FALSE(data->findSlot("hat")->attachmentName.has_value());

  ASSERT_EQ(data->skins.size(), 2u);
  EXPECT_EQ(data->defaultSkin->name(), "default");
  // Listed under the key "arm", showing the image "arm_plain".
  auto armAtt = data->defaultSkin->getAttachment(data->findSlotIndex("arm"), "arm");
  ASSERT_TRUE(armAtt);
  EXPECT_EQ(armAtt->name, "arm_plain");
  // Lookup goes by slot index and the key in the skin; the image name "arm_plain" is no key, so it
  // finds nothing.
  EXPECT_FALSE(data->defaultSkin->getAttachment(data->findSlotIndex("arm"), "arm_plain"));
  auto torso = data->defaultSkin->getAttachment(0, "torso");
  EXPECT_DOUBLE_EQ(torso->x, 4);
  EXPECT_DOUBLE_EQ(torso->rotation, 10);
  EXPECT_EQ(data->defaultSkin->getAttachment(2, "face_red")->color, "ff0000ff");
  EXPECT_EQ(data->findSkin("winter")->getAttachment(3, "cap")->name, "wool_cap");

  ASSERT_EQ(data->animations.size(), 2u);
  EXPECT_EQ(data->animations[0]->name, "idle");
  EXPECT_DOUBLE_EQ(data->findAnimation("idle")->duration, 2);
  EXPECT_DOUBLE_EQ(data->findAnimation("wave")->duration, 0.5);
  // Bone timelines first, then slot timelines.
  auto idle = data->findAnimation("idle");
  ASSERT_EQ(idle->timelines.size(), 3u);
  // The list is held by base type, so the casts prove the order: rotate, then translate, then the
  // slot's colour.
  EXPECT_TRUE(dynamic_cast<RotateTimeline*>(idle->timelines[0].get()));
  EXPECT_TRUE(dynamic_cast<ColorTimeline*>(idle->timelines[2].get()));
}

TEST(SkeletonJson, ScaleAppliesToLengthsPositionsAndSizesOnly) {
  SkeletonJson full, half;
  half.scale = 0.5;
  // Both readers share one decoded document and scale their own copy.
  auto a = full.readSkeletonDataFile(kHeroPath);
  auto b = half.readSkeletonDataFile(kHeroPath);
  ASSERT_TRUE(a && b);
  const BoneData *ba = a->findBone("body"), *bb = b->findBone("body");
  EXPECT_DOUBLE_EQ(bb->length, ba->length / 2);
  // The file has body at (10, 20), so a scale of 0.5 gives (5, 10). Rotation, bone scale and
  // colour are not lengths and must stay as they are.
  EXPECT_DOUBLE_EQ(bb->x, 5);
  EXPECT_DOUBLE_EQ(bb->y, 10);
  EXPECT_DOUBLE_EQ(bb->rotation, ba->rotation);
  EXPECT_DOUBLE_EQ(b->findBone("arm")->scaleX, 2);
  auto ta = a->defaultSkin->getAttachment(0, "torso"), tb = b->defaultSkin->getAttachment(0, "torso");
  EXPECT_DOUBLE_EQ(tb->x, 2);
  EXPECT_DOUBLE_EQ(tb->y, -1);
  // The torso is 50 × 80 in the file, and its offset (4, -2) shrinks to (2, -1) along with its
  // size.
  EXPECT_DOUBLE_EQ(tb->width, 25);
  EXPECT_DOUBLE_EQ(tb->height, 40);
  EXPECT_DOUBLE_EQ(tb->rotation, ta->rotation);
  EXPECT_DOUBLE_EQ(b->findSlot("arm")->g, 128);
  // Translate keyframes are scaled, scale keyframes are not.
  auto* tr = dynamic_cast<TranslateTimeline*>(b->findAnimation("idle")->timelines[1].get());
  ASSERT_TRUE(tr);
  // Keyframes lie flat as time, x, y, so indices 3 to 5 are the second keyframe. Its (10, -4)
  // becomes (5, -2), while its time at index 3 must not be scaled.
  EXPECT_DOUBLE_EQ(tr->frames[4], 5);
  EXPECT_DOUBLE_EQ(tr->frames[5], -2);
  auto* sc = dynamic_cast<ScaleTimeline*>(b->findAnimation("wave")->timelines[0].get());
  ASSERT_TRUE(sc);
  // Same layout: index 5 is the y factor of the second keyframe, still 3 at half scale.
  EXPECT_DOUBLE_EQ(sc->frames[5], 3);
}

TEST(SkeletonJson, DecodesAFileOnceAndBuildsIndependentDataEveryRead) {
  SkeletonJson reader;
  std::string name = uniqueName("cached");
  auto first = reader.readSkeletonData(name, R"({"bones":[{"name":"a","x":1}]})");
  // The second text is never decoded: the document read first under that name is used.
  auto second = reader.readSkeletonData(name, R"({"bones":[{"name":"b"}]})");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(SkeletonJson::isCached(name));
  // Only the decoded document is shared. Each read builds its own bones, so writing x = 99 into
  // the first result leaves the second at 1.
  EXPECT_NE(first, second);
  EXPECT_NE(first->bones[0].get(), second->bones[0].get());
  EXPECT_EQ(second->bones[0]->name, "a");
  first->bones[0]->x = 99;
  EXPECT_DOUBLE_EQ(second->bones[0]->x, 1);
}

// Each case breaks one rule and expects the exact message, so changing a message's wording in the
// reader means changing it here too.
TEST(SkeletonJson, BadFilesFailWithTheirMessageAndNoData) {
  // Order matters in the first case: "hip" does exist, but a parent must be listed before its
  // child. The bounding box message shows the attachment's own name, "hit", and not its key,
  // "box". The "deform" case names a slot that is not defined, yet the complaint is about the
  // timeline type, since unknown slots are accepted.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"bones":[{"name":"child","parent":"hip"},{"name":"hip"}]})", "Parent bone not found: hip"},
      {R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"nope"}]})", "Slot bone not found: nope"},
      {R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"a"}],
          "skins":{"default":{"s":{"box":{"type":"boundingbox","name":"hit"}}}}})",
       "Unknown attachment type: boundingbox (hit)"},
      {R"({"bones":[{"name":"a"}],"animations":{"x":{"bones":{"b":{"rotate":[]}}}}})", "Bone not found: b"},
      {R"({"bones":[{"name":"a"}],"animations":{"x":{"bones":{"a":{"shear":[]}}}}})",
       "Invalid timeline type for a bone: shear (a)"},
      {R"({"bones":[{"name":"a"}],"animations":{"x":{"slots":{"s":{"deform":[]}}}}})",
       "Invalid frame type for a slot: deform (s)"},
      {R"({"bones":[{"x":1}]})", "name cannot be nil"},
      {R"({"bones":[{"name":"a"}],"slots":[{"name":"s"}]})", "boneName cannot be nil."},
      {R"({"bones":[)", "Invalid JSON: {\"bones\":["},
  };
  for (const auto& c : cases) {
    // A new error per case keeps a message from an earlier case from passing for this one.
    Error err;
    EXPECT_FALSE(readInline(c.json, &err)) << c.message;
    EXPECT_EQ(err.message, c.message);
  }
  Error err;
  SkeletonJson reader;
  EXPECT_FALSE(reader.readSkeletonDataFile("tests/lib/spine/data/missing.json", "", &err));
  EXPECT_EQ(err.message, "Skeleton file not readable: tests/lib/spine/data/missing.json");
}

// Inheritance is on by default, and 0, null and the text "false" all leave it on; only the JSON
// boolean false switches it off.
TEST(SkeletonJson, OnlyAnExplicitFalseTurnsInheritanceOff) {
  auto data = readInline(R"({"bones":[
      {"name":"a","inheritScale":0,"inheritRotation":null},
      {"name":"b","inheritScale":"false","inheritRotation":false}]})");
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->bones[0]->inheritScale);
  EXPECT_TRUE(data->bones[0]->inheritRotation);
  EXPECT_TRUE(data->bones[1]->inheritScale);
  EXPECT_FALSE(data->bones[1]->inheritRotation);
}

// A slot is additive through the blend text "additive" or the boolean true; another blend mode or
// the text "yes" does not count.
TEST(SkeletonJson, AdditiveFromEitherKey) {
  auto data = readInline(R"({"bones":[{"name":"a"}],"slots":[
      {"name":"s1","bone":"a","blend":"additive"},{"name":"s2","bone":"a","additive":true},
      {"name":"s3","bone":"a","blend":"multiply"},{"name":"s4","bone":"a","additive":"yes"}]})");
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->slots[0]->additive);
  EXPECT_TRUE(data->slots[1]->additive);
  EXPECT_FALSE(data->slots[2]->additive);
  EXPECT_FALSE(data->slots[3]->additive);
}

// A skin called "default" wins wherever it stands in the object. Without one, the first skin, here
// "blue", takes the role.
TEST(SkeletonJson, DefaultSkinIsDefaultInEitherOrderElseTheFirst) {
  const char* bodies[] = {
      R"({"bones":[{"name":"a"}],"skins":{"default":{},"blue":{}}})",
      R"({"bones":[{"name":"a"}],"skins":{"blue":{},"default":{}}})",
  };
  for (const char* body : bodies) {
    auto data = readInline(body);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->defaultSkin->name(), "default");
  }
  auto only = readInline(R"({"bones":[{"name":"a"}],"skins":{"blue":{},"red":{}}})");
  EXPECT_EQ(only->defaultSkin->name(), "blue");
}

TEST(SkeletonJson, MinimalFileHasEmptyListsAndUnknownSlotsGoToIndexMinusOne) {
  auto bare = readInline(R"({"bones":[{"name":"a"}]})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->slots.empty());
  EXPECT_TRUE(bare->skins.empty());
  EXPECT_TRUE(bare->animations.empty());
  // Without skins there is no default skin either, so the pointer has to be tested before use.
  EXPECT_FALSE(bare->defaultSkin);

  // The slot "ghost" is not defined. Unlike an unknown bone in an animation, which fails the read,
  // an unknown slot is stored under index -1, both in the skin and in the colour timeline.
  auto data = readInline(R"({"bones":[{"name":"a"}],"skins":{"default":{"ghost":{"img":{"width":1,"height":1}}}},
      "animations":{"fade":{"slots":{"ghost":{"color":[{"time":0,"color":"ffffffff"}]}}}}})");
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->defaultSkin->getAttachment(-1, "img"));
  auto* color = dynamic_cast<ColorTimeline*>(data->animations[0]->timelines[0].get());
  ASSERT_TRUE(color);
  EXPECT_EQ(color->slotIndex, -1);
}

TEST(SkeletonJson, ColorTextsAndSplitHelpers) {
  // Two hex digits per channel: ff is 255, 80 is 128, 00 is 0 and c0 is 192. With six digits the
  // alpha is taken as 255.
  Rgba c = parseColor("ff8000c0");
  EXPECT_DOUBLE_EQ(c.r, 255);
  EXPECT_DOUBLE_EQ(c.g, 128);
  EXPECT_DOUBLE_EQ(c.b, 0);
  EXPECT_DOUBLE_EQ(c.a, 192);
  EXPECT_DOUBLE_EQ(parseColor("102030").a, 255);

  using V = std::vector<std::string>;
  // Empty pieces at either end are dropped but one in the middle is kept, so ",a,,b," gives three
  // pieces and not five.
  EXPECT_EQ(utils::split(",a,,b,", ","), (V{"a", "", "b"}));
  EXPECT_EQ(utils::split("a, b", ", "), (V{"a", "b"}));
  // Empty text gives an empty list, not a list with one empty string.
  EXPECT_EQ(utils::split("", ","), V{});
  EXPECT_EQ(utils::trim("  x y \t"), "x y");
}
