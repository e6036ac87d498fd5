#pragma once
// Test fakes of the colony's buildings, deriving from the building bases and standing on the real
// colony map: no staff, the item exchange, storage rules and events that the core and the workers
// rely on, and a record of the calls tests look at; a test sets what else it looks at. The real
// building classes replace them as they land.
//
//   auto warehouse = place<fakes::FakeWarehouse>("logistics_center", {3, 3});
//
// Every fake is made from an id and a cell (a 1 x 1 footprint unless given), with a root prop so
// distances can be measured, and counts its destructions.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/CallLog.h"
#include "game/buildings/MapObjectHooks.h"
#include "game/core/items/Item.h"
#include "game/core/items/ProductionBuffer.h"
#include "game/core/items/Slot.h"
#include "game/core/items/Vehicle.h"
#include "game/buildings/ExpeditionCenter.h"
#include "game/buildings/Foundation.h"
#include "game/buildings/Garage.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/buildings/Residence.h"
#include "game/buildings/Warehouse.h"
#include "kelmora/map/MapObject.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane::fakes {

using kelmora::MapPair;
using kelmora::Value;

kelmora::platform::gfx::LayerPtr fakeLayer();

// The staff side and the bookkeeping of every fake building, and its save record: the id, the
// cell and the listed surrounding cells, to which each kind adds what it holds (saveInto,
// readFrom). Registered where a test saves and loads a colony (FakeColony::registerClasses).
template <typename Base>
class Placed : public Base, public kelmora::Serializable {
 public:
  Placed(const std::string& id, MapPair cell = {}, MapPair size = {1, 1}) : Base(fakeLayer()) {
    this->_id = id;
    this->setCellPos(cell);
    this->setCellSize(size);
    this->prop = std::make_shared<kelmora::platform::gfx::Prop>();
  }
  void destroy() override {
    ++destroyed;
    Base::destroy();
  }
  void placeStaff(const StaffSlotPtr&, const PeepPtr&) override { calls.record("placeStaff"); }
  void staffLeaves(const PeepPtr&) override { calls.record("staffLeaves"); }
  const Value& getSurroundingCells() override { return surroundingCells; }
  std::optional<MapPair> getRandomSurroundingCell(std::optional<double>, std::optional<MapPair>) override {
    return std::nullopt;
  }
  bool isEnabled() const override { return enabled; }
  bool isWorking() const override { return working; }
  bool isReachable() const override { return reachable; }
  void checkIsReachable(bool ignoreStaff) override { calls.record("checkIsReachable", {ignoreStaff}); }
  double getEnergy() const override { return energy; }
  std::vector<std::shared_ptr<StockDisplay>> getSlotDisplays() override { return slotDisplays; }

  Value serialize() override {
    const MapPair cell = this->getCellPos();
    Value record = Value::record({{"id", this->getId()}, {"cell", Value::list({cell.x, cell.y})}, {"surroundingCells", surroundingCells}});
    saveInto(record);
    return record;
  }
  void deserialize(const Value& data, const Value&) override {
    if (data["id"].isString()) this->_id = data["id"];
    if (data["cell"].isTable()) this->setCellPos({data["cell"][1].asNumber(0), data["cell"][2].asNumber(0)});
    // Saved object keys come back as text: the cells are object-map indices.
    surroundingCells = Value::table();
    if (const auto* cells = data["surroundingCells"].tablePtr()) {
      cells->forEach([&](const Value& index, const Value& reachable) {
        const Value number = kelmora::toNumber(index);
        if (number.isNumber()) surroundingCells.set(number, reachable);
      });
    }
    readFrom(data);
  }
  virtual void saveInto(Value&) {}
  virtual void readFrom(const Value&) {}

  int destroyed = 0;
  CallLog calls;
  Value surroundingCells = Value::table();
  bool enabled = true;
  bool working = false;
  bool reachable = true;
  double energy = 0;
  std::vector<std::shared_ptr<StockDisplay>> slotDisplays;
};

// One slot per item type, made on the first reservation, and a room test per type: the item
// exchange of every fake holder. Warehouses add their total capacity and events.
template <typename Base>
class Holding : public Placed<Base> {
 public:
  using Placed<Base>::Placed;

