#pragma once
// The colony's ledger: the running counts the rest of the game asks about (stock in the
// warehouses, buildings by id, workers, energy, oxygen, vehicle spots, road cells, the
// productivity boost), and the moves of materials into and out of the warehouses for rewards,
// purchases and costs.
//
// The player owns it and registers it for every event; it reacts to the warehouse, building,
// worker and road events and ignores the rest. Other counts are pushed in by the objects that own
// the quantity. Outside the offline simulation every placed or reserved warehouse item recounts
// the whole stock; during its production phase the one affected count moves by one.
//
// Shared results: getAllItemsCounts, getCurrentBuildings and getPeeps are the live maps;
// getMissingMaterials and addMaterials each fill one map of their own that the next call clears.

#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ColonyStats;
class Warehouse;
using WarehouseList = std::vector<std::shared_ptr<Warehouse>>;

class EconomyData : public kelmora::Object, public kelmora::EventHandler, public kelmora::Serializable {
  KEL_CLASS(EconomyData, "korvane.game.EconomyData", kelmora::Object)
 public:
  enum class EnergyType { Producer = 1, Consumer = 2 };
  struct EVENTS {
    static constexpr const char* POPULATION_DELTA = "population_delta";
  };
  static constexpr const char* BOOST_PRODUCTIVITY_CHANGED = "boost_productivity_changed";

  EconomyData();
  // A ledger with its colony statistics bound to it; how every ledger of the game is made.
  static std::shared_ptr<EconomyData> create();
  // The game's ledger: the current player's; none without a game or a player.
  static EconomyData* current();

  // --- stock --------------------------------------------------------------------------------------
  // The stock of the type; without one, the sum of every stock count.
  double getNumItems(const std::optional<std::string>& itemType = std::nullopt) const;
  // The stock plus, while the space map shows, what its temporary inventory holds of the type.
  double getItemCount(const std::string& itemType) const;
  const kelmora::Value& getAllItemsCounts() const { return _itemsCount; }
  double getWeaponCount() const;
  double getNumParkedVehicles() const;
  // Every stock count anew from the warehouses' unreserved items; the keys stay.
  void recalculateItems();

  // --- materials (item type id -> amount) ----------------------------------------------------------
  bool haveMaterials(const kelmora::Value& materials) const;
  // The shortfall of each entry, and whether any entry is short.
  std::pair<const kelmora::Value&, bool> getMissingMaterials(const kelmora::Value& desired);
  double getCreditsForMaterials(const kelmora::Value& desired) const;
  // Stores new items (space food or fusion cells go to the player instead) and gives what found
  // no room; nil without a map.
  kelmora::Value addMaterials(const kelmora::Value& materials);
  // True when everything was there and is now paid; false, paying nothing, when anything is short.
  bool payMaterials(const kelmora::Value& materials);
  // Takes what it finds of the materials out of the warehouses; `result` (a new map when nil)
  // gets minus one per removed item.
  kelmora::Value removeMaterials(const kelmora::Value& materials, kelmora::Value result = {});

  // --- buildings ---------------------------------------------------------------------------------------
  double getNumConstructedBuildings(const std::string& id) const { return count(_numConstructedBuildings, id); }
  double getNumCurrentBuildings(const std::string& id) const { return count(_numCurrentBuildings, id); }
  const kelmora::Value& getCurrentBuildings() const { return _numCurrentBuildings; }
  // Standing plus under construction.
  double getNumTotalOnMapBuildings(const std::string& id) const;
  double getTotalNumConstructedBuildings() const { return sum(_numConstructedBuildings); }
  double getTotalNumCurrentBuildings() const { return sum(_numCurrentBuildings); }
  double getTotalNumInConstructionBuildings() const { return sum(_numInConstructionBuildings); }
  double getNumInConstructionBuildings(const std::string& id) const { return count(_numInConstructionBuildings, id); }
  // A restored building counts itself while the save loads.
  void addCurrentBuilding(const std::string& id);
  // After a load: the standing counts become the counts the restored buildings gave.
  void validateCurrentBuildings();

