// The on-screen keyboard bridge: start and stop, the platform's change, return and end-of-typing
// reports, whole UTF-8 characters, and platforms without a keyboard.
#include <gtest/gtest.h>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/Keyboard.h"

namespace kelmora {
namespace {

class KeyboardBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge = std::make_shared<RecordingBridge>();
    PlatformBridges::offer("KeyboardBridge.ios", bridge);
    PlatformBridges::installAliases();
  }
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (auto& c : bridge->calls) out.push_back(c.operation);
    return out;
  }
  Keyboard& kb() { return Keyboard::instance(); }
  std::shared_ptr<RecordingBridge> bridge;
  std::vector<std::string> entered, done;
  Keyboard::TextCallback onEnter = [this](const std::string& t) { entered.push_back(t); };
  Keyboard::TextCallback onDone = [this](const std::string& t) { done.push_back(t); };
};

TEST_F(KeyboardBridge, StartShowsTheTextAndReportsItAtOnce) {
  EXPECT_TRUE(kb().exists());
  EXPECT_EQ(kb().getText(), "");
  kb().start(onEnter, onDone, std::string("ab"));
  EXPECT_EQ(kb().getText(), "ab");
  ASSERT_EQ(operations(), (std::vector<std::string>{"showKeyboard"}));
  EXPECT_EQ(bridge->calls[0].args, (Args{Value("ab")}));
  EXPECT_EQ(entered, (std::vector<std::string>{"ab"}));
  EXPECT_TRUE(kb().isListening());

  // Without an initial text the current one is kept.
  kb().setText("kept");
  kb().start(onEnter, onDone);
  EXPECT_EQ(kb().getText(), "kept");
  EXPECT_EQ(entered.back(), "kept");
}

TEST_F(KeyboardBridge, ChangesCutAtTheirPositionAndAppendTheInsert) {
  kb().start(onEnter, onDone, std::string("ab"));
  entered.clear();
  kb().onInput(2, 0, "c");
  EXPECT_EQ(kb().getText(), "abc");
  kb().onInput(1, 2, "");  // a deletion cuts at the position; the replaced length is not used
  EXPECT_EQ(kb().getText(), "a");
  kb().onInput(5, 0, "z");  // past the end: the whole text stays
  EXPECT_EQ(kb().getText(), "az");
  EXPECT_EQ(entered, (std::vector<std::string>{"abc", "a", "az"}));
}

TEST_F(KeyboardBridge, PositionsCountWholeUtf8Characters) {
  kb().start(onEnter, onDone, std::string("añ"));  // ñ takes two bytes
  kb().onInput(2, 0, "é");
  EXPECT_EQ(kb().getText(), "añé");
  kb().onInput(2, 1, "");
  EXPECT_EQ(kb().getText(), "añ");
  kb().onInput(1, 1, "");
  EXPECT_EQ(kb().getText(), "a");
}

TEST_F(KeyboardBridge, ReturnHandsOverTheTextAndEmptiesIt) {
  kb().start(onEnter, onDone, std::string("name"));
  EXPECT_FALSE(kb().onReturn());
  EXPECT_EQ(done, (std::vector<std::string>{"name"}));
  EXPECT_EQ(kb().getText(), "");
}

TEST_F(KeyboardBridge, StopHidesForgetsAndStopsListening) {
  kb().start(onEnter, onDone, std::string("x"));
  kb().stop();
  EXPECT_EQ(operations(), (std::vector<std::string>{"showKeyboard", "hideKeyboard"}));
  EXPECT_EQ(kb().getText(), "");
  EXPECT_FALSE(kb().isListening());
  entered.clear();
  kb().onInput(0, 0, "late");
  kb().onReturn();
  EXPECT_TRUE(entered.empty());
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(kb().getText(), "");
  // A second stop has no done callback and does nothing.
  kb().stop();
  EXPECT_EQ(bridge->calls.size(), 2u);
}

TEST_F(KeyboardBridge, PlatformEndOfTypingMeansStopDoesNotHideAgain) {
  kb().start(onEnter, onDone, std::string("x"));
  EXPECT_TRUE(kb().onFinishTyping());
  EXPECT_EQ(done, (std::vector<std::string>{"x"}));
  EXPECT_EQ(kb().getText(), "");
  kb().stop();
  EXPECT_EQ(operations(), (std::vector<std::string>{"showKeyboard"}));
}

TEST_F(KeyboardBridge, PlatformTextIsSetThroughTheBridge) {
  kb().setPlatformText("abc");
  ASSERT_EQ(operations(), (std::vector<std::string>{"setText"}));
  EXPECT_EQ(bridge->calls[0].args, (Args{Value("abc")}));
}

TEST(KeyboardWithoutBridge, StartAndStopDoNothing) {
  PlatformBridges::installAliases();
  auto& kb = Keyboard::instance();
  EXPECT_FALSE(kb.exists());
  int calls = 0;
  kb.start([&](const std::string&) { ++calls; }, [&](const std::string&) { ++calls; }, std::string("ab"));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(kb.getText(), "");
  EXPECT_FALSE(kb.isListening());
  kb.onInput(0, 0, "a");
  EXPECT_EQ(kb.getText(), "");
  kb.stop();
  EXPECT_STREQ(Keyboard::staticClass().name, "kelmora.system.Keyboard");
}

}  // namespace
}  // namespace kelmora
