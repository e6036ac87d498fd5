#pragma once
// The building catalogue's price and construction time of a building id by count, as the colony
// buildings read them: the first-time materials for the first building when the record has them,
// else the id's price rule, else the catalogue's materials; the id's time rule, else the
// catalogue's construction time. Without a count the current count on the map is taken.

#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace korvane::fakes {

struct BuildingUtil {
  // With `copy` the result is a new record; otherwise it may be a rule's shared record.
  static kelmora::Value getBuildingCost(const std::string& id, bool copy = false,
                                        std::optional<double> count = std::nullopt);
  static kelmora::Value getConstructionTime(const std::string& id, std::optional<double> count = std::nullopt);
};

}  // namespace korvane::fakes
