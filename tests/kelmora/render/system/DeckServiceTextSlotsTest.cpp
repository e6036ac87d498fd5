/*
 * Checks how slot names that begin with "_text-" are read and how the result is turned into a text
 * box. A name is parsed once into tag, metadata, alignment, font size, line spacing and shadow.
 * The parsed name then goes into layout together with a LayoutInput that carries the slot's size,
 * scale and optional overrides, while placeShadow scales the parsed shadow on its own. The tests
 * use plain values and need neither a window nor a bundle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelmora/render/system/DeckServiceTextSlots.h"

using namespace kelmora;
using namespace kelmora::textslots;

// The prefix includes the dash, so "_text_title[c]" and "_textual" do not count. The second
// argument lists whole names to leave out, and nil leaves out none.
TEST(TextSlotNames, OnlyTheDashPrefixUnlessIgnored) {
  EXPECT_TRUE(isTextSlot("_text-title", Value()));
  EXPECT_TRUE(isTextSlot("_text-", Value()));
  EXPECT_FALSE(isTextSlot("_text_title[c]", Value()));
  EXPECT_FALSE(isTextSlot("_textual", Value()));
  EXPECT_FALSE(isTextSlot("body", Value()));
  EXPECT_FALSE(isTextSlot("_text-title", Value::list({"other", "_text-title"})));
}

// The tag runs up to the first "-" or "[" after the prefix, and the metadata keeps that character
// and all that follows. "_text--l" therefore has an empty tag and the metadata "-l".
TEST(TextSlotNames, TagMetadataAndAlignment) {
  struct Case {
    const char* name;
    const char* tag;
    const char* metadata;
    // Holds the letters after the last dash outside brackets, even unknown ones such as "xyz". The
    // dash of -2 inside a shadow's brackets does not start an alignment, so that case expects
    // none.
    std::optional<std::string> alignment;
    // When a name carries both letters of an axis, "lr" gives Left and "td" gives Top. An axis
    // without a known letter stays centred.
    Horizontal h;
    Vertical v;
  } cases[] = {
      {"_text-title", "title", "", std::nullopt, Horizontal::Center, Vertical::Center},
      {"_text-", "", "", std::nullopt, Horizontal::Center, Vertical::Center},
      {"_text-name-lb", "name", "-lb", "lb", Horizontal::Left, Vertical::Top},
      {"_text-name-rd", "name", "-rd", "rd", Horizontal::Right, Vertical::Bottom},
      {"_text-name-xyz", "name", "-xyz", "xyz", Horizontal::Center, Vertical::Center},
      {"_text-name-lr", "name", "-lr", "lr", Horizontal::Left, Vertical::Center},
      {"_text-name-td", "name", "-td", "td", Horizontal::Center, Vertical::Top},
      {"_text-a[fs_12]-c", "a", "[fs_12]-c", "c", Horizontal::Center, Vertical::Center},
      {"_text-a[s_1_1_-2_ff0000]", "a", "[s_1_1_-2_ff0000]", std::nullopt, Horizontal::Center, Vertical::Center},
      {"_text--l", "", "-l", "l", Horizontal::Left, Vertical::Center},
  };
  for (const auto& c : cases) {
    Name n = parse(c.name);
    EXPECT_EQ(n.tag, c.tag) << c.name;
    EXPECT_EQ(n.metadata, c.metadata) << c.name;
    EXPECT_EQ(n.alignment, c.alignment) << c.name;
    EXPECT_EQ(n.horizontal, c.h) << c.name;
    EXPECT_EQ(n.vertical, c.v) << c.name;
  }
}

TEST(TextSlotNames, FontSizeLineSpacingAndShadow) {
  // The bracketed parts can stand in any order between tag and alignment; the shadow comes first
  // here and the font size second.
  Name n = parse("_text-score[s_2_1.5_-1.5_ff8000][fs_20][ls_-4]-l");
  // The number in the name is doubled: fs_20 becomes 40. The line spacing is taken as written.
  EXPECT_EQ(n.fontSize, 40);
  EXPECT_EQ(n.lineSpacing, -4);
  ASSERT_TRUE(n.shadow);
  EXPECT_DOUBLE_EQ(n.shadow->size, 2);
  EXPECT_DOUBLE_EQ(n.shadow->x, 1.5);
  EXPECT_DOUBLE_EQ(n.shadow->y, -1.5);
  EXPECT_DOUBLE_EQ(n.shadow->r, 1);
  // The colour is read as pairs of hex digits: ff is 1, 80 is 128 / 255 and 00 is 0.
  EXPECT_NEAR(n.shadow->g, 128.0 / 255, 1e-12);
  EXPECT_DOUBLE_EQ(n.shadow->b, 0);
  EXPECT_DOUBLE_EQ(n.shadow->a, 1);  // six digits: opaque

  // With eight digits the last pair is the alpha, so 80 gives 128 / 255.
  Name withAlpha = parse("_text-x[s_1_0_0_00000080]");
  ASSERT_TRUE(withAlpha.shadow);
  EXPECT_NEAR(withAlpha.shadow->a, 128.0 / 255, 1e-12);

  Name none = parse("_text-plain-c");
  EXPECT_FALSE(none.fontSize);
  EXPECT_FALSE(none.lineSpacing);
  EXPECT_FALSE(none.shadow);
  // An argument that is not a number leaves the size unset, just as if the part were absent.
  EXPECT_FALSE(parse("_text-x[fs_ab]").fontSize);
}

TEST(TextSlotNames, ShadowPlacementRoundsAwayFromZero) {
  Shadow s;
  s.size = 1.5;
  s.x = 2;
  s.y = -1.5;
  ShadowPlacement p = placeShadow(s, 2);
  EXPECT_DOUBLE_EQ(p.outline, 3);
  EXPECT_DOUBLE_EQ(p.x, 4);
  EXPECT_DOUBLE_EQ(p.y, -3);
  // 1.2 × 2 = 2.4 becomes 3, where rounding to the nearest would give 2. The values above come out
  // whole and so cannot show the rounding.
  s.y = 1.2;
  EXPECT_DOUBLE_EQ(placeShadow(s, 2).y, 3);
  s.y = 0;
  EXPECT_DOUBLE_EQ(placeShadow(s, 2).y, 0);
}

// The size comes from the option first, then from the name, then from the slot's height.
TEST(TextSlotLayout, TextSizesFromNameOptionsAndHeight) {
  LayoutInput in;
  in.width = 100;
  in.height = 20;
  in.scale = 0.5;
  Name sized = parse("_text-t[fs_20]");
  // fs_20 is parsed as 40, and the scale 0.5 brings it back to 20.
  EXPECT_DOUBLE_EQ(layout(sized, in).textSize, 20);
  in.textSize = 30;
  // The option wins over the name and is not doubled: 30 × 0.5 = 15.
  EXPECT_DOUBLE_EQ(layout(sized, in).textSize, 15);
  in.textSize.reset();
  // The fallback comes from the height alone: 1.35 × 20 = 27, although the scale is still 0.5.
  EXPECT_DOUBLE_EQ(layout(parse("_text-t"), in).textSize, 1.35 * 20);
}

TEST(TextSlotLayout, RectangleByAlignment) {
  LayoutInput in;
  in.width = 100;
  in.height = 20;
  in.scale = 1;
  // Centred, no font size: added height 7, box scale (2, 1), both sides extended by 200.
  Layout c = layout(parse("_text-t"), in);
  // Half the width times the box scale is 50 × 2 = 100, and the extension of 200 takes it to 300
  // on both sides.
  EXPECT_DOUBLE_EQ(c.left, -300);
  EXPECT_DOUBLE_EQ(c.right, 300);
  // The height 20 + 7 = 27 gives halves of 13.5, moved by 10, half the slot's height. Adding 0.5
  // before the floor rounds to the nearest unit: the top is -3 and the bottom 24.
  EXPECT_DOUBLE_EQ(c.top, std::floor(-13.5 + 10 + 0.5));
  EXPECT_DOUBLE_EQ(c.bottom, std::floor(13.5 + 10 + 0.5));
  // Left: shifted right by w/2 * (bx - 1), no extension.
  Layout l = layout(parse("_text-t-l"), in);
  // With a box scale of 2 across, the shift is 50 × (2 - 1) = 50, so the box runs from -50 to 150.
  EXPECT_DOUBLE_EQ(l.left, -100 + 50);
  EXPECT_DOUBLE_EQ(l.right, 100 + 50);
  // Right: shifted left, the left side extended.
  Layout r = layout(parse("_text-t-r"), in);
  EXPECT_DOUBLE_EQ(r.left, -300 - 50);
  EXPECT_DOUBLE_EQ(r.right, 100 - 50);
  // Offsets are scaled; box scale multiplies; a font size sets the added height.
  in.scale = 2;
  // The scale 2 turns this into (10, -10). The downward part cancels the usual shift of 10, which
  // is why top and bottom come out symmetric below.
  in.offset = {{5, -5}};
  in.boxScale = {{1, 2}};
  Layout o = layout(parse("_text-t[fs_5]-l"), in);
  // text size 10 * 2 = 20 = added height; offset (10, -10 + 10).
  EXPECT_DOUBLE_EQ(o.textSize, 20);
  // The height is (20 + 20) × 2 = 80, so 40 on either side of zero.
  EXPECT_DOUBLE_EQ(o.top, -40);
  EXPECT_DOUBLE_EQ(o.bottom, 40);
  EXPECT_DOUBLE_EQ(o.left, -100 + 10 + 50);
}
