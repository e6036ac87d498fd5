#pragma once
// A house: home of the colony's workers, where they eat and rest.

#include "game/buildings/Building.h"

namespace korvane {

class Residence : public Building, public ItemHolder {
  KEL_CLASS(Residence, "korvane.game.map.buildings.Residence", Building)
  KOR_MAP_OBJECT_TYPE("residence")
 public:
  using Building::Building;

  // Feeds the worker from the house's food stock and starts its meal.
  virtual void cameToEat(const PeepPtr& peep) = 0;
  // The worker rests, hidden, counted as idle.
  virtual void cameToRest(const PeepPtr& peep) = 0;
  // The worker leaves the house for good (died, out of oxygen): its place is free and the colony
  // gets one unit of oxygen back. Nothing when it does not live here.
  virtual void _removePeep(const PeepPtr& peep) = 0;
};

}  // namespace korvane
