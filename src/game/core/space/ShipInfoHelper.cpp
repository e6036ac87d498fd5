/*
 * Computes ship and part figures from catalogue data that may not know the ids it is asked about.
 * A part entry goes through partOf, which finds its record and checks its level; stat then hands
 * one statistic to getFinalStat and keeps the result only if it is a finite number. Failures
 * travel upwards as nullopt or nil, so a display function shows no value while a sum over parts
 * adds 0. Ship figures start at shipEntry, which accepts a record or a bare id, and add the part
 * figures on top. Rounding is left to the outer functions so that sums work on exact values.
 */
#include "game/core/space/ShipInfoHelper.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>

#include "game/core/config/ShipCatalogue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/MathHelpers.h"

namespace korvane {

using kelmora::config;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log(ShipInfoHelper::CLASS_NAME);

// One warning per unknown id for the whole run: other players' records may repeat it every frame.
void unknown(const char* what, const Value& id) {
  // Keyed by the kind of thing as well as the id, so the same id missing both as a part and as a
  // quality is warned about once for each.
  static std::set<std::pair<std::string, std::string>> seen;
  if (seen.emplace(what, id.toString()).second) log->warn("Unknown", what, "(no value):", id);
}

// The gate for values read from records: strings, nil, NaN and infinities all become nullopt, so
// the arithmetic behind it needs no further checks on its inputs.
std::optional<double> number(const Value& v) {
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return std::nullopt;
  return v.asNumber();
}

// A named field of a triple, or its position in the list form.
Value field(const Value& stat, const char* name, int position) {
  // The position is tried only when the name is nil. A named field of the wrong type is still
  // returned, and number then rejects it instead of falling back to the list form.
  Value named = stat[name];
  return named.isNil() ? stat[position] : named;
}

// Anything but a table comes back as nil, so callers can read a field such as multiplier straight
// off the result and let number turn it into nullopt.
Value qualityRecord(const Value& quality) {
  Value record = config()["space_qualities"][quality];
  if (!record.isTable()) unknown("quality", quality);
  return record.isTable() ? record : Value();
}

// The part record of an entry's id; nil (logged) for an id without one.
Value partRecord(const Value& id) {
  Value record = config()["space_items"][id];
  if (record.isTable()) return record;
  unknown("ship part", id);
  return {};
}

// A part entry with its record: what the sums and summary values need.
struct Part {
  Value record;
  double level = 1;
  Value quality;
};

// Fails for a non-table, an unknown id or a level that is not a finite number. The quality is
// passed on unchecked, because only statistics in triple form need it; getFinalStat looks it up
// then.
std::optional<Part> partOf(const Value& entry) {
  if (!entry.isTable()) return std::nullopt;
  Value record = partRecord(entry["id"]);
  if (record.isNil()) return std::nullopt;
  auto level = number(entry["level"]);
  if (!level) {
    unknown("ship part level", entry["level"]);
    return std::nullopt;
  }
  return Part{record, *level, entry["quality"]};
}

// F(key): the record's statistic at the part's level and quality.
std::optional<double> stat(const Value& statistic, double level, const Value& quality) {
  // getFinalStat hands a non-table through as it is, so a missing statistic arrives here as nil
  // and leaves as nullopt.
  return number(ShipInfoHelper::getFinalStat(statistic, level, quality));
}
std::optional<double> stat(const Part& part, const char* key) { return stat(part.record[key], part.level, part.quality); }

// Every part entry of a list or slot map; false marks and other non-records are passed over.
template <typename F>
void eachPart(const Value& items, F&& f) {
  const kelmora::Table* t = items.tablePtr();
  if (!t) return;
  t->forEach([&](const Value&, const Value& entry) {
    if (entry.isTable()) f(entry);
  });
}

Value shipIdOf(const Value& shipOrId) { return shipOrId.isTable() ? shipOrId["shipId"] : shipOrId; }

// The lookup shared by every ship figure. An id without an entry is logged and gives nil, and
// reading a key of that nil gives callers such as getShipStat no value.
Value shipEntry(const Value& shipOrId) {
  Value id = shipIdOf(shipOrId);
  Value entry = shipcatalogue::entry(id);
  if (entry.isNil()) unknown("ship id", id);
  return entry;
}

bool isKind(const Part& part, std::string_view kind) { return part.record["type"].asString() == kind; }

// A localisation key with its English text. The maps below store these rather than finished texts,
// so text asks for the translation at each call.
struct StatName {
  const char* key;
  const char* english;
};

// Also the list of types getItemStat accepts: a type missing here is refused before itemStat sees
// it. A new statistic needs a row here, and a branch in itemStat if its record key differs. The
// std::less<> comparator lets find take a string_view without building a string.
const std::map<std::string, StatName, std::less<>>& statNames() {
  static const std::map<std::string, StatName, std::less<>> names = {
      {ShipInfoHelper::StatTypes::CannonDamage, {"STAT_NAME_CANNON_DAMAGE", "Damage"}},
      {ShipInfoHelper::StatTypes::LaserDamage, {"STAT_NAME_LASER_DAMAGE", "Dps"}},
      {ShipInfoHelper::StatTypes::Range, {"STAT_NAME_RANGE", "Range"}},
      {ShipInfoHelper::StatTypes::Rate, {"STAT_NAME_ATK_RATE", "Atk. rate"}},
      {ShipInfoHelper::StatTypes::Shield, {"STAT_NAME_SHIELD", "Shield"}},
      {ShipInfoHelper::StatTypes::Regen, {"STAT_NAME_REGENERATION", "Regen"}},
      {ShipInfoHelper::StatTypes::Thrust, {"STAT_NAME_THRUST", "Thrust"}},
      {ShipInfoHelper::StatTypes::Lateral_thrust, {"STAT_NAME_LATERAL_THRUST", "Turn"}},
      {ShipInfoHelper::StatTypes::Health, {"STAT_NAME_ARMOR", "Health"}},
      {ShipInfoHelper::StatTypes::Mass, {"STAT_NAME_MASS", "Mass"}},
      {ShipInfoHelper::StatTypes::SpreadAngle, {"STAT_NAME_SPREAD_ANGLE", "Spread angle"}},
  };
  return names;
}

const std::map<std::string, StatName, std::less<>>& mainStatNames() {
  static const std::map<std::string, StatName, std::less<>> names = {
      {ShipInfoHelper::MainStatTypes::Damage, {"SHIP_STAT_DAMAGE", "Damage"}},
      {ShipInfoHelper::MainStatTypes::Maneuverability, {"SHIP_STAT_MANEUVERABILITY", "Maneuverability"}},
      {ShipInfoHelper::MainStatTypes::Toughness, {"SHIP_STAT_TOUGHNESS", "Toughness"}},
      {ShipInfoHelper::MainStatTypes::Mass, {"SHIP_STAT_MASS", "Mass"}},
  };
  return names;
}

Value text(const StatName& name) { return Value(kelmora::_T(name.key, name.english)); }

// The unrounded value of a display statistic, before getItemStat rounds it.
std::optional<double> itemStat(const Value& part, std::string_view statType, double level, const Value& quality) {
  using S = ShipInfoHelper::StatTypes;
  auto f = [&](const Value& statistic) { return stat(statistic, level, quality); };
  if (statType == S::CannonDamage) return f(part["projectile"]["damage"]);
  // Damage spread over the projectile's lifetime: 30 damage over a lifetime of 1.5 gives 20. A
  // lifetime of 0 gives no value instead of a division by zero.
  if (statType == S::LaserDamage) {
    auto damage = f(part["projectile"]["damage"]);
    auto lifetime = f(part["projectile"]["lifetime"]);
    if (!damage || !lifetime || *lifetime == 0) return std::nullopt;
    return *damage / *lifetime;
  }
  if (statType == S::Rate) return f(part["attack_rate"]);
  // The spread angle bypasses f because it changes linearly with the level, while getFinalStat
  // would raise per_level to a power.
  if (statType == S::SpreadAngle) return ShipInfoHelper::getSpreadAngle(part["spread_angle"], level, quality);
  // The other statistics are read under their own names.
  return f(part[statType]);
}

}  // namespace

