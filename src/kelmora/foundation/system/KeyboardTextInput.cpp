/*
 * Links the Keyboard singleton with the platform's input source in both directions. invoke()
 * carries the keyboard's requests out, and a listener registered for the object's whole life
 * carries typing back in. The two meet in _shown: events that arrive while it is false are
 * dropped. The input source is held weakly, so the bridge does not keep it alive.
 */
#include "kelmora/foundation/system/KeyboardTextInput.h"

#include "kelmora/foundation/system/Keyboard.h"
#include "platform/gfx/InputSource.h"

namespace kelmora {

namespace {
// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "aé", three bytes long,
// gives 2.
int charCount(const std::string& text) {
  int n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}
}  // namespace

KeyboardTextInput::KeyboardTextInput() {
  auto input = platform::InputSource::shared();
  _input = input;
  _listener = input->addListener([this](const platform::InputEvent& e) {
    if (!_shown) return;
    using Kind = platform::InputEvent::Kind;
    auto& keyboard = Keyboard::instance();
    if (e.kind == Kind::TextInput && !e.text.empty()) {
      keyboard.onInput(charCount(keyboard.getText()), 0, e.text);
    } else if (e.kind == Kind::KeyDown && e.key == platform::InputSource::KEY_BACKSPACE) {
      int n = charCount(keyboard.getText());
      // With "abc" this is onInput(2, 1, ""), which keeps "ab". An empty text is skipped, as the
      // position would be -1.
      if (n > 0) keyboard.onInput(n - 1, 1, "");
    } else if (e.kind == Kind::KeyDown && e.key == platform::InputSource::KEY_RETURN && !e.repeat) {
      // Key repeats do not get here, so a held key reports one return.
      keyboard.onReturn();
    }
  });
}

KeyboardTextInput::~KeyboardTextInput() {
  if (auto input = _input.lock()) {
    // The listener captured `this`, so it must not outlive the object.
    input->removeListener(_listener);
    if (_shown) input->stopTextInput();
  }
}

Value KeyboardTextInput::invoke(const std::string& operation, const Args& /*args*/) {
  auto input = _input.lock();
  if (operation == "showKeyboard") {
    _shown = true;
    if (input) input->startTextInput();
  } else if (operation == "hideKeyboard") {
    _shown = false;
    if (input) input->stopTextInput();
  }
  // "setText": the typed text lives in the Keyboard; the platform's text input keeps none.
  return {};
}

bool KeyboardTextInput::offerWhereAvailable(bool force) {
  if (!force && !platform::InputSource::hasScreenKeyboard()) return false;
  auto bridge = std::make_shared<KeyboardTextInput>();
  PlatformBridges::offer(std::string(PlatformBridges::KEYBOARD) + ".ios", bridge);
  PlatformBridges::offer(std::string(PlatformBridges::KEYBOARD) + ".android", bridge);
  return true;
}

}  // namespace kelmora
