// Text slots of the extended skeleton object.
#include <regex>

#include "kelmora/config/Config.h"
#include "kelmora/localization/LocalizedString.h"
#include "kelmora/spine/SpineObject.h"
#include "kelmora/system/DeckService.h"
#include "kelmora/system/FontFactory.h"
#include "kelmora/tools/TextEntryController.h"

namespace kelmora::spine {

namespace {

LoggerHandle xlog("kelmora.spine.SpineObject");

// Slot names without this prefix are not text slots: parseTextSlotName gives nullopt for them and
// _slotProcessor then returns null.
constexpr const char* kPrefix = "_text_";

double numberOf(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// Six digits get an opaque alpha appended, so "FF0000" is read as "FF0000FF". A string that
// fromHex rejects gives opaque black rather than an error.
gfx::Color hexColor(const std::string& hex) {
  std::string h = hex.size() == 6 ? hex + "FF" : hex;
  if (auto c = gfx::Color::fromHex(h)) return *c;
  return {0, 0, 0, 1};
}

gfx::TextBoxPtr boxOf(const Value& textboxes, const std::string& tag) { return textboxes[tag].as<gfx::TextBox>(); }

}  // namespace

// The tag runs from the prefix to the first '[' or '-', and the bracketed options may follow in
// any order because each is searched for separately. "_text_title-2[a_lt][fs_12]" gives tag
// "title", align "lt" and font size 12. Names that differ only after the '-' therefore share one
// tag. An option that does not match its pattern is skipped without an error and its field stays
// unset.
std::optional<SpineObject::TextSlotName> SpineObject::parseTextSlotName(const std::string& name) {
  if (name.rfind(kPrefix, 0) != 0) return std::nullopt;
  std::string rest = name.substr(std::char_traits<char>::length(kPrefix));
  TextSlotName out;
  out.tag = rest.substr(0, rest.find_first_of("[-"));
  std::string options = rest.substr(out.tag.size());
  static const std::regex shadow(R"(\[s_(-?\d+)_(-?\d+)_(-?\d+)_([A-Za-z0-9]+)\])");
  static const std::regex fontSize(R"(\[fs_(\d+)\])");
  static const std::regex lineSpacing(R"(\[ls_(-?\d+)\])");
  static const std::regex align(R"(\[a_([A-Za-z0-9]{1,2})\])");
  static const std::regex font(R"(\[f_([A-Za-z0-9]?)\])");
  std::smatch m;
  if (std::regex_search(options, m, shadow)) {
    // The first number goes to the font request for the shadow, the other two are its x and y
    // offsets; _slotProcessor scales all three.
    out.shadow = std::array<double, 3>{numberOf(m[1]), numberOf(m[2]), numberOf(m[3])};
    out.shadowColor = hexColor(m[4]);
  }
  if (std::regex_search(options, m, fontSize)) out.fontSize = numberOf(m[1]);
  if (std::regex_search(options, m, lineSpacing)) out.lineSpacing = numberOf(m[1]);
  if (std::regex_search(options, m, align)) out.align = m[1];
  if (std::regex_search(options, m, font)) out.font = m[1];
  return out;
}

// Tells a plain text value in the tag settings from a table of options.
bool SpineObject::_isUsableTextboxString(const Value& value) {
  return value.isString() || value.isNumber() || static_cast<bool>(value.as<LocalizedString>());
}

// Builds the text box for a text slot and registers it under its tag, which is how setString,
// spool and the other tag methods find it. When two slots share a tag, the later box replaces the
// earlier one in _textboxes, so those methods reach only the later one.
gfx::PropPtr SpineObject::_slotProcessor(NativeSkeleton&, const std::string& name, const Value& attachment) {
  auto parsed = parseTextSlotName(name);
  if (!parsed) return nullptr;
  const std::string& tag = parsed->tag;
  double scale = _initScale;
  bool legacy = (_flags & LegacyFont) != 0 || (unsigned(_settings["flags"].asNumber(0)) & LegacyFont) != 0;

  Value tagSettings = _settings["tags"][tag];
  Value text;
  Value options = Value::table();
  // A string stored by setString, even before this box existed, wins over the settings; the tag
  // itself is the last resort and shows as the text.
  Value given = _strings[tag];
  if (tagSettings.isNil() || _isUsableTextboxString(tagSettings)) {
    // Options stay an empty table here, so the lookups below fall back to the slot name or the
    // defaults.
    text = !given.isNil() ? given : !tagSettings.isNil() ? tagSettings : Value(tag);
  } else if (tagSettings.isTable()) {
    options = tagSettings;
    text = !given.isNil() ? given : !options["string"].isNil() ? options["string"] : !options[1].isNil() ? options[1] : Value(tag);
  } else {
    text = !given.isNil() ? given : Value(tag);
  }

  // The settings win over the slot name, and only the default of 16 is left unscaled. With scale
  // 2, [fs_12] gives 24, or 48 for a legacy font; a size from the settings is never doubled.
  double fontSize = 16;
  if (options["size"].isNumber()) fontSize = options["size"].asNumber() * scale;
  else if (parsed->fontSize) fontSize = *parsed->fontSize * scale * (legacy ? 2 : 1);
  // The order is the reverse of the font size's: here the slot name wins over the settings. With
  // neither, the box keeps its own spacing.
  std::optional<double> lineSpacing;
  if (parsed->lineSpacing) lineSpacing = *parsed->lineSpacing * scale;
  else if (options["lineSpacing"].isNumber()) lineSpacing = options["lineSpacing"].asNumber() * scale;

  auto h = gfx::TextBox::HAlign::Center;
  auto v = gfx::TextBox::VAlign::Center;
  // The two axes are read independently, so "lt" is left and top, while "t" alone stays centred
  // horizontally.
  if (parsed->align) {
    const std::string& a = *parsed->align;
    if (a.find('l') != std::string::npos) h = gfx::TextBox::HAlign::Left;
    else if (a.find('r') != std::string::npos) h = gfx::TextBox::HAlign::Right;
    if (a.find('t') != std::string::npos) v = gfx::TextBox::VAlign::Top;
    else if (a.find('b') != std::string::npos) v = gfx::TextBox::VAlign::Bottom;
  }
  std::string fontKey = options["font"].isString() ? options["font"].asString()
                        : parsed->font                 ? *parsed->font
                                                       : std::string("default");
  // A key the config does not map to a string falls back to the default font. If that is missing
  // too, the box is still built, but without a font or a shadow.
  Value fontPath = config()["fonts"][fontKey];
  if (!fontPath.isString()) fontPath = config()["fonts"]["default"];
  xlog->debug("text slot", tag, "font", fontKey, "size", fontSize, "attachment", attachment["path"]);

  auto font = fontPath.isString() ? FontFactory::instance().getFont(fontPath, Value(fontSize)) : nullptr;

  double w = attachment["width"].asNumber(), hgt = attachment["height"].asNumber();
  // Must follow the choice of font size: a 100 by 20 area with size 24 becomes 200 by 44.
  if (legacy) {
    w *= 2;
    hgt += fontSize;
  }
  double sx = attachment["scaleX"].asNumber(1), sy = attachment["scaleY"].asNumber(1);
  w *= sx * (options["scale"].isTable() ? options["scale"][1].asNumber(1) : 1);
  hgt *= sy * (options["scale"].isTable() ? options["scale"][2].asNumber(1) : 1);

  auto box = std::make_shared<gfx::TextBox>();
  if (font) box->setFont(font);
  box->setTextSize(fontSize);
  box->setRect(-w / 2, -hgt / 2, w / 2, hgt / 2);
  box->setYFlip(true);
  box->setAlignment(h, v);
  if (options["offset"].isTable())
    box->setLoc(options["offset"][1].asNumber() * scale, options["offset"][2].asNumber() * scale);
  box->setColor(attachment["r"].asNumber(1), attachment["g"].asNumber(1), attachment["b"].asNumber(1),
                attachment["a"].asNumber(1));
  box->setString(text);
  // Undoes the attachment scale that was multiplied into the rectangle. A width of 100 at scaleX 2
  // gives a rectangle 200 wide at scale 0.5, so the area still measures 100 outside the box while
  // the text is drawn at half size. A zero scale is replaced by 1 to avoid dividing by zero.
  box->setScl(sx != 0 ? 1 / sx : 1, sy != 0 ? 1 / sy : 1);
  box->setColorInheritance(true);
  // Any string other than "char" means breaking at words; without a string the box keeps its own
  // mode.
  if (options["word_break"].isString())
    box->setWordBreak(options["word_break"].asString() == "char" ? gfx::TextBox::WordBreak::Char
                                                                 : gfx::TextBox::WordBreak::Word);
  if (auto shader = options["shader"].as<gfx::Shader>()) box->setShader(shader);
  if (lineSpacing) box->setLineSpacing(*lineSpacing);

  if (parsed->shadow && fontPath.isString()) {
    auto& s = *parsed->shadow;
    auto shadowFont = FontFactory::instance().getFont(fontPath, Value(fontSize), Value(s[0] * scale));
    // The shadow gets the same text size, rectangle and line spacing as the box, so a change to
    // one of these must be made to both or their lines drift apart.
    if (auto shadow = box->setupShadow(shadowFont, true)) {
      shadow->setTextSize(fontSize);
      shadow->setColor(parsed->shadowColor);
      shadow->setRect(-w / 2, -hgt / 2, w / 2, hgt / 2);
      // The y offset changes sign: [s_2_3_4_000000] at scale 2 asks for the font with 4 and places
      // the shadow at (6, -8).
      shadow->setLoc(s[1] * scale, -s[2] * scale);
      if (lineSpacing) shadow->setLineSpacing(*lineSpacing);
    }
  }
  if (_settings["debug"].truthy() || options["debug"].truthy()) {
    // A translucent box over the text's area, for laying out text slots.
    auto deck = DeckService::instance().deckForImage("debug.png").first;
    deck->setRect(-w / 2 / sx, -hgt / 2 / sy, w / 2 / sx, hgt / 2 / sy);
    auto debugProp = std::make_shared<gfx::Prop>();
    debugProp->setDeck(deck);
    debugProp->setColor(0, 0, 0, 0.25);
    debugProp->setLoc(box->getLoc().x, box->getLoc().y);
    debugProp->setParent(box);
    if (_scissorRect) debugProp->setScissorRect(_scissorRect);
    if (_layer) _layer->insertProp(debugProp);
    box->fields().set("debugProp", Value(debugProp));
  }
  if (_scissorRect) box->setScissorRect(_scissorRect);

  Value entry = options["textEntry"];
  if (entry.isTable()) {
    auto controller = initTextEntry(box);
    // Accepts a hex string or a list of three or four numbers. A missing fourth is passed on as
    // nullopt, and any other type, nil included, leaves the controller's colour alone.
    auto colour = [](const Value& c, auto setHex, auto setRgb) {
      if (c.isString()) setHex(c.asString());
      else if (c.isTable())
        setRgb(c[1].asNumber(), c[2].asNumber(), c[3].asNumber(),
               c[4].isNumber() ? std::optional<double>(c[4].asNumber()) : std::nullopt);
    };
    colour(
        entry["ghostTextColor"], [&](const std::string& h) { controller->setGhostTextColor(h); },
        [&](double r, double g, double b, std::optional<double> a) { controller->setGhostTextColor(r, g, b, a); });
    colour(
        entry["textColor"], [&](const std::string& h) { controller->setTextColor(h); },
        [&](double r, double g, double b, std::optional<double> a) { controller->setTextColor(r, g, b, a); });
    if (!entry["ghostText"].isNil()) controller->setGhostText(entry["ghostText"].toString(), true);
    if (entry["maintainText"].isBool()) controller->setMaintainEnteredText(entry["maintainText"].asBool());
    if (entry["maxSymbols"].isNumber()) controller->setMaxSymbols(entry["maxSymbols"].asInt());
    // One limit is enough; the other is then passed as nullopt.
    if (!entry["maxTextWidth"].isNil() || !entry["maxTextHeight"].isNil()) {
      auto opt = [](const Value& v) { return v.isNumber() ? std::optional<double>(v.asNumber()) : std::nullopt; };
      controller->setMaxTextSize(opt(entry["maxTextWidth"]), opt(entry["maxTextHeight"]));
    }
  }
  box->fields().set("textTag", tag);
  _textboxes.set(tag, Value(box));
  return box;
}

// The text is stored even when no box has the tag, so that a box built later starts with it; the
// result is null in that case.
gfx::TextBoxPtr SpineObject::setString(const std::string& tag, const Value& text) {
  _strings.set(tag, text);
  auto box = boxOf(_textboxes, tag);
  if (box) box->setString(text);
  return box;
}

gfx::TextBoxPtr SpineObject::getTextbox(const std::string& tag) const { return boxOf(_textboxes, tag); }

ObjectPtr SpineObject::getTextEntryController(const std::string& tag) const {
  auto box = getTextbox(tag);
  return box ? box->getTextEntryController() : nullptr;
}

// Only the latest action for a tag is remembered, and revealTextBox and isTextRevealed work on
// that one.
gfx::ActionPtr SpineObject::spool(const std::string& tag, double speed) {
  auto box = getTextbox(tag);
  if (!box) return nullptr;
  auto action = box->spool(speed);
  _spoolActions.set(tag, Value(action));
  return action;
}

// Does nothing for a tag that was never spooled. The action is stopped before the full reveal so
// that it cannot go on changing how much is shown.
void SpineObject::revealTextBox(const std::string& tag) {
  auto box = getTextbox(tag);
  auto action = _spoolActions[tag].as<gfx::Action>();
  if (!box || !action) return;
  action->stop();
  box->revealAll();
}

// False also when the tag has no box or was never spooled, so false does not by itself mean that a
// spool is running.
bool SpineObject::isTextRevealed(const std::string& tag) const {
  auto box = getTextbox(tag);
  auto action = _spoolActions[tag].as<gfx::Action>();
  if (!box || !action) return false;
  return !action->isActive();
}

}  // namespace kelmora::spine