ShipInfoHelper::ColourPair ShipInfoHelper::colourPicking(std::string_view key) {
  // The order is lesser, then greater. Swapping the two makes a drop in mass show green, where a
  // drop in range shows red.
  if (key == "mass" || key == "spread_angle") return {Colours::Green, Colours::Red};
  if (key == "BattlePoints" || key == "DarkColours") return {Colours::StrongRed, Colours::StrongGreen};
  return {Colours::Red, Colours::Green};
}

const std::vector<std::string>& ShipInfoHelper::itemStatsOrder(std::string_view key) {
  static const std::map<std::string, std::vector<std::string>, std::less<>> orders = {
      {"plasma_cannon", {"cdamage", "range", "rate", "mass"}},
      {"plasma_beam", {"ldamage", "range", "rate", "mass"}},
      {"protector", {"shield", "regen", "mass"}},
      {"transam", {"thrust", "lateral_thrust", "mass"}},
      {"titanium_plates", {"health", "mass"}},
      {"ship", {"damage", "toughness", "maneuverability", "mass"}},
  };
  // Static, so the reference returned for an unknown key stays valid, just like those into the
  // map.
  static const std::vector<std::string> none;
  auto it = orders.find(key);
  return it == orders.end() ? none : it->second;
}

// For base 100, per_level 1.1 and weight 0.5 at level 3 with multiplier 1.2, the result is 100 x
// 1.21 x 1.1 = 133.1. Level 1 leaves the base unscaled by level. A triple needs a known quality
// even when its weight is 0, since a missing multiplier returns nil before the formula is reached.
Value ShipInfoHelper::getFinalStat(const Value& statistic, double level, const Value& quality) {
  if (!statistic.isTable()) return statistic;
  auto base = number(field(statistic, "base", 1));
  auto perLevel = number(field(statistic, "per_level", 2));
  if (!base || !perLevel) return {};
  double weight = number(field(statistic, "quality", 3)).value_or(0);
  auto multiplier = number(qualityRecord(quality)["multiplier"]);
  if (!multiplier) return {};
  return *base * std::pow(*perLevel, level - 1) * (1 + (*multiplier - 1) * weight);
}

