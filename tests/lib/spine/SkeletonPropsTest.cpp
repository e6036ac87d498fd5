/*
 * Checks the props a skeleton makes and moves, without reading pixels. updateWorldTransform poses
 * the bones, creates an image through the loader when an attachment is first shown, and copies
 * place, colour and visibility to the props. Images hang from bone proxies, which hang from the
 * skeleton's root prop. Fields set on a prop can override what the next update writes, so tests
 * that use them update once to get the props, set the fields, then update again.
 */
#include <gtest/gtest.h>

#include "lib/spine/SpineTestSupport.h"
#include "kelmora/render/shaders/SlotMaskShader.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"
#include "support/LogCapture.h"

using namespace kelmora;
using namespace ::spine;
using namespace ::spine::test;

namespace {

// Three slots on three bones; "c" shows one of two attachments.
const char* kThreeSlots = R"({"bones":[{"name":"root","x":10,"y":20},{"name":"arm","parent":"root","x":5}],
  "slots":[{"name":"a","bone":"root","attachment":"a"},{"name":"b","bone":"arm","attachment":"b"},
           {"name":"c","bone":"arm","attachment":"c1","color":"ff800080"}],
  "skins":{"default":{"a":{"a":{"width":10,"height":10,"x":3,"y":4,"rotation":30,"scaleX":2}},
                      "b":{"b":{"width":4,"height":4}},
                      "c":{"c1":{"width":6,"height":6},"c2":{"width":6,"height":6,"color":"00ff00ff"}}}}})";

// Keeps the loader beside the skeleton so that tests can read what was made. Images are only made
// on the first update, so loader settings changed after construction still take effect. The loader
// must stay declared before use in the constructor body.
struct Drawn {
  std::shared_ptr<QuadLoader> loader = std::make_shared<QuadLoader>();
  SkeletonPtr s;
  explicit Drawn(const char* json = kThreeSlots) {
    s = posed(readInline(json, loader));
    s->flipY = true;
  }
  // Gives the prop the slot shows now; ask again after an attachment change and an update, as the
  // slot may have moved to another prop.
  platform::gfx::PropPtr of(const std::string& slot) { return s->propsBySlot[slot]; }
};

}  // namespace

TEST(SkeletonProps, OnePropPerAttachmentMadeOnFirstShowAndHiddenWhenReplaced) {
  Drawn d;
  EXPECT_TRUE(d.s->props.empty());
  d.s->updateWorldTransform();
  d.s->updateWorldTransform();
  // Two updates make each image once, and "c2" is not made until it is shown.
  EXPECT_EQ(d.loader->made, (std::vector<std::string>{"a", "b", "c1"}));
  auto c1 = d.of("c");
  // Images are stored by attachment pointer, which lets a returning attachment find its old prop.
  EXPECT_EQ(d.s->images.at(d.s->findSlot("c")->attachment.get()), c1);
  ASSERT_TRUE(d.s->setAttachment("c", "c2"));
  // The old image is hidden by setAttachment itself, before any update.
  EXPECT_FALSE(c1->getVisible());
  d.s->updateWorldTransform();
  auto c2 = d.of("c");
  EXPECT_NE(c1, c2);
  EXPECT_TRUE(c2->getVisible());
  ASSERT_TRUE(d.s->setAttachment("c", "c1"));
  d.s->updateWorldTransform();
  EXPECT_TRUE(c1->getVisible());
  // Four in all: a, b, c1 and c2. Showing c1 again reuses its prop.
  EXPECT_EQ(d.loader->made.size(), 4u);
  // Every prop hangs from its bone proxy, and every proxy from the root.
  auto proxy = Skeleton::boneProxyOf(c1);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(c1->getParent(), proxy);
  EXPECT_EQ(proxy->getParent(), d.s->prop);
}

