#pragma once
// A warehouse that claims territory: finished, and again on every load, it makes the unexplored
// buildable cells within its territory radius buildable for good, cuts the exploration fog there,
// and reports to the tech tree what it sees (map objects and points of interest), which unlocks
// the mine kinds whose spots lie in sight. It never stores exoskeletons.
//
// `LogisticsCenterOf<Base>` is the same over a base below the core, so the main warehouse is a
// logistics centre too (its radius is 0: it explores its centre cell and sees 3 cells around).

#include <utility>

#include "game/colony/buildings/Warehouse.h"
#include "kelmora/map/MapTypes.h"

namespace korvane::colony {

template <typename Base>
class LogisticsCenterOf : public WarehouseOf<Base> {
 public:
  // Map object id -> the tech its sighting unlocks.
  static constexpr std::pair<const char*, const char*> MINE_TECHS[] = {
      {"silicon_mine", "silicon_mine_visible"},
      {"acid_pump", "acid_pump_visible"},
      {"copper_mine", "copper_mine_visible"},
  };

  using WarehouseOf<Base>::WarehouseOf;

  // The warehouse's load, then `territory_radius` (0 when absent).
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using WarehouseOf<Base>::loadConfig;
  // The warehouse's steps, the exploration, then every skeleton posed at once.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;
  void onDeserialized() override;

  // Never an exoskeleton; otherwise the warehouse's test.
  bool acceptsItem(const std::string& itemType) override;
  // The items present fill the capacity (reservations do not count).
  bool isStorageFilled() const override;
  std::pair<int, int> getCurrentAndTotalStorage() const override;
  double getTerritoryRadius() const { return _territoryRadius; }

  // Territory and visibility ring around the centre cell (run after construction and on load).
  void explore();

 protected:
  // Reports what stands on each cell, buildable or only visible.
  void discover(const kelmora::MapPairs& cells, bool buildable);
  void poseSkeletons();

  double _territoryRadius = 0;
};

class LogisticsCenter : public LogisticsCenterOf<korvane::LogisticsCenter> {
 public:
  using LogisticsCenterOf::LogisticsCenterOf;
};

}  // namespace korvane::colony
