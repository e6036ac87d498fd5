/*
 * Counts game events towards the daily goals and saves and restores those counts. An event reaches
 * a task's handleEvent, which drops it if it is of no interest or if seenController finds no
 * controller whose list the player has opened; otherwise the tally grows and the controller
 * recounts its claimable goals. The counting tasks share one counter and differ only in what
 * counted returns, while the production task keeps a tally per item. Targets first come from the
 * config and may then be replaced through the setters.
 */
#include "game/core/dailygoals/DailygoalTasks.h"

#include <algorithm>

#include "game/core/GameWorld.h"
#include "game/core/GameEvents.h"
#include "game/core/EconomyData.h"
#include "game/core/dailygoals/DailygoalsController.h"
#include "game/buildings/ProductionBuilding.h"

namespace korvane {

using kelmora::Value;

namespace {
double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }
Value arg(const kelmora::Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }
double sumOf(const Value& counts) {
  double sum = 0;
  if (auto t = counts.tablePtr()) t->forEach([&](const Value&, const Value& n) { sum += numberOr(n, 0); });
  return sum;
}
}  // namespace

// Looked up afresh for each event, so no task holds a pointer to a controller that a later colony
// load replaces. Null means the event is not counted, and it is not made up for once the list is
// opened.
DailygoalsController* DailygoalTask::seenController() {
  if (!GameWorld::exists()) return nullptr;
  auto* controller = dynamic_cast<DailygoalsController*>(GameWorld::instance().getDailygoalsController().get());
  return controller && controller->hasSeenDailygoals() ? controller : nullptr;
}

// --- counters --------------------------------------------------------------------------------

void CountingDailygoal::initConfig(const Value& cfg) {
  DailygoalTask::initConfig(cfg);
  _count = numberOr(cfg["count"], 1);
  _currentCount = 0;
}

// Only the shown progress is capped: 7 counted against a target of 5 reads as 5 of 5, while the
// counter stays at 7.
kelmora::AchievementTask::Progress CountingDailygoal::getProgress() const {
  return {std::min(_currentCount, _count), _count};
}

void CountingDailygoal::handleEvent(const std::string& event, const kelmora::Args& args) {
  const double n = counted(event, args);
  if (n <= 0) return;
  auto* controller = seenController();
  if (!controller) return;
  // The counter goes up before the report, since the controller recounts the goals at once and
  // must find the new value.
  _currentCount += n;
  controller->reportEvent();
}

Value CountingDailygoal::serialize() {
  return Value::record({{"reward", _reward}, {"count", _count}, {"currentCount", _currentCount}});
}

// A missing reward or target keeps the value the task already has, whereas a missing counter
// starts again at 0.
void CountingDailygoal::deserialize(const Value& data, const Value&) {
  if (data["reward"].isString()) _reward = data["reward"].asString();
  _count = numberOr(data["count"], _count);
  _currentCount = numberOr(data["currentCount"], 0);
}

double MarketDailygoal::counted(const std::string& event, const kelmora::Args&) const {
  return event == GameEvents::MARKET_SOLD ? 1 : 0;
}

double PvpDailygoal::counted(const std::string& event, const kelmora::Args&) const {
  return event == WIN_EVENT ? 1 : 0;
}

// The event's first argument is the change: 12 adds 12, while -5 or a missing number adds 0, so a
// fall takes nothing back from the counter.
double PopulationDailygoal::counted(const std::string& event, const kelmora::Args& args) const {
  if (event != EconomyData::EVENTS::POPULATION_DELTA) return 0;
  return std::max(0.0, numberOr(arg(args, 0), 0));
}

// --- production ------------------------------------------------------------------------------

void ResourceProductionDailygoal::initConfig(const Value& cfg) {
  DailygoalTask::initConfig(cfg);
  _resources = Value::table();
  // Copied entry by entry because setItem writes into this table, which would otherwise change the
  // configured one.
  if (auto t = cfg["resources"].tablePtr()) t->forEach([&](const Value& k, const Value& n) { _resources.set(k, n); });
  _produced = Value::table();
  _totalRequired = sumOf(_resources);
  _any = cfg["any"].truthy();
}

// Makes the item wanted and sets the overall target to this total alone, in place of the sum taken
// from the config.
void ResourceProductionDailygoal::setItem(const std::string& item, double total) {
  _resources.set(item, total);
  _totalRequired = total;
}

kelmora::AchievementTask::Progress ResourceProductionDailygoal::getProgress() const {
  return {sumOf(_produced), _totalRequired};
}

// Compares sums over all items, not item by item. With a required total of 0 it holds from the
// start.
bool ResourceProductionDailygoal::isDone() const { return _totalRequired <= sumOf(_produced); }

void ResourceProductionDailygoal::handleEvent(const std::string& event, const kelmora::Args& args) {
  if (event != ProductionBuilding::EVENT_ITEM_PRODUCED) return;
  // The item type is the event's second argument. No amount is read, so one event counts as one
  // item.
  const Value type = arg(args, 1);
  if (!type.isString()) return;
  auto* controller = seenController();
  if (!controller) return;
  std::string key;
  // In any mode the types share a single tally; otherwise a type missing from the wanted items
  // leaves the tallies as they are.
  if (_any) {
    key = "any";
  } else if (!_resources[type].isNil()) {
    key = type.asString();
  }
  if (!key.empty()) _produced.set(key, numberOr(_produced[key], 0) + 1);
  controller->reportEvent();
}

// Both tables are copied, so production after the save does not alter the record already handed
// out.
Value ResourceProductionDailygoal::serialize() {
  Value resources = Value::table();
  if (auto t = _resources.tablePtr()) t->forEach([&](const Value& k, const Value& n) { resources.set(k, n); });
  Value produced = Value::table();
  if (auto t = _produced.tablePtr()) t->forEach([&](const Value& k, const Value& n) { produced.set(k, n); });
  return Value::record({{"any", _any},
                        {"resources", resources},
                        {"reward", _reward},
                        {"produced", produced},
                        {"totalRequired", _totalRequired}});
}

void ResourceProductionDailygoal::deserialize(const Value& data, const Value&) {
  _any = data["any"].truthy();
  _resources = Value::table();
  if (auto t = data["resources"].tablePtr()) {
    t->forEach([&](const Value& k, const Value& n) {
      // Entries without a text key and a number are dropped, which keeps the later sums and
      // lookups to well-formed tallies.
      if (k.isString() && n.isNumber()) _resources.set(k, n);
    });
  }
  if (data["reward"].isString()) _reward = data["reward"].asString();
  _produced = Value::table();
  if (auto t = data["produced"].tablePtr()) {
    t->forEach([&](const Value& k, const Value& n) {
      if (k.isString() && n.isNumber()) _produced.set(k, n);
    });
  }
  // Falls back to 1, because a target of 0 would make the goal done before anything is produced.
  _totalRequired = numberOr(data["totalRequired"], 1);
}

}  // namespace korvane
