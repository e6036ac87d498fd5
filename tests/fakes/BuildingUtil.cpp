/*
 * Both lookups read the global configuration at each call, so a changed rule or record counts from
 * the next call on. A missing count reaches the rules as an empty value.
 */
#include "fakes/BuildingUtil.h"

#include "config/DynamicBuilding.h"
#include "kelmora/config/Config.h"

namespace korvane::fakes {

using kelmora::Value;

namespace {
// Copies one level only: tables nested in the record stay shared with the original.
Value copyOf(const Value& record) {
  if (!record.isTable()) return record;
  Value out = Value::table();
  record.tablePtr()->forEach([&](const Value& k, const Value& v) { out.set(k, v); });
  return out;
}
Value countArg(std::optional<double> count) { return count ? Value(*count) : Value(); }
}  // namespace

Value BuildingUtil::getBuildingCost(const std::string& id, bool copy, std::optional<double> count) {
  const Value record = kelmora::config()["buildings"][id];
  Value cost;
  // Comes before the price rule, so at count 0 a record with first-time materials never runs its
  // rule.
  if (dynamicbuilding::getCount(id, countArg(count)) == 0 && record["first_time_materials"].isTable()) {
    cost = record["first_time_materials"];
  } else if (Value rule = kelmora::config()["dynamic_building_cost"][id]; rule["price_check"].isFunction()) {
    cost = rule["price_check"].call({countArg(count)});
  } else {
    cost = record["materials"];
  }
  // Without the copy, a caller that changes the result may change the configuration's own record.
  return copy ? copyOf(cost) : cost;
}

Value BuildingUtil::getConstructionTime(const std::string& id, std::optional<double> count) {
  Value rule = kelmora::config()["dynamic_building_construction_time"][id];
  if (rule.isFunction()) return rule.call({countArg(count)});
  return kelmora::config()["buildings"][id]["construction_time"];
}

}  // namespace korvane::fakes
