#pragma once
// The colony map: the framework's map with the colony's tile kinds, its exploration fog, road
// network and reach controller (built in that order: the reach controller reads the roads).
// Until the colony map arrives, its placement takes objects on free cells, and reevaluating reach
// clears and restarts the reach controller.

#include <memory>

#include "game/CallLog.h"
#include "kelmora/map/Map.h"

namespace korvane {

class ExplorationFog;
class RoadController;
class ReachController;

class BuildingMap : public kelmora::Map, public CallLog {
  KEL_CLASS(BuildingMap, "korvane.game.map.BuildingMap", kelmora::Map)
 public:
  // The colony's tile kinds.
  struct TILES {
    static constexpr int None = 0;
    static constexpr int Buildable = 1;
    static constexpr int BuildableActive = 2;
    static constexpr int Unbuildable = 3;
    static constexpr int Walkable = 4;
    static constexpr int UnexploredBuildable = 5;
    static constexpr int BuildFilter = 6;
  };

  BuildingMap();
  ~BuildingMap() override;

  const std::shared_ptr<ExplorationFog>& getFog() const { return _fog; }
  const std::shared_ptr<RoadController>& getRoadController() const { return _roads; }
  const std::shared_ptr<ReachController>& getReachController() const { return _reach; }
  // Recomputes the reachable cells; false does it in one go.
  void reevaluateReach(bool multiframe = true);
  // Removes the background decorations in the world box centred on (worldX, worldY) with those
  // half extents.
  void removeMapProps(double worldX, double worldY, double width, double height) {
    record("removeMapProps", {worldX, worldY, width, height});
  }

 protected:
  bool _placementFilter(kelmora::MapPlaceable& object, const kelmora::MapPair& pos) override;

 private:
  std::shared_ptr<ExplorationFog> _fog;
  std::shared_ptr<RoadController> _roads;
  std::shared_ptr<ReachController> _reach;
};

}  // namespace korvane
