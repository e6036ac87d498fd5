// Atlas reading, deck UV mapping with rotation and trimming, and the two texture caches.
#include "kelmora/render/system/DeckService.h"

#include <gtest/gtest.h>

#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

using test::Rgba8;

// Atlas 64 × 32 in ui/: an upright frame, a rotated one (stored 8 wide, 16 high) and a trimmed
// one (100 × 100 image, 50 × 40 kept at (10, 20)).
constexpr const char* kAtlas = R"({
  "frames": {
    "button.png": {"frame": {"x": 16, "y": 8, "w": 32, "h": 16}, "rotated": false, "trimmed": false,
                   "spriteSourceSize": {"x": 0, "y": 0, "w": 32, "h": 16}, "sourceSize": {"w": 32, "h": 16}},
    "arrow.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 8}, "rotated": true, "trimmed": false,
                  "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 8}, "sourceSize": {"w": 16, "h": 8}},
    "badge.png": {"frame": {"x": 8, "y": 0, "w": 50, "h": 40}, "rotated": false, "trimmed": true,
                  "spriteSourceSize": {"x": 10, "y": 20, "w": 50, "h": 40}, "sourceSize": {"w": 100, "h": 100}},
    "broken.png": {"frame": {"x": 0, "y": 0}},
    "7": "not a frame"
  },
  "meta": {"image": "ui/ui_1.png", "size": {"w": 64, "h": 32}, "scale": "2", "format": "RGBA8888"}
})";

// The service is a singleton that outlives each test, so every test writes its own bundle and then
// initializes the service again.
class DeckServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The picture has the 64 × 32 size that the atlas meta states, which the UV values are divided
    // by.
    bundle.flat("ui/ui_1.png", 64, 32, {0, 0, 255, 255});
    bundle.text("ui/ui_1.atlas", kAtlas);
    DeckService::instance().initService();
  }
  DeckService& ds() { return DeckService::instance(); }
  test::TestBundle bundle;
};

// Eight numbers are four corners as u, v pairs, clockwise from the upper left; the message names
// the first index that differs.
void expectQuad(const std::array<double, 8>& actual, const std::array<double, 8>& expected) {
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "value " << i;
}

TEST_F(DeckServiceTest, AtlasFramesAnswerToTheirImageNames) {
  test::LogCapture logs;
  // The second argument says whether the atlas texture goes into the strong cache; false reads
  // only the frame data.
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_1.atlas", false));
  EXPECT_TRUE(logs.contains("Scanned atlas at ui/ui_1.atlas", LogLevel::Info));
  EXPECT_TRUE(logs.contains("Skipping frame without a region: broken.png", LogLevel::Warn));
  EXPECT_EQ(ds()._getAtlasTextureMetadata("ui/broken.png"), nullptr);
  EXPECT_EQ(ds()._getAtlasTextureMetadata("button.png"), nullptr);  // keys carry the image's folder

  auto button = ds()._getAtlasTextureMetadata("ui/button.png");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->image, "ui/ui_1.png");
  // Pixels over atlas size: 16 / 64 and 8 / 32 for the near corner, (16 + 32) / 64 and (8 + 16) /
  // 32 for the far one.
  EXPECT_DOUBLE_EQ(button->uv[0], 0.25);
  EXPECT_DOUBLE_EQ(button->uv[1], 0.25);
  EXPECT_DOUBLE_EQ(button->uv[2], 0.75);
  EXPECT_DOUBLE_EQ(button->uv[3], 0.75);
  EXPECT_EQ(button->scale, 2);  // numeric text
  EXPECT_EQ(button->atlasSize.w, 64);

  auto arrow = ds()._getAtlasTextureMetadata("ui/arrow.png");
  ASSERT_TRUE(arrow);
  EXPECT_TRUE(arrow->rotated);
  // Stored turned: 8 wide and 16 high.
  EXPECT_DOUBLE_EQ(arrow->uv[2], 8.0 / 64);
  // The atlas lists the frame as 16 × 8, its upright size; width and height are swapped for the
  // stored region, so v ends at 16 / 32.
  EXPECT_DOUBLE_EQ(arrow->uv[3], 16.0 / 32);

  auto badge = ds()._getAtlasTextureMetadata("ui/badge.png");
  ASSERT_TRUE(badge);
  EXPECT_TRUE(badge->trimmed);
  // The offset is where the kept part begins within the untrimmed image, counted from its upper
  // left.
  EXPECT_EQ(badge->offset.x, 10);
  EXPECT_EQ(badge->offset.y, 20);
  // Untrimmed size over kept size: 100 / 50 and 100 / 40. setRect uses such ratios to find how
  // much of a rectangle the kept part fills.
  EXPECT_DOUBLE_EQ(badge->offset.xScale, 2);
  EXPECT_DOUBLE_EQ(badge->offset.yScale, 2.5);

  // A frame hit gives the atlas image, and the same texture every time.
  TextureData a = ds().getTextureData("ui/button.png");
  TextureData b = ds().getTextureData("ui/arrow.png");
  EXPECT_EQ(a.filename, "ui/ui_1.png");
  // The very metadata object looked up before, not a copy of it.
  EXPECT_EQ(a.atlas, button);
  EXPECT_EQ(a.uvAtlas, button->uv);
  ASSERT_TRUE(a.texture);
  EXPECT_TRUE(a.texture->isLoaded());
  EXPECT_EQ(a.texture, b.texture);
  // Asking for the atlas picture by its own name shares the texture that the frames use.
  EXPECT_EQ(ds().getTextureData("ui/ui_1.png").texture, a.texture);
}

