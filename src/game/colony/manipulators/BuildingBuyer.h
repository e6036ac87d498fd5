#pragma once
// Places new buildings on the colony map. A placement makes a preview (a construction site of
// the id, not on the map) that follows the finger and snaps to the cells; the grid overlay shows
// where building is possible and the preview is tinted green or red. `confirm` adds the site to
// the map and starts it, `abort` throws the preview away.
//
// Ground rules: only Buildable ground takes a building, except a mine over its unbuilt mine, the
// space port's buildings and a forced cell. A residence may stand only near an oxygen plant, an
// extension only in its owner's square region, a mine only on an explored unbuilt mine of its
// id: while placing them the allowed cells are converted to BuildFilter. Cells near alien hives
// are converted to Unbuildable. Every temporary kind change is saved first and written back
// exactly (the preview's footprint, then the hive block, then the filter), so after a placement
// every cell outside the new building's footprint has the kind it had before.
//
// The buyer owns the one building factory that construction sites, house upgrades, demolition and
// the selection buttons use. The placement in progress is kept in the player's menu state and
// started again after a load.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/CallLog.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class BuildingMap;
class BuildingSelector;

class BuildingBuyer : public kelmora::Object, public kelmora::EventHandler, public CallLog {
  KEL_CLASS(BuildingBuyer, "korvane.game.map.manipulators.BuildingBuyer", kelmora::Object)
 public:
  using ObjectRef = std::shared_ptr<kelmora::MapObject>;
  using BuildingRef = std::shared_ptr<korvane::Building>;

  // Dragged ids standing this far above the finger.
  static constexpr double EXTENSION_OFFSET = -50;
  static const std::vector<std::string>& OFFSET_BUILDING_IDS();
  struct ORIGINAL_GRID_VALUE_IDS {
    static constexpr int Filter = 1;
    static constexpr int Hives = 2;
  };
  static constexpr int MINE_AUTO_SNAP_DISTANCE = 3;
  static constexpr const char* EVENT_BEGIN_BUYING_BUILDING = "begin_buying_building";
  static constexpr const char* EVENT_MOVE_BUILDING = "move_buying_building";
  static constexpr const char* EVENT_PLACED_ON_MAP = "placed_on_map";
  static constexpr const char* MENU_STATE_ID = "building_buyer";

  BuildingBuyer(std::weak_ptr<BuildingMap> map, std::weak_ptr<BuildingSelector> selector);
  ~BuildingBuyer() override;

  std::shared_ptr<BuildingMap> getMap() const { return _map.lock(); }
  const std::shared_ptr<colony::BuildingFactory>& getBuildingFactory() const { return _factory; }
  // The preview while a placement runs.
  const BuildingRef& getBuilding() const { return _building; }
  const ObjectRef& getBuildingOwner() const { return _buildingOwner; }
  bool isBuying() const { return static_cast<bool>(_building); }
  bool isMoving() const { return _moving; }
  bool isUsingFilter() const { return _usingFilter; }

  // Begins a placement of the id, for an owner (an extension) and at a cell when given, else at
  // the centre of the screen. Nothing (logged) for an id the factory makes no site for.
  void start(const std::string& buildingId, const ObjectRef& owner = nullptr,
             std::optional<kelmora::MapPair> cell = std::nullopt);
  // True when the placement used the event.
  bool handleTouch(const std::shared_ptr<kelmora::Touch>& touch);
  // Turns the preview to its next rotation; false when idle.
  bool rotate();
  // Places the preview; false when idle, when `canBuild` fails (the placement goes on) or when the
  // map refuses the site (the placement ends).
  bool confirm();
  // Throws the preview away; false when idle.
  bool abort();
  // Places a site of the id at the cell at once, without filter or hive block; nothing when the
  // map refuses it.
  BuildingRef buildWithoutConfirmation(const std::string& buildingId, const ObjectRef& owner,
                                       const kelmora::MapPair& cell);
  // Only that anchor cell passes `canBuild` from now on. Before any placement has run, a colony
  // without a main warehouse starts placing one first (through the build menu).
  void setForceBuildCoordinates(double x, double y);
  void resetForceBuildCoordinates() { _forcedCoordinates.reset(); }
  const std::optional<kelmora::MapPair>& getForceBuildCoordinates() const { return _forcedCoordinates; }

