#pragma once
// The construction site: takes the materials that delivery tasks bring and the builders that
// construction tasks call, and turns into the finished building.

#include "game/buildings/Building.h"

namespace korvane {

class Foundation : public Building, public ItemHolder {
  KEL_CLASS(Foundation, "korvane.game.map.buildings.Foundation", Building)
  KOR_MAP_OBJECT_TYPE("foundation")
 public:
  // Workers walk onto a site while they work on it.
  static constexpr bool PEEPS_WALK_ON_WORKING = true;

  using Building::Building;

  // Whether the materials are in and the builders are at work.
  virtual bool isConstructing() const = 0;
  // Item type id -> the count still awaited while materials are delivered (empty while
  // constructing).
  virtual kelmora::Value getTotalConstructionResources() = 0;
  // The look of a stage of the building it turns into, and the opacity of the whole site: a
  // wonder shows an unplaced site as the hologram of its next look.
  virtual void setStage(int /*stage*/) {}
  virtual void setTotalAlpha(double /*alpha*/) {}
  // Refills the workers' deliveries after items were placed into its slots from outside.
  virtual void fillInputTasks() {}
  // A site unlocks nothing.
  bool canUnlockTech(const std::string&, const kelmora::Args&) override { return false; }
};

}  // namespace korvane