  // --- workers ----------------------------------------------------------------------------------------
  double getPopulation() const { return _population; }
  void setPopulationDelta(double delta);
  // The same count without the event, for a colony torn down for a load: no worker is lost there,
  // and the load counts its own workers back in.
  void setPopulationDeltaQuietly(double delta) { _population += delta; }
  const kelmora::Value& getPeeps() const { return _peeps; }

  // --- energy and oxygen ---------------------------------------------------------------------------------
  void setEnergyDelta(double energy, EnergyType kind = EnergyType::Consumer);
  double getEnergy() const { return _energy; }
  double getProducedEnergy() const { return _producedEnergy; }
  double getConsumedEnergy() const { return _consumedEnergy; }
  void setEnergyUsersDelta(double delta) { _energyUsers += delta; }
  double getEnergyUsers() const { return _energyUsers; }
  void setActiveEnergyUsersDelta(double delta) { _activeEnergyUsers += delta; }
  double getActiveEnergyUsers() const { return _activeEnergyUsers; }
  void updateEnergyUserCount();
  double getOxygen() const { return _oxygen; }
  void setOxygen(double value) { _oxygen = value; }
  void setOxygenDelta(double delta) { _oxygen += delta; }

  // --- vehicles and roads ---------------------------------------------------------------------------------
  double getFreeVehicleSpots() const { return _freeVehicleSpots; }
  void increaseVehicleSpots(double count = 1) { _freeVehicleSpots += count; }
  void decreaseVehicleSpots(double count = 1) { _freeVehicleSpots -= count; }
  double getNumTotalOnMapRoads(const std::string& roadType) const { return count(_roads, roadType); }

  // --- productivity boost ------------------------------------------------------------------------------
  // Runs until now + seconds (the configured default without seconds); the flag is set at once.
  void setBoostProductivity(std::optional<double> seconds = std::nullopt);
  bool isProductivityBoosted() const { return _boostProductivity; }
  double getProductivityBoost() const;
  double getRemainingBoostTime() const;

  // --- other -------------------------------------------------------------------------------------------
  // With `sf_transfer` on, the space food in the warehouses moves to the player.
  void collectSpaceFood();
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // The 1 s tick: rolls the game day over, then checks the boost.
  void update(double delta);
  // Every new item reports itself; nothing is counted.
  void createdItem(const std::string&) {}
  // Counts one consumed item of the type today.
  void destroyedItem(const std::string& itemType) { add(_consumedPerDay, itemType, 1); }
  // Items of the type consumed so far in the current game day.
  double getConsumedToday(const std::string& itemType) const { return count(_consumedPerDay, itemType); }

  // --- production statistics -------------------------------------------------------------------------
  // A production buffer finished one item of the type: the totals, today's count and the colony
  // statistics each count it.
  void producedItem(const std::string& itemType);
  // Items of the type produced so far; without a type, every item produced.
  double getNumProducedItems(const std::optional<std::string>& itemType = std::nullopt) const;
  // The previous game day's production or consumption of the type; nothing when there was none.
  std::optional<double> getProducedPerDay(const std::string& itemType) const { return entry(_producedLastDay, itemType); }
  std::optional<double> getConsumptionPerDay(const std::string& itemType) const { return entry(_consumedLastDay, itemType); }
  double getProducedTotalPerDay() const { return sum(_producedLastDay); }
  bool hasAnyItemsProducedPerDay() const { return !_producedLastDay.tablePtr()->empty(); }
  // Seconds elapsed in the current game day.
  double getDayTimer() const { return _dayTimer; }

