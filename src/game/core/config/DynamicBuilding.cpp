/*
 * Builds the functions that answer what a building costs, how long it takes to construct and how
 * many stand on the map. The rule makers run once per marker and capture only ids, numbers, a
 * price rule or a weak pointer; the catalogue and the map count are looked up when the resulting
 * function is called. Price functions share one path: settle the count, empty the record's
 * current_cost, let the price rule add materials to it and return that table.
 */
#include "game/core/config/DynamicBuilding.h"

#include <algorithm>
#include <memory>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "kelmora/foundation/config/Config.h"

namespace korvane::dynamicbuilding {

using kelmora::Args;
using kelmora::Value;

namespace {

Value arg(const Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

Value catalogue(const std::string& id) { return kelmora::config()["buildings"][id]; }

// Adds every amount of the record, times the factor, to `into`.
void addTo(const Value& into, const Value& materials, double factor = 1) {
  if (!into.isTable() || !materials.isTable()) return;
  materials.tablePtr()->forEach([&](const Value& type, const Value& amount) {
    // A type not yet in the table starts from 0, so successive calls add up: 100 and then 20 at
    // factor 3 give 160.
    into.set(type, into[type].asNumber(0) + amount.asNumber(0) * factor);
  });
}

// A price rule: what to add to `current_cost` for a count, from the cost record and the building's
// catalogue record.
using PriceRule = void (*)(double n, const Value& cost, const Value& building, const Value& into);

// With a threshold of 3 and five progression entries, count 2 costs the base materials, count 3
// takes entry 3, and count 9 stays at entry 5.
void housePrice(double n, const Value& cost, const Value& building, const Value& into) {
  const Value progression = building["materials_progression"];
  const double threshold = cost["more_resources_buildings"].asNumber(0);
  if (n < threshold) {
    addTo(into, building["materials"]);
  } else {
    addTo(into, progression[static_cast<int>(std::min(n, static_cast<double>(progression.len())))]);
  }
}

// Entries are read one ahead of the count. With four entries and a threshold of 10, count 0 takes
// entry 1 and count 3 takes entry 4; count 4 costs the base materials plus one share of the extra
// ones, count 6 plus three shares.
void logisticsCenterPrice(double n, const Value& cost, const Value& building, const Value& into) {
  const Value progression = building["materials_progression"];
  const double length = static_cast<double>(progression.len());
  if (n < cost["more_resources_buildings"].asNumber(0) && n < length) {
    Value entry = progression[static_cast<int>(n + 1)];
    addTo(into, entry.isTable() ? entry : building["materials"]);
  } else {
    addTo(into, building["materials"]);
    addTo(into, building["extra_materials"], n + 1 - length);
  }
}

// With more_resources_buildings 2 and extra_cost_buildings 5, count 1 costs the base materials and
// count 3 takes entry 3. Count 5 takes the last entry plus one share of the extra materials, count
// 7 the last entry plus three.
void oxygenGeneratorPrice(double n, const Value& cost, const Value& building, const Value& into) {
  const Value progression = building["materials_progression"];
  const double extraFrom = cost["extra_cost_buildings"].asNumber(0);
  if (n < cost["more_resources_buildings"].asNumber(0)) {
    addTo(into, building["materials"]);
  } else if (n < extraFrom) {
    addTo(into, progression[static_cast<int>(n)]);
  } else {
    addTo(into, progression[static_cast<int>(progression.len())]);
    addTo(into, building["extra_materials"], n + 1 - extraFrom);
  }
}

void titaniumSmelteryPrice(double n, const Value& cost, const Value& building, const Value& into) {
  const Value progression = building["materials_progression"];
  if (n < cost["more_resources_buildings"].asNumber(0) && n < static_cast<double>(progression.len())) {
    // Lists start at 1, so count 0 has no entry and falls back to the base materials, as does a
    // count whose entry is no table.
    Value entry = n >= 1 ? progression[static_cast<int>(n)] : Value();
    addTo(into, entry.isTable() ? entry : building["materials"]);
  } else {
    addTo(into, building["materials"]);
  }
}

// `price_check` of a cost record: the building id is the record's key in its section.
configfunctions::Rule priceCheck(PriceRule rule) {
  return [rule](const configfunctions::Site& site) {
    // The function is stored inside this very record, so a strong pointer would make a cycle that
    // never frees it.
    std::weak_ptr<kelmora::Table> owner = site.owner.asTable();
    const std::string id = site.ownerKey.toString();
    return Value::function(
        [owner, id, rule](const Args& args) -> Value {
          auto record = owner.lock();
          if (!record) return {};
          Value cost(record);
          Value current = cost["current_cost"];
          if (!current.isTable()) {
            current = Value::table();
            cost.set("current_cost", current);
          }
          // The price rules only add, so amounts left from the previous call would be counted
          // again without this.
          current.tablePtr()->clear();
          rule(getCount(id, arg(args, 0)), cost, catalogue(id), current);
          return current;
        },
        site.marker["_fn"].toString());
  };
}

configfunctions::Rule fillCurrentCost() {
  return [](const configfunctions::Site& site) {
    std::weak_ptr<kelmora::Table> owner = site.owner.asTable();
    return Value::function(
        [owner](const Args& args) -> Value {
          // Adds to what current_cost already holds, without clearing it first; nothing happens
          // once the record is gone.
          if (auto record = owner.lock()) addTo(Value(record)["current_cost"], arg(args, 0));
          return {};
        },
        "fill_current_cost");
  };
}

// A construction time by count: the catalogue's at 0, `times[1]` at 1, `times[2]` from 2 on. The
// building id is the entry's key.
configfunctions::Rule constructionTime() {
  return [](const configfunctions::Site& site) {
    const std::string id = site.key.toString();
    const double one = site.marker["times"][1].asNumber(0);
    // A marker that gives a single time uses it for every count from 1 on.
    const double more = site.marker["times"][2].asNumber(one);
    return Value::function(
        [id, one, more](const Args& args) -> Value {
          const double n = getCount(id, arg(args, 0));
          if (n < 1) return catalogue(id)["construction_time"];
          return n < 2 ? one : more;
        },
        "construction_time_by_count");
  };
}

configfunctions::Rule countOnMap() {
  return [](const configfunctions::Site&) {
    return Value::function(
        [](const Args& args) -> Value { return getCount(arg(args, 0).toString(), arg(args, 1)); }, "building_count");
  };
}

}  // namespace

double getCount(const std::string& id, const Value& count) {
  // A number passed in wins, 0 included; the map is asked only when the argument is no number, and
  // before a game world exists the count is 0.
  if (count.isNumber()) return count.asNumber();
  EconomyData* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  return economy ? economy->getNumTotalOnMapBuildings(id) : 0;
}

std::map<std::string, configfunctions::Rule, std::less<>> rules() {
  return {
      {"building_count", countOnMap()},
      {"construction_time_by_count", constructionTime()},
      {"fill_current_cost", fillCurrentCost()},
      {"house_price", priceCheck(housePrice)},
      {"logistics_center_price", priceCheck(logisticsCenterPrice)},
      {"oxygen_generator_price", priceCheck(oxygenGeneratorPrice)},
      {"titanium_smeltery_price", priceCheck(titaniumSmelteryPrice)},
  };
}

}  // namespace korvane::dynamicbuilding
