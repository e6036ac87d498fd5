// Reading one animation: frame counts, timing, frame texture names and the UV marks of its decks.
#include "kelmora/render/animation/AnimationData.h"

#include <gtest/gtest.h>

#include "kelmora/render/animation/AnimationTestSupport.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

// Builds animation data from small JSON texts and checks what comes out of it. The settings give
// the frame count, the frame length and the UV rectangle at creation; the decks for a part come
// later, from preparePart, and getFrame then picks one of them by time. Decks have to be prepared
// before a frame can be had, and atlas data has to be loaded before the decks that use it are
// prepared.
AnimationDataPtr fromJson(const std::string& animation, const std::string& meta = R"({"name": "a"})") {
  return AnimationData::create(json::decode(animation), json::decode(meta));
}

// Asks the deck service for the texture by name, so a test can compare it by pointer with the one
// in a prepared deck.
platform::gfx::TexturePtr textureOf(const std::string& name) { return DeckService::instance().getTextureData(name).texture; }

class AnimationDataTest : public ::testing::Test {
 protected:
  test::AnimationBundle files;
};

TEST_F(AnimationDataTest, FramesAndLengthComeFromTheRangeOrTheList) {
  struct Case {
    const char* animation;
    int frames;
    double length;
  };
  // A range counts the steps that stay within last: 1, 4, 7, 10 is four frames whether last is 10
  // or 11, and the length is that count times the frame length, 4 × 0.5 = 2. A step of 0, a step
  // away from last, a count as large as 1e12 or a missing texture gives no frames. A frame_data
  // that is no record gives way to the frame list.
  const Case cases[] = {
      {R"({"default": {"length": 0.25}, "frame_data": {"first": 1, "last": 10, "increment": 3, "texture": "t${index}"}})", 4, 1},
      {R"({"default": {"length": 0.5}, "frame_data": {"first": 1, "last": 11, "increment": 3, "texture": "t${index}"}})", 4, 2},
      {R"({"default": {"length": 0.1}, "frame_data": {"first": 3, "last": 3, "texture": "t${index}"}})", 1, 0.1},
      {R"({"default": {"length": 0.1}, "frame_data": {"first": 10, "last": 1, "increment": -3, "texture": "t${index}"}})", 4, 0.4},
      {R"({"default": {"length": 0.1}, "frame_data": {"first": 5, "last": 1, "texture": "t${index}"}})", 0, 0},
      {R"({"default": {"length": 0.1}, "frame_data": {"first": 1, "last": 4, "increment": 0, "texture": "t${index}"}})", 0, 0},
      {R"({"default": {"length": 0.1}, "frame_data": {"first": 1, "last": 1e12, "texture": "t${index}"}})", 0, 0},
      {R"({"default": {"length": 0.1}, "frame_data": {"first": 1, "last": 4}})", 0, 0},
      {R"({"default": {"length": 0.2}, "frames": [{"texture": "a"}, {"texture": "b"}, {"texture": "c"}]})", 3, 0.6},
      {R"({"default": {"length": 0.2}, "frame_data": "not a record", "frames": [{"texture": "a"}]})", 1, 0.2},
      {R"({"frames": [{"texture": "a"}]})", 1, 0},
      {R"({"default": {"length": "fast"}})", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.animation);
    auto a = fromJson(c.animation);
    EXPECT_EQ(a->frames, c.frames);
    EXPECT_DOUBLE_EQ(a->length, c.length);
    // Both are needed: the list without a frame length has one frame but a length of 0 and cannot
    // play.
    EXPECT_EQ(a->playable(), c.frames > 0 && c.length > 0);
  }
}

TEST_F(AnimationDataTest, DefaultsAndSettings) {
  // Neither defaults nor a name are given, so the values below are those of the data itself.
  auto bare = fromJson(R"({"frames": []})", "{}");
  EXPECT_EQ(bare->uv, (std::array<double, 4>{0, 1, 1, 0}));
  EXPECT_EQ(bare->offset, (std::array<double, 2>{0, 0}));
  EXPECT_FALSE(bare->flipOffsetX);
  EXPECT_FALSE(bare->extraOffset);
  EXPECT_EQ(bare->name(), "");
  EXPECT_EQ(bare->direction(), 1);  // filed under direction 1 without one

  auto set = fromJson(
      R"({"default": {"length": 0.3, "uv": [1, 1, 0, 0], "offset": [4, -2], "flipOffsetX": true, "extraOffset": true},
          "frames": []})",
      R"({"name": "walk", "direction": "45"})");
  EXPECT_EQ(set->uv, (std::array<double, 4>{1, 1, 0, 0}));
  EXPECT_EQ(set->offset, (std::array<double, 2>{4, -2}));
  EXPECT_TRUE(set->flipOffsetX);
  EXPECT_TRUE(set->extraOffset);
  EXPECT_DOUBLE_EQ(set->frameLength, 0.3);
  EXPECT_EQ(set->name(), "walk");
  // The direction was written as the text "45" and is read as a number.
  EXPECT_EQ(set->direction(), 45);

  // A UV rectangle that is not four numbers keeps the default.
  EXPECT_EQ(fromJson(R"({"default": {"uv": [1, 1]}, "frames": []})")->uv, (std::array<double, 4>{0, 1, 1, 0}));
}

