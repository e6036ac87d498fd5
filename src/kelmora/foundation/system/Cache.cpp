/*
 * Keeps generated values in one table: get returns a stored value or runs the generator and passes
 * its result through set, which decides whether it is kept.
 */
#include "kelmora/foundation/system/Cache.h"

#include "kelmora/foundation/log/Logging.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static LoggerHandle l("kelmora.system.Cache");
  return l;
}
}  // namespace

void Cache::set(const Value& key, const Value& value) {
  if (!key.truthy() || !value.truthy()) return;
  _values.set(key, value);
  log()->debug("Cached value for key [" + key.toString() + "]");
}

Value Cache::get(const Value& key, const Generator& generator) {
  Value found = key.isNil() ? Value() : _values.get(key);
  if (!found.isNil()) {
    log()->debug("Cache hit for key [" + key.toString() + "]");
    return found;
  }
  log()->debug("Cache miss for key [" + key.toString() + "]");
  // A generator's false or nil is returned but not stored, so the generator runs again on the next
  // get.
  if (!generator) return {};
  log()->debug("Invoking generator function");
  Value made = generator();
  set(key, made);
  return made;
}

Value Cache::getStats() {
  Value stats = Value::record({{"objects", static_cast<double>(_values.tablePtr()->count())}});
  log()->debug(stats);
  return stats;
}

void Cache::clear() {
  _values = Value::table();
  log()->debug("Cache cleared");
}

}  // namespace kelmora
