/*
 * Builds skeletons from small JSON files with SkeletonBuilder and checks the props, masks and text
 * boxes that come out. A fake source records what the builder asks for, so no picture or font is
 * loaded. Building only poses the skeleton and fills in the options; slot props appear at
 * updateWorldTransform, so the tests change attachments first, update, and then look into
 * propsBySlot. Further tests cover the skeleton pool and the builder that the deck service hosts.
 */
#include <gtest/gtest.h>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "kelmora/render/system/Unpacker.h"
#include "support/LogCapture.h"

using namespace kelmora;

namespace {

// Images and masks recorded instead of loaded; bundle names resolve into the test data folder.
struct FakeSource : SkeletonPropSource {
  // Keeps the masked prop it was made for, so a recorded link can be traced back to its image.
  struct Mask : Object {
    platform::gfx::PropPtr masked;
  };
  std::vector<std::string> images;
  std::vector<std::vector<std::string>> multi;
  std::vector<std::pair<ObjectPtr, platform::gfx::PropPtr>> links;  // mask shader -> the mask slot's prop
  double shadowScale = 1;

  std::string pathForBundleFile(const std::string& name) override { return "tests/lib/spine/data/" + name; }
  std::shared_ptr<platform::gfx::QuadDeck> deckForImage(const std::string& image) override {
    images.push_back(image);
    // A deck without a texture is enough here: the tests look at its rectangle and at whether it
    // exists, never at pixels.
    return std::make_shared<platform::gfx::QuadDeck>();
  }
  std::shared_ptr<platform::gfx::QuadDeck> deckForMultiImage(const std::vector<std::string>& list) override {
    multi.push_back(list);
    return std::make_shared<platform::gfx::QuadDeck>();
  }
  // Text boxes have to be built without a font; the tests check text, size and alignment, not
  // glyphs.
  platform::gfx::FontPtr getFont(const std::string&, int, int) override { return nullptr; }
  double multiplier(const std::string& name) override { return name == "shadow_scale" ? shadowScale : 1; }
  ObjectPtr makeMaskShader(const platform::gfx::PropPtr& masked, const platform::gfx::CameraPtr&) override {
    auto m = std::make_shared<Mask>();
    m->masked = masked;
    return m;
  }
  void linkMask(const ObjectPtr& mask, const platform::gfx::PropPtr& maskProp, const platform::gfx::LayerPtr&) override {
    links.emplace_back(mask, maskProp);
  }
  // The masked prop that was linked to `maskProp`, or null.
  platform::gfx::PropPtr maskedLinkedTo(const platform::gfx::PropPtr& maskProp) const {
    // The first recorded link of the prop wins. The static cast relies on each recorded mask
    // having come from makeMaskShader above.
    for (const auto& [m, p] : links) {
      if (p == maskProp) return std::static_pointer_cast<Mask>(m)->masked;
    }
    return nullptr;
  }
};

const char* kPanel = "panel.json";
// Carries the tag "title", a shadow part, a font size part and an alignment. In the shadow part 2
// and -1.5 are the x and y offsets and the final 80 is the alpha in hex; "lt" means left and top.
const char* kTitle = "_text-title[s_1_2_-1.5_00000080][fs_20]-lt";

struct Built {
  // Must stay declared before builder, whose initializer takes it; members are initialized in
  // declaration order.
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  SkeletonBuilder builder{source};
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>();
  ::spine::SkeletonPtr build(Value options = Value::table()) {
    // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void. The
    // default options are a new table on each call, which matters since the builder writes into
    // them.
    auto s = builder.spineSkeleton(kPanel, layer, options);
    EXPECT_TRUE(s);
    return s;
  }
};

// Makes a new record on each call. The builder stores the mask it makes in these options, so two
// skeletons sharing one record would share that entry too.
Value maskedOptions() {
  return Value::record({{"attachmentOverride",
                         Value::record({{"masked", Value::record({{"maskShader", Value::record({{"mask", "window"}})}})}})}});
}

}  // namespace

TEST(SkeletonBuilder, BuildsAPosedSkeletonWithDefaultsFilledIntoTheOptions) {
  Built b;
  Value options = Value::record({{"scale", 0.5}, {"flip", Value::list({false, true})}, {"skin", "night"}});
  auto s = b.build(options);
  // The caller's own table receives the defaults: the value shares its contents with the one the
  // builder got.
  EXPECT_EQ(options["propagateTouch"], Value(true));
  EXPECT_TRUE(options["strings"].isTable());
  EXPECT_EQ(options["priority"], Value(0));
  EXPECT_FALSE(s->flipX);
  // The request asked for a vertical flip and yet flipY is false: the flag is the reverse of the
  // request, as the unflipped build below shows with true.
  EXPECT_FALSE(s->flipY);
  // File name and scale make the key; skin and flip are not part of it.
  EXPECT_EQ(s->cacheKey, "panel.json-0.5");
  EXPECT_EQ(s->options, options);
  EXPECT_EQ(s->skin->name(), "night");
  EXPECT_DOUBLE_EQ(s->data->findBone("frame")->x, 25);
  EXPECT_EQ(s->layer, b.layer);
  // Nothing is made for the slots until the first updateWorldTransform.
  EXPECT_TRUE(s->props.empty());

  auto plain = b.build();
  EXPECT_TRUE(plain->flipY);  // an unflipped request shows the skeleton as authored
  EXPECT_EQ(plain->cacheKey, "panel.json-1");
}

