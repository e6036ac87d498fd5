#pragma once
// What the next building of an id costs and how long it takes to build, both by the number of
// buildings of the id already standing or under construction (the count; the economy's current
// count when none is given). The first building of an id may have a cost of its own, and some ids
// have price and time rules by count in the configuration.

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace korvane::colony {

struct BuildingUtil {
  static constexpr const char* CLASS_NAME = "korvane.game.map.buildings.BuildingUtil";

  // The record's first-time materials when the count is 0, else nothing (nothing too when the
  // record has none).
  static kelmora::Value getFirstCost(const std::string& id, std::optional<double> count = std::nullopt);
  // Item type -> amount. Without `copy` the result may be a rule's own table, which the rule's
  // next price check overwrites, or the catalogue's own materials: callers only read it.
  static kelmora::Value getBuildingCost(const std::string& id, bool copy = false,
                                        std::optional<double> count = std::nullopt);
  // Seconds of construction.
  static kelmora::Value getConstructionTime(const std::string& id, std::optional<double> count = std::nullopt);
};

}  // namespace korvane::colony
