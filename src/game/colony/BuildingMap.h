#pragma once
// The colony map: the framework's isometric map with the colony's tile kinds read from the markup
// document, the colony background and its decorations, the placement rule for map objects, the
// exploration fog, road network and reach controller (built in that order: the reach controller
// reads the roads' highest speed), and a per-frame culling task that shows only the map objects
// whose anchor lies near the view.
//
// The markup is a Tiled JSON document in isometric orientation whose layer "TILES" (w x h tile
// ids) gives the kinds; the map's grid is w columns by 2h rows of diamond cells.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelmora/map/Map.h"
#include "kelmora/map/TileGrid.h"
#include "kelmora/map/camera/CameraTypes.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"

namespace korvane {

class ExplorationFog;
class RoadController;
class ReachController;

class BuildingMap : public kelmora::Map {
  KEL_CLASS(BuildingMap, "korvane.game.map.BuildingMap", kelmora::Map)
 public:
  // The colony's tile kinds: the value of a cell in the object grid and the overlay tile it shows.
  struct TILES {
    static constexpr int None = 0;
    static constexpr int Buildable = 1;
    static constexpr int BuildableActive = 2;
    static constexpr int Unbuildable = 3;
    static constexpr int Walkable = 4;
    static constexpr int UnexploredBuildable = 5;
    static constexpr int BuildFilter = 6;
  };

  static constexpr kelmora::MapPair CELL_SIZE{128, 96};
  // First tile id of the markup's kind tiles.
  static constexpr int MAP_MARKUP_GID_OFFSET = 40;
  // Draw priority of what stands above everything on the map (a placement preview).
  static constexpr double TOP_PRIORITY = 100000000;
  // Tiles across the grid overlay texture.
  static constexpr int GRIDTEXTURE_TILES = 6;
  // Weight of the view's maximum edge in the culling centre, and the culling box's enlargement.
  static constexpr double CULLING_OFFSET = 0.46;
  static constexpr double CULLING_FRUSTRUM_SCALE = 1.3;
  static constexpr int FIND_RANDOM_CELL_MAX_TRIES = 100;
  // Node size of both spatial indexes.
  static constexpr int QUAD_TREE_NODE_SIZE = 5;

  // The kind layer of a markup document: its size in tiles and its tile ids row by row.
  struct Markup {
    int width = 0;
    int height = 0;
    kelmora::Value data;
  };
  // The layer "TILES" of the document; nothing (with a log line) when it has none or it is not a
  // whole tile layer.
  static std::optional<Markup> readMarkup(const kelmora::Value& document);
  // The kind a markup tile id stands for, whatever the tilesets say.
  static int kindOfMarkupTile(const kelmora::Value& gid);
  // The markup's kinds laid out as the object grid loads them: one extra empty row, converted from
  // the isometric to the staggered layout, w x 2(h + 1) values.
  static kelmora::Value markupToGridData(const Markup& markup);

  BuildingMap();
  ~BuildingMap() override;

  // Builds the map from the `map` table of the configuration.
  void initialize();
  // The same from given settings (`data`, `background`, `grid_texture`, `wind_effect`).
  void initialize(const kelmora::Value& settings);
  // The same with the markup document already read.
  void initialize(const kelmora::Value& settings, const kelmora::Value& markupDocument);

  // Empties the colony's services while the space map replaces it, and switches drawing off.
  void unload();
  void disableRendering();
  void enableRendering();

  const std::shared_ptr<ExplorationFog>& getFog() const { return _fog; }
  const std::shared_ptr<RoadController>& getRoadController() const { return _roads; }
  const std::shared_ptr<ReachController>& getReachController() const { return _reach; }
  // Decorations of the background layers that buildings clear away.
  const std::shared_ptr<kelmora::BackgroundPropTree>& getDecorationTree() const { return _decorations; }

  // Recomputes the reachable cells from the main warehouse and the buildings' reachable flags;
  // false does it in one go.
  void reevaluateReach(bool multiframe = true);
  // Reruns the flood over several frames without re-evaluating the buildings.
  void recalculateRoadCosts();
  // A random cell whose current kind is tileType; nothing after FIND_RANDOM_CELL_MAX_TRIES misses.
  std::optional<kelmora::MapPair> findRandomCell(int tileType);
  // Clears the background decorations inside the world box centred on (worldX, worldY) with those
  // half extents: a skeleton decoration is destroyed, an image hidden.
  void removeMapProps(double worldX, double worldY, double width, double height);

  // (Re)starts the culling task; stopping it leaves every object as it is.
  void enableObjectCulling();
  void disableObjectCulling();
  bool isCullingEnabled() const { return _cullingTask && _cullingTask->isAlive(); }
  // The view the culling task follows; the camera's render bounds unless a test gives another.
  using ViewBounds = std::function<kelmora::RenderBounds()>;
  void setCullingView(ViewBounds view) { _cullingView = std::move(view); }
  // One culling pass over the current view (what the task does every frame).
  void cullObjects();
  // How many objects culling shows now.
  std::size_t getCulledVisibleCount() const { return _shown.size(); }

 protected:
  // An object may stand with its anchor on pos when its whole footprint lies in the grid and no
  // map object covers any of its cells; kinds are the placement's business.
  bool _placementFilter(kelmora::MapPlaceable& object, const kelmora::MapPair& pos) override;

 private:
  void startReach(bool multiframe, bool evaluate);
  static void setShown(const ObjectRef& object, bool shown);

  std::shared_ptr<ExplorationFog> _fog;
  std::shared_ptr<RoadController> _roads;
  std::shared_ptr<ReachController> _reach;
  std::shared_ptr<kelmora::BackgroundPropTree> _decorations;

  kelmora::TaskPtr _cullingTask;
  ViewBounds _cullingView;
  struct Shown {
    std::weak_ptr<kelmora::MapPlaceable> object;
    std::uint64_t pass = 0;
  };
  std::unordered_map<const kelmora::MapPlaceable*, Shown> _shown;
  std::vector<ObjectRef> _found;
  std::uint64_t _cullingPass = 0;
};

}  // namespace korvane
