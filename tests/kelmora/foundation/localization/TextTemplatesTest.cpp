/*
 * Pins down how _format fills ${name} placeholders, from either name and value pairs or one
 * record. Plain text gives back a filled string, while a live string also remembers its values and
 * fills itself again when a load changes its template. Placeholders without a value are left
 * standing as written.
 */
#include <gtest/gtest.h>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/TextTemplates.h"

using namespace kelmora;

TEST(TextTemplates, PairsFillNamedPlaceholders) {
  const char* reports = "${x} of ${y} battle reports";
  EXPECT_EQ(_format(reports, "x", 1, "y", 4), "1 of 4 battle reports");
  // No value is given for y, so its placeholder stays in the result.
  EXPECT_EQ(_format(reports, "x", 1), "1 of ${y} battle reports");
  EXPECT_EQ(_format(reports), reports);
  // A pair with a missing or false name or value ends the pairs.
  EXPECT_EQ(_format("${a} ${b}", "a", 1, "c", false, "b", 2), "1 ${b}");
  EXPECT_EQ(_format("${a} ${b}", "a", 1, Value(), 5, "b", 2), "1 ${b}");
  EXPECT_EQ(_format("${a}", "a"), "${a}") << "a name without a value";
}

TEST(TextTemplates, ValuesBecomeTheirTextForms) {
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {2.5, "Stage 2.5"},   {3, "Stage 3"},       {1e20, "Stage 1e+20"},
      {1.0 / 3, "Stage 0.33333333333333"},         {true, "Stage true"},
      {false, "Stage false"}, {"IV", "Stage IV"}, {-0.5, "Stage -0.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_format("Stage ${n}", Value::record({{"n", c.value}})), c.text);
  }
  // A live string used as a value contributes its current text.
  auto live = _T("STAGE_NAME", "Second");
  EXPECT_EQ(_format("Stage ${n}", Value::record({{"n", live}})), "Stage Second");
}

TEST(TextTemplates, PlaceholderGrammar) {
  // The odd keys serve the grammar cases: the empty name matches "${}", and the text of b looks
  // like a placeholder itself.
  Value values = Value::record({{"a", "A"}, {"x{y}", "XY"}, {"", "E"}, {"b", "${a}"}});
  struct Case {
    const char* text;
    const char* filled;
  } cases[] = {
      {"${a}${a}", "AA"},
      {"$${a}", "$A"},
      {"${x{y}}", "XY"},          // balanced inner braces belong to the name
      {"${x{y}", "${x{y}"},       // unbalanced: no placeholder
      {"${}", "E"},
      {"$ {a} {a} $a", "$ {a} {a} $a"},
      {"${b}", "${a}"},           // replacements are not searched again
      {"${missing} ${a}", "${missing} A"},
      {"end $", "end $"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(_format(c.text, values), c.filled) << c.text;
}

TEST(TextTemplates, PairsDoNotLeakBetweenCalls) {
  EXPECT_EQ(_format("${a}", "a", 1), "1");
  // The value of a from the call before must not linger.
  EXPECT_EQ(_format("${a}", "b", 2), "${a}");
}

TEST(TextTemplates, LiveStringKeepsItsValuesThroughALoad) {
  auto live = _T("REPORTS", "${x} of ${y} reports");
  // Filling a live string both returns the text and stores the pairs for later refills.
  EXPECT_EQ(_format(live, "x", 1, "y", 4), "1 of 4 reports");
  EXPECT_EQ(live->get(), "1 of 4 reports");
  // Another pairs call in between must not change what the live string refills with.
  EXPECT_EQ(_format("${x}", "x", 99), "99");
  Localization::instance().loadLocalization(Value::record(
      {{"en", Value::record({{"REPORTS", Value::record({{"value", "Reports: ${x}/${y}"}})}})}}));
  EXPECT_EQ(live->get(), "Reports: 1/4");

  // This record replaces the earlier pairs as a whole and does not merge with them, so y is open
  // again in the result.
  Value values = Value::record({{"x", 7}});
  EXPECT_EQ(_format(live, values), "Reports: 7/${y}");
  EXPECT_EQ(live->getFormatData(), values) << "the record form is kept as given";
}
