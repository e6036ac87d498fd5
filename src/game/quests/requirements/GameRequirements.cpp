/*
 * Decides whether the colony meets a quest requirement at the moment of asking. The read and
 * initConfig methods keep the ids, target and type of a record; each meetsRequirements then
 * fetches the economy or the tech tree anew from GameController, so no answer is cached. The
 * counting kinds share countRule and handle their "less" types before calling it. Without an
 * economy they fail, while the kinds that only list ids pass on an empty list.
 */
#include "game/quests/requirements/GameRequirements.h"

#include <algorithm>
#include <functional>

#include "game/quests/RecordLists.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/core/player/TechTree.h"

namespace korvane {

using kelmora::Value;

namespace {

const EconomyData* economy() { return GameController::instance().getEconomy(); }
// Null while there is no player. The tests below check the tree inside their lambdas, so a missing
// tree fails every listed id, but an empty list still passes.
const TechTree* techTree() {
  const auto& player = GameController::instance().getPlayer();
  return player ? player->getTechTree().get() : nullptr;
}

// The building and item rules: the total without a list, else by type over the listed ids.
bool countRule(const std::vector<std::string>& ids, bool hasList, double n, const std::string& type,
               const std::function<double(const std::string&)>& count, const std::function<double()>& total) {
  // With counts of 3 and 1 and a target of 2, "sum" passes (4 >= 2) and "each" fails on the second
  // id. Without a list the type plays no part. An empty list passes "each" and sums to 0.
  if (!hasList) return total() >= n;
  double sum = 0;
  for (const auto& id : ids) sum += count(id);
  if (type == "sum") return sum >= n;
  if (type == "each") return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return count(id) >= n; });
  return false;
}

}  // namespace

void CountingRequirement::read(const Value& record, const char* listKey, std::initializer_list<const char*> targetKeys) {
  // Taken from the record and not from the ids read, so a list that is empty or holds no texts
  // still counts as a list and does not fall back to the total.
  _hasList = record[listKey].isTable();
  _ids = textList(record[listKey]);
  // The first key holding a number wins: numBuildings 3 beside count 5 gives 3. If none does, the
  // target stays as it was, 0 on a new object.
  for (const char* key : targetKeys) {
    if (record[key].isNumber()) {
      _n = record[key].asNumber();
      break;
    }
  }
  if (record["type"].isString()) _type = record["type"].asString();
}

bool HaveBuildingRequirement::meetsRequirements() const {
  const EconomyData* e = economy();
  if (!e) return false;
  auto count = [e](const std::string& id) { return e->getNumCurrentBuildings(id); };
  // The two "less" types must be caught here, because countRule answers false for types it does
  // not know. Both are strict: with a target of 3 and counts of 2 and 1, less_sum fails (3 < 3)
  // and less_each passes. Without a list they are ignored and the total must reach the target.
  if (_hasList && _type == TYPES::LessSum) {
    double sum = 0;
    for (const auto& id : _ids) sum += count(id);
    return sum < _n;
  }
  if (_hasList && _type == TYPES::LessEach)
    return std::all_of(_ids.begin(), _ids.end(), [&](const std::string& id) { return count(id) < _n; });
  return countRule(_ids, _hasList, _n, _type, count, [e] { return e->getTotalNumCurrentBuildings(); });
}

bool NumBuildingsConstructedRequirement::meetsRequirements() const {
  const EconomyData* e = economy();
  if (!e) return false;
  // Any type other than "sum" counts as "each".
  return countRule(_ids, _hasList, _n, _type == TYPES::Sum ? "sum" : "each",
                   [e](const std::string& id) { return e->getNumConstructedBuildings(id); },
                   [e] { return e->getTotalNumConstructedBuildings(); });
}

bool NumItemsProducedRequirement::meetsRequirements() const {
  const EconomyData* e = economy();
  if (!e) return false;
  return countRule(_ids, _hasList, _n, _type == TYPES::Sum ? "sum" : "each",
                   [e](const std::string& id) { return e->getNumProducedItems(id); },
                   [e] { return e->getNumProducedItems(); });
}

bool NumItemsStockpiledRequirement::meetsRequirements() const {
  const EconomyData* e = economy();
  if (!e) return false;
  auto count = [e](const std::string& id) { return e->getNumItems(id); };
  // The limit is inclusive here, unlike the building rule: with a target of 10, a stock of exactly
  // 10 passes.
  if (_hasList && _type == TYPES::LessEach)
    return std::all_of(_ids.begin(), _ids.end(), [&](const std::string& id) { return count(id) <= _n; });
  return countRule(_ids, _hasList, _n, _type, count, [e] { return e->getNumItems(); });
}

void MapObjectsDiscoveredRequirement::initConfig(const Value& record) {
  _objects = textList(record["objects"]);
  // A record without a text `type` keeps the default, Visible.
  if (record["type"].isString()) _type = record["type"].asString();
}

bool MapObjectsDiscoveredRequirement::meetsRequirements() const {
  const TechTree* tree = techTree();
  if (_type == TYPES::Visible)
    return std::all_of(_objects.begin(), _objects.end(),
                       [tree](const std::string& id) { return tree && tree->isDiscoveredVisible(id); });
  if (_type == TYPES::Buildable)
    return std::all_of(_objects.begin(), _objects.end(),
                       [tree](const std::string& id) { return tree && tree->isDiscoveredBuildable(id); });
  // Reached only with a type that is neither of the two above; the objects are then not looked at.
  return true;
}

void TechListRequirement::read(const Value& record, const char* key) { _ids = textList(record[key]); }

bool TechRequirement::meetsRequirements() const {
  const TechTree* tree = techTree();
  return std::all_of(_ids.begin(), _ids.end(), [tree](const std::string& id) { return tree && tree->isUnlocked(id); });
}

bool MissionTechRequirement::meetsRequirements() const {
  const TechTree* tree = techTree();
  return std::all_of(_ids.begin(), _ids.end(),
                     [tree](const std::string& id) { return tree && tree->haveMissionTech(id); });
}

bool TechForBuildingRequirement::meetsRequirements() const {
  const TechTree* tree = techTree();
  return std::all_of(_ids.begin(), _ids.end(),
                     [tree](const std::string& id) { return tree && tree->haveTechForBuilding(id); });
}

}  // namespace korvane