TEST(SkeletonBuilder, MissingAndBrokenFilesGiveALogLineAndNothing) {
  kelmora::test::LogCapture log;
  Built b;
  // An empty Value is accepted as options. A failed build returns null and logs the reason, it
  // does not throw.
  EXPECT_FALSE(b.builder.spineSkeleton("nowhere.json", b.layer, Value()));
  EXPECT_TRUE(log.contains("Skeleton file not found at tests/lib/spine/data/nowhere.json", LogLevel::Error));
  EXPECT_FALSE(b.builder.spineSkeleton("broken.json", b.layer, Value()));
  EXPECT_TRUE(log.contains("Parent bone not found: hip", LogLevel::Error));
}

TEST(SkeletonBuilder, PoolIsConsultedButEveryBuildReadsTheFile) {
  Built b;
  auto first = b.build();
  auto second = b.build();
  // Both builds have the same key but separate data, so changing the data of one cannot reach the
  // other.
  EXPECT_NE(first->data, second->data);
  // Building never fills the pool; a skeleton enters it only through queueSkeleton.
  EXPECT_TRUE(b.builder._skeletonPool.empty());

  b.builder.queueSkeleton(first);
  b.builder.queueSkeleton(second);
  auto none = std::make_shared<::spine::Skeleton>(first->data);
  b.builder.queueSkeleton(none);  // no cacheKey: ignored
  EXPECT_EQ(b.builder._skeletonPool["panel.json-1"].size(), 2u);
  // A pooled skeleton comes back, oldest first, set up for the new call's layer.
  auto other = std::make_shared<platform::gfx::Layer>();
  // Empty options mean scale 1, so this build looks under "panel.json-1", the key of the two
  // queued skeletons.
  auto again = b.builder.spineSkeleton(kPanel, other, Value());
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->layer, other);
  EXPECT_EQ(b.builder.dequeueSkeleton("panel.json-1"), second);
  // The first went to the build above and the second to the line before, so the key has nothing
  // left and gives null.
  EXPECT_FALSE(b.builder.dequeueSkeleton("panel.json-1"));
  b.builder.queueSkeleton(first);
  // With a key only that key's skeletons are dropped; without one, as below, the whole pool is
  // emptied.
  b.builder.purgeSkeletonPool("panel.json-1");
  EXPECT_FALSE(b.builder.dequeueSkeleton("panel.json-1"));
  b.builder.queueSkeleton(first);
  b.builder.purgeSkeletonPool();
  EXPECT_TRUE(b.builder._skeletonPool.empty());
}

TEST(SkeletonBuilder, ImageSlotsBecomeQuadsOfTheirImageInTheLayer) {
  Built b;
  bool tapped = false;
  Value upAction = Value::function([&](const Args&) {
    tapped = true;
    return Value(true);
  });
  Value options = Value::record({{"actions", Value::record({{"icon", Value::record({{"up", upAction}})},
                                                            {"all", Value::record({{"down", upAction}})}})},
                                 {"colorOverride", Value::record({{"icon", Value::record({{"r", 10}, {"g", 20}, {"b", 30}})}})}});
  auto s = b.build(options);
  // Actions under "all" go to the skeleton's own prop, already during the build and before any
  // slot prop exists.
  EXPECT_TRUE(s->prop->fields()["actions"]["down"].isFunction());
  s->updateWorldTransform();
  // Attachment name plus ".png", in the order the props are made. The window slot shows nothing
  // yet, so it asks for no image.
  EXPECT_EQ(b.source->images, (std::vector<std::string>{"icon.png", "photo.png", "native.png"}));
  auto icon = s->propsBySlot.at("icon");
  EXPECT_TRUE(b.layer->hasProp(icon));
  EXPECT_EQ(icon->fields()["slotName"], Value("icon"));
  EXPECT_EQ(icon->fields()["attachmentName"], Value("icon"));
  EXPECT_TRUE(icon->fields()["actions"]["up"].isFunction());
  auto deck = std::dynamic_pointer_cast<platform::gfx::QuadDeck>(icon->getDeck());
  ASSERT_TRUE(deck);
  // 32 wide and 16 high, with y running from 8 down to -8 because the unflipped request sets
  // flipY.
  EXPECT_EQ(deck->rect(), (platform::gfx::Rect{-16, 8, 16, -8}));
  EXPECT_NEAR(icon->getScl().x, 2, 1e-9);
  ASSERT_TRUE(s->findSlot("icon")->colorChromaOverride);
  // The override keeps the numbers as they were given: green stays 20 and is not divided by 255.
  EXPECT_EQ((*s->findSlot("icon")->colorChromaOverride)[1], 20);
  // A slot named in the other runtime's grammar is an image slot.
  EXPECT_TRUE(s->propsBySlot.count("_text_native"));
  EXPECT_FALSE(s->textboxes.count("native"));
  // Three image slots and two text slots; window has no attachment and so no prop.
  EXPECT_EQ(s->props.size(), 5u);
}

