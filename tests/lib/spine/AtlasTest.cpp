/*
 * Checks how atlas text becomes a page and its regions, and how a loader turns those into deck
 * entries and props. Parsing is tested without any rendering, from a data file or from text built
 * by a helper. The loader tests share a fixture that puts the image in place and starts the deck
 * service before a loader is built. Region numbers then flow from the atlas into texture
 * coordinates, while drawn sizes come from the attachment.
 */
#include "lib/spine/Atlas.h"

#include <gtest/gtest.h>

#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "lib/spine/AtlasAttachmentLoader.h"

using namespace kelmora;
using namespace ::spine;

namespace {

// Only the filter line varies, so a failing case points at filter parsing; the lone region "r" has
// y 2, which also shows that reading went on correctly after that line.
std::string page(const char* filter) {
  return std::string("p.png\nformat: RGBA8888\nfilter: ") + filter + "\nrepeat: none\nr\n  xy: 1, 2\n  size: 3, 4\n";
}

TEST(Atlas, ReadsThePageAndItsRegions) {
  auto atlas = Atlas::create("tests/lib/spine/data/hero.atlas");
  EXPECT_EQ(atlas->page.name, "hero.png");
  EXPECT_EQ(atlas->page.minFilter, AtlasFilter::LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(atlas->page.maxFilter, AtlasFilter::LINEAR);
  ASSERT_EQ(atlas->regions.size(), 3u);
  // The result points into the atlas's own region list, so comparing addresses tells which of
  // several entries was found.
  const AtlasRegion* head = atlas->findRegion("head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head, &atlas->regions[0]) << "the first region of a name";
  EXPECT_EQ(head->x, 2);
  EXPECT_EQ(head->y, 4);
  EXPECT_EQ(head->width, 30);
  EXPECT_EQ(head->height, 20);
  EXPECT_EQ(atlas->findRegion("arm")->x, 32);
  EXPECT_EQ(atlas->findRegion("leg"), nullptr);

  // An unreadable file still gives an atlas object, only without regions, so callers must look at
  // the region list and not at the pointer.
  EXPECT_TRUE(Atlas::create("tests/lib/spine/data/missing.atlas")->regions.empty());
}

TEST(Atlas, FilterNamesGiveTheirTextureFilters) {
  struct Case {
    const char* filter;
    int min, mag;
  };
  // The first name sets minFilter and the second maxFilter. A space after the comma is allowed,
  // and an unknown name without a comma leaves both at LINEAR.
  const Case cases[] = {
      {"Linear,Linear", AtlasFilter::LINEAR, AtlasFilter::LINEAR},
      {"MipMapLinearLinear,Linear", AtlasFilter::LINEAR_MIPMAP_LINEAR, AtlasFilter::LINEAR},
      {"Nearest, Nearest", AtlasFilter::NEAREST, AtlasFilter::NEAREST},
      {"MipMapNearestNearest,Nearest", AtlasFilter::NEAREST_MIPMAP_NEAREST, AtlasFilter::NEAREST},
      {"MipMapLinearNearest,Linear", AtlasFilter::LINEAR_MIPMAP_NEAREST, AtlasFilter::LINEAR},
      {"MipMapNearestLinear,Linear", AtlasFilter::NEAREST_MIPMAP_LINEAR, AtlasFilter::LINEAR},
      {"Bogus", AtlasFilter::LINEAR, AtlasFilter::LINEAR},
  };
  for (const auto& c : cases) {
    auto atlas = Atlas::fromText(page(c.filter));
    EXPECT_EQ(atlas->page.minFilter, c.min) << c.filter;
    EXPECT_EQ(atlas->page.maxFilter, c.mag) << c.filter;
    ASSERT_EQ(atlas->regions.size(), 1u) << c.filter;
    EXPECT_EQ(atlas->regions[0].y, 2);
  }
}

TEST(Atlas, PagesAndRegionsMissingKeysStillRead) {
  // CR line ends, a page without "filter" (its fourth entry is then the first region's name),
  // and a region without "size".
  auto atlas = Atlas::fromText("p.png\r\nformat: RGBA8888\r\nrepeat: none\r\na\r\n  xy: 5, 6\r\nb\r\n  size: 7, 8\r\n");
  EXPECT_EQ(atlas->page.minFilter, AtlasFilter::LINEAR);
  ASSERT_EQ(atlas->regions.size(), 2u);
  EXPECT_EQ(atlas->regions[0].name, "a") << "the page ended at its fourth entry";
  // "a" has no size, so its width stays 0 instead of taking the 7 that belongs to "b".
  EXPECT_EQ(atlas->regions[0].width, 0);
  EXPECT_EQ(atlas->regions[1].height, 8);
}

class AtlasLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle.flat("hero.png", 64, 32, {255, 0, 0, 255});
    DeckService::instance().initService();
  }
  test::TestBundle bundle;
};

TEST_F(AtlasLoaderTest, OneDeckEntryPerRegionAndImagesSizedToTheirAttachment) {
  auto layer = std::make_shared<platform::gfx::Layer>();
  AtlasAttachmentLoader loader(Atlas::create("tests/lib/spine/data/hero.atlas"), "hero.png", layer);
  // Deck indices start at 1, so the first region, "head", is entry 1 and not 0.
  ASSERT_EQ(loader.deck->count(), 3);
  EXPECT_EQ(loader.names.at("head"), 1);
  EXPECT_EQ(loader.names.at("arm"), 2);
  ASSERT_TRUE(loader.deck->texture());
  EXPECT_EQ(loader.deck->texture()->filter(), platform::gfx::Texture::Filter::Linear);

  // Region "arm" (32, 0, 32 × 16) of the 64 × 32 page, shown upright: top left u 0.5, v 0.
  const auto& uv = loader.deck->entry(2)->uvQuad();
  // Corners run top left, top right, bottom right, bottom left: u goes from 32/64 = 0.5 to 64/64 =
  // 1, v from 0 to 16/32 = 0.5.
  const float expected[8] = {0.5f, 0.f, 1.f, 0.f, 1.f, 0.5f, 0.5f, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(uv[static_cast<std::size_t>(i)], expected[i]) << i;

  RegionAttachment arm("arm");
  arm.width = 40;
  arm.height = 20;
  auto prop = loader.createImage(arm);
  ASSERT_TRUE(prop);
  EXPECT_TRUE(layer->hasProp(prop));
  EXPECT_EQ(prop->getIndex(), 2);
  // The deck entry's bounds take the attachment's 40 × 20 rather than the region's 32 × 16, and
  // the pivot is the middle, (20, 10).
  platform::gfx::Rect r = loader.deck->bounds(2);
  EXPECT_EQ(r.xMin, 0);
  EXPECT_EQ(r.yMin, 0);
  EXPECT_EQ(r.xMax, 40);
  EXPECT_EQ(r.yMax, 20);
  EXPECT_EQ(prop->getPiv().x, 20);
  EXPECT_EQ(prop->getPiv().y, 10);

  // A name without a region gives no prop and leaves the layer as it was.
  EXPECT_FALSE(loader.createImage(RegionAttachment("leg")));
  EXPECT_EQ(layer->propCount(), 1u);
}

TEST_F(AtlasLoaderTest, ANearestPageGivesANearestTexture) {
  auto atlas = Atlas::fromText(page("Nearest,Nearest"));
  // The image comes from the name passed here, as the atlas text itself says "p.png"; only the
  // filter is taken from the page.
  AtlasAttachmentLoader loader(atlas, "hero.png", std::make_shared<platform::gfx::Layer>());
  EXPECT_EQ(loader.deck->texture()->filter(), platform::gfx::Texture::Filter::Nearest);
}

}  // namespace