  // Whether the preview may be placed where it stands; asked every frame by the HUD.
  bool canBuild();
  // Drops the cached hive block when a hive is exterminated.
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // The cell under the preview.
  kelmora::MapPair getPreviewCell() const;
  // Tint of the preview after the last snap: placeable or not.
  bool isPreviewPlaceable() const { return _placeable; }
  // The owner's footprint grown by the distances to the left, right, up and down (offset's
  // entries 1 to 4; an absent or negative one is `radius`).
  static kelmora::MapPairs _getCellsInSquareRadius(const kelmora::MapObject& owner, double radius,
                                                   const kelmora::Value& offset);

 private:
  struct SavedCell {
    double gx = 0;
    double gy = 0;
    int value = 0;
  };
  struct HiveBlock {
    kelmora::MapPairs cells;
    // Object-map index -> its hive.
    std::map<kelmora::MapIndex, ObjectRef> hives;
  };

  // Makes and sets up the preview; false when there is none.
  bool _prepareBuild(const std::string& buildingId, const ObjectRef& owner, std::optional<kelmora::MapPair> cell);
  BuildingRef _makeSite(const std::string& buildingId, std::optional<int> variation, std::optional<int> rotation);
  void _setUpSite(const BuildingRef& site);
  void _applyFilter();
  void _applyHiveBlock();
  void _restoreHiveBlock();
  void _restoreFilter();
  void _saveGridValues();
  void _restoreGridValues();
  void _snapToGrid(bool force, std::optional<kelmora::MapPair> touchPosition = std::nullopt);
  void _updateBuildingGrid();
  void _updateHiveRing();
  void hideHiveRing();
  void _snapMine(bool cellChanged, bool force);
  // Shows or hides the future drawing of every mine spot of the preview's id.
  void _markMines(bool show);
  // Moves every image of the preview by the offset.
  void _shiftPreview(const std::pair<double, double>& offset, double sign);
  void _updateMenuState();
  void _clearMenuState();
  // Throws the preview away and writes every kind back: an abort, or a site the map refused.
  void _endPlacement();
  const HiveBlock& _getAlienHivesBlockConversion();
  ObjectRef _areBuildingCellsObstructedByHive();
  kelmora::MapPairs footprint() const;
  bool isMine() const;
  std::string previewType() const;
  std::string previewId() const;
  void setTint(double r, double g, double b, double a);
  void saveKinds(int key, const kelmora::MapPairs& cells);
  void writeBack(int key);
  void fadeGrid(bool in);
  void useFilterTexture(bool filter);

  std::weak_ptr<BuildingMap> _map;
  std::weak_ptr<BuildingSelector> _selector;
  std::shared_ptr<colony::BuildingFactory> _factory = std::make_shared<colony::BuildingFactory>();
  BuildingRef _building;
  ObjectRef _buildingOwner;
  bool _moving = false;
  kelmora::MapPair _touchOffset{0, 0};
  bool _usingFilter = false;
  bool _hivesExist = false;
  std::map<int, std::vector<SavedCell>> _originalGridValues;
  std::vector<SavedCell> _gridValues;
  std::optional<kelmora::MapPair> _gridValuePos;
  std::optional<HiveBlock> _hiveBlock;
  ObjectRef _blockingHive;
  std::optional<kelmora::MapPair> _forcedCoordinates;
  std::optional<std::pair<double, double>> _mineOffset;
  bool _placeable = false;
  bool _listening = false;
};

}  // namespace korvane
