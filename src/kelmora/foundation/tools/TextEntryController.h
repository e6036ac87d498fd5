#pragma once
// Turns one text box into an input field typed on the on-screen keyboard (Keyboard).
//
// While idle the box shows a placeholder ("ghost text") in its own colour, or the kept entered
// text in that colour; while writing it shows the entered text in the text colour. Entry can be
// limited by a number of symbols and by the laid-out width and height of the text, and the
// entered text is either kept after typing ends or cleared.
//
// Texts are UTF-8 and are handled by whole characters: a change from the keyboard adds at most one
// character (its last), removing a symbol drops the last whole character, and a character that
// would take the text past the symbol limit is refused whole. The symbol limit counts bytes, so
// for single-byte text one symbol is one character.
//
// Colours are hex texts, RRGGBB or RRGGBBAA (components 0-255 are turned into hex); a coloured
// text is written with the box's markup "<c:RRGGBB>text</>".
//
// Every text box can carry a controller: initTextEntry, beginTextEntry and getTextEntryController
// below.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/TextBox.h"

namespace kelmora {

class TextEntryController : public Object {
  KEL_CLASS(TextEntryController, "kelmora.tools.TextEntryController", Object)
 public:
  using TextCallback = std::function<void(const std::string& text)>;

  TextEntryController() = default;
  // Binds the controller to the box (held weakly: the box owns its controller).
  void initialize(const platform::gfx::TextBoxPtr& textbox);
  platform::gfx::TextBoxPtr getTextbox() const { return _textbox.lock(); }

  // The placeholder; unless `noUpdate` its coloured form is rebuilt; `forceSwitch` shows it at once.
  void setGhostText(const std::string& text, bool forceSwitch = false, bool noUpdate = false);
  const std::string& getGhostText() const { return _ghostText; }
  // Colours as hex text (nil-like empty optional for none) or as components 0-255.
  void setGhostTextColor(std::optional<std::string> hex);
  void setGhostTextColor(const std::string& hex) { setGhostTextColor(std::optional<std::string>(hex)); }
  void setGhostTextColor(const char* hex) { setGhostTextColor(std::optional<std::string>(hex)); }
  void setGhostTextColor(double r, double g, double b, std::optional<double> a = std::nullopt);
  void setTextColor(std::optional<std::string> hex);
  void setTextColor(const std::string& hex) { setTextColor(std::optional<std::string>(hex)); }
  void setTextColor(const char* hex) { setTextColor(std::optional<std::string>(hex)); }
  void setTextColor(double r, double g, double b, std::optional<double> a = std::nullopt);
  const std::optional<std::string>& getGhostTextColor() const { return _ghostColor; }
  const std::optional<std::string>& getTextColor() const { return _textColor; }

  // The current text in the text colour; the box shows it while writing or when `forceSet`.
  void setText(const std::string& text, bool forceSet = false);
  // The box shows the text as it is.
  void setString(const std::string& text);
  // The box shows the coloured placeholder.
  void switchToGhostText();
  // The box shows the entered text in the placeholder colour.
  void setTextAsGhostText();
  std::string applyGhostTextColor(const std::string& text) const;
  std::string applyTextColor(const std::string& text) const;
  static std::string applyDesiredColorToText(const std::string& text, const std::optional<std::string>& color);

  const std::string& getEnteredText() const { return _enteredText; }
  void setEnteredText(const std::string& text, bool forceSet = false);
  // Empty entered text, placeholder shown.
  void clearEnteredText();
  void setMaintainEnteredText(bool keep) { _maintainEnteredText = keep; }
  void setMaxSymbols(std::optional<int> n) { _maxSymbols = n; }
  void setMaxTextSize(std::optional<double> width, std::optional<double> height) {
    _maxTextWidth = width;
    _maxTextHeight = height;
  }
  std::pair<std::optional<double>, std::optional<double>> getMaxTextSize() const { return {_maxTextWidth, _maxTextHeight}; }

  // Whether the symbol (one character) may be appended: within the symbol limit, and the text with
  // it laid out in the box within the maximum width and height.
  bool canEnterSymbol(const std::string& symbol);
  // Starts entry and returns true; while writing, finishes the entry instead and returns false.
  bool begin(TextCallback enterCallback = nullptr, TextCallback doneCallback = nullptr);
  // Ends entry: shows the placeholder or the kept text, clears the text unless it is kept, stops
  // the keyboard. True.
  bool finish();
  bool isWriting() const { return _writing; }
  void enterText(const std::string& symbol);
  // Drops the last character of the entered text, if any; the box is not updated.
  void removeSymbol();

  // Reads the `textEntry` settings of a skeleton text slot: ghostTextColor and textColor (hex text
  // or a list of components), ghostText (shown at once), maintainText, maxSymbols, maxTextWidth,
  // maxTextHeight. Absent keys keep the defaults.
  void applySettings(const Value& settings);

 private:
  void onKeyboardText(const std::string& text, const TextCallback& enterCallback);
  void show(const std::string& text);

  std::weak_ptr<platform::gfx::TextBox> _textbox;
  std::string _ghostText;
  std::optional<std::string> _ghostColor;
  std::string _coloredGhostText;
  std::optional<std::string> _textColor;
  std::string _text;
  std::string _coloredText;
  std::string _enteredText;
  bool _maintainEnteredText = false;
  std::optional<int> _maxSymbols;
  std::optional<double> _maxTextWidth;
  std::optional<double> _maxTextHeight;
  bool _writing = false;
};
using TextEntryControllerPtr = std::shared_ptr<TextEntryController>;

// The box's controller, made on first use.
TextEntryControllerPtr initTextEntry(const platform::gfx::TextBoxPtr& textbox);
// initTextEntry, then the controller's begin: begin's result and the controller.
std::pair<bool, TextEntryControllerPtr> beginTextEntry(const platform::gfx::TextBoxPtr& textbox,
                                                       TextEntryController::TextCallback enterCallback = nullptr,
                                                       TextEntryController::TextCallback finishCallback = nullptr);
// The box's controller, or null before initTextEntry.
TextEntryControllerPtr getTextEntryController(const platform::gfx::TextBoxPtr& textbox);

}  // namespace kelmora
