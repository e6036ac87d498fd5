/*
 * Mirrors the text typed on the platform's keyboard and reports it through two callbacks. start
 * opens a session, onInput edits the shared text, and onReturn and onFinishTyping deliver it and
 * then clear it; stop ends the session. Input events are ignored unless a session is listening.
 */
#include "kelmora/foundation/system/Keyboard.h"

#include "kelmora/foundation/startup/PlatformBridges.h"

namespace kelmora {

namespace {
// Byte offset of the first `chars` UTF-8 characters of `text` (its length when it has fewer).
std::size_t byteOffsetOfChar(const std::string& text, int chars) {
  // Bytes of the form 10xxxxxx continue a character, so each step takes a lead byte and its
  // continuations: two characters of "héllo" give offset 3.
  std::size_t i = 0;
  for (int n = 0; n < chars && i < text.size(); ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}
}  // namespace

bool Keyboard::exists() const { return PlatformBridges::has(PlatformBridges::KEYBOARD); }

void Keyboard::start(TextCallback enterCallback, TextCallback doneCallback, const std::string* initialText) {
  if (!exists()) return;
  // With a null initialText the session goes on with the text already held.
  if (initialText) _text = *initialText;
  _enterCallback = std::move(enterCallback);
  _doneCallback = std::move(doneCallback);
  _listening = true;
  _shouldHide = true;
  PlatformBridges::call(PlatformBridges::KEYBOARD, "showKeyboard", {Value(_text)});
  if (_enterCallback) {
    auto cb = _enterCallback;
    cb(_text);
  }
}

void Keyboard::stop() {
  if (!exists() || !_doneCallback) return;
  // Cleared first, so a stop reached again during the hide call returns at the check above.
  _doneCallback = nullptr;
  if (_shouldHide) PlatformBridges::call(PlatformBridges::KEYBOARD, "hideKeyboard");
  _listening = false;
  _enterCallback = nullptr;
  _text.clear();
}

void Keyboard::setPlatformText(const std::string& text) {
  PlatformBridges::call(PlatformBridges::KEYBOARD, "setText", {Value(text)});
}

void Keyboard::onInput(int location, int /*length*/, const std::string& inserted) {
  if (!_listening) return;
  std::size_t cut = byteOffsetOfChar(_text, location < 0 ? 0 : location);
  // Everything from the location on is replaced: "hello" with location 3 and "p" becomes "help".
  _text = _text.substr(0, cut) + inserted;
  if (_enterCallback) {
    auto cb = _enterCallback;
    cb(_text);
  }
}

bool Keyboard::onReturn() {
  if (!_listening) return false;
  if (_doneCallback) {
    // The copy keeps the function alive while it runs, even if it calls stop, which empties the
    // member.
    auto cb = _doneCallback;
    cb(_text);
  }
  _text.clear();
  return false;
}

bool Keyboard::onFinishTyping() {
  if (!_listening) return true;
  if (_doneCallback) {
    // Set before the callback, so a stop called from it does not ask the platform to hide the
    // keyboard.
    _shouldHide = false;
    auto cb = _doneCallback;
    cb(_text);
  }
  _text.clear();
  return true;
}

}  // namespace kelmora
