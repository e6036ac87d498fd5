#pragma once
// The colony's road network: which road kind lies on which cell, the tiles that draw the roads
// joined to their neighbours, the price and the building of road paths, the removal of the roads
// under a newly placed building, and the "roads" record of the colony save.
//
// A road kind is a catalogue record of kind "road" (its id is the road type): `roadId` stands for
// it in saves, `speed` is how much faster walkers go on it, `materials` pay one unit of road and
// `materials_per_cells` is how many cells a unit covers. Roads never change the map's tile kinds:
// a road cell stays as buildable as before.
//
// Roads lie on cells of the map's grid only. The tiles sit on a diamond tile grid the size of the
// map's object grid over the road texture's 16 x 2 tiles (1-16 the top row, 17-32 the bottom, 0
// nothing), each with optional flips; every redraw picks one of the shape's looks at random from
// the looks stream, so a cell's look may change whenever a neighbour changes.
//
// Made with the colony map; it takes the map's grid as it is when first asked (or when
// initialize hands it one), so a network made before the grid works once the grid exists.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/MapGridProp.h"
#include "kelmora/map/Pathfinder.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class BuildingMap;

class RoadController : public kelmora::Object {
  KEL_CLASS(RoadController, "korvane.game.map.roads.RoadController", kelmora::Object)
 public:
  struct EVENTS {
    // Fired after roads are built along a path: the path's cells, the affected cells, the road type.
    static constexpr const char* BuildRoad = "build_road";
  };
  struct MATERIALS {
    static constexpr const char* Cement = "cement_road";
    static constexpr const char* Sand = "sand_road";
    static constexpr const char* Tech = "tech_road";
  };
  // Shapes of a road cell, from the sides its neighbouring roads lie on.
  struct TYPES {
    static constexpr int Single = 1;
    static constexpr int EndNorth = 2;
    static constexpr int EndSouth = 3;
    static constexpr int EndEast = 4;
    static constexpr int EndWest = 5;
    static constexpr int DiagY = 6;
    static constexpr int DiagX = 7;
    static constexpr int CornerNorthEast = 8;
    static constexpr int CornerEastSouth = 9;
    static constexpr int CornerSouthWest = 10;
    static constexpr int CornerWestNorth = 11;
    static constexpr int TNorth = 12;
    static constexpr int TSouth = 13;
    static constexpr int TEast = 14;
    static constexpr int TWest = 15;
    static constexpr int All = 16;
  };
  static constexpr int ROAD_TILES_X = 16;
  static constexpr int ROAD_TILES_Y = 2;
  static constexpr double ROAD_PRIORITY_EXTRA = 10;
  static constexpr kelmora::MapPair PROP_CLEAR_SIZE{112, 84};

  // One way to draw a shape: a tile of the road texture, mirrored left to right and/or top to bottom.
  struct Look {
    int tile = 0;
    bool flipX = false;
    bool flipY = false;
    bool operator==(const Look& o) const { return tile == o.tile && flipX == o.flipX && flipY == o.flipY; }
  };
  // The looks of a road type's shape; empty for a type or shape that has none.
  static const std::vector<Look>& TILE_MAPS(const std::string& roadType, int shape);

  // A road kind as the catalogue gives it.
  struct Kind {
    std::string type;
    kelmora::Value roadId;
    double speed = 1;
    kelmora::Value materials;
    double materialsPerCells = 1;
  };

  explicit RoadController(BuildingMap& map);
  ~RoadController() override;

  // Empty road map, the id map from the catalogue, and the road tile grid with its prop in the layer.
  void initialize(BuildingMap& map, kelmora::platform::gfx::LayerPtr layer, kelmora::MapPair objectGridSize,
                  kelmora::MapPair cellSize);

  // The "roads" record: the object-map index as decimal text -> the road's roadId.
  kelmora::Value save() const;
  // Replaces every road by the record's. A key that is not a whole number or names no cell of the
  // grid is skipped with a log line; a value no road kind carries leaves its cell without a road.
  void load(const kelmora::Value& roads);
  // Removes every road and clears its tile.
  void unload();

