#pragma once
// The colony building classes share their operations through one template (BuildingOf<Base>) of
// several bases, so a popup that reads any building (its description, efficiency, staff buttons)
// finds the instance first and then calls it.

#include <utility>

#include "game/buildings/ExpeditionCenter.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/buildings/Foundation.h"
#include "game/buildings/Garage.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/buildings/Residence.h"
#include "game/buildings/Warehouse.h"
#include "game/colony/buildings/Building.h"

namespace korvane::colony {

namespace detail {
template <typename Base, typename Visit>
bool visitAs(kelmora::Object* object, Visit& visit) {
  auto* b = dynamic_cast<BuildingOf<Base>*>(object);
  if (!b) return false;
  visit(*b);
  return true;
}
}  // namespace detail

// Calls visit(building) with the building as its BuildingOf instance; false for other objects.
template <typename Visit>
bool visitBuilding(kelmora::Object* object, Visit&& visit) {
  if (!object) return false;
  return detail::visitAs<korvane::Building>(object, visit) || detail::visitAs<korvane::ProductionBuilding>(object, visit) ||
         detail::visitAs<korvane::ExtendableBuilding>(object, visit) || detail::visitAs<korvane::Residence>(object, visit) ||
         detail::visitAs<korvane::Garage>(object, visit) || detail::visitAs<korvane::Warehouse>(object, visit) ||
         detail::visitAs<korvane::LogisticsCenter>(object, visit) || detail::visitAs<korvane::MainWarehouse>(object, visit) ||
         detail::visitAs<korvane::Wreckage>(object, visit) || detail::visitAs<korvane::Foundation>(object, visit) ||
         detail::visitAs<korvane::ExpeditionCenter>(object, visit);
}

}  // namespace korvane::colony
