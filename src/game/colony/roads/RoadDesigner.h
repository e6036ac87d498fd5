#pragma once
// The mode in which the player draws roads on the colony map. The player drags a path between two
// ends marked by flags; the designer finds it over cells that take roads with a four-neighbour path
// finder of its own, shows it as a green grid over the map, prices it with the road network and
// builds it on request. Any number of paths may be drawn one after the other; Finish leaves the
// mode. While it lasts its own bottom HUD (RoadDesignerView, made by the UI shell) replaces the
// colony's.
//
// The map controller hands it every single-finger map touch while it designs and no placement
// runs; a touch it does not consume goes on to the camera.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/CallLog.h"
#include "game/colony/roads/RoadDesignerView.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/map/Pathfinder.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class GameObject;
class MapGridProp;
}  // namespace kelmora

namespace korvane {

class BuildingMap;
class RoadController;

class RoadDesigner : public kelmora::Object, public CallLog {
  KEL_CLASS(RoadDesigner, "korvane.game.map.roads.RoadDesigner", kelmora::Object)
 public:
  struct STATES {
    static constexpr int None = 0;
    static constexpr int WaitingForPlacing = 1;
    static constexpr int Dragging = 2;
    static constexpr int Placed = 3;
  };
  struct TOOPTIP_STRINGS {
    static kelmora::LocalizedStringPtr START_DRAGGING();
    static kelmora::LocalizedStringPtr DRAG_TO_MODIFY();
    static kelmora::LocalizedStringPtr ILLEGAL_POSITION();
  };
  static constexpr double PATH_PRIORITY_BELOW_TOP = 1000;
  static constexpr int MAX_MATERIALS = 3;

  // Makes the view on first show; the UI shell's unless a test gives its own.
  using ViewMaker = std::function<std::shared_ptr<RoadDesignerView>()>;

  explicit RoadDesigner(std::weak_ptr<BuildingMap> map) : _map(std::move(map)) {}
  std::shared_ptr<BuildingMap> getMap() const { return _map.lock(); }
  void setViewMaker(ViewMaker maker) { _viewMaker = std::move(maker); }

  // The path finder and the empty preview grid, state None; the map's grid must exist.
  void initialize();
  // The build menu starts drawing roads of the kind.
  void start(const kelmora::Value& roadType);
  void show();
  void hide();
  // Leaves the mode and floods the reach again for the walkers' path costs.
  void finish();
  // Back to waiting for a new path.
  void cancel();
  // The Build button: builds the path when the build check passes, else the quick tip.
  void confirmPath();
  bool isDesigning() const { return _state != STATES::None; }
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch);

  // Tile kinds Buildable, BuildableActive or Walkable.
  bool cellTakesRoads(const kelmora::MapPair& cell) const;

  int getState() const { return _state; }
  const std::string& getRoadType() const { return _roadType; }
  const kelmora::MapPair& getStartCell() const { return _startCell; }
  const kelmora::MapPair& getEndCell() const { return _endCell; }
  const std::optional<kelmora::MapPath>& getPath() const { return _path; }
  // The price of the path last shown: item type id -> amount.
  const kelmora::Value& getPrice() const { return _price; }
  // The cells the preview shows (the last path found).
  const kelmora::MapPath& getPreviewPath() const { return _previewPath; }
  const std::shared_ptr<kelmora::MapGridProp>& getPreviewGrid() const { return _previewGrid; }
  const std::vector<int>& getPreviewTiles() const { return _previewTiles; }
  const std::shared_ptr<kelmora::GameObject>& getStartFlag() const { return _startFlag; }
  const std::shared_ptr<kelmora::GameObject>& getEndFlag() const { return _endFlag; }
  const std::shared_ptr<RoadDesignerView>& getView() const { return _view; }
  const std::shared_ptr<kelmora::Pathfinder>& getPathfinder() const { return _pathfinder; }
  // Both ends take roads (and the flags' tints and the tooltip say so).
  bool checkEnds();
  bool canBuild();

 private:
  void _createFlags();
  void _buildButtons();
  void _recomputePath();
  void _showPrice();
  void _clearPreview();
  void _moveFlag(const std::shared_ptr<kelmora::GameObject>& flag, const kelmora::MapPair& cell);
  void _setFlagsVisible(bool visible);
  bool _insideFlag(const std::shared_ptr<kelmora::GameObject>& flag, double x, double y) const;
  void _updateBuildSkin();
  std::shared_ptr<RoadController> roads() const;

  std::weak_ptr<BuildingMap> _map;
  ViewMaker _viewMaker;
  std::string _roadType;
  int _state = STATES::None;
  kelmora::MapPair _startCell;
  kelmora::MapPair _endCell;
  std::optional<kelmora::MapPath> _path;
  kelmora::MapPath _previewPath;
  kelmora::Value _price = kelmora::Value::table();
  std::shared_ptr<kelmora::GameObject> _startFlag;
  std::shared_ptr<kelmora::GameObject> _endFlag;
  std::shared_ptr<RoadDesignerView> _view;
  std::shared_ptr<kelmora::Pathfinder> _pathfinder;
  std::shared_ptr<kelmora::MapGridProp> _previewGrid;
  std::vector<int> _previewTiles;
};

}  // namespace korvane
