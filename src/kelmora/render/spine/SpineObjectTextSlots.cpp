// Text slots of the extended skeleton object.
#include <cmath>
#include <string_view>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/FontFactory.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/tools/TextEntryController.h"

namespace kelmora::spine {

namespace {

// Turns skeleton slots whose names carry the text prefix into live text boxes, and lets callers
// change or spool that text by tag. Parsing a slot name yields the tag and layout options; the
// slot build merges them with the tag's settings, lays out box and shadow in a container, and
// makes that container the drawing of the slot's attachment object. The tag ties it together:
// strings, boxes and spool actions are kept in tables under it. Text set before its slot is built
// is stored and picked up by the build, while spooling needs the box to exist already.
LoggerHandle xlog("kelmora.spine.SpineObject");



// The copy into a string gives strtod the terminating null that a view into the middle of a slot
// name lacks.
double numberOf(std::string_view s) { return std::strtod(std::string(s).c_str(), nullptr); }

// Reads one option form from a place of a slot name, noting what each part read. Every part is
// followed by a character it cannot take ('_' or ']'), so reading as far as it goes is the only
// way a form can match.
struct Scan {
  std::string_view text;
  std::size_t at = 0;
  // Views into `text`, so they hold only as long as the string behind it; the parser turns them
  // into numbers and strings before it returns.
  std::vector<std::string_view>* parts = nullptr;

  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static bool alnumChar(char c) { return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  bool literal(std::string_view word) {
    // `at` must not pass the end of `text`, or substr throws. The readers keep to this because
    // they move `at` only over characters they have matched.
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }
  // An optional minus (when `sign`) and one digit or more.
  bool number(bool sign) {
    // Digits only, with no fraction: "[fs_12]" reads as 12, but in "[fs_1.5]" the number stops at
    // the point and the closing bracket then fails to match.
    std::size_t end = at;
    if (sign && end < text.size() && text[end] == '-') ++end;
    const std::size_t first = end;
    while (end < text.size() && digit(text[end])) ++end;
    if (end == first) return false;
    return take(end);
  }
  // From `min` to `max` letters or digits.
  bool alnum(std::size_t min, std::size_t max) {
    std::size_t end = at;
    while (end < text.size() && end - at < max && alnumChar(text[end])) ++end;
    if (end - at < min) return false;
    return take(end);
  }
  bool take(std::size_t end) {
    // Only a part that matched is pushed, so the callers can index the parts by their order in the
    // form.
    parts->push_back(text.substr(at, end - at));
    at = end;
    return true;
  }
};

// The parts of the form at its first place in `options` (an option starts at a '['), as a search
// for the form would find it; false when it is nowhere.
template <typename Form>
bool firstOption(std::string_view options, std::vector<std::string_view>& parts, Form form) {
  for (std::size_t i = options.find('['); i != std::string_view::npos; i = options.find('[', i + 1)) {
    // A failed try may leave parts behind. In "[s_1_2][s_1_2_3_ff]" the first bracket pushes 1 and
    // 2 before it fails, and without the clear the real values would sit at the wrong indexes.
    // After a false return the parts mean nothing.
    parts.clear();
    Scan scan{options, i, &parts};
    if (form(scan)) return true;
  }
  return false;
}

platform::gfx::Color hexColor(const std::string& hex) {
  // Six digits get full alpha, so "102030" becomes "102030FF". Other lengths go to the parser as
  // they are, and what it rejects ends as opaque black.
  std::string h = hex.size() == 6 ? hex + "FF" : hex;
  if (auto c = platform::gfx::Color::fromHex(h)) return *c;
  return {0, 0, 0, 1};
}

// Null when the tag has no text box, which callers test before use.
platform::gfx::TextBoxPtr boxOf(const Value& textboxes, const std::string& tag) { return textboxes[tag].as<platform::gfx::TextBox>(); }

// The object's lists are made by their first write.
const Value& made(Value& list) {
  // Anything that isn't a table is replaced, so a list must be left nil or hold a table. Reads go
  // to the list directly and don't create it.
  if (!list.isTable()) list = Value::table();
  return list;
}

}  // namespace

// For the prefix followed by "title[fs_20][a_lt]" the tag is "title", the font size 20 and the
// alignment "lt". Fields whose option is absent or malformed stay empty, which lets the slot build
// fall back to settings or defaults.
std::optional<SpineObject::TextSlotName> SpineObject::parseTextSlotName(const std::string& name) {
  if (!name.starts_with(TEXT_SLOT_PREFIX)) return std::nullopt;
  std::string rest = name.substr(TEXT_SLOT_PREFIX.size());
  TextSlotName out;
  // A '-' ends the tag too, so "title-2[fs_20]" and "title[fs_30]" share the tag "title", and with
  // it the settings and strings. What stands between the tag and a '[' is skipped by the option
  // search.
  out.tag = rest.substr(0, rest.find_first_of("[-"));
  const std::string options = rest.substr(out.tag.size());
  // Each option is the first place its form reads: [s_W_X_Y_COLOR], [fs_N], [ls_N], [a_XY], [f_X].
  std::vector<std::string_view> m;
  if (firstOption(options, m, [](Scan& s) {
        return s.literal("[s_") && s.number(true) && s.literal("_") && s.number(true) && s.literal("_") &&
               s.number(true) && s.literal("_") && s.alnum(1, std::string::npos) && s.literal("]");
      })) {
    out.shadow = std::array<double, 3>{numberOf(m[0]), numberOf(m[1]), numberOf(m[2])};
    out.shadowColor = hexColor(std::string(m[3]));
  }
  if (firstOption(options, m, [](Scan& s) { return s.literal("[fs_") && s.number(false) && s.literal("]"); })) {
    out.fontSize = numberOf(m[0]);
  }
  if (firstOption(options, m, [](Scan& s) { return s.literal("[ls_") && s.number(true) && s.literal("]"); })) {
    out.lineSpacing = numberOf(m[0]);
  }
  if (firstOption(options, m, [](Scan& s) { return s.literal("[a_") && s.alnum(1, 2) && s.literal("]"); })) {
    out.align = std::string(m[0]);
  }
  if (firstOption(options, m, [](Scan& s) { return s.literal("[f_") && s.alnum(0, 1) && s.literal("]"); })) {
    out.font = std::string(m[0]);
  }
  return out;
}

bool SpineObject::_isUsableTextboxString(const Value& value) {
  return value.isString() || value.isNumber() || static_cast<bool>(value.as<LocalizedString>());
}

// Returns null on every path: a name without the prefix is left alone, and a text slot gets its
// drawing through the slot override instead of the return value.
platform::gfx::PropPtr SpineObject::_slotProcessor(NativeSkeleton&, const std::string& name, const Value& attachment) {
  auto parsed = parseTextSlotName(name);
  if (!parsed) return nullptr;
  const std::string& tag = parsed->tag;
  double scale = _initScale;
  // Either the object's own flags or the flags in its settings can switch on the legacy sizing
  // used below.
  bool legacy = (_flags & LegacyFont) != 0 || (unsigned(_settings["flags"].asNumber(0)) & LegacyFont) != 0;

  Value tagSettings = _settings["tags"][tag];
  Value text;
  Value options = Value::table();
  Value given = _strings[tag];
  if (tagSettings.isNil() || _isUsableTextboxString(tagSettings)) {
    // A string given through setString wins over the settings, and the tag itself is shown when
    // neither has a text.
    text = !given.isNil() ? given : !tagSettings.isNil() ? tagSettings : Value(tag);
  } else if (tagSettings.isTable()) {
    options = tagSettings;
    // In a settings table the text may stand under "string" or as the first list item, with
    // "string" tried first.
    text = !given.isNil() ? given : !options["string"].isNil() ? options["string"] : !options[1].isNil() ? options[1] : Value(tag);
  } else {
    text = !given.isNil() ? given : Value(tag);
  }

  double fontSize = 16;
  // The settings size beats the one in the name. At a scale of 0.5, "[fs_20]" gives 10, or 20 with
  // the legacy flag; the legacy doubling doesn't apply to a size from the settings.
  if (options["size"].isNumber()) fontSize = options["size"].asNumber() * scale;
  else if (parsed->fontSize) fontSize = *parsed->fontSize * scale * (legacy ? 2 : 1);
  std::optional<double> lineSpacing;
  // The order is the reverse of the font size: here the slot name beats the settings.
  if (parsed->lineSpacing) lineSpacing = *parsed->lineSpacing * scale;
  else if (options["lineSpacing"].isNumber()) lineSpacing = options["lineSpacing"].asNumber() * scale;

  auto h = platform::gfx::TextBox::HAlign::Center;
  auto v = platform::gfx::TextBox::VAlign::Center;
  if (parsed->align) {
    const std::string& a = *parsed->align;
    // Letters may come in any order and an axis without a letter stays centred, so "t" means top
    // and centred sideways. The letters are lower case only.
    if (a.find('l') != std::string::npos) h = platform::gfx::TextBox::HAlign::Left;
    else if (a.find('r') != std::string::npos) h = platform::gfx::TextBox::HAlign::Right;
    if (a.find('t') != std::string::npos) v = platform::gfx::TextBox::VAlign::Top;
    else if (a.find('b') != std::string::npos) v = platform::gfx::TextBox::VAlign::Bottom;
  }
  std::string fontKey = options["font"].isString() ? options["font"].asString()
                        : parsed->font                 ? *parsed->font
                                                       : std::string("default");
  Value fontPath = config()["fonts"][fontKey];
  // An unknown font key falls back to the default font. If that has no path either, the box gets
  // no font and no shadow is made.
  if (!fontPath.isString()) fontPath = config()["fonts"]["default"];
  std::optional<platform::gfx::Color> shadowColor;
  std::array<double, 3> shadowSet{0, 0, 0};
  if (parsed->shadow) {
    // The last two values are the shadow's offset and the first goes into the font request. With a
    // scale of 0.5, "2_3_-4" becomes 1, 1.5 and -2, which places the shadow at (1.5, 2) because y
    // is negated below.
    shadowSet = {(*parsed->shadow)[0] * scale, (*parsed->shadow)[1] * scale, (*parsed->shadow)[2] * scale};
    shadowColor = parsed->shadowColor;
  }
  xlog->debug("text slot", tag, "options", name.substr(TEXT_SLOT_PREFIX.size() + tag.size()), "font",
              fontKey, "size", fontSize, "line spacing", lineSpacing ? Value(*lineSpacing) : Value(), "attachment",
              attachment["path"], "shadow",
              shadowColor ? Value::list({shadowSet[0], shadowSet[1], shadowSet[2], shadowColor->r, shadowColor->g,
                                         shadowColor->b, shadowColor->a})
                          : Value());

  // The text hangs from the attachment object of this slot's attachment.
  auto att = getInternalAttachment(name, attachment["path"].asString(""));
  // Leaving here, before anything is created, keeps the tables free of a box that has nothing to
  // hang from.
  if (!att) {
    xlog->warn("No attachment object for text slot", name, attachment["path"]);
    return nullptr;
  }

  auto font = fontPath.isString() ? FontFactory::instance().getFont(fontPath, Value(fontSize)) : nullptr;

  double w = attachment["width"].asNumber(), hgt = attachment["height"].asNumber();
  if (legacy) {
    // Legacy slots get twice the width and one more font size of height: 100 by 30 at size 20
    // becomes 200 by 50.
    w *= 2;
    hgt += fontSize;
  }
  double sx = attachment["scaleX"].asNumber(1), sy = attachment["scaleY"].asNumber(1);
  // The attachment scale goes into the text area here and is taken out again by the box's own
  // scale below. The settings' scale is not taken out, so it really widens the area; a missing
  // axis counts as 1.
  w *= sx * (options["scale"].isTable() ? options["scale"][1].asNumber(1) : 1);
  hgt *= sy * (options["scale"].isTable() ? options["scale"][2].asNumber(1) : 1);
  const platform::gfx::Color attColor{float(attachment["r"].asNumber(1)), float(attachment["g"].asNumber(1)),
                            float(attachment["b"].asNumber(1)), float(attachment["a"].asNumber(1))};

  auto box = std::make_shared<platform::gfx::TextBox>();
  platform::gfx::TextBoxPtr shadow;
  if (shadowColor && fontPath.isString()) {
    auto shadowFont = FontFactory::instance().getFont(fontPath, Value(fontSize), Value(shadowSet[0]));
    shadow = box->setupShadow(shadowFont, true);
    shadow->setTextSize(fontSize);
    shadow->setColor(*shadowColor);
    shadow->setRect(-w / 2, -hgt / 2, w / 2, hgt / 2);
    shadow->setLoc(shadowSet[1], -shadowSet[2]);
    // The shadow fades with the slot: it takes the attachment object's alpha when it has the
    // attachment's own alpha, else that alpha scales its own.
    shadow->setAlphaLink(att, std::abs(attColor.a - shadowColor->a) < 1e-6 ? platform::gfx::Prop::AlphaLink::Replace
                                                                          : platform::gfx::Prop::AlphaLink::Multiply);
    shadow->setStyle(platform::gfx::TextStyle{shadowFont, fontSize, shadow->getStyle().color});
    if (lineSpacing) shadow->setLineSpacing(*lineSpacing);
  }
  if (font) box->setFont(font);
  box->setTextSize(fontSize);
  box->setRect(-w / 2, -hgt / 2, w / 2, hgt / 2);
  box->setYFlip(true);
  box->setAlignment(h, v);
  platform::gfx::Vec2 offset{0, 0};
  if (options["offset"].isTable())
    offset = {options["offset"][1].asNumber() * scale, options["offset"][2].asNumber() * scale};
  box->setLoc(offset.x, offset.y);
  box->setColor(attColor);
  box->setString(text);
  // Undoes the attachment scale in the area: for a width of 100 and sx of 2 the rect is 200 wide
  // at scale 0.5, so it takes 100 in the container while the glyphs avoid the stretch. A zero
  // scale uses 1 to avoid dividing by zero.
  box->setScl(sx != 0 ? 1 / sx : 1, sy != 0 ? 1 / sy : 1);
  box->setColorInheritance(true);
  // Any string other than "char" breaks at words; without a string the box keeps its own mode.
  if (options["word_break"].isString())
    box->setWordBreak(options["word_break"].asString() == "char" ? platform::gfx::TextBox::WordBreak::Char
                                                                 : platform::gfx::TextBox::WordBreak::Word);
  auto shader = options["shader"].as<platform::gfx::Shader>();
  // A shader in the tag's settings takes precedence over the one set for the whole object.
  if (!shader) shader = objectShader_;
  if (shader) box->setShader(shader);
  if (lineSpacing) box->setLineSpacing(*lineSpacing);

  // The container stands in for the slot's image: drawn at its place in the draw order, it
  // carries the slot's transform, visibility and colour to what it holds.
  auto container = RenderService::instance().createLayer();
  container->setParent(att);
  // Images are drawn y-flipped into the slot's space, which runs y down; turned back, the text
  // reads upright and the shadow and the offsets go the way they do in the layer.
  container->setScl(1, -1);
  if (shadow) {
    // The shadow goes in before the box, so the container lists it first.
    container->insertProp(shadow);
    shadow->setColor(*shadowColor);  // the box's colour call above reached the shadow too
  }
  container->insertProp(box);
  box->setParent(container);
  setSlotOverride(att, container);
  textContainers_.push_back({att, container});
  // One box is kept per tag. When two slots share a tag the one built later takes the entry, and
  // setString, getTextbox and spool then reach that box.
  made(_textboxes).set(tag, Value(box));

  // The object's setting shows the area for every text slot, the tag's own for just that one.
  if (_settings["debug"].truthy() || options["debug"].truthy()) {
    // A translucent box over the text's area, for laying out text slots.
    auto deck = DeckService::instance().deckForImage("debug.png").first;
    deck->setRect(-w / 2 / sx, -hgt / 2 / sy, w / 2 / sx, hgt / 2 / sy);
    auto debugProp = std::make_shared<platform::gfx::Prop>();
    debugProp->setDeck(deck);
    debugProp->setColor(0, 0, 0, 0.25);
    debugProp->setLoc(offset.x, offset.y);
    container->insertProp(debugProp);
    debugProp->setParent(container);
    if (_scissorRect) debugProp->setScissorRect(_scissorRect);
    box->fields().set("debugProp", Value(debugProp));
  }
  if (_scissorRect) box->setScissorRect(_scissorRect);

  Value entry = options["textEntry"];
  if (entry.isTable()) {
    auto controller = initTextEntry(box);
    // Takes a colour as a hex string or as a list of r, g, b and an optional alpha. Any other
    // value, nil included, calls neither setter and leaves the controller's colour as it was.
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
    // One limit is enough to make the call: a maxTextWidth of 200 alone passes 200 and an empty
    // height.
    if (!entry["maxTextWidth"].isNil() || !entry["maxTextHeight"].isNil()) {
      auto opt = [](const Value& v) { return v.isNumber() ? std::optional<double>(v.asNumber()) : std::nullopt; };
      controller->setMaxTextSize(opt(entry["maxTextWidth"]), opt(entry["maxTextHeight"]));
    }
  }
  box->fields().set("textTag", tag);
  // The pose that built this slot goes on to place and decorate the new drawing.
  return nullptr;
}

// The text is stored even when no box exists yet, so the call may come before the slot is built;
// the null result then only says there is nothing to update now. Storing nil lets a later build
// fall back to the settings.
platform::gfx::TextBoxPtr SpineObject::setString(const std::string& tag, const Value& text) {
  made(_strings).set(tag, text);
  auto box = boxOf(_textboxes, tag);
  if (box) box->setString(text);
  return box;
}

platform::gfx::TextBoxPtr SpineObject::getTextbox(const std::string& tag) const { return boxOf(_textboxes, tag); }

ObjectPtr SpineObject::getTextEntryController(const std::string& tag) const {
  auto box = getTextbox(tag);
  return box ? box->getTextEntryController() : nullptr;
}

platform::gfx::ActionPtr SpineObject::spool(const std::string& tag, double speed) {
  auto box = getTextbox(tag);
  if (!box) return nullptr;
  auto action = box->spool(speed);
  // A new spool takes the place of the stored one, so revealTextBox and isTextRevealed speak of
  // the latest spool for the tag.
  made(_spoolActions).set(tag, Value(action));
  return action;
}

void SpineObject::revealTextBox(const std::string& tag) {
  auto box = getTextbox(tag);
  auto action = _spoolActions[tag].as<platform::gfx::Action>();
  // Does nothing for a tag that was never spooled.
  if (!box || !action) return;
  // Stopped first, so the spool is over before the whole text is shown.
  action->stop();
  box->revealAll();
}

bool SpineObject::isTextRevealed(const std::string& tag) const {
  auto box = getTextbox(tag);
  auto action = _spoolActions[tag].as<platform::gfx::Action>();
  // A tag that was never spooled answers false, even if its text is fully on show.
  if (!box || !action) return false;
  return !action->isActive();
}

}  // namespace kelmora::spine