  bool acceptsItem(const std::string& type) override { return occupied(type) < capacityFor(type); }
  bool hasItem(const std::string& type) override {
    SlotPtr slot = find(type);
    return slot && slot->getNumUnreservedContent() > 0;
  }
  SlotPtr reserveInputSlot(const std::string& type, bool ignoreAcceptsCheck = false) override {
    if (!ignoreAcceptsCheck && !acceptsItem(type)) return nullptr;
    SlotPtr slot = slotOf(type);
    slot->reservePlacing();
    return slot;
  }
  SlotPtr reserveOutputSlot(const std::string& type) override {
    if (!hasItem(type)) return nullptr;
    SlotPtr slot = find(type);
    slot->reserveTaking();
    onReservedTaking(slot);
    return slot;
  }
  SlotPtr reserveOutputSlotUnique(SlotKey key, const ItemPtr& item) override {
    if (!item || !hasItem(item->getType())) return nullptr;
    SlotPtr slot = find(item->getType());
    slot->reserveTakingUnique(key, item);
    onReservedTaking(slot);
    return slot;
  }
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override {
    slot->placeContent(item);
    onPlaced(slot);
  }
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override {
    auto content = key ? slot->takeContentUnique(key) : slot->takeContent();
    return std::dynamic_pointer_cast<Item>(content);
  }
  const SlotMap& getSlots() override { return slots; }

  // The slots, each a saved object; the items come back counted as existing.
  void saveInto(Value& record) override { record.set("slots", slotsRecord(slots)); }
  void readFrom(const Value& data) override { slots = slotsOf(data["slots"]); }
  void onDeserialized() override {
    for (const auto& [type, slot] : slots) slot->onDeserialized();
  }
  static Value slotsRecord(const SlotMap& map) {
    Value record = Value::table();
    for (const auto& [type, slot] : map) record.set(type, Value(slot));
    return record;
  }
  static SlotMap slotsOf(const Value& record) {
    SlotMap out;
    if (const auto* t = record.tablePtr()) {
      t->forEach([&](const Value& type, const Value& slot) {
        if (auto s = slot.as<Slot>()) out[type.asString()] = s;
      });
    }
    return out;
  }

  // The slot of the type, made when missing.
  SlotPtr slotOf(const std::string& type) {
    SlotPtr& slot = slots[type];
    if (!slot) {
      slot = std::make_shared<Slot>();
      slot->initialize(type);
    }
    return slot;
  }
  SlotPtr find(const std::string& type) const {
    auto it = slots.find(type);
    return it == slots.end() ? nullptr : it->second;
  }
  int occupied(const std::string& type) const {
    SlotPtr slot = find(type);
    return slot ? slot->getNumOccupiedSlots() : 0;
  }

  SlotMap slots;
  // Item type -> room; a type not listed takes `defaultCapacity`.
  std::map<std::string, int> capacity;
  int defaultCapacity = 100;

 protected:
  virtual int capacityFor(const std::string& type) const {
    auto it = capacity.find(type);
    return it == capacity.end() ? defaultCapacity : it->second;
  }
  virtual void onPlaced(const SlotPtr&) {}
  virtual void onReservedTaking(const SlotPtr&) {}
};

// The warehouse rules: collectables never, a total capacity over all slots beside the one per
// type, and the events the economy ledger recounts on.
template <typename Base>
class FakeStorage : public Holding<Base> {
 public:
  using Holding<Base>::Holding;

  bool acceptsItem(const std::string& type) override {
    if (Warehouse::isItemTypeCollectable(type)) return false;
    return used() < maxItems && this->occupied(type) < maxItemsPerType;
  }
  int getFreeSpaceCount(const std::string& type) override {
    if (Warehouse::isItemTypeCollectable(type)) return 0;
    return std::max(0, std::min(maxItemsPerType - this->occupied(type), maxItems - used()));
  }
  int getNumUnreservedContent(const std::string& type) override {
    SlotPtr slot = this->find(type);
    return slot ? slot->getNumUnreservedContent() : 0;
  }
  // Places used over all slots: held plus reserved.
  int used() const {
    int total = 0;
    for (const auto& [type, slot] : this->slots) total += slot->getNumOccupiedSlots();
    return total;
  }

  int maxItems = Warehouse::DEFAULT_MAX_ITEMS;
  int maxItemsPerType = Warehouse::DEFAULT_MAX_ITEMS_PER_TYPE;

 protected:
  void onPlaced(const SlotPtr& slot) override { fire(Warehouse::EVENT_ITEM_PLACED, slot); }
  void onReservedTaking(const SlotPtr& slot) override { fire(Warehouse::EVENT_ITEM_RESERVED_TAKING, slot); }
  void fire(const char* event, const SlotPtr& slot);
};

class FakeWarehouse : public FakeStorage<Warehouse> {
  KEL_CLASS(FakeWarehouse, "tests.fakes.FakeWarehouse", Warehouse)
 public:
  using FakeStorage::FakeStorage;
};