  // The road type of a roadId, or nil.
  kelmora::Value getRoadFromId(const kelmora::Value& id) const;
  bool isRoadOnCell(double x, double y) const;
  // The road type on the cell, or nil.
  kelmora::Value getRoadOnCell(double x, double y) const;
  // Whether a road of the type would be laid (and paid) on the cell: no road there, or a slower one.
  bool willRoadCostOnCell(double x, double y, const std::string& roadType) const;
  // The price (item type -> amount; empty when nothing costs) and the number of paying cells.
  std::pair<kelmora::Value, int> getPriceForPath(const kelmora::MapPath& path, const std::string& roadType) const;
  bool canBuyRoadOnPath(const kelmora::MapPath& path, const std::string& roadType) const;
  // Pays from the colony's warehouses and lays the road on every paying cell, redraws them and
  // their neighbours and fires "build_road". False, changing nothing, when the payment fails.
  bool buildRoadOnPath(const kelmora::MapPath& path, const std::string& roadType);
  // Removes the roads under the footprint anchored at startCell and redraws it with its ring.
  void demolishRoads(const kelmora::MapPair& startCell, const kelmora::MapPair& cellSize);
  // Change one cell's road without redrawing; the removal gives the road type that was there.
  void placeRoadOnCell(double x, double y, const std::string& roadType);
  kelmora::Value removeRoadOnCell(double x, double y);
  // The greatest speed among the road kinds, never below 1.
  double getHighestSpeed() const;
  // The speed of the road on the cell of an object-map index, 1 without a road (the reach
  // flood's per-cell factor; a read of the network's own per-tile table).
  double getSpeedAtIndex(kelmora::MapIndex index) const;
  // The same by the grid's tile slot of the cell.
  double getSpeedAtSlot(std::int64_t slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= _roadAt.size()) return 1;
    const std::uint8_t kind = _roadAt[static_cast<std::size_t>(slot)];
    return kind == 0 ? 1 : _kinds[kind - 1].speed;
  }
  // Per tile slot the road kind: 0 without a road, else its place in getKinds() + 1.
  const std::vector<std::uint8_t>& getKindsAtSlots() const { return _roadAt; }

  // The drawn tile of a cell: number 0-32 and flips.
  Look getTileOnCell(double x, double y) const;
  const std::shared_ptr<kelmora::MapGridProp>& getGridProp() const { return _gridProp; }
  const std::vector<Kind>& getKinds() const { return _kinds; }

 private:
  // The grid's tile slot of a whole cell of the grid, or -1.
  std::int64_t slotOfCell(double x, double y) const;
  // Sizes the per-tile tables and the tile grid after the map's grid when it has changed since.
  void ensureGrid();
  void buildGrid(const kelmora::platform::gfx::LayerPtr& layer, kelmora::MapPair gridSize, kelmora::MapPair cellSize);
  // The road kinds and the id map from the catalogue.
  void readKinds();
  const Kind* kindOf(const std::string& roadType) const;
  int kindNumber(const std::string& roadType) const;
  void redrawCell(double x, double y);
  void clearTiles();

  BuildingMap* _map;
  std::vector<Kind> _kinds;
  kelmora::Value _idMap = kelmora::Value::table();
  kelmora::platform::gfx::LayerPtr _layer;
  // Per tile slot: the road kind (1-based position in _kinds, 0 none), the tile and its flips.
  int _w = 0;
  int _h = 0;
  std::vector<std::uint8_t> _roadAt;
  std::vector<int> _tiles;
  std::vector<std::uint8_t> _flips;
  // Whether a road or a drawn tile may be in the tables since they were last all clear.
  bool _written = false;
  std::shared_ptr<kelmora::MapGridProp> _gridProp;
};

}  // namespace korvane
