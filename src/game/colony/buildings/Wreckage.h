#pragma once
// What a demolished building or construction site left behind: a warehouse on the same cells under
// the same catalogue id, variation and rotation that gives and never takes. It shows only the
// foundation layer of the building; workers carry its items away as ordinary deliveries, a payment
// may draw from it, and it demolishes itself when its last item is gone.

#include <memory>

#include "game/buildings/BuildingHooks.h"
#include "game/colony/buildings/Warehouse.h"

namespace korvane::colony {

class Wreckage : public WarehouseOf<korvane::Wreckage>, public RemainsTaker {
 public:
  using WarehouseOf::WarehouseOf;

  // The warehouse's load of the demolished building's record, then every layer but the
  // foundation is dropped (the foundation stays even when the record hides it).
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using WarehouseOf::loadConfig;
  // Adopts the remains as its slots and makes one carrying-away task per slot.
  void setupInitialItems(const SlotMap& remains);
  void takeRemains(const SlotMap& remains, double priority, const kelmora::Value& accessCells) override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // A wreckage is not a standing building of its id.
  void addToBuildingCount() override {}

  bool acceptsItem(const std::string&) override { return false; }
  SlotPtr reserveInputSlot(const std::string&, bool = false) override { return nullptr; }
  // Storing into a wreckage is a programming error: nothing is stored.
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  // The emptied wreckage demolishes itself.
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override;
  SlotMap getRemains(std::optional<double> = std::nullopt) override { return {}; }
  bool isIndicatorNoEnergy() const override { return false; }
  bool _startWorking() override { return false; }
  bool _stopWorking() override { return false; }
  const SlotUtil::TaskMap& getOutputTasks() const { return _outputTasks; }

 private:
  void _fillOutputTasks();

  SlotUtil::TaskMap _outputTasks;
};

}  // namespace korvane::colony
