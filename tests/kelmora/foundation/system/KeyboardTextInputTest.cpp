// The platform's text input serving the on-screen keyboard: typed text, backspace and return
// reach the Keyboard, and through it a text entry.
#include <gtest/gtest.h>

#include "kelmora/foundation/system/Keyboard.h"
#include "kelmora/foundation/system/KeyboardTextInput.h"
#include "kelmora/foundation/tools/TextEntryController.h"
#include "platform/gfx/InputSource.h"

namespace kelmora {
namespace {

using K = platform::InputEvent::Kind;

void text(const std::string& s) {
  platform::InputEvent e;
  e.kind = K::TextInput;
  e.text = s;
  platform::InputSource::instance().deliver(e);
}
void key(int k) {
  platform::InputEvent e;
  e.kind = K::KeyDown;
  e.key = k;
  platform::InputSource::instance().deliver(e);
}

TEST(KeyboardTextInput, TypingReachesATextEntry) {
  ASSERT_TRUE(KeyboardTextInput::offerWhereAvailable(true));
  PlatformBridges::installAliases();
  ASSERT_TRUE(Keyboard::instance().exists());
  auto bridge = std::dynamic_pointer_cast<KeyboardTextInput>(PlatformBridges::get(PlatformBridges::KEYBOARD));
  ASSERT_NE(bridge, nullptr);

  text("ignored");  // nothing is typed while the keyboard is hidden
  auto box = std::make_shared<platform::gfx::TextBox>();
  auto entry = initTextEntry(box);
  entry->setMaxSymbols(5);
  std::string done;
  ASSERT_TRUE(entry->begin(nullptr, [&](const std::string& t) { done = t; }));
  EXPECT_TRUE(bridge->isShown());
  EXPECT_TRUE(platform::InputSource::instance().textInputActive());
  text("n");
  text("ä");
  text("m");
  EXPECT_EQ(entry->getEnteredText(), "näm");
  key(platform::InputSource::KEY_BACKSPACE);
  EXPECT_EQ(entry->getEnteredText(), "nä");
  key(platform::InputSource::KEY_BACKSPACE);
  EXPECT_EQ(entry->getEnteredText(), "n");  // the two-byte character goes whole
  text("ö");
  text("ö");
  text("x");  // 5 bytes already: refused
  EXPECT_EQ(entry->getEnteredText(), "nöö");
  EXPECT_EQ(Keyboard::instance().getText(), "nöö");
  key(platform::InputSource::KEY_RETURN);
  EXPECT_EQ(done, "nöö");
  EXPECT_FALSE(entry->isWriting());
  EXPECT_FALSE(bridge->isShown());
  EXPECT_FALSE(platform::InputSource::instance().textInputActive());
}

}  // namespace
}  // namespace kelmora
