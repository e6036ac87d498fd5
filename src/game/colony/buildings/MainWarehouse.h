#pragma once
// The colony's anchor, its one main warehouse: a logistics centre (radius 0) that also
//  - keeps the collectables, in slots of their own outside its capacity, firing no event;
//  - keeps the exoskeletons and charges them, one charging bay per exoskeleton: bay k is the
//    layer "bot_k" and tracks 1 + k and 1 + 4k of the main skeleton ("charging_station_k_progress"
//    shows the charge, "charging_station_k_void" an empty bay);
//  - receives the starting stock when it is finished;
//  - brings the first-time workers into a young colony at every restore;
//  - points the player at the recharge while an exoskeleton is low and no recharge was ever paid.
// It is never unreachable, and the animation throttle never stops it: its bays show the charge.
//
// The exoskeleton registry is numbered afresh by every object in restore order (each load builds a
// new main warehouse): number k pairs an exoskeleton with bay k. Exoskeletons that enter while the
// colony runs (the starting stock) are registered at the next load.
//
// Save record: {"logisticsCenter": the warehouse record, "collectablesSlots": item type -> slot
// record, "ftuePeeps": the first-time workers' records, absent when there is no list}.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/colony/buildings/LogisticsCenter.h"
#include "kelmora/foundation/events/Events.h"

namespace korvane {
class Exoskeleton;
}

namespace korvane::colony {

class MainWarehouse : public LogisticsCenterOf<korvane::MainWarehouse>, public kelmora::EventHandler {
 public:
  static constexpr std::pair<double, double> COLLECTABLES_DISPLAY_OFFSET{-200, 300};
  // The charging bays: layers "bot_1" .. "bot_3".
  static constexpr int NUM_BAYS = 3;
  static constexpr const char* BAY_LAYER_PREFIX = "bot_";
  // The selection HUD's button type of the instant recharge.
  static constexpr int BUTTON_RECHARGE_EXOSKELETONS = 14;
  static constexpr const char* EVENT_RECHARGED_EXOSKELETONS = "recharged_exoskeletons";
  static constexpr const char* PAID_RECHARGES_TRIGGER = "paid_exoskeleton_recharges";
  // Below this charge a charging bay's progress still shows as this much.
  static constexpr double MIN_SHOWN_CHARGE = 0.15;
  static constexpr double FULL_SHOWN_CHARGE = 0.99;
  static constexpr const char* MATERIALS_ON_LOAD_SWITCH = "_MATERIALS_ON_LOAD";

  // A bay's charging mark: unset until the first step that sees its exoskeleton.
  enum class BayMark { Charging, NotCharging };

  // Clears the game controller's pointer, so its next look-up finds this object.
  explicit MainWarehouse(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr);

  // --- Lifecycle.
  // The logistics centre's load, the catch-all registration, then every bay plays "state_hidden".
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using LogisticsCenterOf::loadConfig;
  // The logistics centre's steps, then the starting stock.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The logistics centre's steps, the collectables, the first-time workers, the debug grant and
  // the indicator.
  void onDeserialized() override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // The building's tick, the charging step, and the hint test while the arrow shows.
  void update(double deltaTime) override;
  void destroy() override;

  // --- Item exchange: collectables and exoskeletons beyond the capacity.
  bool acceptsItem(const std::string& itemType) override;
  int getFreeSpaceCount(const std::string& itemType) override;
  bool hasItem(const std::string& itemType) override;
  SlotPtr reserveInputSlot(const std::string& itemType, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string& itemType) override;
  SlotPtr reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) override;
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override;
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override;

  const SlotMap& getCollectablesSlots() override { return _collectablesSlots; }
  int getNumExistingCollectables() const;

  // --- Exoskeletons.
  // Registry number -> exoskeleton.
  const std::map<int, std::shared_ptr<Exoskeleton>>& getExoskeletons() const { return _exoskeletons; }
  int getUsableExoskeletonCount() override;
  // The bay skeleton of a registered exoskeleton; nothing when it is not registered or the bay
  // layer is missing.
  std::shared_ptr<kelmora::spine::SpineObject> getExoskeletonSpine(const std::shared_ptr<Exoskeleton>& exoskeleton) const;
  // The skeleton of the named layer, or nothing.
  std::shared_ptr<kelmora::spine::SpineObject> getLayerSpine(const std::string& layerName) const;
  // The main skeleton (the first skeleton layer), whose tracks show the bays' charge.
  std::shared_ptr<kelmora::spine::SpineObject> getMainSpine() const;
  void onDeserializedExoskeleton(const std::shared_ptr<Exoskeleton>& exoskeleton) override;
  // The first worker building on a construction site without an exoskeleton stops its tasks, so
  // its place goes to one who fetches a usable exoskeleton.
  void stopNonExoskeletonConstructor();
  // The charging step for the seconds (0 after an exoskeleton came or went).
  void _updateExoskeletons(double seconds);
  std::optional<BayMark> getBayMark(int number) const;
  void forEachExoskeletonPower(const std::function<void(double)>& visit) const override;

  // --- The recharge hint.
  // Shows the arrow (true) for a low exoskeleton while no recharge was ever paid and one ran low
  // before; while the arrow shows, removes it once every exoskeleton is usable (false).
  bool verifyFirstTimeRechargeArrow(const std::shared_ptr<Exoskeleton>& exoskeleton);
  void onCreateSelectionButton(const kelmora::Value& button, const kelmora::Value& buttonId) override;
  void onSelected() override;
  void onDeselected() override;

  // --- First-time workers.
  void removeFtuePeep(const PeepPtr& peep) override;
  const std::optional<std::vector<PeepPtr>>& getFtuePeeps() const { return _ftuePeeps; }

  bool isIndicatorUnreachable() const override { return false; }
  // Never stopped: the bays show the exoskeletons' charge.
  void stopAnimations(std::optional<double> /*time*/ = std::nullopt) override {}

 private:
  bool isCollectableSlot(const SlotPtr& slot) const;
  SlotPtr collectableSlotOf(const std::string& itemType);
  SlotPtr findCollectableSlot(const std::string& itemType) const;
  // The registry number of the exoskeleton, or 0.
  int numberOf(const Exoskeleton& exoskeleton) const;
  bool isCarried(const std::shared_ptr<Exoskeleton>& exoskeleton) const;
  void insertStartingStock(const kelmora::Value& table, const char* kind);
  void restoreFtuePeeps();
  // Where a first-time worker stands: a reachable access cell, else the ring's first cell.
  std::optional<kelmora::MapPair> ftuePeepCell();
  bool rechargeHintWanted() const;
  void grantDebugMaterials();

  SlotMap _collectablesSlots;
  std::shared_ptr<SlotDisplay> _collectablesSlotDisplay;
  std::map<int, std::shared_ptr<Exoskeleton>> _exoskeletons;
  int _exoskeletonId = 0;
  std::map<int, BayMark> _stationsCharging;
  std::optional<std::vector<PeepPtr>> _ftuePeeps;
  bool _registeredHandler = false;
};

}  // namespace korvane::colony
