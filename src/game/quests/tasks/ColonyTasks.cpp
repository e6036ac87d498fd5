/*
 * Moves quest progress on from game events. A task's initConfig reads its settings and resets its
 * state, then handleEvent either adds to the number it keeps or recomputes it from the economy
 * ledger or the battle controller. The kinds built on CountedTask share its _n and _target, and
 * with them the same progress and completion rules. Restoring a save must come after initConfig,
 * because initConfig clears the counters that deserialize fills. The game's controllers may not
 * exist yet; tasks that read from them then leave their number as it is.
 */
#include "game/quests/tasks/ColonyTasks.h"

#include <algorithm>

#include "game/quests/RecordLists.h"
#include "game/core/config/BuildingCatalogue.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/battle/BattleController.h"
#include "game/buildings/Building.h"
#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/units/Alien.h"
#include "game/core/player/TechTree.h"
#include "kelmora/map/MapObject.h"

namespace korvane {

using kelmora::Value;

namespace {

const EconomyData* economy() { return GameController::exists() ? GameController::instance().getEconomy() : nullptr; }
// Null while there is no controller or no player, so callers test the result before unlocking.
TechTree* techTree() {
  if (!GameController::exists()) return nullptr;
  const auto& player = GameController::instance().getPlayer();
  return player ? player->getTechTree().get() : nullptr;
}

// A position past the end gives an empty Value, so the handlers can read an argument without
// checking how many the event carried.
Value arg(const kelmora::Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

// A map object's catalogue id, or the value's own text.
std::string idOf(const Value& v) {
  if (auto object = v.as<kelmora::MapObject>()) return object->getId().toString();
  return v.toString();
}

bool holds(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }

}  // namespace

// --- CountedTask -----------------------------------------------------------------------------

kelmora::AchievementTask::Progress CountedTask::getProgress() const { return {std::min(_n, _target), _target}; }

// The target is left out because initConfig supplies it; the key comes from the kind through
// savedKey.
Value CountedTask::serialize() { return Value::record({{savedKey(), _n}}); }

// A record without a number under the key sets 0. The target is not touched, so initConfig has to
// have run.
void CountedTask::deserialize(const Value& data, const Value&) { _n = numberOr(data[savedKey()], 0); }

void CountedTask::IdFilter::readList(const Value& list, bool emptyAdmitsAll) {
  ids = textList(list);
  // A value that is no table leaves listed false, and every id passes. An empty table sets it
  // true, so no id passes, unless emptyAdmitsAll turns the filter off. A list holding just "a"
  // admits just "a" either way.
  listed = list.isTable() && !(emptyAdmitsAll && ids.empty());
}

void CountedTask::IdFilter::readOne(const Value& id) {
  listed = id.isString();
  ids = listed ? std::vector<std::string>{id.asString()} : std::vector<std::string>{};
}

bool CountedTask::IdFilter::admits(const std::string& id) const { return !listed || holds(ids, id); }

void CountedTask::readTarget(const Value& cfg, const char* key, double fallback) {
  _target = numberOr(cfg[key], fallback);
  // Reading a target restarts the count, so a count taken from the colony or from a save has to be
  // set after this.
  _n = 0;
}

// --- building --------------------------------------------------------------------------------

void BuildingAchievementTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  _buildings = textList(cfg["buildings"]);
  // The buildings the task asks for must be buildable.
  if (TechTree* tree = techTree()) {
    // Runs while the task is being configured, so the techs are open before a build event is
    // awaited; without a tech tree the step is skipped.
    for (const auto& id : _buildings) {
      for (const auto& tech : textList(buildingcatalogue::record(id)["required_tech"])) tree->unlock(tech);
    }
  }
}

void BuildingAchievementTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event == Building::EVENT_BUILDING_BUILT && holds(_buildings, idOf(arg(args, 0)))) _n += 1;
}

// --- have_building ---------------------------------------------------------------------------

void HaveBuildingAchievementTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  _buildings = textList(cfg["buildings"]);
  // Comes last because it needs _buildings filled and overwrites the 0 that readTarget has set.
  recount();
}

void HaveBuildingAchievementTask::recount() {
  const EconomyData* e = economy();
  // Without a ledger the last count stays, rather than dropping to 0.
  if (!e) return;
  double sum = 0;
  // The sum replaces _n, so the count can fall again: with 2 of one id and 1 of another it is 3,
  // and after a demolition 2.
  for (const auto& id : _buildings) sum += e->getNumCurrentBuildings(id);
  _n = sum;
}

