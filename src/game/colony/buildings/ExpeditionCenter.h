#pragma once
// The expedition centre: one salvaging expedition at a time. The player picks a difficulty,
// workers deliver its supplies, the supplies are used up and expeditioners are summoned; once all
// are in, the expedition is away for the difficulty's duration (which also runs while the game
// is closed); on its return the player welcomes it, the expeditioners come out and a random loot
// of collectables waits in the centre for workers to carry away. Stocking and gathering can be
// cancelled; what was delivered is then carried away again.
//
// The centre has no operation staff and takes no part in the power logic: it works while it is
// switched on. Its staff slots are the expeditioners' places, made when they are summoned.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "game/workers/items/SlotUtil.h"
#include "game/buildings/ExpeditionCenter.h"
#include "game/colony/buildings/Building.h"

namespace korvane {
class SlotDisplay;
}

namespace korvane::colony {

class ExpeditionCenter : public BuildingOf<korvane::ExpeditionCenter>, public ExpeditionStatus {
 public:
  // Saved as numbers.
  enum class STATES {
    None = 0,
    SelectingExpedition = 1,
    StockingSupplies = 2,
    SuppliesReady = 3,
    WaitingForExpeditioners = 4,
    ReadyToDepart = 5,
    OnExpedition = 6,
    ExpeditionFinished = 7,
    ClaimingLoot = 8,
    Canceled = 9,
  };
  static constexpr const char* LAUNCH_EVENT = "expedition_launched";
  static constexpr std::pair<double, double> SLOT_DISPLAY_OFFSET{0, 300};
  // The text a worker shows in the state, or nothing for a state without one.
  static kelmora::Value PEEP_STATUSES(STATES state);

  using BuildingOf::BuildingOf;

  // --- The player's actions (the centre's popup).
  STATES getState() const { return _state; }
  // The colony has a peep of every type the difficulty's expeditioners name; how many is not
  // compared.
  bool canStartExpedition(const std::string& difficulty) override;
  // The difficulty's supply list at its stock id, drawing every stock id anew when none is set or
  // the id names no list.
  kelmora::Value _getStocksFromStockId(const std::string& difficulty);
  void selectExpedition(const std::string& difficulty);
  void cancelExpedition();
  // Welcomes the returned expedition: its people come out and the loot is made.
  void confirmCompletion();

  const std::optional<std::string>& getDifficulty() const { return _difficulty; }
  const SlotMap& getInput() const { return _input; }
  const SlotMap& getOutput() const { return _output; }
  const SlotMap& getLoot() const { return _loot; }
  const kelmora::Value& getExpeditionersTypes() const { return _expeditioners; }
  const kelmora::Value& getStocksList() const { return _stocksList; }
  const kelmora::Value& getLootList() const { return _lootCounts; }
  const kelmora::Value& getStocksIds() const { return _stocksIds; }
  double getProgress() const { return _progress; }
  double getExpeditionDuration() const { return _duration; }
  int getMaxItemOfType(const std::string& itemType) const;
  bool isExpeditionFinished() const override { return _state == STATES::ExpeditionFinished; }
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;
  const SlotUtil::TaskMap& getInputTasks() const { return _inputTasks; }
  const SlotUtil::TaskMap& getOutputTasks() const { return _outputTasks; }
  const SlotUtil::TaskMap& getExpeditionTasks() const { return _expeditionTasks; }

  // --- Game loop and load.
  void update(double deltaTime) override;
  void passedTimeOffline(double seconds) override;
  void attemptAddLocalNotification(ReengagementController& controller) override;

  // --- Items.
  bool acceptsItem(const std::string& itemType) override;
  bool hasItem(const std::string& itemType) override;
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string& itemType) override;
  SlotPtr reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) override;
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override;
  static bool isEmpty(const SlotMap& slots);

  // --- Staff.
  void returningToWork(const PeepPtr& peep) override;
  void placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) override;
  void staffLeaves(const PeepPtr& peep) override;

  // --- Building overrides.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf::loadConfig;
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  bool _startWorking() override { return false; }
  bool _stopWorking() override { return false; }
  void checkIsReachable(bool ignoreStaff = false) override;
  bool isIndicatorEnabled() const override { return _working; }
  bool isIndicatorNoStaff() const override { return _state == STATES::WaitingForExpeditioners; }
  void setPriority(double priority, bool force = false) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  void onDeserialized() override;
  void destroy() override;

 private:
  kelmora::Value expeditionRecord() const;
  void setState(STATES state);
  void drawStockIds();
  // The expeditioners and duration of the chosen difficulty's record.
  void readDifficulty();
  void fillDeliveries();
  void fillSummons();
  void checkDelivery();
  void summon();
  void onArrived(const PeepPtr& peep);
  void launch();
  void advance(double seconds);
  void makeOutputTasks(const SlotMap& slots);
  void showSlots(const SlotMap& slots);
  void removeSlotDisplay();
  void createExpeditionerSlots();
  void dropExpeditionerSlots();
  // Every expeditioner shown again and freed; the places emptied.
  void _clearWorkingStaff();
  void clearTasks(bool hard);
  void _onEnabled() override;
  void _onDisabled() override;

  STATES _state = STATES::None;
  SlotMap _input;
  SlotMap _output;
  SlotUtil::TaskMap _inputTasks;
  kelmora::Value _stocksIds = kelmora::Value::table();
  kelmora::Value _stocksList = kelmora::Value::table();
  SlotMap _loot;
  kelmora::Value _lootCounts = kelmora::Value::table();
  SlotUtil::TaskMap _outputTasks;
  double _duration = 0;
  double _progress = 0;
  kelmora::Value _expeditioners = kelmora::Value::table();
  SlotUtil::TaskMap _expeditionTasks;
  std::optional<std::string> _difficulty;
  std::shared_ptr<SlotDisplay> _slotDisplay;
};

}  // namespace korvane::colony
