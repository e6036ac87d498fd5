/*
 * Pins down the text helpers and the pattern matcher beneath the pattern-based ones, mostly
 * through tables of input and expected output. Lists are compared as JSON text, so one string
 * checks contents and order together. The pattern tests fix the offsets and captures of a match,
 * then what malformed patterns do, and then how replacements are built from captures. Random
 * strings draw from a shared source, so that test seeds it before comparing results.
 */
#include <gtest/gtest.h>

#include "kelmora/foundation/tools/StringHelpers.h"
#include "kelmora/foundation/tools/TextPattern.h"
#include "platform/core/Json.h"
#include "platform/core/Random.h"

using namespace kelmora;

namespace {
// A table without entries encodes as "{}", not "[]", which is why matches without captures are
// expected as "{}" further down.
std::string js(const Value& v) { return json::encode(v); }
}  // namespace

TEST(StringHelpers, ExplodeKeepsEmptyPieces) {
  struct Case {
    const char* text;
    const char* sep;
    const char* pieces;
  } cases[] = {
      {"a,,b", ",", R"(["a","","b"])"},
      {"a,b,", ",", R"(["a","b",""])"},
      {"", ",", R"([""])"},
      {"abc", ",", R"(["abc"])"},
      {"idle, walk ,run", "%s*,%s*", R"(["idle","walk","run"])"},
      {"a.b", ".", R"(["","","",""])"},     // the separator is a pattern
      {"a.b", "%.", R"(["a","b"])"},
      {"abc", "x*", R"(["abc"])"},          // an empty match cannot split
  };
  // An unescaped "." matches any character, so "a.b" is three separators in a row with four empty
  // pieces around them. "%." matches the dot alone and gives "a" and "b".
  for (const auto& c : cases) EXPECT_EQ(js(_::explode(c.text, c.sep)), c.pieces) << c.text << " | " << c.sep;
  // Unlike explode, split drops the empty piece after a trailing separator, yet it keeps an empty
  // piece in the middle.
  EXPECT_EQ(js(_::split("a,b,", ",")), R"(["a","b"])");
  EXPECT_EQ(js(_::split("a,,b", ",")), R"(["a","","b"])");
}

TEST(StringHelpers, PrefixesSuffixesAndCase) {
  EXPECT_TRUE(_::endswith("atlas.png", ".png"));
  EXPECT_FALSE(_::endswith("atlasXpng", ".png")) << "a dot is a plain character";
  EXPECT_FALSE(_::endswith("png", "a.png"));
  EXPECT_TRUE(_::startswith("config.game", "config."));
  EXPECT_FALSE(_::startswith("configXgame", "config."));
  EXPECT_TRUE(_::startswith("x", ""));
  EXPECT_TRUE(_::compareIgnoreCase("Top", "top"));
  EXPECT_FALSE(_::compareIgnoreCase("Top", "tops"));
  EXPECT_FALSE(_::compareIgnoreCase(Value(), "top"));
  EXPECT_FALSE(_::compareIgnoreCase("top", Value()));
  // Nil equals nothing here, not even another nil, so two absent names do not count as the same
  // name.
  EXPECT_FALSE(_::compareIgnoreCase(Value(), Value()));
}

TEST(StringHelpers, EscapedTextMatchesItselfOnly) {
  std::string special = "a-b.c+d[e]f(g)h$i^j%k?l*m";
  std::string escaped = _::escapeStringPattern(special);
  EXPECT_EQ(escaped, "a%-b%.c%+d%[e%]f%(g%)h%$i%^j%%k%?l%*m");
  auto m = pattern::find("xx" + special + "yy", escaped);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start, 2u);
  // The end offset is one past the last matched character: the 25 characters of special start at 2
  // and end at 27.
  EXPECT_EQ(m->end, 2 + special.size());
  // The explicit length 3 matters, because a view made from the bare literal would stop at the
  // zero byte. That byte is written as %z in the pattern.
  EXPECT_EQ(_::escapeStringPattern(std::string_view("a\0b", 3)), "a%zb");
  EXPECT_TRUE(pattern::find(std::string_view("a\0b", 3), _::escapeStringPattern(std::string_view("a\0b", 3))));
}

TEST(StringHelpers, DigestsAndBase64) {
  EXPECT_EQ(_::toMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(_::toMD5("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  struct Case {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(_::toBase64(c.plain), c.encoded);
    EXPECT_EQ(_::fromBase64(c.encoded), c.plain);
  }
  EXPECT_EQ(_::fromBase64("Zm9v\nYmFy\r\n"), "foobar") << "line breaks are ignored";
  EXPECT_EQ(_::fromBase64(" Zm9v YmFy "), "foobar");
  EXPECT_EQ(_::fromBase64("Zm8"), "fo") << "no padding needed";
  // Four characters carry 24 bits, which make the three bytes of "foo"; the fifth adds only 6
  // bits, too few for another byte.
  EXPECT_EQ(_::fromBase64("Zm9vY"), "foo") << "a lone leftover character gives no byte";
  EXPECT_EQ(_::fromBase64("Zm=9v"), "foo") << "'=' in the middle is dropped";
  EXPECT_EQ(_::fromBase64("!!!"), "");
  // The length is passed because the text begins with a zero byte, which would otherwise end it at
  // once: three binary bytes plus " text" make 8.
  std::string binary("\x00\xff\x10 text", 8);
  EXPECT_EQ(_::fromBase64(_::toBase64(binary)), binary);
}

TEST(StringHelpers, TrimsRemoveWhiteSpace) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
    const char* both;
    const char* none;
  } cases[] = {
      {"  a b \t\n", "a b \t\n", "  a b", "a b", "ab"},
      {"abc", "abc", "abc", "abc", "abc"},
      {"   ", "", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_::trimLeft(c.text), c.left);
    EXPECT_EQ(_::trimRight(c.text), c.right);
    EXPECT_EQ(_::trim(c.text), c.both);
    EXPECT_EQ(_::withoutSpaces(c.text), c.none);
  }
  EXPECT_EQ(_::orString("", "b"), "b");
  EXPECT_EQ(_::orString("a", "b"), "a");
  // A number is turned into text rather than treated as missing.
  EXPECT_EQ(_::orString(3, "b"), "3");
}

