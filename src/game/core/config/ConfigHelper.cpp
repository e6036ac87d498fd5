/*
 * Applies a server document to the live configuration tree and looks up item ids in it. A merge
 * first rebuilds the localisation section and hands it to the localisation service, then lays the
 * custom settings over the tree. Missing or unusable settings follow three patterns: reset to a
 * default, keep the present value, or leave the key out of a freshly built record.
 */
#include "game/core/config/ConfigHelper.h"

#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.config.ConfigHelper");

// A number, or a text that reads as a finite decimal number; nil otherwise.
Value decimalNumber(const Value& v) {
  if (v.isString()) {
    const std::string& s = v.asString();
    // Refused before conversion, so "0x10" gives nil instead of depending on how toNumber treats
    // hexadecimal.
    if (s.find_first_of("xX") != std::string::npos) return {};
  }
  Value n = kelmora::toNumber(v);
  if (!n.isNumber() || !std::isfinite(n.asNumber())) return {};
  return n;
}

Value texts(const Value& localizations) {
  Value section = Value::table();
  auto languages = localizations.tablePtr();
  if (!languages) return section;
  languages->forEach([&](const Value& language, const Value& entries) {
    auto t = entries.tablePtr();
    if (!t) {
      log->warn("Texts of a language that are no record", language);
      return;
    }
    Value out = Value::table();
    // Wraps each text, so "Hello" becomes {value = "Hello"}.
    t->forEach([&](const Value& key, const Value& text) { out.set(key, Value::record({{"value", text}})); });
    section.set(language, out);
  });
  return section;
}

void settings(const Value& customIn) {
  Value config = kelmora::config();
  Value custom = customIn.isTable() ? customIn : Value::table();
  auto numberOrZero = [&](const char* name) {
    Value n = decimalNumber(custom[name]);
    return n.isNil() ? Value(0) : n;
  };
  Value update = Value::table();
  update.set("enabled", custom["force_update"] == Value("true"));
  update.set("min_version_ios", numberOrZero("min_version_ios"));
  update.set("min_version_android", numberOrZero("min_version_android"));
  // The record is new on each merge, so a store address that this document leaves out does not
  // survive from an earlier one.
  if (!custom["store_url_ios"].isNil()) update.set("store_url_ios", custom["store_url_ios"]);
  if (!custom["store_url_android"].isNil()) update.set("store_url_android", custom["store_url_android"]);
  config.set("update", update);

  if (!custom["starting_credits"].isNil()) config.set("starting_credits", custom["starting_credits"]);
  if (!custom["crashlytics_logging"].isNil()) {
    if (!config["misc"].isTable()) config.set("misc", Value::table());
    config["misc"].set("crashlytics_logging", custom["crashlytics_logging"]);
  }
  // Unlike the minimum versions, which fall to 0, an unusable probability leaves the configured
  // one in place.
  Value probability = decimalNumber(custom["supersonic_probability"]);
  if (!probability.isNil()) config.set("supersonic_probability", probability);
  // On unless the text "false" turns it off, so a missing setting means on; force_update above
  // works the other way round.
  config.set("sf_transfer", custom["sf_transfer"] != Value("false"));
}

}  // namespace

bool ConfigHelper::isRecord(const Value& value) {
  const kelmora::Table* t = value.tablePtr();
  return t && !t->isSequence();
}

void ConfigHelper::mergeIntoConfig(const Value& document) {
  if (!isRecord(document)) return;
  Value localization = texts(document["localizations"]);
  // Set even when the document brings no texts, which leaves an empty section in place of the old
  // one.
  kelmora::config().set("localization", localization);
  kelmora::Localization::instance().loadLocalization(localization);
  settings(document["custom"]);
}

Value ConfigHelper::getItemsByProcessionLevel(int level, Value out) {
  if (!out.isTable()) out = Value::table();
  if (auto items = kelmora::config()["items"].tablePtr()) {
    items->forEach([&](const Value& id, const Value& item) {
      if (item["procession"].isNumber() && item["procession"].asNumber() == level) out.append(id);
    });
  }
  return out;
}

}  // namespace korvane
