#pragma once
// A mine's spot that is not yet a working mine: a map object of the mine's type, not a building.

#include "game/buildings/MapObjectType.h"
#include "kelmora/map/MapObject.h"

namespace korvane {

class UnbuiltMine : public kelmora::MapObject, public TypedMapObject {
  KEL_CLASS(UnbuiltMine, "korvane.game.map.buildings.UnbuiltMine", kelmora::MapObject)
  KOR_MAP_OBJECT_TYPE("unbuilt_mine")
 public:
  explicit UnbuiltMine(kelmora::platform::gfx::LayerPtr layer) : MapObject(std::move(layer)) {}

  // Whether a touch at the world point hits the spot; the colony's spot answers for its marker
  // only.
  virtual bool intersects(double x, double y, double pad = 0) const { return MapObject::intersects(x, y, pad); }

  // The mark that the workers and the placement test for.
  bool _unbuiltMine = true;
};

}  // namespace korvane