TEST(StringHelpers, RandomStringLeavesTheSharedSourceAlone) {
  EXPECT_EQ(_::randomString(0), "");
  EXPECT_EQ(_::randomString(-3), "");
  Random::seed(99);
  std::string a = _::randomString(16);
  std::string b = _::randomString(16);
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b) << "two calls in a row differ: nothing reseeds";
  for (char c : a + b) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
  // Reseeding restarts the sequence, so the next 16 characters equal a; b differed because it
  // continued where a had stopped.
  Random::seed(99);
  EXPECT_EQ(_::randomString(16), a) << "the draws come from the shared, seedable source";
}

TEST(TextPattern, Matching) {
  struct Case {
    const char* text;
    const char* pat;
    // Offsets count from 0 and end is exclusive, but position captures count from 1: "()b()" on
    // "abc" matches from 1 to 2 and captures 2 and 3.
    int start;  // -1: no match
    int end;
    const char* captures;
  } cases[] = {
      {"hello world", "o w", 4, 7, "{}"},
      {"hello", "^h", 0, 1, "{}"},
      {"ahello", "^h", -1, 0, ""},
      {"hello", "o$", 4, 5, "{}"},
      {"a$b", "$b", 1, 3, "{}"},
      {"key = value", "(%w+)%s*=%s*(%w+)", 0, 11, R"(["key","value"])"},
      {"aaa", "a-b", -1, 0, ""},
      {"<<a>>", "<(.-)>", 0, 4, R"(["<a"])"},
      {"abc123", "%d+", 3, 6, "{}"},
      {"abc", "()b()", 1, 2, "[2,3]"},
      {"f(a(b)c)d", "%b()", 1, 8, "{}"},
      {"THE (quick) fox", "%f[%a]%a+", 0, 3, "{}"},
      {"x abab", "(ab)%1", 2, 6, R"(["ab"])"},
      {"color", "colou?r", 0, 5, "{}"},
      {"a-z", "[%-]", 1, 2, "{}"},
      {"Q7", "[A-Z][^%a]", 0, 2, "{}"},
      {"]", "[]]", 0, 1, "{}"},
      {"", "", 0, 0, "{}"},
  };
  for (const auto& c : cases) {
    // The leftmost start wins even over a shorter match further on: "<(.-)>" on "<<a>>" begins at
    // the first "<" and stops at the nearest ">", so it captures "<a". A "$" is an anchor only at
    // the end of a pattern, so "$b" matches a literal dollar sign.
    auto m = pattern::find(c.text, c.pat);
    if (c.start < 0) {
      EXPECT_FALSE(m) << c.text << " | " << c.pat;
      continue;
    }
    // This has to be an ASSERT, since the lines below dereference m.
    ASSERT_TRUE(m) << c.text << " | " << c.pat;
    EXPECT_EQ(static_cast<int>(m->start), c.start) << c.pat;
    EXPECT_EQ(static_cast<int>(m->end), c.end) << c.pat;
    EXPECT_EQ(js(Value::list(m->captures)), c.captures) << c.pat;
  }
}

TEST(TextPattern, MalformedPatternsMatchNothing) {
  for (const char* bad : {"%", "[a", "(a", "a)", "%1", "%b", "%f"}) {
    EXPECT_FALSE(pattern::find("some (text)", bad)) << bad;
  }
  // With a malformed pattern the text comes back unchanged instead of raising an error.
  EXPECT_EQ(pattern::replace("abc", "[", "x"), "abc");
}

TEST(TextPattern, Replace) {
  std::size_t n = 0;
  // A limit of -1 replaces every match, and n receives the number of replacements made.
  EXPECT_EQ(pattern::replace("hello world", "o", "0", -1, &n), "hell0 w0rld");
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(pattern::replace("hello world", "o", "0", 1), "hell0 world");
  EXPECT_EQ(pattern::replace("hello world", "(%w+)", "<%1>"), "<hello> <world>");
  // %0 stands for the whole match, so each letter is written twice.
  EXPECT_EQ(pattern::replace("abc", "%w", "%0%0"), "aabbcc");
  EXPECT_EQ(pattern::replace("abc", "b", "%%"), "a%c");
  // The empty pattern matches before each of the three letters and once at the end, giving four
  // dashes.
  EXPECT_EQ(pattern::replace("abc", "", "-"), "-a-b-c-");
  EXPECT_EQ(pattern::replace("  x", "^%s+", ""), "x");
  // Returning nullopt keeps the matched text as it was, including the "$", so "$other" survives
  // while "$name" becomes "Kel".
  EXPECT_EQ(pattern::replace("$name and $other", "%$(%w+)",
                             [](const std::vector<Value>& caps) -> std::optional<std::string> {
                               if (caps[0] == Value("name")) return std::string("Kel");
                               return std::nullopt;
                             }),
            "Kel and $other");
  EXPECT_EQ(pattern::findAll("a1b22c333", "%d+").size(), 3u);
}
