#pragma once
// Runs salvaging expeditions: delivers the grade's stocks, summons its expeditioners and makes
// collectable finds when the time is up.

#include "game/buildings/Building.h"
#include "game/buildings/BuildingHooks.h"

#include <string>

namespace korvane {

class ExpeditionCenter : public Building, public ItemHolder, public OfflineCatchUp, public ReturningToWork {
  KEL_CLASS(ExpeditionCenter, "korvane.game.map.buildings.ExpeditionCenter", Building)
  KOR_MAP_OBJECT_TYPE("expedition_center")
 public:
  using Building::Building;

  // The colony has a worker of every kind the grade's expeditioners name.
  virtual bool canStartExpedition(const std::string& difficulty) = 0;
  // Advances the running expedition by time spent away.
  void passedTimeOffline(double seconds) override = 0;
  // While an expedition runs or has finished, puts the worker back into a staff place and
  // beside the building.
  void returningToWork(const PeepPtr& peep) override = 0;
  // Expeditioners stay.
  bool isPeepAllowedToLeave(const PeepPtr&) override { return false; }
};

}  // namespace korvane