TEST_F(DeckServiceTest, DecksMapTheirUVRectangleIntoTheFrame) {
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_1.atlas", false));
  // uvRect holds u and v of the lower left corner and then of the upper right. As v grows
  // downwards in the picture, the whole image is {0, 1, 1, 0}.
  struct Case {
    const char* image;
    std::array<double, 4> uvRect;
    std::array<double, 8> quad;
  };
  const Case cases[] = {
      // Upright: upper left (uMin, vMin), clockwise.
      {"ui/button.png", {0, 1, 1, 0}, {0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75}},
      // The right half, upside down.
      {"ui/button.png", {0.5, 0, 1, 1}, {0.5, 0.75, 0.75, 0.75, 0.75, 0.25, 0.5, 0.25}},
      // Factors above 1 count as 1.
      {"ui/button.png", {0, 1, 3, 0}, {0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75}},
      // Rotated: the corners go round by one.
      {"ui/arrow.png", {0, 1, 1, 0}, {0.125, 0, 0.125, 0.5, 0, 0.5, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    // Each call makes a new deck, so the rectangle set in one case does not leak into the next.
    auto [deck, data] = ds().deckForImage(c.image);
    // Made with the whole frame.
    if (c.uvRect == std::array<double, 4>{0, 1, 1, 0}) expectQuad(deck->getUVQuad(), c.quad);
    // The rectangle is relative to the frame. For the right half of the button, u 0.5 becomes 0.25
    // + 0.5 * 0.5 = 0.5 and u 1 becomes 0.75.
    deck->setUVRect(c.uvRect[0], c.uvRect[1], c.uvRect[2], c.uvRect[3]);
    expectQuad(deck->getUVQuad(), c.quad);
    // The rectangle is returned as it was given, even the factor 3; the limit of 1 applies only
    // when the quad is worked out.
    EXPECT_EQ(deck->getUVRect(), c.uvRect);
    // The quad that is drawn holds floats, so it is compared with float tolerance.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(deck->uvQuad()[i], float(c.quad[i]));
  }
  auto [arrow, data] = ds().deckForImage("ui/arrow.png");
  EXPECT_TRUE(arrow->_rotated);
  EXPECT_EQ(arrow->getUVRect(), (std::array<double, 4>{0, 1, 1, 0}));
  // The upright 16 × 8 over the atlas scale 2, not the turned 8 × 16 region.
  EXPECT_EQ(arrow->realSize.x, 8);  // untrimmed size over the atlas scale
  EXPECT_EQ(arrow->realSize.y, 4);

  // A whole texture takes the rectangle unchanged.
  auto [whole, wdata] = ds().deckForImage("ui/ui_1.png", true);
  // No frame has this name, so there is no atlas entry and the size is the texture's own,
  // undivided.
  EXPECT_FALSE(wdata.atlas);
  EXPECT_TRUE(wdata.texture->wrap());
  EXPECT_EQ(whole->realSize.x, 64);
  whole->setUVRect(0.1, 0.9, 0.6, 0.2);
  expectQuad(whole->getUVQuad(), {0.1, 0.2, 0.6, 0.2, 0.6, 0.9, 0.1, 0.9});
}

TEST_F(DeckServiceTest, TrimmedFramesDrawTheKeptPartWhereItLies) {
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_1.atlas", false));
  auto [deck, data] = ds().deckForImage("ui/badge.png");
  // The caller gives the rectangle of the untrimmed image. The kept part starts 10 from the left
  // and 20 from the top: x from -50 + 10 = -40 to 10, y from 50 - 20 = 30 down to -10.
  deck->setRect(-50, -50, 50, 50);
  platform::gfx::Rect r = deck->rect();
  EXPECT_DOUBLE_EQ(r.xMin, -40);
  EXPECT_DOUBLE_EQ(r.yMin, -10);
  EXPECT_DOUBLE_EQ(r.xMax, 10);
  EXPECT_DOUBLE_EQ(r.yMax, 30);
  // Has to be set before setRect, which is where the offset is applied.
  deck->flipRectOffsetX = true;
  deck->setRect(-100, -100, 100, 100);  // twice the size: offsets double too
  r = deck->rect();
  // At double size the kept part is 100 × 80, centred 30 left of the middle when not mirrored; the
  // flag moves that centre to 30 right. The vertical offset stays as it was.
  EXPECT_DOUBLE_EQ(r.xMin, -50 + 30);
  EXPECT_DOUBLE_EQ(r.yMin, -40 + 20);
  EXPECT_DOUBLE_EQ(r.xMax, 50 + 30);
  EXPECT_DOUBLE_EQ(r.yMax, 40 + 20);
  // The untrimmed 100 over the scale 2; setRect does not change it.
  EXPECT_EQ(deck->realSize.x, 50);
  // The plain setter is still there, and untrimmed frames use it.
  deck->QuadDeck::setRect(-1, -1, 1, 1);
  EXPECT_DOUBLE_EQ(deck->rect().xMin, -1);
  auto [button, bdata] = ds().deckForImage("ui/button.png");
  button->setRect(-50, -50, 50, 50);
  EXPECT_DOUBLE_EQ(button->rect().xMin, -50);
  EXPECT_DOUBLE_EQ(button->rect().yMax, 50);
}

TEST_F(DeckServiceTest, BadAtlasFilesAreSkippedWithTheirError) {
  bundle.text("bad/notjson.atlas", "{ not json");
  bundle.text("bad/noframes.atlas", R"({"meta": {"image": "x.png", "size": {"w": 1, "h": 1}}})");
  bundle.text("bad/nosize.atlas", R"({"frames": {}, "meta": {"image": "x.png"}})");
  struct Case {
    const char* file;
    const char* error;
  };
  // A missing file and one that does not parse give the same message. The last file does have
  // frames, though empty, so it gets as far as the check of the meta.
  const Case cases[] = {
      {"bad/missing.atlas", "Failed: no JSON data for bad/missing.atlas"},
      {"bad/notjson.atlas", "Failed: no JSON data for bad/notjson.atlas"},
      {"bad/noframes.atlas", "Failed: no frames or meta for bad/noframes.atlas"},
      {"bad/nosize.atlas", "Failed: no image or size in the meta of bad/nosize.atlas"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so that a message from an earlier one cannot satisfy the check.
    test::LogCapture logs;
    EXPECT_FALSE(ds().loadAtlasMetadata(c.file, true)) << c.file;
    EXPECT_TRUE(logs.contains(c.error, LogLevel::Error)) << c.file;
  }
  // Loose images stay available.
  EXPECT_TRUE(ds().getTextureData("ui/ui_1.png").texture->isLoaded());
}

TEST_F(DeckServiceTest, TheAtlasReadLastWinsAFrameKey) {
  bundle.flat("ui/ui_2.png", 32, 32, {255, 0, 0, 255});
  // This atlas lies in the same folder and names the same button.png, so both files claim the key
  // "ui/button.png".
  bundle.text("ui/ui_2.atlas", R"({"frames": {"button.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 16}}},
                                  "meta": {"image": "ui/ui_2.png", "size": {"w": 32, "h": 32}}})");
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_1.atlas", false));
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_2.atlas", false));
  TextureData d = ds().getTextureData("ui/button.png");
  EXPECT_EQ(d.filename, "ui/ui_2.png");
  // 16 / 32 in both directions, measured against the second atlas and not the first.
  EXPECT_EQ(d.uvAtlas, (std::array<double, 4>{0, 0, 0.5, 0.5}));
  // The meta has no scale, which counts as 1.
  EXPECT_EQ(d.atlas->scale, 1);
  // updateAtlases reads atlases but leaves resolution variants alone.
  bundle.text("ui/ui_1--small.atlas", kAtlas);
  Config::loadConfiguration("development");
  // Set after loadConfiguration, so that the test's own folder is the one in force when the
  // atlases are read.
  config()["game"].set("bundle_path", bundle.bundle());
  test::LogCapture logs;
  // The list mixes an atlas, a variant marked by "--" and a picture, as a plain bundle listing
  // might.
  ds().updateAtlases(Value::list({"ui/ui_1.atlas", "ui/ui_1--small.atlas", "ui/ui_1.png"}));
  EXPECT_TRUE(logs.contains("Scanned atlas at ui/ui_1.atlas"));
  EXPECT_FALSE(logs.contains("ui_1--small"));
  // Reading ui_1 again put its frame back over the one from ui_2: order of reading decides, not
  // which came first.
  EXPECT_EQ(ds().getTextureData("ui/button.png").filename, "ui/ui_1.png");
}