// Never takes exoskeletons.
class FakeLogisticsCenter : public FakeStorage<LogisticsCenter> {
  KEL_CLASS(FakeLogisticsCenter, "tests.fakes.LogisticsCenter", LogisticsCenter)
 public:
  using FakeStorage::FakeStorage;
  bool acceptsItem(const std::string& type) override;
};

// Keeps collectables in slots of their own outside its capacity, always takes exoskeletons, and
// keeps the colony's list of exoskeletons.
class FakeMainWarehouse : public FakeStorage<MainWarehouse> {
  KEL_CLASS(FakeMainWarehouse, "tests.fakes.FakeMainWarehouse", MainWarehouse)
 public:
  using FakeStorage::FakeStorage;
  bool acceptsItem(const std::string& type) override;
  int getFreeSpaceCount(const std::string& type) override;
  bool hasItem(const std::string& type) override;
  SlotPtr reserveInputSlot(const std::string& type, bool ignoreAcceptsCheck = false) override;
  SlotPtr reserveOutputSlot(const std::string& type) override;
  void placeItem(const SlotPtr& slot, const ItemPtr& item) override;
  const SlotMap& getCollectablesSlots() override { return collectablesSlots; }
  void onDeserializedExoskeleton(const std::shared_ptr<Exoskeleton>& exoskeleton) override;
  int getUsableExoskeletonCount() override;
  void removeFtuePeep(const PeepPtr&) override { calls.record("removeFtuePeep"); }
  // The exoskeletons that lie in its exoskeleton slot.
  void forEachExoskeletonPower(const std::function<void(double)>& visit) const override;

  SlotMap collectablesSlots;
  // Registry number -> exoskeleton.
  std::map<int, std::shared_ptr<Exoskeleton>> exoskeletons;
  int exoskeletonId = 0;

 private:
  bool isCollectableSlot(const SlotPtr& slot) const;
};

// Remains of a building: gives what it holds, takes nothing.
class FakeWreckage : public FakeStorage<Wreckage> {
  KEL_CLASS(FakeWreckage, "tests.fakes.Wreckage", Wreckage)
 public:
  using FakeStorage::FakeStorage;
  bool acceptsItem(const std::string&) override { return false; }
  SlotPtr reserveInputSlot(const std::string&, bool = false) override { return nullptr; }
};

class FakeProductionBuilding : public Holding<ProductionBuilding> {
  KEL_CLASS(FakeProductionBuilding, "tests.fakes.ProductionBuilding", ProductionBuilding)
 public:
  using Holding::Holding;
  const Value& getInputTypes() override { return inputTypes; }
  const SlotMap& getOutput() override { return output; }
  void recalculateWorkPriority() override { calls.record("recalculateWorkPriority"); }
  bool tryMineFast() override {
    if (!fastCharges) return true;
    if (*fastCharges == 0) return false;
    --*fastCharges;
    return true;
  }

  void setCatalogueEntry(const Value& entry) { _config = entry; }
  // The recipe, the input types and both slot maps; the runs in progress start afresh.
  void saveInto(Value& record) override {
    Holding::saveInto(record);
    record.set("config", _config);
    record.set("inputTypes", inputTypes);
    record.set("output", slotsRecord(output));
    record.set("outputCapacity", outputCapacity);
    record.set("working", working);
  }
  void readFrom(const Value& data) override {
    Holding::readFrom(data);
    _config = data["config"];
    inputTypes = data["inputTypes"].isTable() ? data["inputTypes"] : Value::table();
    output = slotsOf(data["output"]);
    outputCapacity = data["outputCapacity"].asInt(outputCapacity);
    working = data["working"].truthy();
  }
  void onDeserialized() override {
    Holding::onDeserialized();
    for (const auto& [type, slot] : output) slot->onDeserialized();
  }
  // The buildings loop's second: the work the test hands in, if any.
  void update(double deltaTime) override {
    Holding::update(deltaTime);
    if (everySecond && deltaTime > 0) everySecond();
  }
  // One second of work: each buffer in recipe order gets the scaled time, hands out while the
  // output has room, then tries to start its next run from the input slots.
  void work(double efficiency = 1) {
    for (const ProductionBufferPtr& buffer : buffers) {
      buffer->increaseProgress(efficiency);
      while (outputRoom() > 0) {
        ItemPtr item = buffer->getProducedItem();
        if (!item) break;
        SlotPtr& slot = output[item->getType()];
        if (!slot) {
          slot = std::make_shared<Slot>();
          slot->initialize(item->getType());
        }
        slot->reservePlacing();
        slot->placeContent(item);
        calls.record(EVENT_ITEM_PRODUCED);
      }
      if (buffer->tryStartWork(slots)) calls.record("inputTasksRefreshed");
    }
  }
  int outputRoom() const {
    int held = 0;
    for (const auto& [type, slot] : output) held += slot->getNumOccupiedSlots();
    return outputCapacity - held;
  }

