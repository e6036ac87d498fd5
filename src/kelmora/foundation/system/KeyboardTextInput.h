#pragma once
// The platform's text input as the on-screen keyboard's bridge.
//
// Where SDL drives an on-screen keyboard (phones and tablets), its text input serves the Keyboard
// as the "KeyboardBridge": showing the keyboard starts text input, typed text arrives as changes
// at the end of the text, BACKSPACE deletes the last character and RETURN reports the return key.
// offerWhereAvailable() offers it to the platform bridges before their aliases are installed; a
// development build can offer it on the desktop too, to type with the hardware keyboard.

#include <memory>
#include <string>

#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/gfx/InputSource.h"

namespace kelmora {

class KeyboardTextInput : public PlatformBridge {
  KEL_CLASS(KeyboardTextInput, "kelmora.system.KeyboardTextInput", PlatformBridge)
 public:
  KeyboardTextInput();
  ~KeyboardTextInput() override;

  // "showKeyboard" (text), "hideKeyboard", "setText" (text).
  Value invoke(const std::string& operation, const Args& args) override;
  bool isShown() const { return _shown; }

  // Offers a bridge under the platform names of the keyboard bridge when the platform has an
  // on-screen keyboard, or always with `force`. True when offered.
  static bool offerWhereAvailable(bool force = false);

 private:
  std::weak_ptr<platform::InputSource> _input;
  int _listener = 0;
  bool _shown = false;
};

}  // namespace kelmora
