#pragma once
// Price and construction time by building count: the rules that the sections
// `dynamic_building_cost` and `dynamic_building_construction_time` name. The count is the number
// of buildings of the id on the colony map, finished or under construction, unless a caller
// passes one.
//
// A cost record's `price_check(count)` clears its `current_cost` and fills it again: the result
// is that record, overwritten by the next call for the id (callers that keep it copy it).

#include <map>
#include <string>

#include "game/core/config/ConfigFunctions.h"

namespace korvane::dynamicbuilding {

// Rule name -> rule, for the configuration's function markers.
std::map<std::string, configfunctions::Rule, std::less<>> rules();

// The count given, else the current count of the id on the map.
double getCount(const std::string& id, const kelmora::Value& count);

}  // namespace korvane::dynamicbuilding