  // --- offline simulation ------------------------------------------------------------------------------
  // Lets the working production buildings run and the workers eat for the seconds the game was
  // away (capped by the configured limit), then reports what came of it in a popup.
  void simulateEconomy(double seconds);
  // During the production phase of the offline simulation, warehouse events move the stock by one.
  void setSimulatingEconomy(bool simulating) { _simulatingEconomy = simulating; }
  bool isSimulatingEconomy() const { return _simulatingEconomy; }

  // --- save record ---------------------------------------------------------------------------------
  // The saved stock keeps only its keys: the recount after the load fills the counts.
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  const std::shared_ptr<ColonyStats>& getColonyStats() const { return _colonyStats; }

 private:
  static double count(const kelmora::Value& map, const std::string& key);
  static double sum(const kelmora::Value& map);
  static std::optional<double> entry(const kelmora::Value& map, const std::string& key);
  static void add(const kelmora::Value& map, const std::string& key, double delta);
  // count - 1, an absent count counting as 1.
  static void decrementFromOne(const kelmora::Value& map, const std::string& key);
  // The temporary inventory's count of the type while the space map shows, else 0.
  static double pendingSpaceCount(const std::string& itemType);
  void checkBoost();
  // Calls f with every warehouse standing: the simulation's snapshot while it runs, else a new one.
  template <typename F>
  void forEachWarehouse(F&& f) const;
  void rollDay(double delta);
  // The batches of every recipe of one building of the record over the span; an input that runs
  // out sets `working` to 1, so the id's other buildings are not simulated. Adds the net gain of
  // each item to `produced`.
  void simulateBuffers(const kelmora::Value& record, double span, double timeScale, double staffRatio, double& working,
                       const kelmora::Value& produced);
  // The workers' meals over the span, paid from the stock in one go; what was eaten (below 0).
  kelmora::Value simulateMeals(double span, double timeScale);

  kelmora::Value _itemsCount = kelmora::Value::table();
  kelmora::Value _numConstructedBuildings = kelmora::Value::table();
  kelmora::Value _numCurrentBuildings = kelmora::Value::table();
  kelmora::Value _numInConstructionBuildings = kelmora::Value::table();
  kelmora::Value _numActualCurrentBuildings = kelmora::Value::table();
  // A load counts its buildings in save order, a run of one id after another (the extensions of
  // a building): a run is counted here and added to the table when another id comes or the counts
  // are read. The first building of an id still enters the table before the next id's.
  std::string _countedRunId;
  double _countedRun = 0;
  void addCountedRun();
  kelmora::Value _roads = kelmora::Value::table();
  kelmora::Value _peeps = kelmora::Value::table();
  double _population = 0;
  double _energy = 0;
  double _producedEnergy = 0;
  double _consumedEnergy = 0;
  double _energyUsers = 0;
  double _activeEnergyUsers = 0;
  double _oxygen = 0;
  double _freeVehicleSpots = 0;
  kelmora::Value _weaponTypes = kelmora::Value::table();
  bool _boostProductivity = false;
  std::optional<double> _boostProductivityEndTime;
  bool _simulatingEconomy = false;
  // While the simulation's meals leave the warehouses: the stock moves by single steps.
  bool _steppingStock = false;
  std::optional<WarehouseList> _warehouses;
  // While the simulation runs no one else stores or takes: a warehouse that refused a type
  // refuses it again until an item leaves it, so it is not asked again until then.
  std::map<const Warehouse*, std::set<std::string, std::less<>>> _refused;
  double _numProducedItems = 0;
  kelmora::Value _producedItems = kelmora::Value::table();
  kelmora::Value _producedPerDay = kelmora::Value::table();
  kelmora::Value _consumedPerDay = kelmora::Value::table();
  kelmora::Value _producedLastDay = kelmora::Value::table();
  kelmora::Value _consumedLastDay = kelmora::Value::table();
  double _dayTimer = 0;
  std::shared_ptr<ColonyStats> _colonyStats;
  kelmora::Value _missingMaterials = kelmora::Value::table();
  kelmora::Value _leftOverMaterials = kelmora::Value::table();
};

}  // namespace korvane
