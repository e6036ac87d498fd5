/*
 * Replaces the set of daily goals when its end time passes and keeps the state that belongs to the
 * set as a whole. Each update calls checkDailygoals, which has makeSet clear the old goals, draw
 * templates from shuffled groups, and let a rule from RULES give each goal its target and
 * description. The goals live in the achievement service; this class holds the main reward, the
 * seen flag, the claimable count and the end time. Tasks call reportEvent after counting, and they
 * count only while the seen flag is set. serialize and deserialize carry the controller's own
 * fields, not the goals.
 */
#include "game/core/dailygoals/DailygoalsController.h"

#include <algorithm>
#include <cmath>

#include "game/core/EconomyData.h"
#include "game/core/GameWorld.h"
#include "game/core/UiHooks.h"
#include "game/core/dailygoals/DailygoalTasks.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.ui.hud.DailygoalsController");

// Halves go up, towards the larger number: 2.5 gives 3 and -2.5 gives -2.
double roundHalfUp(double x) { return std::floor(x + 0.5); }
double numberOr(const Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }

// The list must not be empty, since the upper bound of the draw is its size less one.
template <typename T>
const T& pick(const std::vector<T>& list) {
  return list[static_cast<std::size_t>(kelmora::Random::nextInt(0, static_cast<std::int64_t>(list.size()) - 1))];
}

// The English (or loaded) text of a key, filled with the values.
std::string text(const char* key, const char* english, const Value& values) {
  const Value plain =
      kelmora::Localization::instance().setSafeTranslation(key, english, {}, kelmora::Localization::PARAM::NoCreate);
  return kelmora::fillTemplate(plain.asString(english), values);
}

// Null when the goal has no current level or when its task is of another kind, so callers have to
// test the result.
template <typename Task>
Task* taskOf(kelmora::Achievement& goal) {
  auto level = goal.getCurrentLevel();
  return level ? dynamic_cast<Task*>(level->getTask().get()) : nullptr;
}

// Sets the target and the text from the same number, so the two agree. The name must be the
// placeholder used in the text: "count" for the market text and "amount" for the other two.
void countRule(kelmora::Achievement& goal, double target, const char* key, const char* english, const char* name) {
  auto* task = taskOf<CountingDailygoal>(goal);
  if (!task) {
    log->error("The daily goal", goal.ID, "has no counting task for its rule");
    return;
  }
  task->setCount(target);
  goal.setDescription(Value(text(key, english, Value::record({{name, target}}))));
}

void marketRule(kelmora::Achievement& goal, const Value& s) {
  // Both ends can be drawn, so without settings the target is a whole number from 3 to 20.
  const double target = static_cast<double>(kelmora::Random::nextInt(static_cast<std::int64_t>(numberOr(s["min"], 3)),
                                                                    static_cast<std::int64_t>(numberOr(s["max"], 20))));
  countRule(goal, target, "DAILYGOALS_MARKET_DESC", "Sell ${count} different items", "count");
}

void pvpRule(kelmora::Achievement& goal, const Value& s) {
  const double min = numberOr(s["min"], 1), max = numberOr(s["max"], 3);
  // Rounding a scaled fraction makes the end values half as likely as those between. For 1 to 3,
  // fractions below 0.25 give 1, those from 0.25 up to 0.75 give 2, and the rest give 3.
  const double target = min + roundHalfUp(kelmora::Random::next() * (max - min));
  countRule(goal, target, "DAILYGOALS_PVP_DESC", "Win ${amount} battles against other players", "amount");
}

void populationRule(kelmora::Achievement& goal, const Value& s) {
  const auto* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  const double p = economy ? economy->getPopulation() : 0;
  // The wanted population is worked out first and turned into a gain below. With population 200,
  // min 0.1, max 0.2 and a draw of 0.5, x is 200 x 1.2 = 240 and the target 240 - 200 + 1 = 41.
  double x = p * (1 + numberOr(s["min"], 0) + numberOr(s["max"], 0) * kelmora::Random::next());
  // An empty colony would give 0 whatever the settings are. Here x becomes 1 to 4 after rounding,
  // so with population 0 the target is 2 to 5.
  if (x < 1) x = 1 + 3 * kelmora::Random::next();
  x = roundHalfUp(x);
  countRule(goal, x - p + 1, "DAILYGOALS_POPULATION_DESC", "Increase your population by ${amount}", "amount");
}

