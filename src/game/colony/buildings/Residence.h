#pragma once
// A house: the home of the colony's workers. It makes its residents one at a time while the colony
// has oxygen to spare and sends them away when the balance turns negative, so every resident holds
// one unit of oxygen. Workers bring food to its stock; a hungry resident walks home and eats what
// is there. Once the quests allow, the player may upgrade it to the next house of the catalogue:
// workers bring the next house's materials, a short timer runs and a house of the next id takes
// its place and its residents.
//
// Residents live in its resident slots, are saved inside its record and nowhere else, and are
// registered as units of the game controller by the house. The food slots and the displays are made
// before the residents restore, because a resident saved on its way to a meal eats during its own
// restore.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/items/Slot.h"
#include "game/workers/items/SlotUtil.h"
#include "game/workers/items/StaffSlots.h"
#include "game/buildings/Residence.h"
#include "game/colony/buildings/Building.h"
#include "kelmora/foundation/localization/Localization.h"

namespace korvane {
class Peep;
class SlotDisplay;
}  // namespace korvane

namespace korvane::colony {

class Residence : public BuildingOf<korvane::Residence> {
 public:
  static constexpr const char* PERMANENT_TRIGGER_CAN_UPGRADE = "can_upgrade_residence";
  // Every house counts as this id while the colony is restored.
  static constexpr const char* COUNTED_ID = "house_1";
  static constexpr std::pair<double, double> FOOD_DISPLAY_OFFSET{0, 410};
  static constexpr std::pair<double, double> UPGRADE_DISPLAY_OFFSET{0, 300};
  static constexpr std::pair<double, double> RESIDENTS_DISPLAY_OFFSET{0, 100};

  using BuildingOf::BuildingOf;

  // The texts of a message popup: title and content.
  struct Message {
    kelmora::LocalizedStringPtr title;
    kelmora::LocalizedStringPtr content;
  };

  // --- Lifecycle.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf::loadConfig;
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  // The set-up of the house that replaces an upgraded one: it takes over the old house's residents.
  void initializeAfterUpgrade(const std::shared_ptr<StaffSlots>& oldResidents, const kelmora::Value& accessCells);
  kelmora::Value serialize() override;
  // A residence's record (not a kind's of its own) written straight into the save.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  void onDeserialized() override;
  void update(double deltaTime) override;
  void destroy() override;
  void addToBuildingCount() override;
  // Judged by the access cells; once reachable, stuck residents are moved to a reachable cell, and
  // residents are blocked while the house cannot be reached.
  void checkIsReachable(bool ignoreStaff = false) override;

  // --- Residents.
  void cameToRest(const PeepPtr& peep) override;
  void cameToEat(const PeepPtr& peep) override;
  void _removePeep(const PeepPtr& peep) override;
  // Takes every resident out of the colony as a house takes a surplus resident: tasks stopped,
  // unit unregistered, out of its slot (oxygen back) and destroyed. Demolition calls it.
  void evictResidents();
  const std::shared_ptr<StaffSlots>& getResidents() const { return _residents; }
  const kelmora::Value& getResidentTypes() const { return _residentTypes; }
  // Every resident, slot after slot.
  std::vector<PeepPtr> getResidentList() const;
  bool isFullyOccupied() const;
  bool areResidentsHappy() const;

  // --- Food.
  SlotMap& getFood() { return _food; }
  const SlotUtil::CapacityMap& getFoodTypes() const { return _foodTypes; }
  void fillFood();
  const SlotUtil::TaskMap& getFoodTasks() const { return _foodTasks; }

  // --- Item exchange: food first, then upgrade materials; nothing to take.
  bool acceptsItem(const std::string& itemType) override;
  bool hasItem(const std::string&) override { return false; }
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string&) override { return nullptr; }
  SlotPtr reserveOutputSlotUnique(SlotKey, const ItemPtr&) override { return nullptr; }
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  ItemPtr takeItem(const SlotPtr&, SlotKey = nullptr) override { return nullptr; }
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;
  const SlotMap& getSlots() override { return _food; }

  // --- Upgrade.
  bool canUpgrade() const override;
  bool haveTechForUpgrade() const;
  bool canConfirmUpgrade() const override;
  // Confirms and calls back, or shows why it cannot on the window stack.
  void confirmUpgrade(const std::function<void()>& callback = {});
  bool isUpgradeConfirmed() const { return _upgradeConfirmed.value_or(false); }
  bool isUpgrading() const { return _upgrading; }
  double getUpgradeProgress() const { return _upgradeProgress; }
  double getUpgradeDuration() const { return _upgradeDuration; }
  SlotMap& getUpgradeInput() { return _upgradeInput; }
  const SlotUtil::CapacityMap& getUpgradeMaterials() const { return _upgradeMaterials; }
  const std::optional<std::string>& getNextId() const { return _nextId; }
  bool areEnoughUpgradeMaterials() const;
  void checkAllUpgradeMaterialsGathered();
  void upgrade();
  // Why the upgrade cannot be confirmed: the first reason that holds.
  Message _getUpgradeErrorPopup() const;

  const std::shared_ptr<SlotDisplay>& getFoodDisplay() const { return _foodDisplay; }
  const std::shared_ptr<SlotDisplay>& getUpgradeDisplay() const { return _upgradeDisplay; }

 protected:
  void onWaitingLayersBuilt() override;

 private:
  // The body of serialize() and writeSaveRecord, for a table or the save's writer.
  template <typename Record>
  void setResidenceRecord(Record& out);
  void _poseSkeletons();
  void _createResidentSlots();
  void _createDisplays();
  void _refreshDisplays();
  void _fillFoodTasks();
  void _confirmUpgradeInput();
  void _checkResidents();
  void _createResident(const std::string& type);
  // A resident beyond the places: out of the colony without touching the colony's oxygen here.
  void _removeSurplus(const PeepPtr& peep);
  void _finishUpgrade();
  void _onReachableChanged();
  std::shared_ptr<Peep> _newPeep();

  std::shared_ptr<StaffSlots> _residents;
  kelmora::Value _residentTypes = kelmora::Value::table();
  SlotMap _food;
  SlotUtil::CapacityMap _foodTypes;
  SlotUtil::TaskMap _foodTasks;
  SlotMap _upgradeInput;
  SlotUtil::TaskMap _upgradeTasks;
  SlotUtil::CapacityMap _upgradeMaterials;
  std::optional<std::string> _nextId;
  std::optional<bool> _upgradeConfirmed;
  double _upgradeProgress = 0;
  double _upgradeDuration = 0;
  bool _upgrading = false;
  std::shared_ptr<SlotDisplay> _foodDisplay;
  std::shared_ptr<SlotDisplay> _upgradeDisplay;
  std::shared_ptr<StaffDisplay> _residentsDisplay;
};

}  // namespace korvane::colony