TEST(SkeletonBuilder, AttachmentOverrides) {
  Built b;
  auto ready = std::make_shared<platform::gfx::Prop>();
  Value options = Value::record({{"attachmentOverride",
                                  Value::record({{"icon", "other/star.png"},
                                                 {"_text_native", ""},
                                                 {"masked", Value::record({{"multitextures", Value::list({"a.png", "b.png"})}})},
                                                 {"window", Value(ready)}})}});
  auto s = b.build(options);
  // The window slot starts empty; without an attachment its ready prop would never be put to use.
  s->setAttachment("window", "frame");
  s->updateWorldTransform();
  // Only the icon goes through deckForImage. The other overrides replace the image lookup of their
  // slots altogether.
  EXPECT_EQ(b.source->images, (std::vector<std::string>{"other/star.png"}));
  EXPECT_FALSE(s->propsBySlot.at("_text_native")->getDeck());
  ASSERT_EQ(b.source->multi.size(), 1u);
  EXPECT_EQ(b.source->multi[0], (std::vector<std::string>{"a.png", "b.png"}));
  // The given prop itself is used, not a copy, and the builder inserts it into the layer.
  EXPECT_EQ(s->propsBySlot.at("window"), ready);
  EXPECT_TRUE(b.layer->hasProp(ready));
}

TEST(SkeletonBuilder, MaskedImageLinksWhicheverPropIsMadeFirst) {
  // Mask slot shown after the masked image.
  Built later;
  auto a = later.build(maskedOptions());
  a->updateWorldTransform();
  auto masked = a->propsBySlot.at("masked");
  // The mask shader is made together with the masked image; only the link has to wait for the
  // window's prop.
  EXPECT_TRUE(masked->fields()["maskShader"].isObject());
  EXPECT_TRUE(later.source->links.empty());
  a->setAttachment("window", "frame");
  a->updateWorldTransform();
  auto window = a->propsBySlot.at("window");
  // The mask slot's prop points back to the image it masks.
  EXPECT_EQ(window->fields()["linkedProp"].as<platform::gfx::Prop>(), masked);
  EXPECT_EQ(later.source->maskedLinkedTo(window), masked);

  // Mask slot's prop made first: the masked image links at once.
  Built first;
  Value options = maskedOptions();
  auto b = first.build(options);
  b->setAttachment("masked", "nothing");  // hide the masked slot until the window exists
  b->setAttachment("window", "frame");
  b->updateWorldTransform();
  b->setAttachment("masked", "photo");
  b->updateWorldTransform();
  auto window2 = b->propsBySlot.at("window");
  EXPECT_EQ(window2->fields()["linkedProp"].as<platform::gfx::Prop>(), b->propsBySlot.at("masked"));
  EXPECT_EQ(first.source->maskedLinkedTo(window2), b->propsBySlot.at("masked"));
  // The mask that was made is also written into the caller's options, next to the maskShader
  // request.
  EXPECT_TRUE(options["attachmentOverride"]["masked"]["mask"].isObject());
}

TEST(SkeletonBuilder, WaitingMasksBelongToTheirOwnSkeleton) {
  // One builder serves both skeletons, so waiting links kept per slot name alone would collide
  // here.
  Built b;
  auto a = b.build(maskedOptions());
  a->updateWorldTransform();  // a's masked image waits for a's window
  auto maskedA = a->propsBySlot.at("masked");
  // Reading another skeleton must neither drop a's waiting link nor let b take it.
  auto other = b.build(maskedOptions());
  other->updateWorldTransform();
  auto maskedOther = other->propsBySlot.at("masked");

  // The second skeleton's window comes first although the other image has waited longer; a shared
  // queue would hand it maskedA.
  other->setAttachment("window", "frame");
  other->updateWorldTransform();
  EXPECT_EQ(other->propsBySlot.at("window")->fields()["linkedProp"].as<platform::gfx::Prop>(), maskedOther);

  a->setAttachment("window", "frame");
  a->updateWorldTransform();
  auto windowA = a->propsBySlot.at("window");
  EXPECT_EQ(windowA->fields()["linkedProp"].as<platform::gfx::Prop>(), maskedA);
  EXPECT_EQ(b.source->maskedLinkedTo(windowA), maskedA);
}