TEST(SkeletonProps, PrioritiesFollowDrawOrderFromABasePriority) {
  Drawn d;
  d.s->updateWorldTransform();
  EXPECT_EQ(d.of("c")->getPriority(), 0);
  d.s->setPriority(100);
  // Each slot takes the base plus twice its place in the draw order, counted from 1: the first
  // gets 100 + 2 and the third 100 + 6. No update is needed after setPriority.
  EXPECT_EQ(d.of("a")->getPriority(), 102);
  EXPECT_EQ(d.of("c")->getPriority(), 106);
}

TEST(SkeletonProps, ColoursAreStraightAndAClearSlotHidesUnlessOverridden) {
  Drawn d;
  d.loader->texts = {"b"};
  d.s->findSlot("b")->setColor(255, 128, 0, 128);
  d.s->updateWorldTransform();
  platform::gfx::Color image = d.of("c")->getColor();
  EXPECT_NEAR(image.r, 1, 1e-6);
  // 128 / 255 is about 0.502. Green is not multiplied by alpha, which would give about 0.252; the
  // text prop "b" follows the same rule.
  EXPECT_NEAR(image.g, 0.502, 1e-3);
  EXPECT_NEAR(image.b, 0, 1e-6);
  EXPECT_NEAR(image.a, 0.502, 1e-3);
  platform::gfx::Color text = d.of("b")->getColor();
  EXPECT_NEAR(text.g, 0.502, 1e-3);
  EXPECT_NEAR(text.a, 0.502, 1e-3);

  Slot* a = d.s->findSlot("a");
  a->a = 0;
  d.s->updateWorldTransform();
  EXPECT_FALSE(d.of("a")->getVisible());
  // With colorOverride set, the update leaves the prop's own colour alone and shows it even though
  // the slot's alpha is still 0.
  d.of("a")->fields().set("colorOverride", true);
  d.of("a")->setColor(0.1, 0.2, 0.3, 0.4);
  d.s->updateWorldTransform();
  EXPECT_TRUE(d.of("a")->getVisible());
  EXPECT_NEAR(d.of("a")->getColor().g, 0.2, 1e-6);

  // A chroma override replaces red, green and blue of the slot.
  d.s->findSlot("c")->colorChromaOverride = std::array<double, 3>{0, 0, 255};
  d.s->updateWorldTransform();
  // The slot's own ff8000 is gone; the override uses the 0 to 255 range, so 255 becomes 1.
  EXPECT_NEAR(d.of("c")->getColor().b, 1, 1e-6);
  EXPECT_NEAR(d.of("c")->getColor().r, 0, 1e-6);
}

TEST(SkeletonProps, ProxiesFollowBonesThroughTheFlips) {
  struct Case {
    bool flipX, flipY;
    // A proxy takes the bone's world x and the negated world y. With flipY the root's y of 20 is
    // -20 in the world and 20 again on the proxy, whose y scale is then -1.
    double x, y, sx, sy;
  } cases[] = {{false, true, 10, 20, 1, -1}, {false, false, 10, -20, 1, 1}, {true, true, -10, 20, -1, -1}};
  for (const auto& c : cases) {
    Drawn d;
    d.s->flipX = c.flipX;
    d.s->flipY = c.flipY;
    d.s->updateWorldTransform();
    auto proxy = Skeleton::boneProxyOf(d.of("a"));
    EXPECT_NEAR(proxy->getLoc().x, c.x, 1e-9);
    EXPECT_NEAR(proxy->getLoc().y, c.y, 1e-9);
    EXPECT_NEAR(proxy->getScl().x, c.sx, 1e-9);
    EXPECT_NEAR(proxy->getScl().y, c.sy, 1e-9);
  }
  // Attachment placement inside the proxy: (x, -y), rotation negated, the attachment's scale.
  Drawn d;
  d.s->updateWorldTransform();
  auto a = d.of("a");
  EXPECT_NEAR(a->getLoc().x, 3, 1e-9);
  // The negated y is undone by the proxy's y scale of -1 under flipY, so the image ends up 4 above
  // its bone.
  EXPECT_NEAR(a->getLoc().y, -4, 1e-9);
  EXPECT_NEAR(a->getRot(), -30, 1e-9);
  EXPECT_NEAR(a->getScl().x, 2, 1e-9);
  // Protects the scale set by hand, which the next update would otherwise reset to the
  // attachment's 2.
  a->fields().set("sclOverride", true);
  a->setScl(5, 5);
  d.s->updateWorldTransform();
  EXPECT_NEAR(a->getScl().x, 5, 1e-9);
}

