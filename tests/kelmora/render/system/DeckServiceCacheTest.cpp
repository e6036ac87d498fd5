// What is kept of bundle files across loads: the cache's own rules (the file's stamp, the budget),
// and the deck service's decoded images, which a texture made again takes instead of its file.
#include "kelmora/foundation/system/BundleFileCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "kelmora/foundation/network/BackgroundDownloader.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "platform/core/Engine.h"

namespace kelmora {
namespace {

using Stamp = platform::files::FileStamp;

TEST(BundleFileCache, EntriesFollowTheirFileAndTheBudget) {
  const Stamp v1{10, 100, 7}, v2{10, 200, 7}, moved{10, 100, 8};
  struct Case {
    const char* what;
    Stamp asked;
    bool found;
  };
  for (const Case& c : {Case{"the same file", v1, true}, Case{"rewritten later", v2, false},
                        Case{"replaced by another file", moved, false}, Case{"grown", Stamp{11, 100, 7}, false}}) {
    BundleFileCache<int> cache(10);
    cache.put("a", v1, std::make_shared<int>(1));
    EXPECT_EQ(cache.find("a", c.asked) != nullptr, c.found) << c.what;
    // A stale entry is gone for good, even when asked with the old stamp again.
    EXPECT_EQ(cache.find("a", v1) != nullptr, c.found) << c.what;
  }

  BundleFileCache<int> cache(10);
  cache.put("a", v1, std::make_shared<int>(1), 4);
  cache.put("b", v1, std::make_shared<int>(2), 4);
  ASSERT_TRUE(cache.find("a", v1));  // a is now the more recent
  cache.put("c", v1, std::make_shared<int>(3), 4);
  EXPECT_TRUE(cache.find("a", v1));
  EXPECT_FALSE(cache.find("b", v1)) << "the least recently used goes first";
  EXPECT_TRUE(cache.find("c", v1));
  EXPECT_EQ(cache.used(), 8u);
  // Put again under a key: the new value and cost replace the old.
  cache.put("a", v2, std::make_shared<int>(5), 2);
  EXPECT_EQ(*cache.find("a", v2), 5);
  EXPECT_EQ(cache.used(), 6u);
  // Larger than the whole budget: not kept, and nothing else is pushed out for it.
  cache.put("huge", v1, std::make_shared<int>(6), 11);
  EXPECT_FALSE(cache.find("huge", v1));
  EXPECT_EQ(cache.size(), 2u);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.used(), 0u);
}

class DecodedImages : public ::testing::Test {
 protected:
  void SetUp() override { ds().initService(); }
  DeckService& ds() { return DeckService::instance(); }
  // A texture of the image that nothing held since the last one was let go.
  platform::gfx::TexturePtr again(const std::string& name) {
    ds().collectGarbage();
    EXPECT_EQ(ds().cachedTexture(name, false), nullptr);
    return ds().getTextureData(name).texture;
  }
  // Rewrites a picture and moves its time on, as a later download of the file would.
  void repaint(const std::string& name, test::Rgba8 colour) {
    const std::string path = bundle.flat(name, 4, 2, colour);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  }
  test::TestBundle bundle;
};

TEST_F(DecodedImages, ATextureMadeAgainTakesTheKeptPixelsOfAFreshDecode) {
  const std::string path = bundle.flat("a.png", 4, 2, {200, 100, 50, 128});
  platform::gfx::Texture::Pixels first = ds().getTextureData("a.png").texture->pendingPixels();
  ASSERT_TRUE(first);
  EXPECT_EQ(ds().decodedImages().size(), 1u);
  auto tex = again("a.png");
  EXPECT_EQ(tex->pendingPixels(), first) << "shared, not decoded again";
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->height(), 2);
  EXPECT_TRUE(tex->isLoaded());
  // The same premultiplied pixels a texture read straight from the file has.
  auto direct = platform::gfx::Texture::fromFile(path);
  ASSERT_TRUE(direct->pendingPixels());
  EXPECT_EQ(*tex->pendingPixels(), *direct->pendingPixels());

  tex.reset();
  repaint("a.png", {0, 255, 0, 255});
  tex = again("a.png");
  ASSERT_TRUE(tex->pendingPixels());
  EXPECT_NE(tex->pendingPixels(), first);
  EXPECT_EQ((*tex->pendingPixels())[1], 255) << "the new picture";