  Value inputTypes = Value::table();
  SlotMap output;
  std::vector<ProductionBufferPtr> buffers;
  int outputCapacity = 100;
  // A mine's fast-mining charges; none for an ordinary building, which always runs fast.
  std::optional<int> fastCharges;
  std::function<void()> everySecond;
};

// A construction site awaiting the materials the test sets.
class FakeSite : public Holding<Foundation> {
  KEL_CLASS(FakeSite, "tests.fakes.FakeSite", Foundation)
 public:
  FakeSite(const std::string& id, MapPair cell, Value awaited = Value::table()) : Holding(id, cell), awaited(std::move(awaited)) {}
  bool isConstructing() const override { return constructing; }
  kelmora::Value getTotalConstructionResources() override { return awaited; }

  bool constructing = false;
  Value awaited;
};

// A building whose tech-unlock answer the test sets.
class FakeBuilding : public Placed<Building> {
  KEL_CLASS(FakeBuilding, "tests.fakes.FakeBuilding", Building)
 public:
  using Placed::Placed;
  bool canUnlockTech(const std::string&, const kelmora::Args&) override { return unlocks; }
  // As a standing colony building does at a load, it counts itself for the economy.
  void onDeserialized() override;
  bool unlocks = true;
};

// A large story object: the building selector finds it by its box of cells wherever it stands,
// fog or not.
class FakeBoxedBuilding : public FakeBuilding, public FakeSelectable {
  KEL_CLASS(FakeBoxedBuilding, "tests.fakes.FakeBoxedBuilding", FakeBuilding)
 public:
  FakeBoxedBuilding(const std::string& id, MapPair cell, CellBox box) : FakeBuilding(id, cell), box(box) {}
  CellBox getFakeObjPos() const override { return box; }
  CellBox box;
};

// A crate: a map object that is no building and opens on a tap of its own.
class FakeCrate : public kelmora::MapObject, public TapAnswering {
  KEL_CLASS(FakeCrate, "tests.fakes.FakeCrate", kelmora::MapObject)
 public:
  FakeCrate(const std::string& id, MapPair cell) : kelmora::MapObject(fakeLayer()) {
    _id = id;
    setCellPos(cell);
    setCellSize({1, 1});
    prop = std::make_shared<kelmora::platform::gfx::Prop>();
  }
  void onSelect() override { ++opened; }
  int opened = 0;
};

class FakeResidence : public Holding<Residence> {
  KEL_CLASS(FakeResidence, "tests.fakes.Residence", Residence)
 public:
  using Holding::Holding;
  void cameToEat(const PeepPtr&) override { calls.record("cameToEat"); }
  void cameToRest(const PeepPtr&) override { calls.record("cameToRest"); }
  void _removePeep(const PeepPtr&) override { calls.record("_removePeep"); }
};

class FakeExpeditionCenter : public Holding<ExpeditionCenter> {
  KEL_CLASS(FakeExpeditionCenter, "tests.fakes.ExpeditionCenter", ExpeditionCenter)
 public:
  using Holding::Holding;
  bool canStartExpedition(const std::string&) override { return true; }
  void passedTimeOffline(double seconds) override { calls.record("passedTimeOffline", {Value(seconds)}); }
  void returningToWork(const PeepPtr&) override { calls.record("returningToWork"); }
};

// Parks cars of its car type up to its capacity and charges them with charger items delivered to
// it; hands over only keyed vehicles.
class FakeGarage : public Holding<Garage> {
  KEL_CLASS(FakeGarage, "tests.fakes.Garage", Garage)
 public:
  using Holding::Holding;
  SlotPtr getVehicleSlot() override { return slotOf(carType); }
  bool acceptsVehicle() override { return getVehicleSlot()->getNumOccupiedSlots() < outputSize; }
  SlotPtr reserveVehicleSlot() override;
  void unreserveVehicleSlot() override { getVehicleSlot()->cancelPlacingReservation(); }
  void placeVehicle(const VehiclePtr& vehicle) override;
  bool tryToCharge(const VehiclePtr& vehicle) override;
  void updateAnimation() override;
  ItemPtr takeItem(const SlotPtr& slot, SlotKey key = nullptr) override;

  std::string carType = "car";
  int outputSize = 2;
  std::string animation = "idle";
};

}  // namespace korvane::fakes
