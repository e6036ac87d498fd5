/*
 * Keeps a text tied to its localisation key: formatting looks the key up afresh and fills the
 * result with the kept values, and an update repeats that before it tells the listeners.
 */
#include "kelmora/foundation/localization/LocalizedString.h"

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/TextTemplates.h"

namespace kelmora {

void LocalizedString::format(const Value& values) {
  _formatData = values;
  Value text = Localization::instance().getTranslation(_key);
  std::string base = text.isString() ? text.asString() : _value;
  _value = values.truthy() ? fillTemplate(base, values) : std::move(base);
}

// Keys stay unique in the list, and its order is the order in which update calls; replacing a
// callback keeps its place.
void LocalizedString::setCallback(const std::string& key, Callback callback) {
  for (auto it = _callbacks.begin(); it != _callbacks.end(); ++it) {
    if (it->first == key) {
      if (callback) {
        it->second = std::move(callback);
      } else {
        // The erase invalidates the iterator, so the return must follow before the loop steps on.
        _callbacks.erase(it);
      }
      return;
    }
  }
  if (callback) _callbacks.emplace_back(key, std::move(callback));
}

void LocalizedString::update() {
  format(_formatData);
  // A callback may add or remove callbacks: call the ones registered when the update began.
  auto callbacks = _callbacks;
  for (const auto& [key, cb] : callbacks) cb(_value, _key);
}

bool LocalizedString::isLocalizedString(const Value& value) { return value.as<LocalizedString>() != nullptr; }

}  // namespace kelmora
