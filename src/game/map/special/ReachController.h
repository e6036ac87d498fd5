#pragma once
// Which cells of the colony the workers can walk to, and the one path finder and path cache that
// every walker of the colony shares. Until the reachability flood arrives, the reached area is
// what was marked, and recomputing only forgets it; the path finder already walks the colony's
// passable tile kinds and prefers roads.

#include <memory>
#include <unordered_map>

#include "game/CallLog.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/Pathfinder.h"
#include "platform/core/Object.h"

namespace korvane {

class RoadController;

class ReachController : public kelmora::Object, public CallLog {
  KEL_CLASS(ReachController, "korvane.game.map.special.ReachController", kelmora::Object)
 public:
  // The roads must exist already: the path finder's estimate reads their highest speed.
  ReachController(kelmora::Map& map, RoadController& roads);

  const std::shared_ptr<kelmora::Pathfinder>& getPathfinder() const { return _pathfinder; }
  const std::shared_ptr<kelmora::PathCache>& getPathCache() const { return _pathCache; }
  // Forgets the reached area and every cached path.
  void clear();
  bool isFilled(const kelmora::MapPair& cell) const;
  // The speed factor recorded for a cell index; 1 for an unreached cell (the path finder's cost).
  double getFilledIndex(kelmora::MapIndex index) const;
  // Recomputes the reachable area; the flood joins with the colony map, so this forgets it.
  void start(const kelmora::MapPair& cell, bool multiframe = true, bool shouldEvaluate = true);
  // Marks a cell reached with its speed factor (the flood's result, until the flood exists).
  void markFilled(const kelmora::MapPair& cell, double speed = 1);
  // The passability test: the colony's walkable tile kinds.
  bool _canWalkOnCell(double x, double y) const;

 private:
  kelmora::Map* _map;
  std::shared_ptr<kelmora::Pathfinder> _pathfinder;
  std::shared_ptr<kelmora::PathCache> _pathCache = std::make_shared<kelmora::PathCache>();
  std::unordered_map<kelmora::MapIndex, double> _filled;
};

}  // namespace korvane