void productionRule(kelmora::Achievement& goal, const Value& s) {
  auto* task = taskOf<ResourceProductionDailygoal>(goal);
  if (!task) {
    log->error("The daily goal", goal.ID, "has no production task for its rule");
    return;
  }
  std::vector<std::string> items;
  // The ids are the keys of the configured table; its values are not used.
  if (auto t = kelmora::config()["daily_producible_item_list"].tablePtr()) {
    t->forEach([&](const Value& id, const Value&) {
      if (id.isString()) items.push_back(id.asString());
    });
  }
  const std::string item = items.empty() ? std::string() : pick(items);
  const auto* economy = GameWorld::exists() ? GameWorld::instance().getEconomy() : nullptr;
  // False without an economy as well, which is why the last branch below can use the economy
  // pointer untested.
  const bool producedAny = economy && economy->hasAnyItemsProducedPerDay();
  double base;
  // A single item is asked for only if the template does not say any, the colony has some daily
  // production and an item was drawn. Otherwise the goal takes any resource, based on the daily
  // total plus 2 to 7.
  if (task->isAny() || !producedAny || item.empty()) {
    base = (economy ? economy->getProducedTotalPerDay() : 0) + 2 + roundHalfUp(kelmora::Random::next() * 5);
    // The test of isAny further down must see this switch, or the goal would be given a single
    // item after all.
    task->setAny(true);
  } else {
    // An item without a production figure counts as 2 a day.
    base = economy->getProducedPerDay(item).value_or(2);
  }
  const auto multiplier = static_cast<std::int64_t>(numberOr(s["multiplier"], 1));
  // The factor is a whole number from 1 to the multiplier: base 2 with multiplier 3 gives 2, 4 or
  // 6.
  const double total = roundHalfUp(base * static_cast<double>(kelmora::Random::nextInt(1, multiplier)));
  if (task->isAny()) {
    // The key "any" matches the one under which the task tallies production in this mode.
    task->setItem("any", total);
    goal.setDescription(Value(text("DAILYGOALS_RESOURCE_PRODUCTION_DESC", "Produce ${amount} of any resource",
                                   Value::record({{"amount", total}}))));
    return;
  }
  task->setItem(item, total);
  const Value record = kelmora::config()["items"][item];
  // The item's name and the sentence around it both follow the total, so a total of 1 takes the
  // singular of each.
  const std::string name = kelmora::textOf(total == 1 ? record["singular"] : record["plural"]);
  const Value values = Value::record({{"amount", total}, {"resource", name}});
  goal.setDescription(Value(total == 1 ? text("DAILYGOALS_RESOURCE_PRODUCTION_DESC_SINGULAR", "Produce ${amount} ${resource}", values)
                                       : text("DAILYGOALS_RESOURCE_PRODUCTION_DESC_PLURAL", "Produce ${amount} ${resource}", values)));
}

}  // namespace

const std::vector<std::string>& DailygoalsController::REWARDS::normal() {
  static const std::vector<std::string> packs = {"common_resource_pack", "pristine_resource_pack",
                                                 "ship_parts_pack_common", "ship_parts_pack_rare"};
  return packs;
}

const std::vector<std::string>& DailygoalsController::REWARDS::final() {
  static const std::vector<std::string> packs = {"onyx_resource_pack", "ship_parts_pack_epic"};
  return packs;
}

// Keyed by task id, but looked up by the "rule" named in a template's settings, so several
// templates can share one rule.
const std::map<std::string, DailygoalsController::Rule>& DailygoalsController::RULES() {
  static const std::map<std::string, Rule> rules = {
      {MarketDailygoal::ID, marketRule},
      {PvpDailygoal::ID, pvpRule},
      {PopulationDailygoal::ID, populationRule},
      {ResourceProductionDailygoal::ID, productionRule},
  };
  return rules;
}

// An end time of 0 counts as already past, so the next check makes a set unless a loaded record
// brings a later end.
void DailygoalsController::initialize() {
  _unseenCount = 0;
  _endTime = 0;
}

void DailygoalsController::checkDailygoals() {
  if (!GameWorld::exists()) return;
  const double now = GameWorld::instance().getTime();
  if (now < _endTime) return;
  makeSet();
  // Measured from the present time, not from the old end, so after several days away one set is
  // made rather than one for each day missed. The popup is refreshed last, when the new goals and
  // end time are in place.
  _endTime = nextLocalMidnight(now, GameWorld::getTimezone());
  if (UiHooks::get().refreshDailygoalsPopup) UiHooks::get().refreshDailygoalsPopup();
}

double DailygoalsController::nextLocalMidnight(double time, double timezoneOffset) {
  const auto local = static_cast<long long>(std::floor(time + timezoneOffset));
  // The remainder of a negative number is negative in C++; adding a day and taking it again keeps
  // the result within 0 to 86399.
  const long long secondOfDay = ((local % 86400) + 86400) % 86400;
  const long long hour = secondOfDay / 3600, minute = secondOfDay / 60 % 60, second = secondOfDay % 60;
  // Counts the whole hours, minutes and seconds left, plus the one second that reaches midnight.
  // At 22:15:30 local time that is 3600 + 44 x 60 + 29 + 1 = 6270 seconds. At midnight itself it
  // is a full 86400, so the end lies after the given time.
  return time + static_cast<double>((23 - hour) * 3600 + (59 - minute) * 60 + (59 - second) + 1);
}

