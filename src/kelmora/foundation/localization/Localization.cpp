/*
 * Keeps one text for each key and hands out strings that follow it. Both _T() forms and
 * sharedTranslation() get new strings from setSafeTranslation(), which records a first default and
 * registers the string weakly. Loading writes the new texts into the same dictionary, and only
 * then has each string still held update itself.
 */
#include "kelmora/foundation/localization/Localization.h"

#include <algorithm>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle handle("kelmora.localization.Localization");
  return handle;
}
}  // namespace

Value Localization::setSafeTranslation(std::string_view key, std::string_view def, std::string_view,
                                       int param) {
  KEL_ASSERT(!key.empty(), "nil key passed to translation");
  Value k(key);
  Value text = _dictionary.get(k);
  // The first text stays: asked with "OK" and later with "Okay", a key gives "OK" both times. A
  // loaded text likewise outranks the default.
  if (!text.isString()) {
    text = Value(def);
    _dictionary.set(k, text);
  }
  if (param == PARAM::NoCreate) return text;
  auto live = std::make_shared<LocalizedString>(text.asString(), std::string(key));
  remember(live);
  return Value(live);
}

LocalizedStringPtr Localization::sharedTranslation(std::string_view key, std::string_view def) {
  // A held string is refreshed with every other live string, so its text is the key's text now.
  auto it = _shared.find(key);
  if (it != _shared.end()) {
    if (auto held = it->second.lock()) return held;
  }
  auto made = setSafeTranslation(key, def).as<LocalizedString>();
  // An entry whose string has died is reused, so the map keeps one entry for each key asked.
  if (it != _shared.end()) {
    it->second = made;
  } else {
    _shared.emplace(std::string(key), made);
  }
  return made;
}

void Localization::remember(const LocalizedStringPtr& s) {
  // Sweeping only at a limit that grows with the list keeps adding cheap: if 50 of 64 strings are
  // alive, the next sweep comes at 100.
  if (_initializedStrings.size() >= _pruneAt) {
    std::erase_if(_initializedStrings, [](const auto& w) { return w.expired(); });
    _pruneAt = std::max<std::size_t>(64, _initializedStrings.size() * 2);
  }
  _initializedStrings.push_back(s);
}

void Localization::loadLocalization(const Value& languages) {
  _languages = languages.isTable() ? languages : Value::table();
  Value section = _languages.get(Value(_language));
  std::size_t entries = section.isTable() ? section.tablePtr()->count() : 0;
  log()->info("===================\t" + _language + "\t" + std::to_string(entries));
  if (section.isTable()) {
    setLanguage(section);
  } else {
    // setLanguage() ends with this refresh itself, so only this branch has to ask for it.
    updateLiveStrings();
  }
}

void Localization::setLanguage(const Value& section) {
  if (const Table* t = section.tablePtr()) {
    t->forEach([&](const Value& key, const Value& entry) {
      Value text = entry.isTable() ? entry.get("value") : entry;
      // Has to come before the check below, which would reject a number.
      if (text.isNumber()) text = Value(text.toString());
      if (!key.isString() || !text.isString()) {
        log()->warn("text without a value for key", key);
        return;
      }
      _dictionary.set(key, text);
    });
  }
  updateLiveStrings();
}

void Localization::updateLiveStrings() {
  std::erase_if(_initializedStrings, [](const auto& w) { return w.expired(); });
  // Updates may make new live strings (a callback asking for a text): walk the ones held now.
  std::vector<LocalizedStringPtr> live;
  live.reserve(_initializedStrings.size());
  for (const auto& w : _initializedStrings) {
    // The owning pointers keep each string alive until the walk ends, even if an update drops its
    // last other holder.
    if (auto s = w.lock()) live.push_back(std::move(s));
  }
  for (const auto& s : live) s->update();
}

Value Localization::getTranslation(std::string_view key) const { return _dictionary.get(Value(key)); }

std::size_t Localization::liveStringCount() const {
  return static_cast<std::size_t>(
      std::count_if(_initializedStrings.begin(), _initializedStrings.end(), [](const auto& w) { return !w.expired(); }));
}

LocalizedStringPtr _T(std::string_view key, std::string_view def, std::string_view comment) {
  return Localization::instance().setSafeTranslation(key, def, comment).as<LocalizedString>();
}

Value _T(std::string_view key, std::string_view def, std::string_view comment, int param) {
  return Localization::instance().setSafeTranslation(key, def, comment, param);
}

}  // namespace kelmora
