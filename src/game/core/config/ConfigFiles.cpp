/*
 * Loads a JSON configuration file and replaces its one-key marker records with what they stand
 * for. `read` decodes the file, turns text markers into localized texts and then resolves
 * functions; references are left to `resolveReferences`, which needs the root they point into.
 */
#include "game/core/config/ConfigFiles.h"

#include "game/core/config/ConfigFunctions.h"

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Json.h"
#include "platform/os/Files.h"

namespace korvane::configfiles {

using kelmora::Table;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.config.GameConfig");

// The single entry of a one-key record under `key`, else nil.
Value marker(const Value& v, const char* key) {
  // A record with further keys beside the marker is ordinary data and stays as it is.
  const Table* t = v.tablePtr();
  if (!t || t->count() != 1) return {};
  return t->rawGet(Value(key));
}

template <typename F>
void replaceChildren(const Value& v, F&& replace) {
  const Table* t = v.tablePtr();
  if (!t) return;
  t->forEach([&](const Value& key, const Value& child) {
    if (!child.isTable()) return;
    Value replaced = replace(child);
    // Writes back only real replacements, under the key being visited, so the walk adds no keys.
    if (replaced != child) v.set(key, replaced);
  });
}

}  // namespace

Value read(const std::string& folder, const std::string& name) {
  // "config" and "a.json" give "config/a.json"; an empty folder adds no slash.
  std::string path = folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
  auto text = kelmora::platform::files::readText(path);
  if (!text) {
    log->error("Missing configuration file", name);
    return {};
  }
  std::string error;
  Value decoded = kelmora::json::decode(*text, &error);
  if (decoded.isNil()) {
    log->error("Invalid JSON in configuration file", name, error);
    return {};
  }
  // The result may be a new value when the whole file is one marker, so later steps use `data`,
  // not `decoded`.
  Value data = registerTexts(decoded);
  configfunctions::resolveFunctions(data);
  return data;
}

Value registerTexts(const Value& value) {
  Value text = marker(value, "_T");
  if (text.isTable()) {
    // A malformed marker becomes nil, so its raw record does not reach the readers.
    if (!text[1].isString() || !text[2].isString() || text.len() != 2) {
      log->error("A text marker needs a key and a default", kelmora::json::encode(text));
      return {};
    }
    return Value(kelmora::_T(text[1].asString(), text[2].asString()));
  }
  replaceChildren(value, [](const Value& child) { return registerTexts(child); });
  return value;
}

// Replaces only what lies below `value`, never `value` itself. A target is put in as found,
// without following its own references from here, and a reference to nothing becomes nil.
void resolveReferences(const Value& value, const Value& root) {
  replaceChildren(value, [&](const Value& child) -> Value {
    Value ref = marker(child, "_ref");
    if (!ref.isNil()) {
      Value target = ref.isString() ? root.path(ref.asString()) : Value();
      if (target.isNil()) log->error("Configuration reference to nothing", ref.toString());
      return target;
    }
    resolveReferences(child, root);
    return child;
  });
}

}  // namespace korvane::configfiles
