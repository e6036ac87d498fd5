/*
 * Checks that the shared font factory keeps one font for each combination of file, size and
 * outline, remembers files that fail to load, and handles nil parameters according to whether
 * assertions are on.
 */
#include "kelmora/render/system/FontFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/system/SourceBundle.h"
#include "platform/core/Assert.h"

namespace kelmora {
namespace {

class FontFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useSourceBundle();
  }
};

TEST_F(FontFactoryTest, SameFileSizeAndOutlineGiveTheSameFont) {
  auto& ff = FontFactory::instance();
  auto a = ff.getFont("fonts/DejaVuSans.ttf", 20);
  // An outline left out equals an outline of 0, so this is the same font as the one before.
  auto b = ff.getFont("fonts/DejaVuSans.ttf", 20, 0);
  auto c = ff.getFont("fonts/DejaVuSans.ttf", 20, 2);
  auto d = ff.getFont("fonts/DejaVuSans.ttf", 24);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->isLoaded());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
  EXPECT_EQ(c->outline(), 2);
  // Four requests leave three entries, in the order of their first request.
  ASSERT_EQ(ff.fonts().size(), 3u);
  EXPECT_EQ(ff.fonts()[0].font, "fonts/DejaVuSans.ttf");
  EXPECT_EQ(ff.fonts()[0].textSize, 20);
  EXPECT_EQ(ff.fonts()[1].strokeSize, 2);
  EXPECT_NE(a->glyph(U'0'), nullptr);  // rendered in advance
}

TEST_F(FontFactoryTest, MissingFileIsCachedAndNilParametersAssert) {
  auto& ff = FontFactory::instance();
  auto m = ff.getFont("fonts/none.ttf", 12);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->isLoaded());
  // The failed load is remembered too: the second request returns the same unloaded font, not
  // null.
  EXPECT_EQ(ff.getFont("fonts/none.ttf", 12), m);
  // The standard assertion (before the loader installs the switch) stops.
  EXPECT_THROW(ff.getFont(Value(), 12), ScriptError);
  // This has to follow the throwing check above, since from here on a nil parameter gives null
  // instead of a ScriptError.
  Assertions::installSwitch();  // assertions off without _DEBUG: nothing, and no crash
  EXPECT_EQ(ff.getFont("fonts/DejaVuSans.ttf", Value()), nullptr);
  EXPECT_STREQ(ff.className(), "FontFactory");
}

}  // namespace
}  // namespace kelmora
