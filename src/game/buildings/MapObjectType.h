#pragma once
// The type text of a colony map object: "building" for the building base and the building
// classes that declare none, "warehouse" for every warehouse kind, "residence", "garage",
// "foundation" and so on. The game world indexes its map objects by it, so the nearest-object
// searches scan the objects of one type only.
//
// A class declares its type with KOR_MAP_OBJECT_TYPE inside its body; subclasses that declare
// none inherit their base's TYPE and getType():
//
//   class Warehouse : public Building {
//     KEL_CLASS(Warehouse, "korvane.game.map.buildings.Warehouse", Building)
//     KOR_MAP_OBJECT_TYPE("warehouse")
//    ...

#include <string_view>

namespace korvane {

class TypedMapObject {
 public:
  virtual ~TypedMapObject() = default;
  virtual std::string_view getType() const = 0;
};

}  // namespace korvane

#define KOR_MAP_OBJECT_TYPE(text)                                   \
 public:                                                            \
  static constexpr std::string_view TYPE = text;                    \
  std::string_view getType() const override { return TYPE; }       \
                                                                    \
 private:
