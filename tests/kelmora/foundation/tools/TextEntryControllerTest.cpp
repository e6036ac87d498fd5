// Text entry on a text box: placeholder and text colours, keeping the entered text, the symbol
// and size limits, whole UTF-8 characters, beginning twice, devices without a keyboard, and the
// text-box operations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/Keyboard.h"
#include "kelmora/foundation/tools/TextEntryController.h"
#include "platform/gfx/Font.h"

namespace kelmora {
namespace {

std::string fontPath() {
  const char* src = std::getenv("KEL_SOURCE_DIR");
  return std::string(src ? src : ".") + "/bundle/fonts/DejaVuSans.ttf";
}

class TextEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge = std::make_shared<RecordingBridge>();
    PlatformBridges::offer("KeyboardBridge.android", bridge);
    PlatformBridges::installAliases();
    box = std::make_shared<platform::gfx::TextBox>();
    box->setRect(0, -100, 1000, 0);
    entry = initTextEntry(box);
  }
  // The popups' set-up: ghost text, its colour, white text, the text kept.
  void popupStyle() {
    entry->setGhostText("Name", true);
    entry->setGhostTextColor("6e5744");
    entry->setTextColor("ffffff");
    entry->setMaintainEnteredText(true);
    entry->switchToGhostText();
  }
  bool bridgeCalled(const std::string& op, const std::string& arg) const {
    for (auto& c : bridge->calls) {
      if (c.operation == op && !c.args.empty() && c.args[0] == Value(arg)) return true;
    }
    return false;
  }
  static Keyboard& kb() { return Keyboard::instance(); }
  // The platform keyboard appends a text at the end.
  static void type(const std::string& s) { kb().onInput(static_cast<int>(charCount(kb().getText())), 0, s); }
  static std::size_t charCount(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  }
  std::string shown() const { return box->text(); }

  std::shared_ptr<RecordingBridge> bridge;
  platform::gfx::TextBoxPtr box;
  TextEntryControllerPtr entry;
};

TEST_F(TextEntry, ColourMarkup) {
  EXPECT_EQ(entry->applyTextColor("abc"), "abc");  // no colour: plain
  EXPECT_EQ(entry->applyGhostTextColor("abc"), "abc");
  EXPECT_EQ(TextEntryController::applyDesiredColorToText("t", std::string("112233")), "<c:112233>t</>");
  entry->setGhostTextColor(255, 0, 0);
  EXPECT_EQ(entry->getGhostTextColor(), std::optional<std::string>("ff0000"));
  entry->setGhostTextColor(255, 0, 0, 128);
  EXPECT_EQ(entry->getGhostTextColor(), std::optional<std::string>("ff000080"));
  entry->setTextColor("ffffff");
  EXPECT_EQ(entry->applyTextColor("a"), "<c:ffffff>a</>");
  entry->setTextColor(std::nullopt);  // back to no colour
  EXPECT_EQ(entry->applyTextColor("a"), "a");
}

TEST_F(TextEntry, GhostTextShowsWhenAskedAndFollowsItsColour) {
  entry->setGhostText("Name");
  EXPECT_EQ(shown(), "");  // not switched
  entry->setGhostText("Name", true);
  EXPECT_EQ(shown(), "Name");
  // The colour rebuilds the coloured placeholder but leaves the box alone.
  entry->setGhostTextColor("6e5744");
  EXPECT_EQ(shown(), "Name");
  entry->switchToGhostText();
  EXPECT_EQ(shown(), "<c:6e5744>Name</>");
  // Without an update the old coloured placeholder stays.
  entry->setGhostText("Other", true, true);
  EXPECT_EQ(shown(), "<c:6e5744>Name</>");
  EXPECT_EQ(entry->getGhostText(), "Other");
  entry->setString("plain");
  EXPECT_EQ(shown(), "plain");
}