TEST_F(AnimationDataTest, FrameIndexLoopsAndNeverGoesNegative) {
  auto a = fromJson(R"({"default": {"length": 0.25}, "frame_data": {"first": 1, "last": 4, "texture": "anim/1_${index}.png"}})");
  struct Case {
    double time;
    int index;
  };
  // The whole frames passed are rounded down and wrapped into the count: 2.6 / 0.25 is 10.4, 10
  // leaves 2 of 4, so frame 3. For -0.1 rounding down gives -1, which wraps to 3 and so to frame
  // 4. The plain C++ remainder would keep the minus sign and give 0, which is no frame.
  for (auto c : {Case{0, 1}, Case{0.24, 1}, Case{0.25, 2}, Case{0.99, 4}, Case{1.0, 1}, Case{2.6, 3},
                 Case{-0.1, 4}, Case{-1.0, 1}, Case{-0.25, 4}}) {
    EXPECT_EQ(a->getFrameIndex(c.time), c.index) << "at " << c.time;
  }
  // Not playable: always the first frame, never a division by zero.
  EXPECT_EQ(fromJson(R"({"frames": [{"texture": "a"}]})")->getFrameIndex(5), 1);
}

TEST_F(AnimationDataTest, PreparedPartsGetTheirNumberedFramesOnce) {
  auto a = fromJson(
      R"({"default": {"length": 0.25},
          "frame_data": {"first": 1, "last": 10, "increment": 3, "digits": 4, "texture": "peeps/${part}_walk_${index}.png"}})");
  EXPECT_EQ(a->getFrame(0, "body"), nullptr);  // not prepared
  a->preparePart("body");
  ASSERT_EQ(a->parts["body"].size(), 4u);
  // The second frame is number 4 (1 + 3), padded to four digits; the last is 10. The vector counts
  // from 0, while getFrameIndex counts from 1.
  EXPECT_EQ(a->parts["body"][1]->texture(), textureOf("peeps/body_walk_0004.png"));
  EXPECT_EQ(a->parts["body"][3]->texture(), textureOf("peeps/body_walk_0010.png"));
  // 0.3 / 0.25 puts the time in the second frame, at position 1 of the vector.
  EXPECT_EQ(a->getFrame(0.3, "body"), a->parts["body"][1]);

  auto first = a->parts["body"][0];
  a->preparePart("body");
  // The same deck object is still there, so preparing a part again does not replace frames that
  // may already be shown.
  EXPECT_EQ(a->parts["body"][0], first);
  EXPECT_TRUE(a->isPrepared("body"));
  EXPECT_FALSE(a->isPrepared("look"));

  // Without digits the number is written as it is; the default part is "1".
  auto b = fromJson(R"({"default": {"length": 1}, "frame_data": {"first": 9, "last": 10, "texture": "x/${part}_${index}.png"}})");
  b->preparePart();
  // With frames of one second, time 1 is the start of the second one, number 10.
  EXPECT_EQ(b->getFrame(1)->texture(), textureOf("x/1_10.png"));
}

TEST_F(AnimationDataTest, FrameListsServeEveryPartAndKeepTheirPositions) {
  auto a = fromJson(R"({"default": {"length": 1}, "frames": [{"texture": "anim/1_1.png"}, {"image": "wrong key"}, {"texture": "anim/1_3.png"}]})");
  a->preparePart("body");
  a->preparePart("look");
  EXPECT_EQ(a->getFrame(0, "body")->texture(), textureOf("anim/1_1.png"));
  // An entry without a texture leaves an empty place instead of being dropped. Otherwise the third
  // picture would move up and show at second 1, so callers have to expect null from a prepared
  // part too.
  EXPECT_EQ(a->getFrame(1, "look"), nullptr);
  EXPECT_EQ(a->getFrame(2, "look")->texture(), textureOf("anim/1_3.png"));
}