// With base 50 and per_level 5, level 3 gives 50 - 10 = 40, which is scaled to 24. Both base and
// per_level must be numbers, or there is no value.
std::optional<double> ShipInfoHelper::getSpreadAngle(const Value& spread, double level, const Value&) {
  std::optional<double> value;
  if (spread.isTable()) {
    auto base = number(field(spread, "base", 1));
    auto perLevel = number(field(spread, "per_level", 2));
    if (base && perLevel) value = *base - *perLevel * (level - 1);
  } else {
    value = number(spread);
  }
  if (!value) return std::nullopt;
  return *value / 50 * 30;
}

ShipInfoHelper::NamedValue ShipInfoHelper::getItemStat(const Value& part, std::string_view statType, double level,
                                                       const Value& quality) {
  auto name = statNames().find(statType);
  if (name == statNames().end()) return {std::nullopt, Value("")};
  auto value = itemStat(part, statType, level, quality);
  // Rounded here, so getUpgradeStat compares the figures as displayed.
  if (value) value = kelmora::math::round(*value, 1);
  return {value, text(name->second)};
}

// The difference is taken between rounded values, so it matches what the player sees at the two
// levels: 10.04 to 10.06 shows as 10 and 10.1, hence a change of 0.1. If both round to the same
// figure the text is empty.
std::string ShipInfoHelper::getUpgradeStat(const Value& part, std::string_view statType, double level,
                                           const Value& quality, bool withSign) {
  auto now = getItemStat(part, statType, level, quality).value;
  auto next = getItemStat(part, statType, level + 1, quality).value;
  if (!now || !next) return "";
  return getStatValueColor(*next - *now, statType, withSign);
}

std::string ShipInfoHelper::getStatValueColor(double value, std::string_view key, bool withSign) {
  if (value == 0 || !std::isfinite(value)) return "";
  // The colour has to be picked before the sign is stripped below, or every drop would get the
  // colour of a gain. A change of 0.004 still gets the colour of a rise although it is written as
  // 0.
  std::string colour = pickValidColor(value, key);
  std::string prefix;
  if (withSign) {
    prefix = value > 0 ? "+" : "-";
    value = std::abs(value);
  }
  // Adding 0 turns a rounded -0 into 0, which "%.14g" writes without a sign.
  double shown = kelmora::math::round(value, 2) + 0.0;
  return "<c:" + colour + ">" + prefix + kelmora::formatNumber(shown) + "</>";
}

std::string ShipInfoHelper::pickValidColor(double value, std::string_view key) {
  ColourPair pair = colourPicking(key);
  return value > 0 ? pair.greater : pair.lesser;
}