void DailygoalsController::makeSet() {
  auto& service = kelmora::AchievementService::instance();
  service.clearDailygoals();
  _unseenCount = 0;
  _claimedMainReward = false;
  _mainReward = pick(REWARDS::final());

  const Value cfg = kelmora::config()["dailygoals"];
  std::vector<Value> groups;
  if (cfg["variance"].isTable()) {
    // Configured lists count from 1, the vector from 0.
    for (std::size_t i = 1; i <= cfg["variance"].len(); ++i) groups.push_back(cfg["variance"][static_cast<int>(i)]);
  }
  // Shuffles the groups by swapping each place, from the last down, with a random one at or before
  // it. The loop below can then take groups from the front and still choose them at random.
  for (std::size_t i = groups.size(); i > 1; --i) {
    std::swap(groups[i - 1], groups[static_cast<std::size_t>(kelmora::Random::nextInt(0, static_cast<std::int64_t>(i) - 1))]);
  }
  const auto count = static_cast<std::size_t>(numberOr(cfg["count"], 0));
  std::size_t made = 0;
  for (const auto& group : groups) {
    // At most one goal comes from a group, so alternatives within a group do not appear together.
    // A group that is skipped does not count, and the next one takes its turn.
    if (made >= count) break;
    if (!group.isTable() || group.len() == 0) continue;
    const Value id = group[static_cast<int>(kelmora::Random::nextInt(1, static_cast<std::int64_t>(group.len())))];
    const Value record = cfg["goals"][id];
    if (!id.isString() || !record.isTable()) {
      log->error("A daily goal group names no configured template:", id);
      continue;
    }
    // The record was checked above, so a goal is returned here and not null. It is already in the
    // service when its rule runs, and the rule changes that same goal.
    auto goal = createGoal(id.asString(), record);
    ++made;
    const Value settings = cfg["rules"][id];
    const auto rule = RULES().find(settings["rule"].asString(""));
    if (rule != RULES().end()) {
      rule->second(*goal, settings);
    } else {
      // The goal stays in the set and counts towards the number made; it keeps the target its
      // template configured.
      log->error("The daily goal template", id, "names no target rule");
    }
    if (auto* task = taskOf<DailygoalTask>(*goal)) task->setReward(pick(REWARDS::normal()));
  }
  // The new set starts unopened, so its tasks ignore events until setSeenDailygoals is called.
  _seen = false;
}

kelmora::AchievementPtr DailygoalsController::createGoal(const std::string& templateId, const Value& record) {
  if (!record.isTable()) {
    log->error("The daily goal template is not configured; no goal is made:", templateId);
    return nullptr;
  }
  auto goal = std::make_shared<kelmora::Achievement>();
  goal->initConfig("dailygoal", record);
  // The id ties the goal to its template, from which a saved goal can be made again.
  goal->ID = templateId;
  kelmora::AchievementService::instance().addDailygoal(goal);
  return goal;
}

// Counts the claimable goals anew instead of adding to the old number, so repeated calls do no
// harm and a claimed goal can drop out of the count.
void DailygoalsController::reportEvent() {
  int unseen = 0;
  for (const auto& goal : kelmora::AchievementService::instance().getDailygoals()) {
    if (goal->isClaimable()) ++unseen;
  }
  _unseenCount = unseen;
  if (UiHooks::get().updateBuildMenuIndicators) UiHooks::get().updateBuildMenuIndicators();
}

Value DailygoalsController::serialize() const {
  return Value::record({{"claimedMainReward", _claimedMainReward},
                        {"mainReward", _mainReward},
                        {"seenDailygoalsCount", _unseenCount},
                        {"seenDailygoals", _seen},
                        {"dailygoalsEndtime", _endTime}});
}

void DailygoalsController::deserialize(const Value& record) {
  // Without a record the fields keep their present values, and the badge is not refreshed.
  if (!record.isTable()) return;
  _claimedMainReward = record["claimedMainReward"].truthy();
  _mainReward = record["mainReward"].asString("");
  _unseenCount = static_cast<int>(numberOr(record["seenDailygoalsCount"], 0));
  _seen = record["seenDailygoals"].truthy();
  // A record without an end time has ended: the load makes a new set.
  _endTime = numberOr(record["dailygoalsEndtime"], 0);
  if (UiHooks::get().updateBuildMenuIndicators) UiHooks::get().updateBuildMenuIndicators();
}

}  // namespace korvane
