/*
 * Keeps one text box in step with what is typed on the keyboard. begin hands the keyboard two
 * callbacks: a changed text goes through onKeyboardText, which appends, refuses or replaces, and
 * the done callback passes on the entered text once finish has closed the entry. The entered text,
 * the current text and the two coloured forms are stored separately; show puts the chosen one into
 * the box, which canEnterSymbol also borrows for measuring. The free functions at the end tie one
 * controller to a box.
 */
#include "kelmora/foundation/tools/TextEntryController.h"

#include "kelmora/foundation/system/Keyboard.h"
#include "kelmora/foundation/tools/ToolHelpers.h"

namespace kelmora {

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Start of the last UTF-8 character of `text` (0 for empty text).
std::size_t lastCharStart(const std::string& text) {
  if (text.empty()) return 0;
  // "aé" is the bytes 61 C3 A9: i starts at 2, steps back over A9 and stops at 1, where é begins.
  std::size_t i = text.size() - 1;
  while (i > 0 && continuation(text[i])) --i;
  return i;
}

std::size_t charCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) {
    if (!continuation(c)) ++n;
  }
  return n;
}

std::string hexOf(double r, double g, double b, std::optional<double> a) {
  return a ? _::rgbToHex(r, g, b, *a) : _::rgbToHex(r, g, b);
}

// A colour setting: hex text, or a list of components 0-255; nothing for anything else.
std::optional<std::string> colorSetting(const Value& v) {
  if (v.isString()) return v.asString();
  if (const Table* t = v.tablePtr()) {
    // Positions 1 to 3 must all be numbers; a number in position 4 is passed on as alpha.
    Value r = t->get(Value(1)), g = t->get(Value(2)), b = t->get(Value(3)), a = t->get(Value(4));
    if (r.isNumber() && g.isNumber() && b.isNumber()) {
      return hexOf(r.asNumber(), g.asNumber(), b.asNumber(),
                   a.isNumber() ? std::optional<double>(a.asNumber()) : std::nullopt);
    }
  }
  return std::nullopt;
}
}  // namespace

void TextEntryController::initialize(const platform::gfx::TextBoxPtr& textbox) { _textbox = textbox; }

void TextEntryController::show(const std::string& text) {
  // Does nothing once the box is gone, because the controller may outlive it.
  if (auto box = _textbox.lock()) box->setString(Value(text));
}

void TextEntryController::setGhostText(const std::string& text, bool forceSwitch, bool noUpdate) {
  _ghostText = text;
  // With noUpdate the coloured form stays as it was, and a forceSwitch in the same call shows that
  // earlier form.
  if (!noUpdate) _coloredGhostText = applyGhostTextColor(text);
  if (forceSwitch) switchToGhostText();
}

void TextEntryController::setGhostTextColor(std::optional<std::string> hex) {
  _ghostColor = std::move(hex);
  // The box keeps its present look until the placeholder is next shown.
  _coloredGhostText = applyGhostTextColor(_ghostText);
}

void TextEntryController::setGhostTextColor(double r, double g, double b, std::optional<double> a) {
  setGhostTextColor(hexOf(r, g, b, a));
}

void TextEntryController::setTextColor(std::optional<std::string> hex) {
  _textColor = std::move(hex);
  // Passes the current text through setText again to rebuild its coloured form; the box follows at
  // once only while writing.
  setText(_text);
}

void TextEntryController::setTextColor(double r, double g, double b, std::optional<double> a) {
  setTextColor(hexOf(r, g, b, a));
}

void TextEntryController::setText(const std::string& text, bool forceSet) {
  _text = text;
  _coloredText = applyTextColor(text);
  if (_writing || forceSet) show(_coloredText);
}

void TextEntryController::setString(const std::string& text) { show(text); }

void TextEntryController::switchToGhostText() { show(_coloredGhostText); }

void TextEntryController::setTextAsGhostText() { show(applyGhostTextColor(_enteredText)); }

std::string TextEntryController::applyGhostTextColor(const std::string& text) const {
  return applyDesiredColorToText(text, _ghostColor);
}

std::string TextEntryController::applyTextColor(const std::string& text) const {
  return applyDesiredColorToText(text, _textColor);
}

std::string TextEntryController::applyDesiredColorToText(const std::string& text, const std::optional<std::string>& color) {
  if (!color) return text;
  return "<c:" + *color + ">" + text + "</>";
}

void TextEntryController::setEnteredText(const std::string& text, bool forceSet) {
  _enteredText = text;
  setText(text, forceSet);
}

void TextEntryController::clearEnteredText() {
  // _text and _coloredText keep their content here; begin replaces them when the next entry
  // starts.
  _enteredText.clear();
  switchToGhostText();
}

// With a limit of 5, four bytes entered and a two-byte é, 4 + 2 = 6 exceeds 5 and the symbol is
// refused. A negative limit counts as 0.
bool TextEntryController::canEnterSymbol(const std::string& symbol) {
  // A character is taken whole or not at all, so the limit refuses one that would pass it.
  if (_maxSymbols && _enteredText.size() + symbol.size() > static_cast<std::size_t>(std::max(*_maxSymbols, 0))) {
    return false;
  }
  if (_maxTextWidth || _maxTextHeight) {
    auto box = _textbox.lock();
    // Without a box there is nothing to measure, so the symbol limit alone decides.
    if (!box) return true;
    // The candidate goes into the box without colour markup, is measured, and the coloured entered
    // text is put back before either limit is tested, so a refusal does not leave the candidate on
    // display. A size equal to the limit still fits.
    box->setString(Value(_enteredText + symbol));
    platform::gfx::Vec2 size = box->getStringSize();
    box->setString(Value(applyTextColor(_enteredText)));
    if (_maxTextWidth && size.x > *_maxTextWidth) return false;
    if (_maxTextHeight && size.y > *_maxTextHeight) return false;
  }
  return true;
}