TEST_F(TextEntry, KeptTextTurnsGhostColouredAfterFinishingAndBackWhenWriting) {
  popupStyle();
  std::vector<std::string> entered, done;
  ASSERT_TRUE(entry->begin([&](const std::string& t) { entered.push_back(t); },
                           [&](const std::string& t) { done.push_back(t); }));
  EXPECT_TRUE(entry->isWriting());
  EXPECT_EQ(shown(), "<c:ffffff></>");  // the placeholder disappears
  EXPECT_TRUE(bridgeCalled("showKeyboard", ""));
  type("S");
  type("v");
  EXPECT_EQ(entry->getEnteredText(), "Sv");
  EXPECT_EQ(shown(), "<c:ffffff>Sv</>");
  EXPECT_EQ(entered, (std::vector<std::string>{"", "S", "Sv"}));

  kb().onReturn();
  EXPECT_FALSE(entry->isWriting());
  EXPECT_EQ(done, (std::vector<std::string>{"Sv"}));
  EXPECT_EQ(shown(), "<c:6e5744>Sv</>");
  EXPECT_EQ(entry->getEnteredText(), "Sv");
  EXPECT_FALSE(kb().isListening());

  bridge->calls.clear();
  ASSERT_TRUE(entry->begin());
  EXPECT_EQ(shown(), "<c:ffffff>Sv</>");
  EXPECT_TRUE(bridgeCalled("showKeyboard", "Sv"));
  EXPECT_EQ(kb().getText(), "Sv");
}

TEST_F(TextEntry, WithoutKeepingFinishEmptiesTheTextButTheCallerGetsIt) {
  entry->setGhostText("Code", true);
  std::string got;
  entry->begin(nullptr, [&](const std::string& t) { got = t; });
  type("A");
  type("B");
  EXPECT_TRUE(kb().onFinishTyping());
  EXPECT_EQ(got, "AB");
  EXPECT_EQ(entry->getEnteredText(), "");
  EXPECT_EQ(shown(), "Code");
}

TEST_F(TextEntry, SymbolLimitRefusesAndPutsTheKeyboardBack) {
  entry->setMaxSymbols(8);
  entry->begin();
  for (char c : std::string("abcdefgh")) type(std::string(1, c));
  EXPECT_EQ(entry->getEnteredText(), "abcdefgh");
  bridge->calls.clear();
  type("i");
  EXPECT_EQ(entry->getEnteredText(), "abcdefgh");
  EXPECT_EQ(kb().getText(), "abcdefgh");
  EXPECT_TRUE(bridgeCalled("setText", "abcdefgh"));

  // A deletion is taken as it comes, without any acceptance test.
  entry->setMaxSymbols(0);
  kb().onInput(3, 5, "");
  EXPECT_EQ(entry->getEnteredText(), "abc");
  EXPECT_EQ(shown(), "abc");
}

TEST_F(TextEntry, MultiByteCharactersAreTakenWhole) {
  entry->begin();
  type("é");
  EXPECT_EQ(entry->getEnteredText(), "é");
  type("日");
  EXPECT_EQ(entry->getEnteredText(), "é日");
  // A change that adds several characters at once contributes its last, whole.
  type("xü");
  EXPECT_EQ(entry->getEnteredText(), "é日ü");
  // A replacement of one character by a longer one is not a new symbol.
  kb().setText("é日");
  kb().onInput(2, 1, "ö");
  EXPECT_EQ(entry->getEnteredText(), "é日ö");
  // The keyboard deletes by characters.
  kb().onInput(1, 1, "");
  EXPECT_EQ(entry->getEnteredText(), "é");
  entry->enterText("日");
  entry->removeSymbol();
  EXPECT_EQ(entry->getEnteredText(), "é");
  entry->removeSymbol();
  EXPECT_EQ(entry->getEnteredText(), "");
  entry->removeSymbol();
  EXPECT_EQ(entry->getEnteredText(), "");
}

TEST_F(TextEntry, SymbolLimitCountsBytesAndNeverSplitsACharacter) {
  struct Case {
    const char* entered;
    const char* symbol;
    int max;
    bool accepted;
  };
  const Case cases[] = {
      {"abcdefg", "h", 8, true},   {"abcdefgh", "i", 8, false}, {"é", "a", 3, true},
      {"é", "ü", 3, false},        {"é", "ü", 4, true},         {"", "日", 2, false},
      {"", "日", 3, true},
  };
  for (const auto& c : cases) {
    entry->setMaxSymbols(c.max);
    entry->setEnteredText(c.entered);
    EXPECT_EQ(entry->canEnterSymbol(c.symbol), c.accepted) << c.entered << " + " << c.symbol << " max " << c.max;
  }
}

