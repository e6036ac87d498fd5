/*
 * Resolves cost and construction time from the configuration, trying the most specific entry
 * first: the first building's materials, then a rule that is given the count, then the plain
 * catalogue value. Each call reads the configuration afresh and no result is kept here.
 */
#include "game/colony/buildings/BuildingUtil.h"

#include "game/core/config/DynamicBuilding.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log(BuildingUtil::CLASS_NAME, 10);

Value copyOf(const Value& record) {
  // Only the top level is copied; a value that is no table is handed back as it is.
  if (!record.isTable()) return record;
  Value out = Value::table();
  record.tablePtr()->forEach([&](const Value& k, const Value& v) { out.set(k, v); });
  return out;
}
Value countArg(std::optional<double> count) { return count ? Value(*count) : Value(); }
}  // namespace

Value BuildingUtil::getFirstCost(const std::string& id, std::optional<double> count) {
  Value first = kelmora::config()["buildings"][id]["first_time_materials"];
  // An id without first-time materials returns before its buildings are counted.
  if (!first.isTable() || dynamicbuilding::getCount(id, countArg(count)) != 0) return Value();
  return first;
}

Value BuildingUtil::getBuildingCost(const std::string& id, bool copy, std::optional<double> count) {
  Value cost = getFirstCost(id, count);
  if (cost.isNil()) {
    Value rule = kelmora::config()["dynamic_building_cost"][id];
    // The rule counts for itself when no count is given.
    cost = rule["price_check"].isFunction() ? rule["price_check"].call({countArg(count)})
                                            : kelmora::config()["buildings"][id]["materials"];
  }
  return copy ? copyOf(cost) : cost;
}

Value BuildingUtil::getConstructionTime(const std::string& id, std::optional<double> count) {
  // Here the entry itself is the function, while a cost rule keeps its function under price_check.
  Value rule = kelmora::config()["dynamic_building_construction_time"][id];
  if (rule.isFunction()) return rule.call({countArg(count)});
  return kelmora::config()["buildings"][id]["construction_time"];
}

}  // namespace korvane::colony