bool TextEntryController::begin(TextCallback enterCallback, TextCallback doneCallback) {
  if (_writing) {
    finish();
    return false;
  }
  _writing = true;
  std::string start = _maintainEnteredText ? _enteredText : std::string();
  setText(start);
  // The callbacks capture weakly, so they neither keep the controller alive nor run on a destroyed
  // one.
  std::weak_ptr<TextEntryController> self = sharedFrom(this);
  Keyboard::instance().start(
      [self, enterCallback](const std::string& text) {
        if (auto s = self.lock()) s->onKeyboardText(text, enterCallback);
      },
      [self, doneCallback](const std::string&) {
        auto s = self.lock();
        if (!s) return;
        // Copied first because finish clears the entered text unless it is maintained.
        std::string taken = s->_enteredText;
        s->finish();
        if (doneCallback) doneCallback(taken);
      },
      start);
  return true;
}

void TextEntryController::onKeyboardText(const std::string& text, const TextCallback& enterCallback) {
  // Counted in characters, so a longer text is one that gained a character.
  if (charCount(text) > charCount(_enteredText)) {
    std::string symbol = text.substr(lastCharStart(text));
    if (canEnterSymbol(symbol)) {
      enterText(symbol);
    } else {
      auto& keyboard = Keyboard::instance();
      // The refused character is already in the text the keyboard reported; both keyboard texts
      // are set back to the accepted one.
      keyboard.setText(_enteredText);
      keyboard.setPlatformText(_enteredText);
    }
  } else {
    // Deletions, and edits that leave the character count equal, replace the entered text whole.
    setEnteredText(text);
  }
  // Runs after a refusal too, with the entered text unchanged.
  if (enterCallback) enterCallback(_enteredText);
}

bool TextEntryController::finish() {
  _writing = false;
  if (_enteredText.empty()) {
    switchToGhostText();
  } else if (_maintainEnteredText) {
    setTextAsGhostText();
  }
  if (!_maintainEnteredText) clearEnteredText();
  Keyboard::instance().stop();
  return true;
}

void TextEntryController::enterText(const std::string& symbol) {
  _enteredText += symbol;
  setText(_enteredText);
}

void TextEntryController::removeSymbol() {
  if (_enteredText.empty()) return;
  // Erases from that start to the end, so the bytes of a multi-byte character go together.
  _enteredText.erase(lastCharStart(_enteredText));
}

void TextEntryController::applySettings(const Value& settings) {
  if (!settings.isTable()) return;
  // Colours come before ghostText: the placeholder is shown as soon as it is set, and a colour
  // applied after that would not reach the box until a later switch. A colour that colorSetting
  // cannot read removes the current one.
  Value ghostColor = settings["ghostTextColor"];
  if (!ghostColor.isNil()) setGhostTextColor(colorSetting(ghostColor));
  Value textColor = settings["textColor"];
  if (!textColor.isNil()) setTextColor(colorSetting(textColor));
  Value ghost = settings["ghostText"];
  if (!ghost.isNil()) setGhostText(ghost.toString(), true);
  Value keep = settings["maintainText"];
  if (!keep.isNil()) setMaintainEnteredText(keep.truthy());
  Value maxSymbols = toNumber(settings["maxSymbols"]);
  if (maxSymbols.isNumber()) setMaxSymbols(maxSymbols.asInt());
  Value w = toNumber(settings["maxTextWidth"]);
  Value h = toNumber(settings["maxTextHeight"]);
  // Set field by field, since setMaxTextSize would overwrite the other limit when just one key is
  // given.
  if (w.isNumber()) _maxTextWidth = w.asNumber();
  if (h.isNumber()) _maxTextHeight = h.asNumber();
}

TextEntryControllerPtr initTextEntry(const platform::gfx::TextBoxPtr& textbox) {
  if (!textbox) return nullptr;
  if (auto existing = std::dynamic_pointer_cast<TextEntryController>(textbox->getTextEntryController())) return existing;
  // begin obtains a shared reference to the controller from the object itself, so it must be
  // created under shared ownership.
  auto controller = std::make_shared<TextEntryController>();
  controller->initialize(textbox);
  textbox->setTextEntryController(controller);
  return controller;
}

std::pair<bool, TextEntryControllerPtr> beginTextEntry(const platform::gfx::TextBoxPtr& textbox,
                                                       TextEntryController::TextCallback enterCallback,
                                                       TextEntryController::TextCallback finishCallback) {
  auto controller = initTextEntry(textbox);
  if (!controller) return {false, nullptr};
  bool began = controller->begin(std::move(enterCallback), std::move(finishCallback));
  return {began, controller};
}

TextEntryControllerPtr getTextEntryController(const platform::gfx::TextBoxPtr& textbox) {
  if (!textbox) return nullptr;
  // Also null when the box carries a controller of another type.
  return std::dynamic_pointer_cast<TextEntryController>(textbox->getTextEntryController());
}

}  // namespace kelmora
