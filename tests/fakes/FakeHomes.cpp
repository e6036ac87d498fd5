/*
 * Moves workers between saved records, the lists of their homes and map cells for the colony
 * tests. Restoring takes two phases: readFrom rebuilds the worker lists from the record, and
 * onDeserialized later places the listed workers on the map and registers them with GameWorld. The
 * residence also serves meals from its stock slots and passes its reachability on to its
 * residents. Random placement runs through randomListedCell and standOn, drawing on the shared
 * kelmora::Random.
 */
#include "fakes/FakeHomes.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/items/ItemFactory.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Random.h"

namespace korvane::fakes {

// Draws once, after the candidates are gathered, and not at all when there are none, so a building
// without cells leaves the random sequence where it was.
std::optional<MapPair> randomListedCell(const kelmora::Map& map, const Value& cells, std::optional<double> distance,
                                        std::optional<MapPair> cell) {
  std::vector<MapPair> candidates;
  if (const kelmora::Table* table = cells.tablePtr()) {
    table->forEach([&](const Value& index, const Value& reachable) {
      if (reachable.asNumber(0) != 1) return;
      const MapPair c = map.getCellFromObjectMapIndex(index.asInt64());
      // Filters only when both values are given. The limit is inclusive: an offset of 3 by 4 cells
      // is exactly 5 away and passes a distance of 5.
      if (distance && cell && std::hypot(c.x - cell->x, c.y - cell->y) > *distance) return;
      candidates.push_back(c);
    });
  }
  if (candidates.empty()) return std::nullopt;
  // With 4 candidates a draw of 0.6 gives 2.4, floored to index 2; the min below keeps even a draw
  // of 1 inside the vector.
  const auto pick = static_cast<std::size_t>(std::floor(kelmora::Random::next() * static_cast<double>(candidates.size())));
  return candidates[std::min(pick, candidates.size() - 1)];
}

void standOn(const PeepPtr& peep, kelmora::Map& map, const MapPair& cell) {
  if (!peep || !peep->prop) return;
  const MapPair centre = map.getWorldPosFromCell(cell);
  peep->prop->setLoc(centre.x, centre.y);
}

namespace {
// The restored workers of a record's list.
std::vector<PeepPtr> peepsOf(const Value& list) {
  std::vector<PeepPtr> peeps;
  for (std::size_t i = 1; i <= list.len(); ++i) {
    if (auto peep = list[static_cast<int>(i)].as<Peep>()) peeps.push_back(peep);
  }
  return peeps;
}

Value listOf(const std::vector<PeepPtr>& peeps) {
  Value list = Value::table();
  for (const auto& peep : peeps) list.append(Value(peep));
  return list;
}

// Placed on a random reachable cell around the building, when it has one.
template <typename B>
void placeAround(B& building, const PeepPtr& peep) {
  if (!building.map) return;
  if (auto cell = building.getRandomSurroundingCell(std::nullopt, std::nullopt)) standOn(peep, *building.map, *cell);
}
}  // namespace

// --- residence -----------------------------------------------------------------------------------

void FakeHome::cameToEat(const PeepPtr& peep) {
  calls.record("cameToEat");
  double listed = 0;
  double taken = 0;
  const Value food = kelmora::config()["peeps"][peep->getType()]["food"];
  if (const kelmora::Table* table = food.tablePtr()) {
    table->forEach([&](const Value& type, const Value& amount) {
      const double wanted = amount.asNumber(0);
      // Counted before the slot is looked up, so a food the house lacks still lowers the fullness:
      // 2 of one food and 1 of another listed, with only the first in stock, gives 2 / 3.
      listed += wanted;
      SlotPtr slot = find(type.asString());
      for (double n = 0; slot && n < wanted && slot->getNumUnreservedContent() > 0; ++n) {
        slot->reserveTaking();
        if (auto item = slot->takeContent()) item->destroy();
        ++taken;
      }
    });
  }
  // A type with no listed food gets fullness 0 instead of a division by zero.
  peep->startEating(listed > 0 ? taken / listed : 0);
}

void FakeHome::cameToRest(const PeepPtr& peep) {
  calls.record("cameToRest");
  peep->setResting();
}

void FakeHome::_removePeep(const PeepPtr& peep) {
  auto it = std::find(residents.begin(), residents.end(), peep);
  // A worker who doesn't live here, or has already left, adds nothing to the oxygen count or the
  // log.
  if (it == residents.end()) return;
  residents.erase(it);
  ++oxygenBack;
  calls.record("_removePeep");
}

void FakeHome::addResident(const PeepPtr& peep) {
  residents.push_back(peep);
  peep->setResidence(std::static_pointer_cast<Building>(sharedFrom(static_cast<kelmora::Object*>(this))));
}

void FakeHome::setReachable(bool value) {
  if (value == reachable) return;
  reachable = value;
  for (const auto& peep : residents) peep->setBlocked(!value);
  // A second pass, so every resident is unblocked before the first stuck check runs.
  if (value) {
    for (const auto& peep : residents) peep->checkStuck();
  }
}

void FakeHome::stock(const std::string& type, int n) {
  ItemFactory factory;
  SlotPtr slot = slotOf(type);
  for (int i = 0; i < n; ++i) {
    slot->reservePlacing();
    slot->placeContent(factory.create(type));
  }
}

int FakeHome::stockOf(const std::string& type) const {
  SlotPtr slot = find(type);
  return slot ? slot->getNumUnreservedContent() : 0;
}

void FakeHome::saveInto(Value& record) {
  Holding::saveInto(record);
  record.set("residents", listOf(residents));
}

void FakeHome::readFrom(const Value& data) {
  Holding::readFrom(data);
  residents = peepsOf(data["residents"]);
  auto self = std::static_pointer_cast<Building>(sharedFrom(static_cast<kelmora::Object*>(this)));
  for (const auto& peep : residents) peep->setResidence(self);
}

void FakeHome::onDeserialized() {
  Holding::onDeserialized();
  for (const auto& peep : residents) {
    if (reachable) placeAround(*this, peep);
    peep->onDeserialized();
    // Set after the resident's own second phase, so the house's reachability overrides any blocked
    // state that phase leaves.
    peep->setBlocked(!reachable);
    peep->setShadowVisible(false);
    GameWorld::instance().addUnit(peep);
  }
}

// --- main warehouse --------------------------------------------------------------------------------

void FakeFtueWarehouse::removeFtuePeep(const PeepPtr& peep) {
  FakeMainWarehouse::removeFtuePeep(peep);
  ftuePeeps.erase(std::remove(ftuePeeps.begin(), ftuePeeps.end(), peep), ftuePeeps.end());
}

void FakeFtueWarehouse::saveInto(Value& record) {
  FakeMainWarehouse::saveInto(record);
  record.set("ftuePeeps", listOf(ftuePeeps));
}

void FakeFtueWarehouse::readFrom(const Value& data) {
  FakeMainWarehouse::readFrom(data);
  // Tells a saved empty list from a record without one: the first restores no workers, the second
  // lets onDeserialized create them.
  savedList = data["ftuePeeps"].isTable();
  ftuePeeps = peepsOf(data["ftuePeeps"]);
}

void FakeFtueWarehouse::onDeserialized() {
  FakeMainWarehouse::onDeserialized();
  if (savedList) {
    for (const auto& peep : ftuePeeps) peep->onDeserialized();
  } else {
    const auto& player = GameWorld::instance().getPlayer();
    const double houses = player ? player->getEconomy()->getNumConstructedBuildings("house_1") : 0;
    // Strictly fewer: with the fallback limit of 8, 7 houses still bring workers and 8 don't.
    // Without a player the count is 0; without makePeep nothing is created.
    if (makePeep && houses < kelmora::config()["ftue_peeps_house_restriction"].asNumber(8)) {
      const int n = kelmora::config()["num_ftue_peeps"].asInt(10);
      for (int i = 0; i < n; ++i) {
        PeepPtr peep = makePeep();
        peep->generateIdentity("worker");
        peep->loadConfig("worker", kelmora::config()["peeps"]["worker"]);
        peep->_isFtuePeep = true;
        ftuePeeps.push_back(peep);
      }
    }
  }
  for (const auto& peep : ftuePeeps) {
    placeAround(*this, peep);
    GameWorld::instance().addUnit(peep);
  }
}

}  // namespace korvane::fakes
