#pragma once
// The colony's building: a map object drawn from one catalogue record that adds what every kind
// shares: the player's on/off switch, a working state that follows the colony's energy and the
// building's reach, staff places that work tasks fill, an efficiency with timed boosts, the ring
// of access cells through which workers reach it, its remains, its status icons and the save
// record every kind extends.
//
// The game core tests objects against the building bases below it (game/map/buildings/), which
// this class implements from above. A kind that is a base of its own down there (a warehouse, a
// residence) is `BuildingOf<ThatBase>` here, so it is both that base and a colony building:
//
//   class Building : public BuildingOf<korvane::Building> { ... };     // plain kinds
//   class Warehouse : public BuildingOf<korvane::Warehouse> { ... };   // storage kinds
//
// The operations are defined in Building.cpp, which instantiates the template once per base.
// Kinds keep the base's class string and type unless they declare their own.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/items/Slot.h"
#include "game/workers/items/SlotUtil.h"
#include "game/buildings/Building.h"
#include "game/colony/buildings/BuildingStatus.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Value.h"

namespace kelmora::spine {
class SpineObject;
}

namespace korvane {
class ArrowPointer;
class StaffSlots;
class StaffDisplay;
class TaskQueue;
}  // namespace korvane

namespace korvane::colony {

class BuildingIndicator;
// What a building takes from its kind's catalogue record, read once per record (Building.cpp).
struct CatalogueKind;

template <typename Base>
class BuildingOf : public Base,
                   public BuildingStatus,
                   public CatalogueLoad,
                   public ConstructionSteps,
                   public PlayerControls,
                   public kelmora::Serializable {
 public:
  static constexpr const char* PLACED_ON_MAP = "placed_on_map";
  // Draw priority of the foundation layer above the map's background grid.
  static constexpr double FOUNDATION_GRID_PRIORITY = 20;
  // The staff icons stand this far above the building's anchor.
  static constexpr std::pair<double, double> STAFF_DISPLAY_OFFSET{0, 100};
  // Draw priority offsets over the building.
  static constexpr double STAFF_DISPLAY_PRIORITY = 10000;
  static constexpr double PROGRESS_BAR_PRIORITY = 10000;
  static constexpr double PROGRESS_BAR_PLACED_PRIORITY = 1000000;
  static constexpr double ARROW_PRIORITY = 120;
  static constexpr double ARROW_PRIORITY_ON_CHANGE = 1000000;
  // A map cell in world units.
  static constexpr double CELL_WIDTH = 128;
  static constexpr double CELL_HEIGHT = 96;
  // The share of the footprint whose decorations a new building clears, each way from its centre.
  static constexpr double DECORATION_CLEARING = 0.65;
  // The arrow's camera flight: its length and how far it zooms between the soft limits.
  static constexpr double ARROW_CAMERA_TIME = 2;
  static constexpr double ARROW_CAMERA_ZOOM = 0.25;

  // Without a queue the building takes the colony's main task queue.
  explicit BuildingOf(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr);

  // --- Lifecycle, in calling order.
  // The map object's footprint and layers of the variation and rotation (1-based), then the
  // building's own fields of the record; clears staff, work tasks, access cells and boosts.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  void setObjectOffset(std::optional<std::pair<double, double>> offset) override { this->_objectOffset = offset; }
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record) override { loadConfig(id, record, 1, 1); }
  // Staff places, staff display and efficiency; adopts the access-cell table (a construction site
  // hands over its own) and evaluates the reach.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  kelmora::Value serialize() override;
  // What serialize() gives, written straight into the save document: for a final kind that keeps
  // serialize() as it is (a kind of its own record must not use it).
  void writeBuildingRecord(kelmora::SaveRecordWriter& out);
  void prefetchSaveRecord() const noexcept override;
  // A record whose id names no catalogue record leaves the building unloaded and destroyed: the
  // colony load leaves it out.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The switch's steps by the saved state, then the economy counts the building.
  void onDeserialized() override;
  // Counts the restored building among the standing ones of its id.
  virtual void addToBuildingCount();
  // The map-object tick: boosts run down, then the power test.
  void update(double deltaTime) override;
  void destroy() override;

