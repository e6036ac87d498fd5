/*
 * Swaps the function markers of a decoded configuration tree for the functions that their named
 * rules build. The walk goes down table by table and passes along the key under which each table
 * was found, because a rule may need it to tell which record it serves.
 */
#include "game/core/config/ConfigFunctions.h"

#include <map>

#include "game/core/config/DynamicBuilding.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane::configfunctions {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.config.GameConfig");

const std::map<std::string, Rule, std::less<>>& rules() {
  // Built on the first call and kept, so the pointers that find() returns stay valid.
  static const std::map<std::string, Rule, std::less<>> table = dynamicbuilding::rules();
  return table;
}

Value markerName(const Value& v) {
  const kelmora::Table* t = v.tablePtr();
  return t ? t->rawGet(Value("_fn")) : Value();
}

void resolveIn(const Value& table, const Value& ownerKey) {
  const kelmora::Table* t = table.tablePtr();
  if (!t) return;
  for (const auto& [key, child] : t->entries()) {
    if (!child.isTable()) continue;
    Value name = markerName(child);
    if (name.isNil()) {
      resolveIn(child, key);
      continue;
    }
    const Rule* rule = name.isString() ? find(name.asString()) : nullptr;
    if (!rule) {
      log->error("Configuration function of no known name", name.toString());
      table.set(key, Value());
      continue;
    }
    // For {"a": {"b": {"_fn": "house_price"}}} the site has key "b" and ownerKey "a".
    table.set(key, (*rule)(Site{child, table, key, ownerKey}));
  }
}

}  // namespace

const Rule* find(const std::string& name) {
  auto it = rules().find(name);
  return it == rules().end() ? nullptr : &it->second;
}

void resolveFunctions(const Value& value) { resolveIn(value, Value()); }

}  // namespace korvane::configfunctions