std::optional<double> ShipInfoHelper::calculateItemValue(const Value& entry) {
  auto part = partOf(entry);
  if (!part) return std::nullopt;
  auto all = [](std::initializer_list<std::optional<double>> values) {
    return std::all_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); });
  };
  // Range 200, rate 2 and damage 15 give 6000 / 2000 = 3. All three must be present before any is
  // dereferenced.
  if (isKind(*part, ItemTypes::Weapon)) {
    auto range = stat(*part, "range");
    auto rate = stat(*part, "attack_rate");
    auto damage = stat(part->record["projectile"]["damage"], part->level, part->quality);
    if (!all({range, rate, damage})) return std::nullopt;
    return kelmora::math::round(*range * *rate * *damage / 2000);
  }
  if (isKind(*part, ItemTypes::Shield)) {
    auto shield = stat(*part, "shield");
    auto regen = stat(*part, "regen");
    auto delay = stat(*part, "delay");
    // Both regen and delay are divisors below, so a 0 in either means no value. Shield 300, regen
    // 10 and delay 2 give 10 + 1.5 = 11.5, rounded to 12.
    if (!all({shield, regen, delay}) || *regen == 0 || *delay == 0) return std::nullopt;
    return kelmora::math::round(*shield / 30 + *shield / *regen / 10 / *delay);
  }
  if (isKind(*part, ItemTypes::Hull)) {
    auto health = stat(*part, "health");
    if (!health) return std::nullopt;
    // Left unrounded, so the fractions of several plates add up before calculateShipStat rounds
    // the total.
    return *health / 50;
  }
  if (isKind(*part, ItemTypes::Engine)) {
    auto thrust = stat(*part, "thrust");
    auto lateral = stat(*part, "lateral_thrust");
    if (!all({thrust, lateral})) return std::nullopt;
    return kelmora::math::round(*thrust / 10 + *lateral);
  }
  return std::nullopt;
}

const Value& ShipInfoHelper::getAllItemsOfType(const Value& parts, std::string_view kind) {
  static const Value shared = Value::table();
  // Emptied before parts is read, so the returned list must not be passed back in as parts. A
  // caller that needs the entries beyond the next call has to copy them.
  shared.tablePtr()->clear();
  eachPart(parts, [&](const Value& entry) {
    // Only the record is needed to tell the kind, so an entry with an unusable level is still
    // listed, although partOf would reject it.
    Value record = partRecord(entry["id"]);
    if (record["type"].asString() == kind) shared.append(entry);
  });
  return shared;
}

// An unknown point is answered before the ship is looked up; an unknown ship keeps the name but
// has no value. Parts given in items replace the ship's own, which lets a caller work out a
// fitting without changing the record.
ShipInfoHelper::NamedValue ShipInfoHelper::calculateShipStat(const Value& ship, const Value& items,
                                                             std::string_view mainStat) {
  auto name = mainStatNames().find(mainStat);
  if (name == mainStatNames().end()) return {0.0, Value()};
  NamedValue result{std::nullopt, text(name->second)};
  if (shipEntry(ship).isNil()) return result;
  const Value parts = items.isNil() ? ship["items"] : items;
  // The summary values of the parts of the kinds, those without a value counting 0.
  auto valuesOf = [&](std::initializer_list<const char*> kinds) {
    double sum = 0;
    eachPart(parts, [&](const Value& entry) {
      auto part = partOf(entry);
      if (!part) return;
      for (const char* kind : kinds) {
        if (isKind(*part, kind)) sum += calculateItemValue(entry).value_or(0);
      }
    });
    return sum;
  };
  double v = 0;
  if (mainStat == MainStatTypes::Damage) {
    v = valuesOf({ItemTypes::Weapon});
  } else if (mainStat == MainStatTypes::Maneuverability) {
    // A ship without a usable mass counts as 0 here, for which speed and turn rate both return 0,
    // leaving just the engines' values.
    double mass = calculateShipMass(ship, parts).value_or(0);
    v = valuesOf({ItemTypes::Engine}) + calculateShipSpeed(getShipStat(ship, ShipStats::Thrust).asNumber(0), mass) +
        calculateShipTurnRate(getShipStat(ship, ShipStats::Lateral_thrust).asNumber(0), mass);
  } else if (mainStat == MainStatTypes::Toughness) {
    // Two plates of health 120 and a hull of 135 give 2.4 + 2.4 + 2.7 = 7.5, rounded once to 8.
    // Rounding each term first would give 7.
    v = valuesOf({ItemTypes::Shield, ItemTypes::Hull}) + getShipStat(ship, ShipStats::Health).asNumber(0) / 50;
  } else {
    v = calculateShipMass(ship, parts).value_or(0);
  }
  result.value = kelmora::math::round(v);
  return result;
}

// Without a catalogue mass for the hull there is no result at all, whereas a part without a usable
// mass merely adds 0.
std::optional<double> ShipInfoHelper::calculateShipMass(const Value& ship, const Value& items) {
  auto mass = number(getShipStat(ship, ShipStats::Mass));
  if (!mass) return std::nullopt;
  eachPart(items.isNil() ? ship["items"] : items, [&](const Value& entry) {
    if (auto part = partOf(entry)) *mass += stat(*part, "mass").value_or(0);
  });
  return mass;
}

