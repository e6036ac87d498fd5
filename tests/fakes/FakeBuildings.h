#pragma once
// Buildings for tests of code that only asks the building bases: every operation answers the
// least (no staff, no items), a test sets what it looks at. Each stands at a cell with its root
// prop at a world point, and counts its destructions.

#include <memory>
#include <string>

#include "game/map/buildings/Building.h"
#include "game/map/buildings/Foundation.h"
#include "game/map/buildings/Warehouse.h"
#include "kelmora/system/RenderService.h"
#include "platform/gfx/Prop.h"

namespace korvane::fakes {

// Shared set-up of a fake: id, cell, a 1 x 1 footprint and a root prop.
template <typename Base>
class Placed : public Base {
 public:
  Placed(const std::string& id, kelmora::MapPair cell) : Base(kelmora::RenderService::instance().createLayer()) {
    this->_id = id;
    this->setCellPos(cell);
    this->setCellSize({1, 1});
    this->prop = std::make_shared<kelmora::gfx::Prop>();
  }
  void destroy() override {
    ++destroyed;
    Base::destroy();
  }
  int destroyed = 0;

  // Workplace: no staff.
  void placeStaff(const StaffSlotPtr&, const PeepPtr&) override {}
  void staffLeaves(const PeepPtr&) override {}
  bool isPeepAllowedToLeave(const PeepPtr&) override { return true; }
  const kelmora::Value& getSurroundingCells() override { return _surrounding; }
  std::optional<kelmora::MapPair> getRandomSurroundingCell(std::optional<double>, std::optional<kelmora::MapPair>) override {
    return std::nullopt;
  }

 private:
  kelmora::Value _surrounding = kelmora::Value::table();
};

// No items held or taken.
template <typename Base>
class Holding : public Placed<Base> {
 public:
  using Placed<Base>::Placed;
  bool acceptsItem(const std::string&) override { return false; }
  bool hasItem(const std::string&) override { return false; }
  SlotPtr reserveInputSlot(const std::string&, bool) override { return nullptr; }
  SlotPtr reserveOutputSlot(const std::string&) override { return nullptr; }
  SlotPtr reserveOutputSlotUnique(SlotKey, const ItemPtr&) override { return nullptr; }
  void placeItem(const SlotPtr&, const ItemPtr&) override {}
  ItemPtr takeItem(const SlotPtr&, SlotKey) override { return nullptr; }
};

// A building whose tech-unlock answer the test sets.
class FakeBuilding : public Placed<Building> {
  KEL_CLASS(FakeBuilding, "tests.fakes.FakeBuilding", Building)
 public:
  FakeBuilding(const std::string& id, kelmora::MapPair cell = {}) : Placed(id, cell) {}
  bool canUnlockTech(const std::string&, const kelmora::Args&) override { return unlocks; }
  bool unlocks = true;
};

// A construction site awaiting the materials the test sets.
class FakeSite : public Holding<Foundation> {
  KEL_CLASS(FakeSite, "tests.fakes.FakeSite", Foundation)
 public:
  FakeSite(const std::string& id, kelmora::MapPair cell, kelmora::Value awaited)
      : Holding(id, cell), awaited(std::move(awaited)) {}
  bool isConstructing() const override { return false; }
  kelmora::Value getTotalConstructionResources() override { return awaited; }
  kelmora::Value awaited;
};

class FakeWarehouse : public Holding<Warehouse> {
  KEL_CLASS(FakeWarehouse, "tests.fakes.FakeWarehouse", Warehouse)
 public:
  FakeWarehouse(const std::string& id, kelmora::MapPair cell = {}) : Holding(id, cell) {}
  int getFreeSpaceCount(const std::string&) override { return 0; }
  int getNumUnreservedContent(const std::string&) override { return 0; }
};

class FakeMainWarehouse : public Holding<MainWarehouse> {
  KEL_CLASS(FakeMainWarehouse, "tests.fakes.FakeMainWarehouse", MainWarehouse)
 public:
  FakeMainWarehouse(const std::string& id, kelmora::MapPair cell = {}) : Holding(id, cell) {}
  int getFreeSpaceCount(const std::string&) override { return 0; }
  int getNumUnreservedContent(const std::string&) override { return 0; }
  const SlotMap& getCollectablesSlots() override { return noSlots(); }
  void onDeserializedExoskeleton(const std::shared_ptr<Exoskeleton>&) override {}
  int getUsableExoskeletonCount() override { return 0; }
  void removeFtuePeep(const PeepPtr&) override {}
};

}  // namespace korvane::fakes