TEST_F(DeckServiceTest, WeakAndStrongCaches) {
  test::LogCapture logs;
  // Weak: kept while held.
  auto held = ds().getTextureData("ui/ui_1.png").texture;
  EXPECT_TRUE(logs.contains("Caching texture: ui/ui_1.png"));
  EXPECT_TRUE(logs.contains("Loading texture (strong: no): " + bundle.bundle() + "ui/ui_1.png"));
  // false asks the weak cache and true the strong one.
  EXPECT_EQ(ds().cachedTexture("ui/ui_1.png", false), held);
  // This was the last holder, so the weak entry yields null at once, without waiting for a
  // collection.
  held.reset();
  EXPECT_EQ(ds().cachedTexture("ui/ui_1.png", false), nullptr);
  ds().collectGarbage();

  // A missing image is entered once and draws the default.
  logs.clear();
  // Held in a variable, because the entry is weak and would otherwise be gone before the second
  // request.
  auto missing = ds().getTextureData("nowhere.png").texture;
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(ds().getTextureData("nowhere.png").texture, missing);
  // contains only tells whether a line is there, so the lines are counted to show that the second
  // request logged none.
  std::size_t caching = 0;
  for (const auto& l : logs.lines()) caching += l.message.find("Caching texture: nowhere.png") != std::string::npos;
  EXPECT_EQ(caching, 1u);

  // Strong: kept without holders; asking the weak way finds it too.
  logs.clear();
  auto strong = ds().getTextureData("ui/ui_1.png", false, true).texture;
  EXPECT_TRUE(logs.contains("Loading texture (strong: yes)"));
  // Watches the texture without owning it; a shared pointer here would keep it alive and prove
  // nothing about the cache.
  std::weak_ptr<platform::gfx::Texture> watch = strong;
  strong.reset();
  EXPECT_FALSE(watch.expired());
  // A request that does not ask for strong still looks there, so no second copy is loaded.
  EXPECT_EQ(ds().getTextureData("ui/ui_1.png").texture, watch.lock());
  ds().removeFromCache("ui/ui_1.png", false);  // not there: no change
  EXPECT_FALSE(watch.expired());
  // No cache is named, and the strong entry goes. It was the last owner, so the texture dies with
  // it.
  ds().removeTextureFromCache("ui/ui_1.png");
  EXPECT_TRUE(watch.expired());

  // A full bundle path loses its bundle folder.
  auto full = ds().getTextureData(bundle.bundle() + "ui/ui_1.png", true);
  EXPECT_EQ(full.filename, "ui/ui_1.png");
}