// Atlas 32 × 32 in fx/: an upright frame, a rotated one and a trimmed one (20 × 20 image, the
// kept 10 × 10 at (2, 4)).
constexpr const char* kAtlas = R"({
  "frames": {
    "up.png": {"frame": {"x": 0, "y": 0, "w": 16, "h": 8}, "rotated": false, "trimmed": false,
               "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 8}, "sourceSize": {"w": 16, "h": 8}},
    "turned.png": {"frame": {"x": 0, "y": 8, "w": 16, "h": 8}, "rotated": true, "trimmed": false,
                   "spriteSourceSize": {"x": 0, "y": 0, "w": 16, "h": 8}, "sourceSize": {"w": 16, "h": 8}},
    "cut.png": {"frame": {"x": 16, "y": 16, "w": 10, "h": 10}, "rotated": false, "trimmed": true,
                "spriteSourceSize": {"x": 2, "y": 4, "w": 10, "h": 10}, "sourceSize": {"w": 20, "h": 20}}
  },
  "meta": {"image": "fx/fx.png", "size": {"w": 32, "h": 32}, "scale": 1, "format": "RGBA8888"}
})";

TEST_F(AnimationDataTest, MirroredFramesSwapTheirCornersAndTheirTrimmingOffset) {
  files.bundle.flat("fx/fx.png", 32, 32, {0, 0, 255, 255});
  files.bundle.text("fx/fx.atlas", kAtlas);
  // Has to come before the frames are prepared, as the atlas supplies their rotation and trimming.
  ASSERT_TRUE(DeckService::instance().loadAtlasMetadata("fx/fx.atlas", false));
  // Makes new animation data for each call. The uv text goes into the JSON unquoted, as an array,
  // while the texture name is put in quotes.
  auto frameOf = [](const char* uv, const char* texture) {
    auto a = fromJson(std::string(R"({"default": {"length": 1, "uv": )") + uv + R"(}, "frames": [{"texture": ")" +
                      texture + R"("}]})");
    a->preparePart();
    return a->getFrame(0);
  };
  using UV = std::array<double, 4>;
  struct Case {
    const char* uv;
    const char* texture;
    UV expected;
    bool flip;
  };
  // A UV rectangle counts as mirrored when its first value is above its third. Upright frames take
  // the rectangle as given. A rotated one starts from its atlas mapping 0, 1, 1, 0 and swaps the
  // second and fourth values, giving 0, 0, 1, 1, because the picture's width runs along the
  // texture's height there.
  const Case cases[] = {
      {"[0, 1, 1, 0]", "fx/up.png", {0, 1, 1, 0}, false},
      {"[1, 1, 0, 0]", "fx/up.png", {1, 1, 0, 0}, true},
      {"[0, 0.5, 1, 0]", "fx/up.png", {0, 0.5, 1, 0}, false},
      {"[1, 1, 0, 0]", "fx/turned.png", {0, 0, 1, 1}, true},   // rotated: corners swapped
      {"[0, 0.5, 1, 0]", "fx/turned.png", {0, 1, 1, 0}, false}, // rotated: atlas mapping kept
      {"[1, 1, 0, 0]", "anim/1_1.png", {1, 1, 0, 0}, true},     // a loose image
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.texture) + " " + c.uv);
    auto deck = frameOf(c.uv, c.texture);
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->getUVRect(), c.expected);
    EXPECT_EQ(deck->flipRectOffsetX, c.flip);
  }

  // The trimmed frame's kept part moves to the other side when mirrored: centre 4 left of the
  // image's centre upright, 4 right mirrored.
  auto upright = frameOf("[0, 1, 1, 0]", "fx/cut.png");
  auto mirrored = frameOf("[1, 1, 0, 0]", "fx/cut.png");
  // The rectangle is 20 × 20, as large as the untrimmed image, so the atlas's pixel offsets apply
  // at scale 1.
  upright->setRect(-10, -10, 10, 10);
  mirrored->setRect(-10, -10, 10, 10);
  // xMin + xMax is twice the centre. The kept part covers 2 to 12 of 20, which is -8 to 2 around
  // the middle, so the sum is -6; mirrored it covers -2 to 8 and the sum is 6.
  EXPECT_DOUBLE_EQ(upright->rect().xMin + upright->rect().xMax, -2 * 3.0);
  EXPECT_DOUBLE_EQ(mirrored->rect().xMin + mirrored->rect().xMax, 2 * 3.0);
}

}  // namespace
}  // namespace kelmora