  // --- Workplace.
  bool acceptsStaff(const std::string& peepType) const;
  StaffSlotPtr reserveStaffSlot(const std::string& peepType);
  void placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) override;
  void staffLeaves(const PeepPtr& peep) override;
  const kelmora::Value& getSurroundingCells() override { return _surroundingCells; }
  std::optional<kelmora::MapPair> getRandomSurroundingCell(std::optional<double> distance = std::nullopt,
                                                           std::optional<kelmora::MapPair> cell = std::nullopt) override;
  std::optional<kelmora::MapPair> _getRandomReachableCell() { return getRandomSurroundingCell(); }

  // --- Queries.
  bool isEnabled() const override { return _enabled; }
  bool isWorking() const override { return _working; }
  bool isReachable() const override { return _reachable; }
  double getEnergy() const override { return _energy; }
  // A kind without operation staff gives each building an empty table of its own, made when first
  // asked: an extension never is.
  const kelmora::Value& getOperationStaff() const {
    if (const kelmora::Value& staff = operationStaff(); !staff.isNil()) return staff;
    return extras().ownOperationStaff = kelmora::Value::table();
  }
  // A group without places is made when first asked (see _staffWhenAsked).
  const std::shared_ptr<StaffSlots>& getStaff() const override;
  double getEfficiency() const { return _efficiency; }
  // Made when first asked for or when the building first has an icon to show: most of a
  // colony's buildings never show one.
  const std::shared_ptr<BuildingIndicator>& getIndicator() const override;
  // A kind without an offset in its record gives each building an empty table of its own, made
  // when first asked: few buildings ever are.
  const kelmora::Value& getExtensionOffset() const {
    if (const kelmora::Value& offset = extensionOffset(); !offset.isNil()) return offset;
    return extras().ownExtensionOffset = kelmora::Value::table();
  }
  kelmora::MapPair getVisitableCellSize() const;
  std::string getName() const override;
  std::string getDescription() const;
  // Nothing in the base: oxygen plants give their output.
  virtual std::optional<double> getOxygen() const { return std::nullopt; }
  const std::vector<std::pair<double, double>>& getEfficiencyBoosts() const {
    return held().efficiencyBoost;
  }

  // --- Status answers (the indicator's questions).
  bool isIndicatorEnabled() const override { return _enabled; }
  bool isIndicatorNoEnergy() const override { return _enabled && !_working && _reachable; }
  bool isIndicatorUnreachable() const override { return !_reachable; }
  bool isIndicatorNoStaff() const override;
  bool isIndicatorNoInput() const override { return false; }
  bool isIndicatorFullStorage() const override { return false; }
  bool canConfirmUpgrade() const override { return false; }
  bool isStorageFilled() const override { return false; }
  bool isPrioritized() const override { return false; }
  double getIndicatorOffset() const override;

  bool canUpgrade() const override { return true; }
  bool canExtend() const override { return true; }
  // Kinds "extension", "space_food_factory" and "fusion_cells_factory".
  bool isExtension() const;
  kelmora::Value getExtensionId() const override;
  // The tint the selection restores.
  virtual std::array<double, 4> getDefaultColor() const { return {1, 1, 1, 1}; }
  void setConstructionNumber(std::optional<int> number) override { _constructionNumber = number; }
  std::optional<int> getConstructionNumber() const override { return _constructionNumber; }
  kelmora::MapPair getPos() const { return this->getCellPos(); }

  // --- Player and reward actions.
  // A timed boost: `amount` is added to the efficiency factor for `seconds` of updates.
  void addEfficiencyBoost(double amount, double seconds) override;
  void toggleEnable() override;
  // -n switches n places back on, +n switches n places off (calling back or sending away the
  // workers in them); only while working.
  void changeDisabledStaffSlots(int count);
  // Item type -> a slot of new items: the building's cost for its construction number, each amount
  // times the multiplier (the configuration's remains multiplier when absent), rounded down;
  // amounts that round to 0 give no slot.
  virtual SlotMap getRemains(std::optional<double> multiplier = std::nullopt);

  // --- Hooks of the selection HUD and the selector.
  virtual void onCreateSelectionButton(const kelmora::Value& /*button*/, const kelmora::Value& /*buttonId*/) {}
  virtual void onSelected() {}
  virtual void onDeselected() {}

  // --- Power, reach and staff steps.
  // Starts or stops the work by the colony's energy; only while enabled and reachable. Power
  // plants have a rule of their own.
  virtual void updatePower();
  // Each reports whether it changed the state.
  virtual bool _startWorking();
  virtual bool _stopWorking();
  // The indicator asks again.
  virtual void refresh();
  // Reachable when an access cell holds 1; always reachable without operation staff unless
  // `ignoreStaff` is set.
  void checkIsReachable(bool ignoreStaff = false) override;
  virtual void _recalculateEfficiency();
  virtual void _fillWorkTasks();
  // Animation update: "work" while the building may run it, else "idle"; nothing while the
  // animation throttle holds the animations.
  virtual void _updateAnimation();
  virtual bool _canRunWorkingAnim() const { return _working && _efficiency > 0; }
  // The skeletons that have the animation loop it.
  void _playOnSkeletons(const std::string& animation);
  // The animation the building's skeletons were last switched to.
  const std::string& getAnimation() const { return _animation; }

  // --- Presentation.
  // The building's skeletons (set to the time first, when given) and its status icons.
  void stopAnimations(std::optional<double> time = std::nullopt) override;
  // Only while the building is visible.
  void startAnimations() override;
  // The building, its status icons and its staff icons.
  void setVisible(bool visible) override;
  // The foundation layer keeps the map's background-grid priority + 20; what hangs over the
  // building follows it.
  void setPriority(double priority, bool force = false) override;
  void setFoundationGridPriority(double priority);
  // Clears the map's decorations under the footprint unless the record says `leave_map_props`,
  // then places the progress bar.
  void onMapAdd() override;
  // Made once; shows value / maximum when both are given.
  void createProgressBar(std::optional<double> value = std::nullopt, std::optional<double> maximum = std::nullopt);
  void destroyProgressBar();
  void _updateProgressBar(double value, double maximum);
  void _updateProgressBarPosition();
  const std::shared_ptr<kelmora::GameObject>& getProgressBar() const { return held().progressBar; }
  const std::shared_ptr<kelmora::spine::SpineObject>& getProgressSkeleton() const { return held().progressSkeleton; }
  // The hint arrow over the anchor cell; the camera flies there, its touches off until the arrow
  // goes.
  void createArrowPointer();
  void destroyArrowPointer();
  const std::shared_ptr<ArrowPointer>& getArrowPointer() const { return held().arrowPointer; }
  bool hasLockedCamera() const { return held().lockedCamera; }

 protected:
  // The foundation's priority and the building's animation reach layers built after a load.
  void onWaitingLayersBuilt() override;
  std::shared_ptr<korvane::Building> self();
  virtual void _onEnabled();
  virtual void _onDisabled();
  // Every worker in the staff places stops working here and the places are emptied.
  void _emptyStaff();
  void _createStaff();
  // _staff, made first when it waits to be asked for.
  StaffSlots* staff() const { return getStaff().get(); }
  // The group exists, made or waiting to be.
  bool hasStaff() const { return _staff || _staffWhenAsked; }
  // Makes the indicator as it would stand had it been made with the building.
  void _makeIndicator();
  // Takes the foundation layer away when the record says `hide_foundation`.
  virtual void _removeIrrelevantFoundation();
  // The record's "bonus" (0 without one), as catalogueBonus gives it.
  double _catalogueBonusOf(const kelmora::Value& record) const;
  // The access ring, every cell 0.
  void _generateSurroundingCells();
  bool isConsumer() const { return _energy < 0; }
  kelmora::Map* colonyMap() const;

  // The fields a save reads of every building lead the members, beside the record kept from the
  // last save: a colony's thousands of unchanged buildings are each checked in a line or two.
  bool _enabled = true;
  bool _working = false;
  // Set while _staff stands for a group of the operation staff that has no places and is not
  // made yet: such a group answers nothing but zeros, and a colony's extensions by the thousand
  // would each make one for nobody to ask. Read _staff through staff() where a made group is needed.
  mutable bool _staffWhenAsked = false;
  std::optional<int> _constructionNumber;
  mutable std::shared_ptr<StaffSlots> _staff;

 private:
  // The record's text of the last save and the fields it was written from.
  kelmora::KeptSaveRecord _keptRecord;

 protected:
  // What few buildings ever hold, made when first needed: a colony's thousands of extensions
  // and plain kinds are each a few cache lines smaller without it.
  struct Extras {
    // {remaining seconds, amount}, in the order they were added.
    std::vector<std::pair<double, double>> efficiencyBoost;
    std::shared_ptr<kelmora::GameObject> progressBar;
    std::shared_ptr<kelmora::spine::SpineObject> progressSkeleton;
    std::shared_ptr<ArrowPointer> arrowPointer;
    // Set while this building's arrow keeps the camera's touches off.
    bool lockedCamera = false;
    // For a kind without operation staff or extension offset: nil until getOperationStaff or
    // getExtensionOffset makes the building's own empty table.
    kelmora::Value ownOperationStaff;
    kelmora::Value ownExtensionOffset;
    // The work tasks of a kind with operation staff, by worker type.
    SlotUtil::TaskMap workTasks;
    // The rotation's "visitableSize", when it gives one.
    std::optional<kelmora::MapPair> visitableCellSize;
  };
  // What a building without the block holds.
  static const Extras kNoExtras;
  const Extras& held() const { return _extras ? *_extras : kNoExtras; }
  Extras& extras() const {
    if (!_extras) _extras = std::make_unique<Extras>();
    return *_extras;
  }
  // The boosts to change; none are made for a building without them.
  std::vector<std::pair<double, double>>* boosts() { return _extras ? &_extras->efficiencyBoost : nullptr; }
  // Every work task let go; none are made for a building without them.
  void clearWorkTasks() {
    if (_extras) _extras->workTasks.clear();
  }
  mutable std::unique_ptr<Extras> _extras;
  // The kind's operation staff when its record has a table of them, else the building's own
  // (nil until asked for); the same for the extension offset.
  const kelmora::Value& operationStaff() const { return _staffOfKind ? *_staffOfKind : held().ownOperationStaff; }
  const kelmora::Value& extensionOffset() const;
  double _energy = 0;
  double _efficiency = 1;
  std::shared_ptr<StaffDisplay> _staffDisplay;
  // Null until getIndicator or a refresh with something to show makes it; what it is to be made
  // with is kept meanwhile (see _indicatorReady, _indicatorHidden, _indicatorGone).
  mutable std::shared_ptr<BuildingIndicator> _indicator;
  kelmora::Value _surroundingCells = kelmora::Value::table();
  std::shared_ptr<TaskQueue> _taskQueue;
  // The flags side by side: each on its own would take a word.
  bool _reachable = false;
  // The indicator was set up for the building by a refresh, or is to be when made: a refresh
  // without one found nothing to show.
  bool _indicatorReady = false;
  // Before the indicator is made: the building hid it, or destroyed it.
  bool _indicatorHidden = false;
  bool _indicatorGone = false;
  // The record hides the foundation of layers still waiting: it goes when they are built.
  bool _foundationToHide = false;
  // Made from its length: the text constructor counts the letters of every new building's.
  std::string _animation{"idle", 4};
  // The fields of the record the last loadConfig read, and while the catalogue holds the record
  // the save load found for the id, the catalogue's mark of that moment (0 otherwise): the
  // building's own record is then known without looking the id up again.
  std::shared_ptr<const CatalogueKind> _kind;
  // The operation staff of _kind, when it has a table of them.
  const kelmora::Value* _staffOfKind = nullptr;
  std::uint64_t _recordMark = 0;

 private:
  // The one body of serialize() and writeBuildingRecord: sets the record's entries into a table
  // value or a save record writer.
  template <typename Record>
  void setRecord(Record& out);
  // Every input of setRecord as bytes into `fields`, when they are all plain fields (no boosts,
  // a text id); false otherwise, when the record is written anew each time.
  bool _recordFields(std::string& fields) const;
  // The kind fields of config()["buildings"][id] when they are those the save load found and
  // nothing of them has been written since; nothing otherwise.
  const CatalogueKind* _ownKind() const;
};

// The catalogue record's "bonus", 0 without one, read once per kind while the record stays unwritten.
double catalogueBonus(const kelmora::Value& record);

// A building of a catalogue kind without a class of its own (the command centre).
class Building : public BuildingOf<korvane::Building> {
 public:
  using BuildingOf::BuildingOf;
};

}  // namespace korvane::colony
