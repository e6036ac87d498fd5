#pragma once
// The storage building: where the colony's stock lies. Every warehouse kind (logistics centre,
// main warehouse, wreckage) keeps the type "warehouse", so one index list holds all of them;
// code that wants real storage leaves wreckages out by their class.

#include <utility>

#include "game/buildings/MapObjectHooks.h"
#include "game/buildings/Building.h"

namespace korvane {

class Exoskeleton;

class Warehouse : public Building, public ItemHolder {
  KEL_CLASS(Warehouse, "korvane.game.map.buildings.Warehouse", Building)
  KOR_MAP_OBJECT_TYPE("warehouse")
 public:
  static constexpr const char* EVENT_ITEM_PLACED = "item_placed";
  static constexpr const char* EVENT_ITEM_RESERVED_TAKING = "item_reserved_taking";
  static constexpr int DEFAULT_MAX_ITEMS = 1000;
  static constexpr int DEFAULT_MAX_ITEMS_PER_TYPE = 100;

  using Building::Building;

  // True when the catalogue record of the type has the category "collectable": warehouses keep
  // such items apart.
  static bool isItemTypeCollectable(std::string_view itemType);

  // Places still free for the type: min(per-type room, total room), 0 when either is used up or
  // the item is collectable.
  virtual int getFreeSpaceCount(const std::string& itemType) = 0;
  // Items of the type that no taker has reserved (0 without a slot).
  virtual int getNumUnreservedContent(const std::string& itemType) = 0;
};

// A warehouse with a territory of its own.
class LogisticsCenter : public Warehouse {
  KEL_CLASS(LogisticsCenter, "korvane.game.map.buildings.LogisticsCenter", Warehouse)
 public:
  using Warehouse::Warehouse;
  // {capacity, items present}: the HUD's stock panel sums both over every logistics centre.
  virtual std::pair<int, int> getCurrentAndTotalStorage() const { return {0, 0}; }
};

// The colony's main warehouse: also holds collectables (outside its capacity) and the colony's
// exoskeletons, whose power it reports.
class MainWarehouse : public LogisticsCenter, public ExoskeletonPowerSource {
  KEL_CLASS(MainWarehouse, "korvane.game.map.buildings.MainWarehouse", LogisticsCenter)
 public:
  using LogisticsCenter::LogisticsCenter;

  // Collectable item type id -> slot.
  virtual const SlotMap& getCollectablesSlots() = 0;
  // Registers a loaded exoskeleton under the next unique id.
  virtual void onDeserializedExoskeleton(const std::shared_ptr<Exoskeleton>& exoskeleton) = 0;
  // The registered exoskeletons that are usable.
  virtual int getUsableExoskeletonCount() = 0;
  // Forgets a first-time worker, so that it is neither saved nor restored with the list again.
  virtual void removeFtuePeep(const PeepPtr& peep) = 0;
};

// The remains of a demolished building: gives items, never receives any.
class Wreckage : public Warehouse {
  KEL_CLASS(Wreckage, "korvane.game.map.buildings.Wreckage", Warehouse)
 public:
  using Warehouse::Warehouse;
};

}  // namespace korvane
