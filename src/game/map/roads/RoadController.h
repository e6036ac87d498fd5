#pragma once
// The colony's road network. Until the roads arrive it keeps the saved roads (object-map index as
// text to road id), so a load hands them back unchanged, and answers which road lies on a cell.

#include <string>

#include "game/CallLog.h"
#include "kelmora/map/Map.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class RoadController : public kelmora::Object, public CallLog {
  KEL_CLASS(RoadController, "korvane.game.map.roads.RoadController", kelmora::Object)
 public:
  struct EVENTS {
    // Fired after roads are built along a path: the path's cells, the affected cells, the road type.
    static constexpr const char* BuildRoad = "build_road";
  };

  explicit RoadController(kelmora::Map& map) : _map(&map) {}

  // The catalogue id of the road on the cell, or nil.
  kelmora::Value getRoadOnCell(double x, double y) const {
    return _roads[std::to_string(_map->getObjectMapIndexFromCell(x, y))];
  }
  kelmora::Value save() const { return _roads; }
  void load(const kelmora::Value& roads) {
    record("load");
    _roads = kelmora::Value::table();
    if (const kelmora::Table* t = roads.tablePtr()) {
      for (const auto& [index, id] : t->entries()) {
        if (!id.isNil()) _roads.set(index.toString(), id);
      }
    }
  }
  // Takes every road off the display; the network itself stays.
  void unload() { record("unload"); }
  // The fastest road's speed (1 without roads), the path finder's estimate divider.
  double getHighestSpeed() const { return 1; }

 private:
  kelmora::Map* _map;
  kelmora::Value _roads = kelmora::Value::table();
};

}  // namespace korvane