TEST_F(DeckServiceTest, CachingAnAtlasMovesItsTextureToTheStrongCache) {
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_1.atlas", false));
  // Stays held, so there is a live weak entry for the atlas to move.
  auto used = ds().getTextureData("ui/button.png").texture;
  EXPECT_EQ(ds().cachedTexture("ui/ui_1.png", true), nullptr);
  test::LogCapture logs;
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_1.atlas", true));
  EXPECT_TRUE(logs.contains("Moving ui/ui_1.png to strong cache", LogLevel::Info));
  // The same texture object changed caches; decks already using it are not left with a separate
  // copy.
  EXPECT_EQ(ds().cachedTexture("ui/ui_1.png", true), used);
  EXPECT_EQ(ds().cachedTexture("ui/ui_1.png", false), nullptr);
  logs.clear();
  ASSERT_TRUE(ds().loadAtlasMetadata("ui/ui_1.atlas", true));  // already strong: nothing more
  EXPECT_FALSE(logs.contains("Moving"));
  EXPECT_FALSE(logs.contains("Caching texture"));

  // An atlas whose texture is in no cache is loaded into the strong one at once.
  ds().removeTextureFromCache("ui/ui_1.png");
  // Both steps are needed: the cache entry is gone, and now the last holder in this test as well,
  // so the next load starts from nothing.
  used.reset();
  // The cache flag of the record plays the part of the second argument of loadAtlasMetadata.
  ds().loadAtlasMetadataFromConfig(Value::list({Value::record({{"atlas", "ui/ui_1.atlas"}, {"cache", true}})}));
  auto loaded = ds().cachedTexture("ui/ui_1.png", true);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->isLoaded());
  // Records need both keys.
  EXPECT_THROW(ds().loadAtlasMetadataFromConfig(Value::list({Value::record({{"atlas", "ui/ui_1.atlas"}})})),
               ScriptError);
}

