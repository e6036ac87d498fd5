#pragma once
// The texts the player reads. Code names every text by a localisation key with an English
// default through `_T(key, default)`, which hands out a live LocalizedString. The first default
// given for a key stays in use until texts are loaded; loading the server's texts (once per load
// of the server configuration) replaces them and updates every live string still held. The list
// of live strings is weak: a string nobody holds any more simply drops out.
//
// Only English is shown: the current language starts as "en" and nothing changes it.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Localization : public Object, public Singleton<Localization> {
  KEL_CLASS(Localization, "kelmora.localization.Localization", Object)
 public:
  struct PARAM {
    // Hand back the plain text and make no live string (texts that never change).
    static constexpr int NoCreate = 1;
  };

  // Stores `def` as the key's text unless the key has one already, then returns a new live string
  // of the key's text, or the plain text with PARAM::NoCreate. `comment` is a note for
  // translators only.
  Value setSafeTranslation(std::string_view key, std::string_view def, std::string_view comment = {},
                           int param = 0);
  // The same text as a new live string would have, as one live string shared by every caller
  // while anyone holds it: for texts shown as they are (never formatted, no callbacks) that many
  // objects hold at once.
  LocalizedStringPtr sharedTranslation(std::string_view key, std::string_view def);
  // Keeps the record of languages (language -> key -> entry with `value`) and applies the current
  // language's section; without one the texts stay, and the live strings refresh all the same.
  void loadLocalization(const Value& languages);
  // Sets the text of every key of the section from its entry's `value`, then updates every live
  // string. Entries without a text value are logged and skipped.
  void setLanguage(const Value& section);
  // The text in use for the key, or nothing.
  Value getTranslation(std::string_view key) const;

  const std::string& getLanguage() const { return _language; }
  const Value& getLanguages() const { return _languages; }
  // Live strings still held by someone.
  std::size_t liveStringCount() const;

 private:
  void remember(const LocalizedStringPtr& s);
  void updateLiveStrings();

  std::string _language = "en";
  Value _languages = Value::table();
  Value _dictionary = Value::table();
  std::vector<std::weak_ptr<LocalizedString>> _initializedStrings;
  std::size_t _pruneAt = 64;
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, std::weak_ptr<LocalizedString>, KeyHash, std::equal_to<>> _shared;
};

// A live string of the key's text (the first default given for the key until texts load).
LocalizedStringPtr _T(std::string_view key, std::string_view def, std::string_view comment = {});
// The same with a parameter: with Localization::PARAM::NoCreate the plain text, else a live
// string, either way as a Value.
Value _T(std::string_view key, std::string_view def, std::string_view comment, int param);

}  // namespace kelmora
