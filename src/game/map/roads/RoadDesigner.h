#pragma once
// The mode in which the player draws roads on the colony map. Until it arrives, start and finish
// only switch the designing state (recorded), and while designing every map touch is the
// designer's.

#include <memory>

#include "game/CallLog.h"
#include "kelmora/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class BuildingMap;

class RoadDesigner : public kelmora::Object, public CallLog {
  KEL_CLASS(RoadDesigner, "korvane.game.map.roads.RoadDesigner", kelmora::Object)
 public:
  explicit RoadDesigner(std::weak_ptr<BuildingMap> map) : _map(std::move(map)) {}
  std::shared_ptr<BuildingMap> getMap() const { return _map.lock(); }

  // The build menu starts drawing a road of the kind.
  void start(const kelmora::Value& roadType) {
    record("start", {roadType});
    _designing = true;
  }
  // Leaves the mode.
  void finish() {
    record("finish");
    _designing = false;
  }
  bool isDesigning() const { return _designing; }
  bool handleTouch(const std::shared_ptr<kelmora::Touch>&) {
    record("handleTouch");
    return _designing;
  }

 private:
  std::weak_ptr<BuildingMap> _map;
  bool _designing = false;
};

}  // namespace korvane