TEST_F(TextEntry, WidthLimitMeasuresTheLaidOutText) {
  box->setFont(platform::gfx::Font::open(fontPath(), 20));
  entry->setTextColor("ffffff");
  box->setString("ab");
  double two = box->getStringSize().x;
  box->setString("abc");
  double three = box->getStringSize().x;
  ASSERT_GT(three, two);
  entry->setMaxTextSize((two + three) / 2, std::nullopt);
  EXPECT_EQ(entry->getMaxTextSize().first, (two + three) / 2);
  EXPECT_FALSE(entry->getMaxTextSize().second.has_value());
  entry->setEnteredText("a");
  EXPECT_TRUE(entry->canEnterSymbol("b"));
  EXPECT_EQ(shown(), "<c:ffffff>a</>");  // measured, then shown again in the text colour
  entry->setEnteredText("ab");
  EXPECT_FALSE(entry->canEnterSymbol("c"));
  // A height limit alone judges only the height.
  entry->setMaxTextSize(std::nullopt, 1000);
  EXPECT_TRUE(entry->canEnterSymbol("c"));
  entry->setMaxTextSize(std::nullopt, 1);
  EXPECT_FALSE(entry->canEnterSymbol("c"));
}

TEST_F(TextEntry, BeginWhileWritingFinishesWithoutTheDoneCallback) {
  int doneCalls = 0;
  ASSERT_TRUE(entry->begin(nullptr, [&](const std::string&) { ++doneCalls; }));
  type("a");
  bridge->calls.clear();
  EXPECT_FALSE(entry->begin());
  EXPECT_FALSE(entry->isWriting());
  EXPECT_EQ(doneCalls, 0);
  ASSERT_EQ(bridge->calls.size(), 1u);
  EXPECT_EQ(bridge->calls[0].operation, "hideKeyboard");
  EXPECT_TRUE(entry->finish());
}

TEST(TextEntryWithoutKeyboard, BeginStillWritesAndTheCallerSetsTheText) {
  PlatformBridges::installAliases();
  auto box = std::make_shared<platform::gfx::TextBox>();
  auto entry = initTextEntry(box);
  entry->setTextColor("ffffff");
  entry->setMaintainEnteredText(true);
  entry->setEnteredText("kept");
  EXPECT_EQ(box->text(), "");  // not writing, not forced
  ASSERT_TRUE(entry->begin());
  EXPECT_TRUE(entry->isWriting());
  EXPECT_EQ(box->text(), "<c:ffffff>kept</>");
  entry->setEnteredText("typed", true);
  EXPECT_EQ(box->text(), "<c:ffffff>typed</>");
  entry->finish();
  EXPECT_EQ(box->text(), "typed");  // no placeholder colour: plain
}

TEST(TextEntryOnTextBoxes, OneControllerPerBox) {
  PlatformBridges::installAliases();
  auto box = std::make_shared<platform::gfx::TextBox>();
  EXPECT_EQ(getTextEntryController(box), nullptr);
  auto first = initTextEntry(box);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(initTextEntry(box), first);
  EXPECT_EQ(getTextEntryController(box), first);
  EXPECT_EQ(first->getTextbox(), box);
  auto [began, controller] = beginTextEntry(box);
  EXPECT_TRUE(began);
  EXPECT_EQ(controller, first);
  auto again = beginTextEntry(box);
  EXPECT_FALSE(again.first);
  EXPECT_EQ(initTextEntry(nullptr), nullptr);
  EXPECT_STREQ(TextEntryController::staticClass().name, "kelmora.tools.TextEntryController");
}

TEST(TextEntryOnTextBoxes, SkeletonSlotSettings) {
  PlatformBridges::installAliases();
  auto box = std::make_shared<platform::gfx::TextBox>();
  auto entry = initTextEntry(box);
  entry->applySettings(Value::record({{"ghostTextColor", Value::list({110, 87, 68})},
                                      {"textColor", "ffffff"},
                                      {"ghostText", 123},
                                      {"maintainText", true},
                                      {"maxSymbols", 12},
                                      {"maxTextWidth", 300}}));
  EXPECT_EQ(entry->getGhostTextColor(), std::optional<std::string>("6e5744"));
  EXPECT_EQ(entry->getTextColor(), std::optional<std::string>("ffffff"));
  EXPECT_EQ(box->text(), "<c:6e5744>123</>");
  EXPECT_EQ(entry->getMaxTextSize().first, 300);
  EXPECT_FALSE(entry->getMaxTextSize().second.has_value());
  entry->setEnteredText("abcdefghijkl");
  EXPECT_FALSE(entry->canEnterSymbol("m"));
  entry->finish();
  EXPECT_EQ(entry->getEnteredText(), "abcdefghijkl");  // kept
  // Absent keys keep what is set; nonsense is ignored.
  entry->applySettings(Value::table());
  entry->applySettings(Value("nonsense"));
  EXPECT_EQ(entry->getTextColor(), std::optional<std::string>("ffffff"));
}

}  // namespace
}  // namespace kelmora
