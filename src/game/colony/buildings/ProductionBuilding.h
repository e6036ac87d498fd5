#pragma once
// The colony's production building (farms, mines, factories, kitchens): input slots that delivery
// tasks fill, one production buffer per catalogue recipe line, output slots that workers empty,
// and a work priority that follows how much it can produce and how much of its products the
// colony already holds. It sends its workers away when it cannot work and calls them back after
// a random pause. A mine makes a number of fast runs and then works at a fifth of the pace until
// a turbo boost refills it. It is extendable: farm beds raise its efficiency.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/items/ProductionBuffer.h"
#include "game/workers/items/SlotUtil.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/colony/buildings/ExtendableBuilding.h"

namespace korvane {
class SlotDisplay;
}

namespace korvane::colony {

// The output icons of a production popup, for a building that draws its output fill itself.
class OutputIconView {
 public:
  virtual ~OutputIconView() = default;
  // Every output icon shows the count text and, while it shows, holds its fill at the fraction.
  virtual void setOutputIcons(const std::string& countText, double fraction) = 0;
};

class ProductionBuilding : public ExtendableBuildingOf<korvane::ProductionBuilding> {
 public:
  static constexpr double MAX_SECONDS_TO_RECREATE_WORK_TASKS = 10;
  static constexpr double CHANCE_TO_RECALC_WORK_PRIORITY = 0.05;
  // The buffers' count badges: their row's spacing and height over the building.
  static constexpr double BUFFER_DISPLAY_STEP = 120;
  static constexpr double BUFFER_DISPLAY_HEIGHT = 310;
  static constexpr std::pair<double, double> INPUT_DISPLAY_OFFSET{0, 420};
  static constexpr std::pair<double, double> OUTPUT_DISPLAY_OFFSET{0, 210};
  // What the production popup calls instead of drawing the output fill itself.
  using OutputUpdateOverride =
      std::function<void(const std::shared_ptr<korvane::Building>& building, const kelmora::ObjectPtr& popup)>;

  using ExtendableBuildingOf::ExtendableBuildingOf;

  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using ExtendableBuildingOf::loadConfig;
  // A mine takes its fast runs from the construction data ("fastMiningCount"; data without it
  // makes it no mine); then idle buffers, empty input slots, the badges and the enabled steps.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  kelmora::Value serialize() override;
  // A production building's record (not a kind's of its own) written straight into the save.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  // Slots and buffers are brought in line with the catalogue as it is now.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  void onDeserialized() override;
  // The production tick (see the header comment of the cpp).
  void update(double deltaTime) override;
  void destroy() override;
  void placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) override;
  // The construction remains, then the input items, then the output items.
  SlotMap getRemains(std::optional<double> multiplier = std::nullopt) override;

  // --- Items.
  bool acceptsItem(const std::string& itemType) override;
  bool hasItem(const std::string& itemType) override;
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string& itemType) override;
  SlotPtr reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) override;
  // Only into the input slot of the item's type.
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  // Only out of an output slot.
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override;
  const SlotMap& getSlots() override { return _input; }
  std::optional<std::string> getMissingInputType() const;
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;

  // --- Queries.
  const std::vector<ProductionBufferPtr>& getBuffers() const { return _buffers; }
  const kelmora::Value& getInputTypes() override { return _inputTypes; }
  const SlotMap& getInput() const { return _input; }
  const SlotMap& getOutput() override { return _output; }
  int getNumProducedItems() const { return _numProducedItems; }
  int getOutputSize() const { return _outputSize; }
  // Places left over all output types together.
  int getFreeOutputPlaces() const;
  virtual OutputUpdateOverride getOutputUpdateOverrideFunction() const { return {}; }
  bool isMine() const { return _fastMiningCount.has_value(); }
  std::optional<int> getFastMiningCount() const { return _fastMiningCount; }
  std::optional<int> getMaxFastMiningCount() const { return _initialFastMiningCount; }
  bool neverRecalculatesWorkPriority() const { return _neverRecalculateWorkPriority; }
  const SlotUtil::TaskMap& getInputTasks() const { return _inputTasks; }
  const SlotUtil::TaskMap& getOutputTasks() const { return _outputTasks; }
  const SlotUtil::TaskMap& getWorkTasks() const { return held().workTasks; }
  // Seconds until the workers sent away are called back; nothing while none are away.
  std::optional<double> getTimeToRecreateWorkTasks() const { return _timeToRecreateWorkTasks; }
  const std::shared_ptr<SlotDisplay>& getInputSlotDisplay() const { return _inputSlotDisplay; }
  const std::shared_ptr<SlotDisplay>& getOutputSlotDisplay() const { return _outputSlotDisplay; }

  // --- Actions.
  // A mine gets the runs back at full pace; nothing for other buildings.
  void injectTurboBoost(int count);
  bool tryMineFast() override;
  void getInputRemains(SlotMap& remains);
  void getOutputRemains(SlotMap& remains);
  // Forgets the input tasks and slots (a recipe change).
  void reset();
  void recalculateWorkPriority() override;
  // Sends the workers away while the output is full or no buffer runs nor could start.
  void checkShouldEmptyWorkers();
  bool isIndicatorNoInput() const override;
  bool isIndicatorFullStorage() const override { return getFreeOutputPlaces() <= 0; }

 protected:
  // The body of serialize() and writeSaveRecord, for a table or the save's writer.
  template <typename Record>
  void setProductionRecord(Record& out);
  void _onEnabled() override;
  void _onDisabled() override;
  void _fillWorkTasks() override;
  bool _canRunWorkingAnim() const override;
  void _fillInputTasks();
  // The car factory makes no output tasks and delivers its products itself.
  virtual void _fillOutputTasks();
  void _removeInputTasks();
  void _sendWorkersAway();
  virtual void _moveToOutput(const ItemPtr& item);
  // The buffer's count badge: its held output items.
  virtual void _updateDisplayCount(const ProductionBufferPtr& buffer) { buffer->updateDisplayCount(); }
  void _makeBuffer(int index);
  void _placeBufferDisplays();
  void _createSlotDisplays();
  void _refreshSlotDisplay(const std::shared_ptr<SlotDisplay>& display);
  SlotUtil::CapacityMap _inputCapacities() const;
  bool _isOutputSlot(const SlotPtr& slot) const;

  SlotMap _input;
  kelmora::Value _inputTypes = kelmora::Value::table();
  SlotMap _output;
  int _outputSize = 0;
  std::vector<ProductionBufferPtr> _buffers;
  std::shared_ptr<SlotDisplay> _inputSlotDisplay;
  std::shared_ptr<SlotDisplay> _outputSlotDisplay;
  SlotUtil::TaskMap _inputTasks;
  SlotUtil::TaskMap _outputTasks;
  int _numProducedItems = 0;
  std::optional<int> _fastMiningCount;
  std::optional<int> _initialFastMiningCount;
  bool _neverRecalculateWorkPriority = false;
  std::optional<double> _timeToRecreateWorkTasks;
};

}  // namespace korvane::colony