TEST(SkeletonProps, ChildOfARotatedRootAndAdditiveSlots) {
  Drawn d(R"({"bones":[{"name":"root","rotation":90},{"name":"c","parent":"root","x":10}],
    "slots":[{"name":"s","bone":"c","attachment":"i","blend":"additive"}],
    "skins":{"default":{"s":{"i":{"width":2,"height":2}}}}})");
  d.s->updateWorldTransform();
  auto proxy = Skeleton::boneProxyOf(d.of("s"));
  EXPECT_NEAR(proxy->getLoc().x, 0, 1e-9);
  // The quarter turn puts the child 10 along y; flipY makes that -10 in the world and the proxy
  // negates it to 10. Without the flip the same proxy moves to -10.
  EXPECT_NEAR(proxy->getLoc().y, 10, 1e-9);
  EXPECT_EQ(d.of("s")->getBlendMode(), platform::gfx::BlendMode::Add);
  d.s->flipY = false;
  d.s->updateWorldTransform();
  EXPECT_NEAR(proxy->getLoc().y, -10, 1e-9);
}

TEST(SkeletonProps, ZeroStepPlacesImagesAtOnceAndEasesProxiesAndColoursNextFrame) {
  platform::gfx::Stage::instance();
  Drawn d;
  d.s->updateWorldTransform();
  auto a = d.of("a");
  auto proxy = Skeleton::boneProxyOf(a);
  d.s->bones[0]->x = 50;
  d.s->findSlot("a")->setColor(0, 0, 0, 255);
  d.s->findSlot("a")->attachment->x = 7;
  // A step of zero is not the same as passing no step: the image offset is set at once, but the
  // proxy and the colour still hold their old values until the engine steps.
  d.s->updateWorldTransform(0.0);
  EXPECT_NEAR(a->getLoc().x, 7, 1e-9);
  EXPECT_NEAR(proxy->getLoc().x, 10, 1e-9);
  EXPECT_NEAR(a->getColor().r, 1, 1e-6);
  // One frame is enough to finish eases of zero length, taking the proxy from 10 to 50 and red
  // from 1 to 0.
  Engine::get().step(1.0 / 60);
  EXPECT_NEAR(proxy->getLoc().x, 50, 1e-9);
  EXPECT_NEAR(a->getColor().r, 0, 1e-6);
}

TEST(SkeletonProps, ImagesThatCannotBeMadeAreSkippedForGood) {
  kelmora::test::LogCapture log;
  Drawn d;
  d.loader->refuse = {"a"};
  d.s->updateWorldTransform();
  d.s->updateWorldTransform();
  EXPECT_TRUE(log.contains("Error creating image: a", LogLevel::Error));
  // The loader notes the name even when it refuses, so a count of 1 proves that the second update
  // did not try again.
  EXPECT_EQ(std::count(d.loader->made.begin(), d.loader->made.end(), "a"), 1);
  // An empty entry is stored for the attachment; at() would throw if there were none. That entry
  // marks the image as already tried.
  EXPECT_FALSE(d.s->images.at(d.s->findSlot("a")->attachment.get()));
  EXPECT_TRUE(d.of("b"));

  // The marker for "no image by design" is not reported.
  kelmora::test::LogCapture quiet;
  Drawn m;
  m.loader->refuse = {"b"};
  m.loader->failMarked = true;
  m.s->updateWorldTransform();
  EXPECT_FALSE(quiet.contains("Error creating image"));
  // The plain loader gives every attachment that marker.
  auto plain = posed(readInline(kThreeSlots));
  plain->updateWorldTransform();
  // Attachments without an image by design get their entries too, one for each of the three slots.
  EXPECT_EQ(plain->images.size(), 3u);
  EXPECT_FALSE(quiet.contains("Error creating image"));
}

