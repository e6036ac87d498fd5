/*
 * Puts the colony map together with its helpers and answers placement by free cells alone.
 */
#include "game/map/BuildingMap.h"

#include "game/map/roads/RoadController.h"
#include "game/map/special/ReachController.h"
#include "game/map/view/ExplorationFog.h"

namespace korvane {

// The helpers receive the map while it is still being constructed, and _roads must exist before
// *_roads is handed to the reach controller.
BuildingMap::BuildingMap()
    : kelmora::Map(ZOrderAlgorithm::YLoc),
      _fog(std::make_shared<ExplorationFog>()),
      _roads(std::make_shared<RoadController>(*this)),
      _reach(std::make_shared<ReachController>(*this, *_roads)) {}

BuildingMap::~BuildingMap() = default;

void BuildingMap::reevaluateReach(bool multiframe) {
  record("reevaluateReach", {multiframe});
  _reach->clear();
}

bool BuildingMap::_placementFilter(kelmora::MapPlaceable& object, const kelmora::MapPair& pos) {
  return areCellsFree(pos, object.getCellSize());
}

}  // namespace korvane
