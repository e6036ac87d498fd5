#pragma once
// A live text: the text of a localisation key, optionally filled with template values, that
// updates itself, and tells its listeners, whenever the texts change (the server's texts replace
// the defaults once per load). `_T` makes them; anything that shows one registers a callback
// under its own key (text slots use their tag) to be told the new text.
//
// Its text form is the text, so it stands wherever text is expected (log lines, templates).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class LocalizedString : public Object {
  KEL_CLASS(LocalizedString, "kelmora.localization.LocalizedString", Object)
 public:
  using Callback = std::function<void(const std::string& text, const std::string& key)>;

  LocalizedString() = default;
  LocalizedString(std::string text, std::string key) : _value(std::move(text)), _key(std::move(key)) {}

  // Keeps the values and fills the dictionary's text for the key with them (the text itself
  // without values). A key the dictionary does not know keeps the current text as its template.
  void format(const Value& values);
  const std::string& get() const { return _value; }
  const std::string& getKey() const { return _key; }
  const Value& getFormatData() const { return _formatData; }
  std::string toString() const override { return _value; }

  // Registers the callback under `key`, replacing one already there; an empty callback removes it.
  void setCallback(const std::string& key, Callback callback);
  // Formats again with the kept values, then calls every callback with (new text, string's key).
  void update();

  // True for a LocalizedString object; false for texts, plain records and nothing.
  static bool isLocalizedString(const Value& value);

 private:
  std::string _value;
  std::string _key;
  Value _formatData;
  std::vector<std::pair<std::string, Callback>> _callbacks;
};

using LocalizedStringPtr = std::shared_ptr<LocalizedString>;

}  // namespace kelmora
