#pragma once
// Operations on the configuration tree after start-up: the merge of the server configuration
// document, which every full load applies before the forced-update check and before the save
// document is read, and the lookup of item types by processing level.
//
// The merge reads two keys of the document and ignores every other:
// - `localizations` (language -> text key -> text) becomes config.localization (language -> key
//   -> {value}) and goes to the localisation service, which replaces the English text of every key
//   it names and refreshes every live text, those on screen included; other keys keep their text;
// - `custom` (setting name -> value; switches as the texts "true"/"false", numbers as numbers or
//   decimal texts) sets config.update (written whole, so every merge replaces the last one),
//   starting_credits, misc.crashlytics_logging, supersonic_probability and sf_transfer. A value a
//   rule cannot use falls back as the rule says; nothing is reported.
// Stateless: static operations only.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ConfigHelper : public kelmora::Object {
  KEL_CLASS(ConfigHelper, "korvane.config.ConfigHelper", kelmora::Object)
 public:
  // Merges a decoded server configuration document into `config`; a document that is no record
  // (a list, a text, nothing) changes nothing.
  static void mergeIntoConfig(const kelmora::Value& document);

  // A JSON object: a table that is not a non-empty list.
  static bool isRecord(const kelmora::Value& value);

  // Appends the id of every catalogue item whose `procession` equals the level to `out` (a new
  // list when none is given) and returns that list. The ids come in catalogue order.
  static kelmora::Value getItemsByProcessionLevel(int level, kelmora::Value out = {});

  ConfigHelper() = delete;
};

}  // namespace korvane
