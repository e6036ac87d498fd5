#pragma once
// Homes of the workers for the tests: a residence with a food stock, residents and a reachability
// the test switches, a main warehouse that keeps the colony's exoskeletons and its first-time
// workers, and a construction site the builders wander about. Surrounding cells are the ones the
// test lists (object-map index -> 1 reachable, 0 not), and the random one is drawn from the shared
// random source among the reachable ones.
//
// The residence and the main warehouse keep their workers' records inside their own records and
// restore them as the real buildings do: the workers' records are read with the building's, and
// the workers' second phase runs from the building's own onDeserialized, once the colony is back.
//
//   auto home = std::make_shared<fakes::FakeHome>("house_1", MapPair{10, 30});
//   home->map = map;
//   home->addResident(peep);

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakeBuildings.h"
#include "kelmora/map/Map.h"
#include "kelmora/foundation/serialization/Serializable.h"

namespace korvane::fakes {

// A random reachable cell among the listed ones, within `distance` (straight line in cell
// coordinates) of `cell` when both are given; nothing when none qualifies.
std::optional<MapPair> randomListedCell(const kelmora::Map& map, const Value& cells, std::optional<double> distance,
                                        std::optional<MapPair> cell);

// Puts the worker's figure on the centre of the cell.
void standOn(const PeepPtr& peep, kelmora::Map& map, const MapPair& cell);

class FakeHome : public Holding<Residence> {
  KEL_CLASS(FakeHome, "tests.fakes.Home", Residence)
 public:
  using Holding::Holding;

  // Serves the worker's meal out of the food stock: for each food of its type's `food` map, up to
  // the listed amount of what is unreserved; fullness = taken / listed.
  void cameToEat(const PeepPtr& peep) override;
  void cameToRest(const PeepPtr& peep) override;
  // The resident leaves; `oxygenBack` counts the units given back.
  void _removePeep(const PeepPtr& peep) override;
  std::optional<MapPair> getRandomSurroundingCell(std::optional<double> distance, std::optional<MapPair> cell) override {
    return map ? randomListedCell(*map, surroundingCells, distance, cell) : std::nullopt;
  }

  // Moves in a new resident.
  void addResident(const PeepPtr& peep);
  // The reachability changes: every resident is blocked or unblocked, and checked for being stuck
  // once reachable.
  void setReachable(bool value);
  // n items of the type into the food stock.
  void stock(const std::string& type, int n);
  int stockOf(const std::string& type) const;

  // Its residents beside its food stock.
  void saveInto(kelmora::Value& record) override;
  void readFrom(const kelmora::Value& data) override;
  // Each resident: placed around the house when it is reachable, its own second phase, blocked by
  // the reachability, shadow hidden, registered as a unit.
  void onDeserialized() override;

  std::shared_ptr<kelmora::Map> map;
  std::vector<PeepPtr> residents;
  int oxygenBack = 0;
};

// Creates the first-time workers when the colony has too few houses and none were saved, and
// keeps them in its record otherwise.
class FakeFtueWarehouse : public FakeMainWarehouse {
  KEL_CLASS(FakeFtueWarehouse, "tests.fakes.FtueWarehouse", FakeMainWarehouse)
 public:
  using FakeMainWarehouse::FakeMainWarehouse;

  void removeFtuePeep(const PeepPtr& peep) override;
  std::optional<MapPair> getRandomSurroundingCell(std::optional<double> distance, std::optional<MapPair> cell) override {
    return map ? randomListedCell(*map, surroundingCells, distance, cell) : std::nullopt;
  }

  // Its first-time workers beside its stock.
  void saveInto(kelmora::Value& record) override;
  void readFrom(const kelmora::Value& data) override;
  void onDeserialized() override;

  std::shared_ptr<kelmora::Map> map;
  // Makes a new worker on the colony's ground (the warehouse has no ground of its own).
  std::function<PeepPtr()> makePeep;
  std::vector<PeepPtr> ftuePeeps;
  bool savedList = false;
};

// A construction site whose builders wander about the listed cells around it.
class FakeBuildingSite : public FakeSite {
  KEL_CLASS(FakeBuildingSite, "tests.fakes.BuildingSite", FakeSite)
 public:
  FakeBuildingSite(const std::string& id, MapPair cell, MapPair size = {1, 1}) : FakeSite(id, cell) {
    setCellSize(size);
    constructing = true;
  }
  std::optional<MapPair> getRandomSurroundingCell(std::optional<double> distance, std::optional<MapPair> cell) override {
    return map ? randomListedCell(*map, surroundingCells, distance, cell) : std::nullopt;
  }

  std::shared_ptr<kelmora::Map> map;
};

}  // namespace korvane::fakes
