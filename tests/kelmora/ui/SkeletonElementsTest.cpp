/*
 * Checks how the attachment overrides in a skeleton's options become the props of its slots. An
 * element, or a record describing one, lends the slot its transformation, while other records
 * leave the slot with an image. Each test builds the skeleton on the fixture's layer, then looks
 * at the slot props and at the image names the source was asked for. The conversion goes through a
 * hook shared by the whole process, so it must be installed before a skeleton is built.
 */
#include "kelmora/ui/SkeletonElements.h"

#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "kelmora/ui/UiTestSupport.h"

namespace kelmora::ui::test {

namespace {

// Bundle names resolve into the skeleton test data; images are recorded, not loaded.
struct RecordingSource : SkeletonPropSource {
  std::vector<std::string> images;
  std::string pathForBundleFile(const std::string& name) override { return "tests/kelmora/render/spine/data/" + name; }
  std::shared_ptr<platform::gfx::QuadDeck> deckForImage(const std::string& image) override {
    images.push_back(image);
    return std::make_shared<platform::gfx::QuadDeck>();
  }
};

struct Built {
  std::shared_ptr<RecordingSource> source = std::make_shared<RecordingSource>();
  ::spine::SkeletonPtr skeleton;
  Built(const platform::gfx::LayerPtr& layer, const Value& options) {
    SkeletonBuilder builder(source);
    skeleton = builder.spineSkeleton("badge.json", layer, options);
    // A failed build leaves skeleton null for the test's own assertion to report; slot() may be
    // called only after that assertion.
    if (skeleton) skeleton->updateWorldTransform();
  }
  platform::gfx::PropPtr slot(const std::string& name) const { return skeleton->propsBySlot.at(name); }
};

}  // namespace

TEST_F(UiTest, SkeletonOverridesShowElementsAndElementDescriptions) {
  installSkeletonElements();
  auto element = std::make_shared<UIElement>();
  element->setLayer(layer);
  Value frame = json(R"({"typeId": "container"})");
  Value options = Value::record({{"attachmentOverride", Value::record({{"icon", Value(element)}, {"frame", frame}})}});
  Built b(layer, options);
  ASSERT_TRUE(b.skeleton);

  EXPECT_TRUE(element->isShowing());
  EXPECT_EQ(b.slot("icon"), element->getTransformation());
  // The element built from the description is stored in the description record itself, under
  // "_element". The options share that record, which is why it can be read here and found again by
  // a second skeleton.
  auto built = frame["_element"].as<UIElement>();
  ASSERT_TRUE(built);
  EXPECT_EQ(b.slot("frame"), built->getTransformation());
  EXPECT_TRUE(layer->hasProp(built->getTransformation()));
  // Both slots got their props from elements, so no image was asked for.
  EXPECT_TRUE(b.source->images.empty());

  // A second skeleton of the same options reuses the element built from the description.
  Built again(layer, options);
  EXPECT_EQ(again.slot("frame"), built->getTransformation());
}

TEST_F(UiTest, SkeletonOverridesThatAreNoElementsStayImages) {
  installSkeletonElements();
  // A record naming no element class, and a described element type that does not exist.
  Value options = Value::record({{"attachmentOverride", Value::record({{"icon", json(R"({"typeId": "nothing"})")},
                                                                       {"frame", json(R"({"shader": 1})")}})}});
  Built b(layer, options);
  ASSERT_TRUE(b.skeleton);
  // Neither failed override stops the build: both slots ask for their images, frame before icon
  // although the options name icon first.
  EXPECT_EQ(b.source->images, (std::vector<std::string>{"frame.png", "icon.png"}));
}

TEST_F(UiTest, SkeletonOverrideElementsNeedTheKitInstalled) {
  // Without the hook, even a ready-made element is not turned into a prop.
  SkeletonPropSource::setElementPropHook(nullptr);
  auto element = std::make_shared<UIElement>();
  Value options = Value::record({{"attachmentOverride", Value::record({{"icon", Value(element)}})}});
  Built b(layer, options);
  // The hook is put back before the first assertion, since a failing ASSERT leaves the test at
  // once and later tests would run without it.
  installSkeletonElements();
  ASSERT_TRUE(b.skeleton);
  EXPECT_FALSE(element->isShowing());
  EXPECT_NE(b.slot("icon"), element->getTransformation());
}

}  // namespace kelmora::ui::test