TEST(SkeletonBuilder, TextSlotsBecomeScaledTextBoxesWithShadows) {
  kelmora::test::LogCapture log;
  Built b;
  // Set before the build so that it is already in force when the shadow is made.
  b.source->shadowScale = 2;
  Value options = Value::record({{"strings", Value::record({{"title", "Hello"}})},
                                 {"textSize", Value::record({{"plain", 30}})},
                                 {"scale", 0.5}});
  auto s = b.build(options);
  s->updateWorldTransform();
  // Text boxes are filed under their tag, while propsBySlot below uses the full slot name.
  ASSERT_TRUE(s->textboxes.count("title") && s->textboxes.count("plain"));
  auto title = std::dynamic_pointer_cast<SkeletonTextBox>(s->textboxes.at("title"));
  auto plain = std::dynamic_pointer_cast<SkeletonTextBox>(s->textboxes.at("plain"));
  ASSERT_TRUE(title && plain);
  EXPECT_EQ(title->text(), "Hello");
  // No entry in strings for this tag, so the box shows the tag's own word.
  EXPECT_EQ(plain->text(), "plain");
  EXPECT_TRUE(title->fields()["isTextbox"].truthy());
  EXPECT_EQ(s->propsBySlot.at(kTitle), title);
  // Font size part 20 -> 40, times scale 0.5; textSize 30 for the tag -> 15.
  EXPECT_DOUBLE_EQ(title->getTextSize(), 20);
  EXPECT_DOUBLE_EQ(plain->getTextSize(), 15);
  EXPECT_EQ(title->getHAlign(), platform::gfx::TextBox::HAlign::Left);
  EXPECT_EQ(title->getVAlign(), platform::gfx::TextBox::VAlign::Top);
  // Without a readable alignment the box falls back to centred, and the warning checked below is
  // logged.
  EXPECT_EQ(plain->getHAlign(), platform::gfx::TextBox::HAlign::Center);
  EXPECT_TRUE(log.contains("Couldnt parse tag or align for: _text-plain", LogLevel::Warn));
  EXPECT_FALSE(log.contains("Couldnt parse tag or align for: _text-title"));
  // Later sizes go through the skeleton's scale.
  title->setTextSize(30);
  EXPECT_DOUBLE_EQ(title->getTextSize(), 15);

  // The shadow: scale max(0.5, 2) = 2, y offset -1.5 * 2 = -3 placed at (x, 3), alpha 0x80.
  auto shadow = title->fields()["shadowProp"].as<platform::gfx::TextBox>();
  ASSERT_TRUE(shadow);
  EXPECT_EQ(shadow, title->getShadow());
  // The slot name's x offset 2 times the shadow scale 2 gives 4.
  EXPECT_NEAR(shadow->getLoc().x, 4, 1e-9);
  EXPECT_NEAR(shadow->getLoc().y, 3, 1e-9);
  EXPECT_NEAR(shadow->getAlpha(), 128.0 / 255, 1e-9);
  // The shadow followed the later setTextSize(30) on its box: 30 times 0.5.
  EXPECT_DOUBLE_EQ(shadow->getTextSize(), 15);
  EXPECT_TRUE(b.layer->hasProp(shadow));
  EXPECT_FALSE(plain->getShadow());

  // The box and its shadow hold each other; they go with the skeleton.
  std::weak_ptr<platform::gfx::TextBox> weakBox = title, weakShadow = shadow;
  // Has to come before the handles are dropped, since the layer holds the props as well. After it
  // only the box and its shadow could keep each other alive, which the expired checks rule out.
  s->removeFromLayer();
  title.reset();
  plain.reset();
  shadow.reset();
  s.reset();
  EXPECT_TRUE(weakBox.expired());
  EXPECT_TRUE(weakShadow.expired());
}

TEST(SkeletonBuilder, TheDeckServiceHostsOneBuilderWithTheDefaultSource) {
  SkeletonBuilder& b = DeckService::instance().skeletons();
  EXPECT_EQ(&b, &DeckService::instance().skeletons());
  ASSERT_TRUE(b.source());
  // The default source passes multipliers through from the Unpacker, unlike the fake one above.
  EXPECT_DOUBLE_EQ(b.source()->multiplier("shadow_scale"), Unpacker::instance().multiplier(Value("shadow_scale")));
}
