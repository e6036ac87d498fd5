#include "game/core/SettingCache.h"

#include "kelmora/foundation/config/Config.h"

namespace korvane {

using kelmora::Value;

void TableWatch::watch(const Value& table) {
  const kelmora::Table* t = table.tablePtr();
  if (!t) return;
  _seen.emplace_back(table, t->version());
  // What was read through a fallback holds for that one read only, even once the fallback goes.
  if (t->hasIndexFallback()) _answered = true;
}

bool TableWatch::unchanged(const Value& root) const {
  if (_answered || _seen.empty() || _seen.front().first.tablePtr() != root.tablePtr()) return false;
  for (const auto& [table, version] : _seen) {
    const kelmora::Table* t = table.tablePtr();
    if (t->version() != version || t->hasIndexFallback()) return false;
  }
  return true;
}

double RootSetting::get() {
  const Value root = kelmora::config();
  if (_watch.unchanged(root)) return _value;
  _watch.reset();
  _watch.watch(root);
  _value = root[_key].asNumber(_fallback);
  return _value;
}

}  // namespace korvane