double ShipInfoHelper::calculateShipSpeed(double thrust, double mass) { return mass == 0 ? 0 : thrust / mass * 100; }

double ShipInfoHelper::calculateShipTurnRate(double lateralThrust, double mass) {
  return mass == 0 ? 0 : lateralThrust / mass * 100;
}

Value ShipInfoHelper::getShipStat(const Value& shipOrId, std::string_view key) { return shipEntry(shipOrId)[key]; }

// Counts plates fitted in the ship's own items only. An entry health of 500 with plates of 120 and
// 80 gives 700.
std::optional<double> ShipInfoHelper::getMaxShipHealth(const Value& ship) {
  auto health = number(getShipStat(ship, ShipStats::Health));
  if (!health) return std::nullopt;
  eachPart(ship["items"], [&](const Value& entry) {
    auto part = partOf(entry);
    if (part && isKind(*part, ItemTypes::Hull)) *health += stat(*part, "health").value_or(0);
  });
  return health;
}

std::optional<double> ShipInfoHelper::calculateScrapForItem(const Value& entry) {
  auto part = partOf(entry);
  if (!part) return std::nullopt;
  Value costs = shipcatalogue::catalogue()["ship_upgrade_cost"];
  const std::size_t levels = costs.len();
  auto scrapValue = number(qualityRecord(part->quality)["scrap_value"]);
  // An empty cost list has to leave here, because std::clamp below requires its upper bound to be
  // no less than 1.
  if (levels == 0 || !scrapValue) return std::nullopt;
  // Whole levels within the list: a level the list does not reach is priced as its last one.
  double level = std::clamp(std::floor(part->level), 1.0, static_cast<double>(levels));
  auto cost = number(costs[static_cast<int>(level)]);
  if (!cost) return std::nullopt;
  return std::floor(*cost * *scrapValue);
}

Value ShipInfoHelper::getUpgradeCost(const Value& partId, double currentLevel, const Value& quality,
                                     const Value& costs) {
  Value record = config()["item_upgrade_costs"][partId];
  // The default functions sit in the same table as the part records, so their key has to be
  // refused as a part id.
  if (!record.isTable() || !partId.isString() || partId.asString() == "default_function") {
    unknown("ship part upgrade cost", partId);
    return {};
  }
  Value function = record["use_default"].truthy() ? config()["item_upgrade_costs"]["default_function"][quality]
                                                   : record["quality"][quality];
  if (!function.isTable()) {
    unknown("quality", quality);
    return {};
  }
  if (!std::isfinite(currentLevel)) return {};
  // Reached only after every check has passed, which is what keeps the caller's map untouched on
  // failure.
  Value out = costs.isTable() ? costs : Value::table();
  Value paid = record["items"];
  for (int k = 1; k <= 3; ++k) {
    if (!paid[k].isString()) continue;
    double offset = function["offset"][k].asNumber(0);
    double add = function["add"][k].asNumber(0);
    double base = function["base"][k].asNumber(0);
    // The price climbs one step every three levels, and the offset shifts where the step falls.
    // With offset 0, add 50 and base 100, levels 2 to 4 cost 150 and level 5 costs 200. An amount
    // already stored under the same item is replaced, not added to.
    out.set(paid[k], std::floor((currentLevel + 1 + offset) / 3) * add + base);
  }
  return out;
}

// With four slots and parts in 1 and 3, slots 2 and 4 become false. The ship's table is changed in
// place, so restoreShipItems is needed to get the empty slots back; until then eachPart skips the
// marks because they are not tables.
void ShipInfoHelper::prepareShipItemsForSave(const Value& ship) {
  Value items = ship["items"];
  if (!items.isTable()) return;
  const std::size_t slots = getShipStat(ship, "slots").len();
  for (std::size_t i = 1; i <= slots; ++i) {
    Value slot(static_cast<double>(i));
    if (items[slot].isNil()) items.set(slot, false);
  }
}

void ShipInfoHelper::restoreShipItems(const Value& ship) {
  const kelmora::Table* items = ship["items"].tablePtr();
  if (!items) return;
  for (const auto& [slot, part] : items->entries()) {
    // Setting nil removes the mark, so the slot reads as empty again. Only an exact false is
    // cleared, and part entries stay.
    if (part == Value(false)) ship["items"].set(slot, Value());
  }
}

}  // namespace korvane