  // Emptied when the service starts again (another bundle folder may follow).
  ds().initService();
  EXPECT_EQ(ds().decodedImages().size(), 0u);
}

// Texture loads remember where a name led for the frame; what the lookup depends on may change
// within a frame all the same.
TEST_F(DecodedImages, ANameIsLookedUpAgainWhenItsFoldersChangeWithinAFrame) {
  bundle.flat("a.png", 4, 2, {255, 0, 0, 255});
  EXPECT_EQ((*ds().getTextureData("a.png").texture->pendingPixels())[0], 255);
  EXPECT_FALSE(ds().getTextureData("late.png").texture->isLoaded()) << "in no folder yet";

  // Another folder (the configured bundle folder from now on) holding both names.
  test::TestBundle other;
  other.flat("late.png", 4, 2, {0, 0, 255, 255});
  other.flat("a.png", 4, 2, {0, 255, 0, 255});
  // As a finished download's folder: searched from the next load on.
  BackgroundDownloader::instance().addPath(other.bundle());
  auto late = again("late.png");
  ASSERT_TRUE(late->isLoaded());
  EXPECT_EQ((*late->pendingPixels())[2], 255);
  late.reset();
  EXPECT_EQ((*again("a.png")->pendingPixels())[0], 255) << "the bundle folder still comes first";

  // The lookup pointed at the other folder as its bundle.
  BundleFiles::instance().initService(BundleFiles::Device{});
  auto moved = again("a.png");
  ASSERT_TRUE(moved->isLoaded());
  EXPECT_EQ((*moved->pendingPixels())[0], 0);
  EXPECT_EQ((*moved->pendingPixels())[1], 255);
}

TEST_F(DecodedImages, AQuantisedAtlasTextureKeepsTheDecodedPixelsAsDecoded) {
  const std::string path = bundle.flat("ui/q.png", 4, 2, {10, 10, 10, 255});
  bundle.text("ui/q.atlas", R"({"frames": {"dot.png": {"frame": {"x": 0, "y": 0, "w": 2, "h": 2}}},
    "meta": {"image": "ui/q.png", "size": {"w": 4, "h": 2}, "format": "RGBA4444"}})");
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/q.atlas", false));
  auto tex = ds().getTextureData("ui/dot.png").texture;
  ASSERT_TRUE(tex->pendingPixels());
  EXPECT_EQ((*tex->pendingPixels())[0], 17) << "rounded to 4 bits";
  auto kept = ds().decodedImages().find(path, *platform::files::fileStamp(path));
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept->pixels)[0], 10) << "kept as decoded";
  tex.reset();
  tex = again("ui/dot.png");
  ASSERT_TRUE(tex->pendingPixels());
  EXPECT_EQ((*tex->pendingPixels())[0], 17);
}

// A colony torn down and built again within a frame: the textures it drew stay in the cache for the
// hold's time though nothing else holds them, and go once it is over.
TEST_F(DecodedImages, HeldTexturesOutliveTheirOwnersForTheHoldOnly) {
  bundle.flat("a.png", 4, 2, {255, 0, 0, 255});
  bundle.flat("b.png", 4, 2, {0, 255, 0, 255});
  auto a = ds().getTextureData("a.png").texture;
  auto b = ds().getTextureData("b.png").texture;
  const platform::gfx::Texture* aWas = a.get();
  ds().holdLiveTextures(1);
  EXPECT_EQ(ds().heldTextureCount(), 2u);
  a.reset();
  b.reset();
  EXPECT_EQ(ds().getTextureData("a.png").texture.get(), aWas) << "the same texture, not made again";

  // A later hold replaces the first: b, which nothing holds by then but the first hold, is kept
  // on by the second, and the first's timer lets go of nothing.
  Engine::get().step(0.6);
  ds().holdLiveTextures(1);
  Engine::get().step(0.6);
  EXPECT_NE(ds().cachedTexture("b.png", false), nullptr);
  Engine::get().step(0.6);
  EXPECT_EQ(ds().heldTextureCount(), 0u);
  ds().collectGarbage();
  EXPECT_EQ(ds().cachedTexture("a.png", false), nullptr);
  EXPECT_EQ(ds().cachedTexture("b.png", false), nullptr);
}

}  // namespace
}  // namespace kelmora
