/*
 * Checks how the parser reads two text formats: region records and a guessed page size from an
 * atlas, and a slot's attachment name from a skeleton's JSON. Region lookups rest on splitting the
 * atlas into named sections and then parsing a section's indented lines, so both steps are also
 * tested directly. Failed lookups give an empty table or nil, and for slots the log tells why. The
 * parser is a shared instance, but the inputs are passed in with each call.
 */
#include "kelmora/render/system/SpineParser.h"

#include <gtest/gtest.h>

#include "platform/os/Files.h"
#include "support/LogCapture.h"

using namespace kelmora;

namespace {

// A file that can't be read becomes an empty text. The path is relative, so the tests depend on
// the directory they are run from.
std::string fixture(const std::string& name) {
  return platform::files::readText("tests/kelmora/render/system/data/" + name).value_or("");
}

TEST(SpineParser, RegionRecordsHoldTheNumberPairsAsTexts) {
  auto& parser = SpineParser::instance();
  std::string atlas = fixture("spineparser.atlas");
  // An empty atlas is a valid input that yields no regions, so a missing fixture has to stop the
  // test here.
  ASSERT_FALSE(atlas.empty());
  Value head = parser.atlasGetRectInfoByFilename(atlas, "head");
  EXPECT_EQ(head.tablePtr()->count(), 4u) << "rotate and index are passed over";
  // The numbers stay texts, and so the expected values are strings: "-2" and not -2.
  for (auto [key, a, b] : {std::tuple{"xy", "2", "2"}, {"size", "100", "120"}, {"orig", "100", "120"},
                           {"offset", "-2", "5"}}) {
    Value got = head[key];
    ASSERT_TRUE(got.isTable()) << key;
    EXPECT_EQ(got[1], Value(a)) << key;
    EXPECT_EQ(got[2], Value(b)) << key;
  }
  EXPECT_EQ(parser.atlasGetRectInfoByFilename(atlas, "arm")["orig"][1], Value("104"));
  // The page's lines are sections without lines: no region.
  EXPECT_EQ(parser.atlasGetRectInfoByFilename(atlas, "hero.png").tablePtr()->count(), 0u);
  EXPECT_EQ(parser.atlasGetRectInfoByFilename(atlas, "missing").tablePtr()->count(), 0u);

  Value sections = parser._atlasGetSections(atlas);
  EXPECT_EQ(sections.tablePtr()->count(), 2u);
  // Six lines belong to the section, yet its record above has four entries, because the lines for
  // rotate and index hold no number pair.
  EXPECT_EQ(sections["head"].len(), 6u);
  // One entry is left from four lines. The first has the indent, a comma followed by a space, and
  // two numbers; the others lack the indent, the space and the second number in turn.
  EXPECT_EQ(parser._atlasParseSection(Value::list({Value("  offset: -2, 5"), Value("offset: 1, 1"),
                                                   Value("  xy: 1,2"), Value("  size: 3, x")}))
                .tablePtr()
                ->count(),
            1u);
}

TEST(SpineParser, GuessedSizeIsThePowerOfTwoTheRegionsNeed) {
  auto& parser = SpineParser::instance();
  struct Case {
    std::string atlas;
    double width, height;
  };
  // A side is the furthest edge of the regions, raised to a power of two. In the last case x
  // reaches 0 + 1 = 1, which is already a power, and y reaches 0 + 3 = 3, which becomes 4. An edge
  // of exactly 512 stays 512, and an atlas without regions gives 0 and not 1.
  const Case cases[] = {
      {fixture("spineparser.atlas"), 512, 512},          // reaches 300 and 512
      {fixture("spineparser-large.atlas"), 1024, 1024},  // reaches 1024 and 1000; CRLF lines
      {"page.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n", 0, 0},
      {"", 0, 0},
      {"one\n  xy: 0, 0\n  size: 1, 3\n", 1, 4},
  };
  for (const auto& c : cases) {
    Value size = parser.atlasGuessAtlasSize(c.atlas);
    // The fallback of -1 keeps a missing size from passing as the expected 0.
    EXPECT_EQ(size[1].asNumber(-1), c.width) << c.atlas;
    EXPECT_EQ(size[2].asNumber(-1), c.height) << c.atlas;
  }
}

TEST(SpineParser, SlotQueriesGiveTheSetupAttachmentOrLogWhy) {
  auto& parser = SpineParser::instance();
  const char* skeleton = R"({"bones": [{"name": "root"}],
    "slots": [{"name": "body", "bone": "root", "attachment": "body_img"},
              {"name": "empty", "bone": "root"}]})";
  test::LogCapture capture;
  EXPECT_EQ(parser.spineGetImageFilenameBySlot(skeleton, "body"), Value("body_img"));
  EXPECT_TRUE(parser.spineGetImageFilenameBySlot(skeleton, "empty").isNil());
  EXPECT_EQ(capture.count(LogLevel::Warn), 0u) << "a slot without an attachment is no failure";

  struct Case {
    const char* json;
    const char* slot;
    const char* message;
  };
  // The cases fail at successive stages: parsing the JSON, finding the slots, finding the named
  // slot. Each stage has its own message.
  const Case failures[] = {
      {"{not json", "body", "Could not parse Spine JSON"},
      {R"({"bones": []})", "body", "Could not find slots section"},
      {skeleton, "nope", "Could not find specified slot"},
  };
  for (const auto& f : failures) {
    // Without clearing, a message from an earlier case could satisfy this one.
    capture.clear();
    EXPECT_TRUE(parser.spineGetImageFilenameBySlot(f.json, f.slot).isNil()) << f.message;
    EXPECT_TRUE(capture.containsFrom("kelmora.system.SpineParser", f.message, LogLevel::Error)) << f.message;
  }
}

}  // namespace
