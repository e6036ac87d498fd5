#pragma once
// A nest of aliens on the colony map, the target of a ground battle, as the workers who attack it
// see it: where they walk in and where they move about while they fight. The colony's hives
// implement it.

#include <optional>

#include "game/MapObjectType.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"

namespace korvane {

class AlienHive : public kelmora::MapObject, public TypedMapObject {
  KEL_CLASS(AlienHive, "korvane.game.map.objects.AlienHive", kelmora::MapObject)
  KOR_MAP_OBJECT_TYPE("alien_hive")
 public:
  using MapObject::MapObject;

  // A random entrance cell of the hive, else a random cell of its blocked area.
  virtual std::optional<kelmora::MapPair> getRandomEntrance() = 0;
  // A random cell of the blocked area around the hive; nothing when it has none.
  virtual std::optional<kelmora::MapPair> getRandomCellInBlockedArea() = 0;
};

}  // namespace korvane