TEST(SkeletonProps, LayersTextProxiesAndMaskSizes) {
  Drawn d;
  d.loader->texts = {"b"};
  auto layer = std::make_shared<platform::gfx::Layer>();
  d.s->updateWorldTransform();
  auto masked = std::make_shared<platform::gfx::Prop>();
  auto mask = std::make_shared<kelmora::spine::MaskShader>();
  masked->fields().set("maskShader", Value(mask));
  // The link and the shadow are attached to props, which exist only after a first update; the
  // second update is what acts on them.
  d.of("a")->fields().set("linkedProp", Value(masked));
  auto shadow = std::make_shared<platform::gfx::Prop>();
  d.of("b")->fields().set("shadowProp", Value(shadow));
  d.s->updateWorldTransform();
  // Red and green carry the attachment's width and height, 10 and 10. The scaleX of 2 is not
  // worked into the size.
  EXPECT_EQ(mask->getSizeColor().r, 10);
  EXPECT_EQ(mask->getSizeColor().g, 10);
  EXPECT_EQ(mask->getSizeColor().b, 1);

  // A text box is placed through a text proxy under its bone proxy.
  auto text = d.of("b");
  auto textProxy = text->fields()["tbProxy"].as<platform::gfx::Prop>();
  ASSERT_TRUE(textProxy);
  EXPECT_EQ(text->getParent(), textProxy);
  EXPECT_EQ(textProxy->getParent(), Skeleton::boneProxyOf(text));

  d.s->addToLayer(layer);
  EXPECT_EQ(d.s->layer, layer);
  EXPECT_TRUE(layer->hasProp(d.s->prop));
  EXPECT_TRUE(layer->hasProp(shadow));
  // The root prop, the images of three slots and the shadow of "b" make five.
  EXPECT_EQ(layer->propCount(), 5u);
  d.s->removeFromLayer();
  EXPECT_EQ(layer->propCount(), 0u);
  // Removal empties the layer but keeps the skeleton's pointer to it.
  EXPECT_EQ(d.s->layer, layer);
}

TEST(SkeletonProps, DebugBonesDrawALineAndACirclePerBone) {
  Drawn d;
  auto debug = std::make_shared<platform::gfx::Layer>();
  d.s->debugBones = true;
  // Both the flag and the layer are set before the update that builds the debug shapes.
  d.s->debugLayer = debug;
  d.s->prop->setLoc(100, 0);
  d.s->updateWorldTransform();
  // Two bones with a line and a circle each make four props; a second update moves these and adds
  // none.
  EXPECT_EQ(debug->propCount(), 4u);
  Bone& root = *d.s->bones[0];
  ASSERT_TRUE(root.line && root.circle);
  EXPECT_EQ(root.line->commandCount(), 2u);
  // Debug shapes sit outside the root prop, so its offset is added by hand: 100 + 10 = 110. The
  // circle stands 3 further left, at 107.
  EXPECT_NEAR(root.line->prop->getLoc().x, 110, 1e-9);
  EXPECT_NEAR(root.line->prop->getLoc().y, 20, 1e-9);
  EXPECT_NEAR(root.line->prop->getScl().y, -1, 1e-9);
  EXPECT_NEAR(root.circle->prop->getLoc().x, 107, 1e-9);
  d.s->updateWorldTransform();
  EXPECT_EQ(debug->propCount(), 4u);
}