void HaveBuildingAchievementTask::handleEvent(const std::string& event, const kelmora::Args&) {
  // The ledger has counted the event before the quests hear it.
  if (event == Building::EVENT_BUILDING_BUILT || event == Building::EVENT_BUILDING_DEMOLISHED) recount();
}

// --- destroy_building ------------------------------------------------------------------------

void DestroyBuildingAchievementTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
}

void DestroyBuildingAchievementTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == DESTROY_EVENT) _n += 1;
}

// --- resource_production ---------------------------------------------------------------------

void ResourceProductionTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _resources = cfg["resources"].isTable() ? cfg["resources"] : Value::table();
  _any = cfg["any"].truthy();
  _produced = Value::table();
}

void ResourceProductionTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != ProductionBuilding::EVENT_ITEM_PRODUCED) return;
  std::string key;
  // With _any all goods share one tally under the key "any"; otherwise each good has its own, and
  // a good that _resources does not name is ignored.
  if (_any) {
    key = "any";
  } else {
    const Value type = arg(args, 1);
    if (!type.isString() || _resources[type].isNil()) return;
    key = type.asString();
  }
  _produced.set(key, numberOr(_produced[key], 0) + 1);
}

kelmora::AchievementTask::Progress ResourceProductionTask::getProgress() const {
  double done = 0, total = 0;
  // Both sides are summed over all goods and not capped: with 3 and 2 asked for, total is 5, and
  // tallies of 2 and 1 give a done of 3.
  if (auto t = _produced.tablePtr()) t->forEach([&](const Value&, const Value& n) { done += numberOr(n, 0); });
  if (auto t = _resources.tablePtr()) t->forEach([&](const Value&, const Value& n) { total += numberOr(n, 0); });
  return {done, total};
}

bool ResourceProductionTask::isDone() const {
  const auto [done, total] = getProgress();
  return done >= total;
}

Value ResourceProductionTask::serialize() {
  // A new table is filled entry by entry, so the record handed out is not the one handleEvent goes
  // on changing.
  Value produced = Value::table();
  if (auto t = _produced.tablePtr()) t->forEach([&](const Value& k, const Value& n) { produced.set(k, n); });
  return Value::record({{"produced", produced}});
}

void ResourceProductionTask::deserialize(const Value& data, const Value&) {
  _produced = Value::table();
  if (auto t = data["produced"].tablePtr()) {
    t->forEach([&](const Value& k, const Value& n) {
      if (k.isString() && n.isNumber()) _produced.set(k, n);
    });
  }
}

// --- num_items_stockpiled --------------------------------------------------------------------

void NumItemsStockpiledTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _numItems = numberOr(cfg["numItems"], 0);
  _hasItems = cfg["items"].isTable();
  _items = textList(cfg["items"]);
  _type = cfg["type"].asString(TYPES::Each);
  // 0 of 1 keeps isDone false until the first recompute; 0 of 0 would read as done.
  _pair = {0, 1};
}

void NumItemsStockpiledTask::recompute() const {
  const EconomyData* e = economy();
  if (!e) return;
  // No list means the whole stock is measured against _numItems, whatever _type says.
  if (!_hasItems) {
    _pair = {e->getNumItems(), _numItems};
    return;
  }
  // For the two counting types the target is the number of listed items, not _numItems, which is
  // the limit each item is held against.
  const double listed = static_cast<double>(_items.size());
  if (_type == TYPES::Sum) {
    double sum = 0;
    for (const auto& item : _items) sum += e->getNumItems(item);
    _pair = {sum, _numItems};
  } else if (_type == TYPES::Each) {
    // With a limit of 10 and stocks of 12, 10 and 4 this gives 2 of 3, as a stock equal to the
    // limit passes.
    _pair = {static_cast<double>(std::count_if(_items.begin(), _items.end(),
                                               [&](const std::string& item) { return e->getNumItems(item) >= _numItems; })),
             listed};
  } else if (_type == TYPES::LessEach) {
    // The same stocks of 12, 10 and 4 give 2 of 3 here too, from the 10 and the 4. A _type that
    // matches none of the three leaves the pair unchanged.
    _pair = {static_cast<double>(std::count_if(_items.begin(), _items.end(),
                                               [&](const std::string& item) { return e->getNumItems(item) <= _numItems; })),
             listed};
  }
}

void NumItemsStockpiledTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == ProductionBuilding::EVENT_ITEM_PRODUCED) recompute();
}

kelmora::AchievementTask::Progress NumItemsStockpiledTask::getProgress() const {
  recompute();
  return _pair;
}

// --- have_peeps ------------------------------------------------------------------------------

void PeepsAchievementTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  _peeps = textList(cfg["peeps"]);
}

// Not called from initConfig, so the count is 0 until the task starts, the game has loaded or a
// birth or death is heard.
void PeepsAchievementTask::recount() {
  const EconomyData* e = economy();
  if (!e) return;
  double sum = 0;
  for (const auto& type : _peeps) sum += numberOr(e->getPeeps()[type], 0);
  _n = sum;
}

void PeepsAchievementTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == Peep::PEEP_BORN_EVENT || event == Peep::PEEP_DIED_EVENT) recount();
}

// --- build_roads -----------------------------------------------------------------------------

void BuildRoadTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  // Without a road_type text every road counts.
  _roadType.readOne(cfg["road_type"]);
}

void BuildRoadTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != "build_road" || !_roadType.admits(arg(args, 2).toString())) return;
  // Every cell of the path counts, also cells that carried the road before.
  _n += static_cast<double>(arg(args, 0).len());
}

// --- launch_expedition -----------------------------------------------------------------------

void LaunchExpeditionTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "launches");
  _difficulties.readList(cfg["difficulties"]);
}

void LaunchExpeditionTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != colony::ExpeditionCenter::LAUNCH_EVENT) return;
  // The centre is looked up only when a filter is set; without one a launch counts even if its
  // difficulty is unknown.
  if (_difficulties.listed) {
    auto centre = arg(args, 0).as<colony::ExpeditionCenter>();
    const auto difficulty = centre ? centre->getDifficulty() : std::nullopt;
    if (!difficulty || !_difficulties.admits(*difficulty)) return;
  }
  _n += 1;
}

// --- defeat_hive -----------------------------------------------------------------------------

void DefeatAlienHiveTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "defeats");
  _hives.readList(cfg["hives"]);
}

void DefeatAlienHiveTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event == BattleController::EVENTS::HiveExterminated && _hives.admits(idOf(arg(args, 0)))) _n += 1;
}

// --- aliens_killed ---------------------------------------------------------------------------

void AliensKilledTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
}

void AliensKilledTask::read(int notYetCounted) {
  // Without a controller _n keeps its last value. Otherwise it is set, not raised, so reading
  // twice does not count a death twice.
  if (!GameController::exists()) return;
  if (const auto& battles = GameController::instance().getBattleController())
    _n = battles->getTotalKilledAliens() + notYetCounted;
}

void AliensKilledTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  // The battle controller counts the death in its own handler, which the bus serves after the
  // quests: the death just reported is not in its total yet.
  if (event == BattleController::EVENTS::Death && arg(args, 0).as<Alien>()) read(1);
}

// --- victory_battle --------------------------------------------------------------------------

void PvpWinTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
}

void PvpWinTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == BattleController::EVENTS::Victory) _n += 1;
}

// --- box_opened ------------------------------------------------------------------------------

void ItemBoxOpenedTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "count");
  // Passing true makes an empty types list mean every chest, where the hive and difficulty filters
  // would let nothing through.
  _types.readList(cfg["types"], true);
}

void ItemBoxOpenedTask::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event == "open_chest" && _types.admits(arg(args, 0).toString())) _n += 1;
}

// --- open_collectables_pack ------------------------------------------------------------------

void OpenCollectablesPackTask::initConfig(const Value& cfg) {
  CountedTask::initConfig(cfg);
  readTarget(cfg, "open_amount");
}

void OpenCollectablesPackTask::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == "opened_ship_parts_pack") _n += 1;
}

Value OpenCollectablesPackTask::serialize() { return Value::record({{"openCount", _target}, {"opened", _n}}); }

void OpenCollectablesPackTask::deserialize(const Value& data, const Value&) {
  // A saved target wins over the configured one, which stays only when the record has no number
  // for it.
  _target = numberOr(data["openCount"], _target);
  _n = numberOr(data["opened"], 0);
}

// --- unlock_tech -----------------------------------------------------------------------------

void TechUnlockTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _tech = cfg["tech"].asString("");
  _complete = false;
}

void TechUnlockTask::onStart() {
  // The tech is granted on start and not in initConfig, so reading a quest's record leaves the
  // tree alone.
  if (TechTree* tree = techTree(); tree && !_tech.empty()) tree->unlockFromReward(_tech);
  _complete = true;
}

Value TechUnlockTask::serialize() { return Value::record({{"complete", _complete}}); }

void TechUnlockTask::deserialize(const Value& data, const Value&) { _complete = data["complete"].asBool(false); }

}  // namespace korvane
