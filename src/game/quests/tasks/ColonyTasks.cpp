#include "game/quests/tasks/ColonyTasks.h"

#include <algorithm>

#include "game/quests/RecordLists.h"
#include "game/core/EconomyData.h"
#include "game/root/GameController.h"
#include "game/core/Player.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/core/player/TechTree.h"

namespace korvane {

using kelmora::Value;

namespace {

const EconomyData* economy() { return GameController::exists() ? GameController::instance().getEconomy() : nullptr; }
TechTree* techTree() {
  if (!GameController::exists()) return nullptr;
  const auto& player = GameController::instance().getPlayer();
  return player ? player->getTechTree().get() : nullptr;
}

Value arg(const kelmora::Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }

}  // namespace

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
  if (auto t = _produced.tablePtr()) t->forEach([&](const Value&, const Value& n) { done += numberOr(n, 0); });
  if (auto t = _resources.tablePtr()) t->forEach([&](const Value&, const Value& n) { total += numberOr(n, 0); });
  return {done, total};
}

bool ResourceProductionTask::isDone() const {
  const auto [done, total] = getProgress();
  return done >= total;
}

Value ResourceProductionTask::serialize() {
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
  _pair = {0, 1};
}

void NumItemsStockpiledTask::recompute() const {
  const EconomyData* e = economy();
  if (!e) return;
  if (!_hasItems) {
    _pair = {e->getNumItems(), _numItems};
    return;
  }
  const double listed = static_cast<double>(_items.size());
  if (_type == TYPES::Sum) {
    double sum = 0;
    for (const auto& item : _items) sum += e->getNumItems(item);
    _pair = {sum, _numItems};
  } else if (_type == TYPES::Each) {
    _pair = {static_cast<double>(std::count_if(_items.begin(), _items.end(),
                                               [&](const std::string& item) { return e->getNumItems(item) >= _numItems; })),
             listed};
  } else if (_type == TYPES::LessEach) {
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

// --- unlock_tech -----------------------------------------------------------------------------

void TechUnlockTask::initConfig(const Value& cfg) {
  AchievementTask::initConfig(cfg);
  _tech = cfg["tech"].asString("");
  _complete = false;
}

void TechUnlockTask::onStart() {
  if (TechTree* tree = techTree(); tree && !_tech.empty()) tree->unlockFromReward(_tech);
  _complete = true;
}

Value TechUnlockTask::serialize() { return Value::record({{"complete", _complete}}); }

void TechUnlockTask::deserialize(const Value& data, const Value&) { _complete = data["complete"].asBool(false); }

}  // namespace korvane
