#pragma once
// The bridge to the platform's on-screen keyboard.
//
// start() shows the keyboard with a text and reports every change of the typed text to the enter
// callback and the end of typing to the done callback; stop() hides it again. Only one entry is
// served at a time: a new start() replaces the callbacks of the previous one. Platforms without an
// on-screen keyboard (the desktop) make start() and stop() do nothing.
//
// The platform side is the "KeyboardBridge" platform bridge. The keyboard calls it with
// "showKeyboard" (text), "hideKeyboard" and "setText" (text), and reports back through
// onInput (a change: position, replaced length, inserted text), onReturn (the return key) and
// onFinishTyping (the platform ended typing itself, where it has that event) while the keyboard
// listens, i.e. from start() to stop().
//
// Positions are counted in characters, and the text is cut at whole UTF-8 characters, so
// characters of more than one byte are never split.

#include <functional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace kelmora {

class Keyboard : public Object, public Singleton<Keyboard> {
  KEL_CLASS(Keyboard, "kelmora.system.Keyboard", Object)
 public:
  using TextCallback = std::function<void(const std::string& text)>;

  Keyboard() = default;

  // Whether the platform has an on-screen keyboard.
  bool exists() const;
  // Shows the keyboard with `initialText` (the current text when none) and calls the enter
  // callback once at once.
  void start(TextCallback enterCallback, TextCallback doneCallback, const std::string* initialText = nullptr);
  void start(TextCallback enterCallback, TextCallback doneCallback, const std::string& initialText) {
    start(std::move(enterCallback), std::move(doneCallback), &initialText);
  }
  // Ends typing: forgets the done callback, hides the keyboard unless the platform already did,
  // stops listening and empties the text. Nothing without a keyboard or a done callback.
  void stop();

  const std::string& getText() const { return _text; }
  void setText(const std::string& text) { _text = text; }
  // Puts the platform keyboard's own text to the given one.
  void setPlatformText(const std::string& text);

  // Platform side. A change: the text becomes its first `location` characters followed by the
  // inserted text (a deletion inserts nothing), then the enter callback runs.
  void onInput(int location, int length, const std::string& inserted);
  // The return key: the done callback gets the text, the text empties; answers false.
  bool onReturn();
  // The platform hid the keyboard and ended typing; answers true.
  bool onFinishTyping();
  bool isListening() const { return _listening; }

 private:
  std::string _text;
  TextCallback _enterCallback;
  TextCallback _doneCallback;
  bool _shouldHide = false;
  bool _listening = false;
};

}  // namespace kelmora
