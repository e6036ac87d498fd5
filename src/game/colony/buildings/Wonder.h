#pragma once
// A wonder: a monument built in stages. Each stage asks for a large delivery of several item
// types; once every item is in, the player claims the stage in the wonder popup, which pays its
// reward and moves the wonder on: the items are used up, its look changes and the tech
// "<id>_stage_NN" is unlocked. Between stages it shows, blinking, a hologram of its next look: an
// unplaced construction site of its id that is never put on the map.

#include <memory>
#include <optional>
#include <string>

#include "game/workers/items/SlotUtil.h"
#include "game/colony/buildings/Building.h"
#include "platform/core/Engine.h"

namespace korvane {
class SlotDisplay;
}

namespace korvane::colony {

class Wonder : public Building, public ItemHolder {
  KEL_CLASS(Wonder, "korvane.game.map.buildings.Wonder", korvane::Building)
  KOR_MAP_OBJECT_TYPE("wonder")
 public:
  static constexpr const char* STAGE_COMPLETED_EVENT = "stage_completed";
  static constexpr std::pair<double, double> INPUT_DISPLAY_OFFSET{0, 420};
  static constexpr double HOLOGRAM_PRIORITY = 20;
  static constexpr double BLINK_INTERVAL = 1;

  Wonder(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr);

  // "<id>_stage_NN": the stage written with at least two digits.
  static std::string stageTechId(const std::string& id, int stage);

  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using Building::loadConfig;
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;

  int getStage() const { return _stage; }
  int getStageCount() const { return _stageCount; }
  const SlotMap& getInput() const { return _input; }
  const SlotUtil::CapacityMap& getInputTypes() const { return _inputTypes; }
  const SlotUtil::TaskMap& getInputTasks() const { return _inputTasks; }
  bool isCompleted() const { return _stage > _stageCount; }
  // Every item of the stage is in.
  bool checkState() const;
  bool canConfirmUpgrade() const override { return !isCompleted() && checkState(); }
  // Advances one stage (the popup's claim, after it paid the stage's reward).
  void nextStage();
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;
  const std::shared_ptr<korvane::Building>& getHologram() const { return _nextLevelWonder; }
  // The opacity last given to the hologram.
  double getHologramAlpha() const { return _hologramAlpha; }
  bool isSelected() const { return _selected; }
  // One span of the blink timer.
  void blink();

  bool acceptsItem(const std::string& itemType) override;
  bool hasItem(const std::string&) override { return false; }
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string&) override { return nullptr; }
  SlotPtr reserveOutputSlotUnique(SlotKey, const ItemPtr&) override { return nullptr; }
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  ItemPtr takeItem(const SlotPtr&, SlotKey = nullptr) override { return nullptr; }

  // "stage_NN" by the stage, on every skeleton that has it; the throttle does not hold it.
  void _updateAnimation() override;
  void setPriority(double priority, bool force = false) override;
  void onSelected() override;
  void onDeselected() override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  void onDeserialized() override;
  void destroy() override;

 protected:
  void _onEnabled() override;
  void _onDisabled() override;

 private:
  void readStageTypes();
  void makeSlots();
  void showInput();
  void removeInputDisplay();
  void fillDeliveries();
  void rebuildHologram();
  void setHologramAlpha(double alpha);
  void startBlinking();

  int _stage = 1;
  int _stageCount = 0;
  SlotMap _input;
  SlotUtil::CapacityMap _inputTypes;
  SlotUtil::TaskMap _inputTasks;
  std::shared_ptr<SlotDisplay> _inputSlotDisplay;
  std::shared_ptr<korvane::Building> _nextLevelWonder;
  kelmora::TimerPtr _blinkTimer;
  bool _blinkState = false;
  bool _selected = false;
  double _hologramAlpha = 1;
};

}  // namespace korvane::colony
