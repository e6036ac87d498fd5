#pragma once
// A building that produces through production buffers from inputs delivered to it; it may take
// extensions.

#include "game/buildings/BuildingHooks.h"
#include "game/buildings/ExtendableBuilding.h"

namespace korvane {

class ProductionBuilding : public ExtendableBuilding, public ItemHolder, public WorkPriorityRecalculation {
  KEL_CLASS(ProductionBuilding, "korvane.game.map.buildings.ProductionBuilding", ExtendableBuilding)
 public:
  static constexpr const char* EVENT_ITEM_PRODUCED = "item_produced";

  using ExtendableBuilding::ExtendableBuilding;

  // Input item type id -> its capacity.
  virtual const kelmora::Value& getInputTypes() = 0;
  // The output slots by item type (a type has one once an item of it was produced).
  virtual const SlotMap& getOutput() = 0;
  void recalculateWorkPriority() override = 0;
  // True without a fast-mining count; a mine uses one charge while it has any, else false.
  virtual bool tryMineFast() = 0;

  // A production building also unlocks techs on "item_produced".
  bool canUnlockTech(const std::string& event, const kelmora::Args& args) override {
    return event == EVENT_ITEM_PRODUCED || Building::canUnlockTech(event, args);
  }
};

}  // namespace korvane