TEST_F(DeckServiceTest, DefaultTextureMultiImageDecksAndPreloading) {
  bundle.flat("empty.png", 2, 2, {10, 20, 30, 255});
  config()["game"].set("default_texture", "empty.png");
  // SetUp already ran this before the setting existed; it runs again to take up the new default
  // texture.
  ds().initService();
  EXPECT_EQ(platform::gfx::Texture::defaultTexture()->width(), 2);

  bundle.flat("a.png", 4, 4, {255, 0, 0, 255});
  bundle.flat("b.png", 8, 8, {0, 255, 0, 255});
  auto deck = ds().deckForMultiImage({"a.png", "b.png"}, true);
  ASSERT_EQ(deck->textures().size(), 2u);
  // Textures of a deck are numbered from 1, in the order of the list.
  EXPECT_EQ(deck->texture(1)->width(), 4);
  EXPECT_EQ(deck->texture(2)->width(), 8);
  EXPECT_TRUE(deck->texture(2)->wrap());

  // Preloading into the strong cache; a name already in the weak cache stays there.
  bundle.flat("c.png", 4, 4, {0, 0, 255, 255});
  // The deck still holds a.png, so its weak entry is live and the strong preload leaves it where
  // it is; c.png is in no cache and goes into the strong one.
  ds().loadTexturesFromConfig(Value::list({"a.png", "c.png"}), true);
  EXPECT_TRUE(ds().cachedTexture("c.png", true));
  EXPECT_FALSE(ds().cachedTexture("a.png", true));
  EXPECT_EQ(ds().cachedTexture("a.png", false), deck->texture(1));
}

