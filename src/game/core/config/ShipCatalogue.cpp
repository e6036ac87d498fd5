/*
 * Turns the ship module read from the config file into the one map that the ship readers share.
 * build gathers the level and enemy entries through addEntries, links them to their hull classes,
 * fills in missing health and then adds the cost tables; catalogue and entry read the result back
 * from the loaded config. checkParts goes over the part records and reports problems to the log
 * without changing them. checksumCopy reduces a catalogue to the plain data its checksum covers.
 * Bad input is logged and skipped rather than ending the load.
 */
#include "game/core/config/ShipCatalogue.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/MathHelpers.h"

namespace korvane::shipcatalogue {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.config.ShipCatalogue");

constexpr std::array<std::string_view, 3> kCostKeys = {"ship_upgrade_cost", "space_station_upgrade_cost",
                                                        "ship_upgrade_resources"};
constexpr std::array<std::string_view, 4> kPartKinds = {"weapon", "shield", "engine", "hull"};
constexpr std::array<std::string_view, 8> kPresentationKeys = {"layers", "ui_images", "icon_anim", "shoot_sfx",
                                                               "texture", "animation", "sfx", "upgrade"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, const Value& key) {
  // Level numbers are keys too; a key that is not text matches no name.
  if (!key.isString()) return false;
  for (std::string_view name : names) {
    if (key.asString() == name) return true;
  }
  return false;
}

// A map whose keys are levels written as text (JSON object keys) keyed by those numbers again.
Value byLevel(const Value& table) {
  const kelmora::Table* t = table.tablePtr();
  if (!t) return table;
  Value out = Value::table();
  t->forEach([&](const Value& key, const Value& value) {
    Value number = kelmora::toNumber(key);
    out.set(number.isNil() ? key : number, value);
  });
  return out;
}

// Puts the entries of one section in the catalogue; those it cannot link to a class are left out.
void addEntries(const Value& catalogue, const Value& section, const Value& classes, const char* sectionName) {
  const kelmora::Table* entries = section.tablePtr();
  if (!entries) {
    if (!section.isNil()) log->error("The ship catalogue's section is not a record:", sectionName);
    return;
  }
  entries->forEach([&](const Value& id, const Value& entry) {
    if (!entry.isTable()) {
      log->error("A ship entry that is no record is left out:", id);
      return;
    }
    // Checking the class here lets build look up the class of any catalogued entry without testing
    // it again.
    Value hull = classes[entry["type"]];
    if (!hull.isTable()) {
      log->error("A ship entry whose type names no hull class is left out:", id, entry["type"]);
      return;
    }
    // Enemies are added after levels, so an enemy with a level entry's id takes its place.
    if (catalogue.tablePtr()->has(id)) log->warn("A ship id is given twice; the later entry replaces it:", id);
    catalogue.set(id, entry);
  });
}

}  // namespace

Value build(const Value& module) {
  Value catalogue = Value::table();
  if (!module.isTable()) {
    log->error("The ship catalogue is not a record");
    return catalogue;
  }
  Value classes = module["hull_classes"];
  if (!classes.isTable()) {
    log->error("The ship catalogue has no hull classes");
    classes = Value::table();
  }
  addEntries(catalogue, module["levels"], classes, "levels");
  addEntries(catalogue, module["enemies"], classes, "enemies");

  // One fallback per class, copied into each entry of the class: every copy refers to the same
  // class record.
  std::vector<std::pair<Value, kelmora::Table::IndexFallback>> links;
  // The returned reference points into the vector, and adding a link for another class may move
  // it. Use it before the next call, as the loop below does.
  auto linkOf = [&](const Value& hull) -> const kelmora::Table::IndexFallback& {
    for (const auto& [record, fallback] : links) {
      if (record == hull) return fallback;
    }
    links.emplace_back(hull, [hull](const kelmora::Table&, const Value& key) { return hull.get(key); });
    return links.back().second;
  };
  catalogue.tablePtr()->forEach([&](const Value& id, const Value& entry) {
    // The link must come before the health step, because health_base, health_multiplier and level
    // may be found in the class.
    entry.tablePtr()->setIndexFallback(linkOf(classes[entry["type"]]));
    // rawGet looks past the link, so a health found only in the class does not count as the
    // entry's own.
    if (!entry.tablePtr()->rawGet("health").isNil()) return;
    Value base = entry["health_base"];
    Value multiplier = entry["health_multiplier"];
    Value level = entry["level"];
    if (!base.isNumber() || !multiplier.isNumber() || !level.isNumber()) {
      log->error("A ship entry has neither a health of its own nor a level and class to compute one from:", id);
      return;
    }
    // Level 1 gives the base itself, as the power is 0. With base 100, multiplier 1.5 and level 3
    // the health is 100 x 1.5^2 = 225.
    entry.set("health", kelmora::math::round(base.asNumber() * std::pow(multiplier.asNumber(), level.asNumber() - 1)));
  });

  for (std::string_view key : kCostKeys) {
    Value table = module[key];
    if (!table.isTable()) {
      log->error("The ship catalogue lacks its upgrade costs:", key);
      continue;
    }
    catalogue.set(key, key == "ship_upgrade_resources" ? byLevel(table) : table);
  }
  return catalogue;
}

Value catalogue() { return kelmora::config()["ships"]; }

// The cost tables sit in the same map and are tables as well, so they have to be refused by name
// before the lookup.
Value entry(const Value& shipId) {
  if (among(kCostKeys, shipId)) return {};
  Value found = catalogue()[shipId];
  return found.isTable() ? found : Value();
}

void checkParts(const Value& parts, const Value& upgradeCosts, const Value& items) {
  const kelmora::Table* records = parts.tablePtr();
  if (!records) {
    log->error("The ship part catalogue is not a record");
    return;
  }
  // Without a filled item catalogue the check below asks only that the cost items are texts;
  // otherwise each named item would be reported as unknown.
  const bool knowItems = items.isTable() && !items.tablePtr()->empty();
  records->forEach([&](const Value& id, const Value& record) {
    if (!record.isTable() || !among(kPartKinds, record["type"])) {
      log->error("A ship part has no known kind:", id);
      return;
    }
    Value costs = upgradeCosts[id];
    if (!costs.isTable()) {
      log->error("A ship part has no upgrade costs:", id);
      return;
    }
    Value paid = costs["items"];
    for (int k = 1; k <= 3; ++k) {
      if (!paid[k].isString() || (knowItems && !items[paid[k]].isTable())) {
        log->error("A ship part's upgrade costs name no item type:", id, paid[k]);
      }
    }
  });
}

// Calls itself for nested records, so the presentation keys are dropped at every depth. A value
// that is not a table gives an empty record.
Value checksumCopy(const Value& value) {
  Value out = Value::table();
  const kelmora::Table* t = value.tablePtr();
  if (!t) return out;
  t->forEach([&](const Value& key, const Value& v) {
    if (among(kPresentationKeys, key)) return;
    if (v.isNumber() || v.isString() || v.isBool()) {
      out.set(key, v);
    } else if (v.isTable()) {
      out.set(key, checksumCopy(v));
    }
  });
  return out;
}

}  // namespace korvane::shipcatalogue