TEST_F(DeckServiceTest, ReleaseTexturesForgetsDeadEntriesLater) {
  { auto t = ds().getTextureData("ui/ui_1.png").texture; }
  // Dead entries are cleared in a later frame and not in this call, so the engine is stepped, 0.11
  // seconds in all.
  ds().releaseTextures();
  Engine::get().step(0.05);
  Engine::get().step(0.06);
  // Asking again loads anew (the entry went with the texture).
  test::LogCapture logs;
  // The result is not needed: the log line alone shows that a new entry was made.
  ds().getTextureData("ui/ui_1.png");
  EXPECT_TRUE(logs.contains("Caching texture: ui/ui_1.png"));
}

// On a headless frame: a rotated frame shows upright, a non-full-colour atlas is quantised.
TEST_F(DeckServiceTest, RotatedFrameDrawsUprightOnAFrame) {
  // The picture "flag.png" is 16 × 8: red left half, green right half. Stored turned a quarter
  // clockwise at (0, 0) of a 32 × 32 atlas, it is 8 wide and 16 high: red on top, green below.
  bundle.image("flags.png", 32, 32, [](int x, int y) -> Rgba8 {
    // Everything outside the frame is blue, so a wrong region or a wrong turn would show up in the
    // red and green checks.
    if (x < 8 && y < 16) return y < 8 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 255, 0, 255};
    return {0, 0, 255, 255};
  });
  // Grey 100 is not a 4-bit level, so the rounding is visible: 100 * 15 / 255 is about 5.9, which
  // becomes 6, and 6 * 17 gives 102.
  bundle.image("soft.png", 4, 4, [](int, int) { return Rgba8{100, 100, 100, 255}; });
  bundle.text("flags.atlas", R"({"frames": {"flag.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 8}, "rotated": true}},
                                 "meta": {"image": "flags.png", "size": {"w": 32, "h": 32}}})");
  bundle.text("soft.atlas", R"({"frames": {"s.png": {"frame": {"x": 0, "y": 0, "w": 4, "h": 4}}},
                                "meta": {"image": "soft.png", "size": {"w": 4, "h": 4}, "format": "RGBA4444"}})");
  ASSERT_TRUE(ds().loadAtlasMetadata("flags.atlas", false));
  ASSERT_TRUE(ds().loadAtlasMetadata("soft.atlas", false));
  // The window comes first, as drawing and capturing both need it.
  ASSERT_TRUE(platform::gfx::Window::get().open("test", 64, 64));
  auto layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(64, 64));
  auto [deck, data] = ds().deckForImage("flag.png");
  // The upright 16 × 8 picture fills the upper half of the 64 × 64 view; the grey one below takes
  // the lower half, so the two do not overlap.
  deck->setRect(-32, 0, 32, 32);
  auto prop = std::make_shared<platform::gfx::Prop>();
  prop->setDeck(deck);
  layer->insertProp(prop);
  auto [soft, sdata] = ds().deckForImage("s.png");
  soft->setRect(-32, -32, 32, 0);
  auto softProp = std::make_shared<platform::gfx::Prop>();
  softProp->setDeck(soft);
  layer->insertProp(softProp);
  // The layer is drawn only once it is in the render table, and the capture has to follow the
  // render.
  platform::gfx::Stage::instance().setRenderTable({layer});
  platform::gfx::Stage::instance().render();
  platform::gfx::Image img = platform::gfx::Window::get().capture();
  // Turns view coordinates, centred with y upwards, into picture pixels counted from the upper
  // left: (-20, 16) becomes (12, 15) and (0, -16) becomes (32, 47).
  auto at = [&](int x, int y) { return img.at(x + 32, 31 - y); };
  // Red on the left and green on the right: the stored top and bottom halves were turned back.
  EXPECT_NEAR(at(-20, 16).r, 1, 0.02);
  EXPECT_NEAR(at(-20, 16).g, 0, 0.02);
  EXPECT_NEAR(at(20, 16).g, 1, 0.02);
  EXPECT_NEAR(at(20, 16).r, 0, 0.02);
  // 100 / 255 rounded to 4 bits: 102 / 255.
  EXPECT_NEAR(at(0, -16).r, 102.0 / 255, 0.002);
}

}  // namespace
}  // namespace kelmora
