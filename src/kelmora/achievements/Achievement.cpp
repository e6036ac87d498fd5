/*
 * Tracks quests made of consecutive levels, each pairing a task that gathers progress from events
 * with an optional reward. Events go from the achievement to its unfinished levels, a finished
 * level becomes claimable, and claiming it moves the current level on and announces the claim.
 * Configuration has to come before saved data, because deserialize fills in levels that already
 * exist and checks the record against them. The versioned kind picks one configuration from a list
 * and rebuilds its levels when a save was written under another version.
 */
#include "kelmora/achievements/Achievement.h"

#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "platform/core/Assert.h"

namespace kelmora {

namespace {
LoggerHandle alog("kelmora.achievements.Achievement");
}  // namespace

// Accepts a plain string or a localized one, which is resolved at the time of the call; anything
// else gives an empty text.
std::string textOf(const Value& text) {
  if (text.isString()) return text.asString();
  if (auto s = text.as<LocalizedString>()) return s->get();
  return "";
}

// --- level ---------------------------------------------------------------------------------

bool AchievementLevel::initConfig(const Value& cfg) {
  const Value description = cfg["description"];
  _description = description.isNil() ? Value("") : description;
  _noNotification = cfg["no_notification"].truthy();
  auto& service = AchievementService::instance();
  _task = service.getTaskFactory()->createTask(cfg["task"]);
  if (!_task) {
    const Value taskRecord = cfg["task"];
    alog->error("AchievementLevel - task type " + (taskRecord.isTable() ? taskRecord["id"].toString() : std::string("nil")) +
                " was not created!");
    // A level is unusable without its task, so the reward is not created and the caller drops the
    // level.
    return false;
  }
  _task->setLevel(this);
  _reward = service.getRewardFactory()->createReward(cfg["reward"]);
  return true;
}

void AchievementLevel::abort() {
  if (_task) _task->abort();
}
void AchievementLevel::onStart() {
  if (_task) _task->onStart();
}
void AchievementLevel::onGameLoaded() {
  if (_task) _task->onGameLoaded();
}

std::string AchievementLevel::getTitle() const {
  const std::string title = _achievement ? _achievement->getTitle() : "";
  // A single level shows the bare title; the second of five adds " 2/5".
  if (_levelCount <= 1) return title;
  return title + " " + std::to_string(_levelIndex) + "/" + std::to_string(_levelCount);
}

Value AchievementLevel::getIcon() const { return _achievement ? _achievement->getIcon() : Value(); }

AchievementTask::Progress AchievementLevel::getProgress() const {
  return _task ? _task->getProgress() : AchievementTask::DEFAULT_PROGRESS;
}

void AchievementLevel::claim() {
  // Marked first, so code run by the reward or the task already sees the level as claimed.
  _claimed = true;
  if (_reward) _reward->claim();
  if (_task) _task->onFinish(true);
}

void AchievementLevel::handleEvent(const std::string& event, const Args& args) {
  if (!_task || isDone()) return;
  _task->handleEvent(event, args);
  // The guard above lets only unfinished levels through, so the event fires just on the call that
  // completes the task.
  if (isDone()) Events::instance().fire(LEVELUP_EVENT, Args{Value(sharedFrom(this))});
}

// One body serves both the table built by serialize and the direct save writer, so the two forms
// cannot drift apart. A new field belongs here and in deserialize.
template <typename Record>
void AchievementLevel::setRecord(Record& out) {
  if (_task) {
    if constexpr (std::is_same_v<Record, SaveRecordWriter>) {
      _task->writeSaveEntry(out, "task");
    } else {
      out.set("task", _task->serialize());
    }
  }
  out.set("claimed", _claimed);
}

Value AchievementLevel::serialize() {
  Value record = Value::table();
  setRecord(record);
  return record;
}

void AchievementLevel::deserialize(const Value& data, const Value& parent) {
  if (!data.isTable()) return;
  if (_task) _task->deserialize(data["task"], parent);
  // Anything but a boolean true, a missing entry included, counts as unclaimed.
  _claimed = data["claimed"].isBool() && data["claimed"].asBool();
}

// --- achievement ---------------------------------------------------------------------------

bool Achievement::initConfig(const std::string& id, const Value& cfg) {
  _id = id;
  const Value title = cfg["title"];
  _title = title.isNil() ? Value("") : title;
  _icon = cfg["icon"];
  _externalIds = cfg["external_ids"].isTable() ? cfg["external_ids"] : Value::table();
  _automaticClaim = cfg["automatic_claim"].truthy();
  _requirement = cfg["requirement"].isNil()
                     ? nullptr
                     : AchievementService::instance().getRequirementFactory()->createRequirement(cfg["requirement"]);
  _priority = cfg["priority"].isNumber() ? cfg["priority"].asNumber() : _basePriority;
  // Levels from an earlier configuration are aborted and dropped before new ones are built, as
  // buildLevels only appends.
  clearLevels();
  buildLevels(cfg);
  // Fails only when levels were listed and none could be built; a configuration without levels is
  // accepted.
  return !_levels.empty() || !cfg["levels"].isTable() || cfg["levels"].len() == 0;
}

void Achievement::buildLevels(const Value& cfg) {
  const Value levels = cfg["levels"];
  if (!levels.isTable()) return;
  const int count = static_cast<int>(levels.len());
  for (int i = 1; i <= count; ++i) {
    auto level = std::make_shared<AchievementLevel>();
    level->initialize(this);
    if (!level->initConfig(levels[i])) {
      // A level without its task stops the building: the achievement keeps the levels before it.
      alog->error("The achievement", _id, "stops building at level", i);
      break;
    }
    // The count is the configured one, even if building stops early: with five listed and the
    // third failing, the titles still read 1/5 and 2/5.
    level->setIndex(i, count);
    _levels.push_back(std::move(level));
  }
  _currentLevel = 1;
}

void Achievement::clearLevels() {
  for (const auto& level : _levels) level->abort();
  _levels.clear();
}

void Achievement::abort() {
  if (auto level = getLevel()) level->abort();
}

std::string Achievement::getTitle() const { return textOf(_title); }

void Achievement::setDescription(Value text) {
  if (auto level = getLevel()) level->setDescription(std::move(text));
}

Value Achievement::getDescription() const {
  auto level = getLevel();
  return level ? level->getDescription() : Value("");
}

AchievementTask::Progress Achievement::getProgress() const {
  auto level = getLevel();
  return level ? level->getProgress() : AchievementTask::DEFAULT_PROGRESS;
}

int Achievement::getProgressPercentage() const {
  const auto [done, total] = getProgress();
  if (total == 0) return 0;
  // Adding 0.5 before the floor rounds to the nearest whole number, so 66.6 becomes 67. A total of
  // 0 has returned already, which avoids the division.
  return static_cast<int>(std::floor(done / total * 100 + 0.5));
}

AchievementRewardPtr Achievement::getReward() const {
  auto level = getLevel();
  return level ? level->getReward() : nullptr;
}

// Levels are numbered from 1 and the current one is the default. A number out of range gives null,
// which the callers here answer with a default.
AchievementLevelPtr Achievement::getLevel(std::optional<int> n) const {
  const int index = n.value_or(_currentLevel);
  if (index < 1 || index > static_cast<int>(_levels.size())) return nullptr;
  return _levels[static_cast<std::size_t>(index - 1)];
}

bool Achievement::isClaimable() const {
  auto level = getLevel();
  return level && level->isClaimable();
}

bool Achievement::isAutomaticClaim() const {
  auto level = getLevel();
  // A level without a reward has nothing to collect, so it is claimed automatically whatever the
  // configuration says.
  return _automaticClaim || (level && !level->getReward());
}

bool Achievement::isDone() const {
  auto level = getLevel();
  return level && level->isFinished();
}

void Achievement::claim() {
  if (!isClaimable()) return;
  auto level = getLevel();
  // Moved on before the claim, so listeners already see the next level; the local pointer still
  // holds the one being claimed. With three levels the number goes 1, 2, 3 and stays at 3, where
  // isDone reads the last level.
  if (_currentLevel < static_cast<int>(_levels.size())) ++_currentLevel;
  level->claim();
  auto self = std::static_pointer_cast<Achievement>(sharedFrom(this));
  if (!_skipAchievementClaimReport) AchievementService::instance()._setClaimedAchievement(self);
  Events::instance().fire(AchievementService::EVENTS::Claimed, Args{Value(self)});
}

void Achievement::handleEvent(const std::string& event, const Args& args) {
  if (isDone()) return;
  // Later levels receive the event too and can progress ahead of their turn, while those before
  // the current one are left out.
  for (std::size_t i = static_cast<std::size_t>(_currentLevel - 1); i < _levels.size(); ++i) {
    _levels[i]->handleEvent(event, args);
  }
  // At most one level is claimed per event; if the next is finished as well, it waits for another
  // event.
  if (isClaimable() && isAutomaticClaim()) claim();
}

template <typename Record>
void Achievement::setRecord(Record& out) {
  if constexpr (std::is_same_v<Record, SaveRecordWriter>) {
    out.setTables("levels", _levels.size(), [this](std::size_t i, SaveRecordWriter& level) { _levels[i]->setRecord(level); });
  } else {
    Value levels = Value::table();
    for (const auto& level : _levels) levels.append(level->serialize());
    out.set("levels", levels);
  }
  out.set("currentLevel", _currentLevel);
}

Value Achievement::serialize() {
  Value record = Value::table();
  setRecord(record);
  return record;
}

void Achievement::writeSaveEntry(SaveRecordWriter& out, std::string_view key) {
  // The direct path writes just the fields known here. A subclass goes through its virtual
  // serialize instead, so that its own fields are not lost.
  if (typeid(*this) != typeid(Achievement)) {
    out.set(key, serialize());
    return;
  }
  out.setTable(key, [this](SaveRecordWriter& record) { setRecord(record); });
}

void Achievement::deserialize(const Value& data, const Value& parent) {
  if (!data.isTable()) return;
  const Value current = data["currentLevel"];
  const int level = current.isNumber() ? current.asInt() : 1;
  // Both checks come before any change, so a refused record leaves the achievement untouched. A
  // missing number counts as level 1, which is allowed even with no levels built; a fractional one
  // such as 2.5 is refused.
  if (level < 1 || level > static_cast<int>(std::max<std::size_t>(_levels.size(), 1)) ||
      (current.isNumber() && current.asNumber() != level)) {
    // A level the configuration does not have: the record is left out and the achievement stays fresh.
    alog->error("The saved current level", current.toString(), "of", _id, "is not one of its levels; it starts afresh");
    return;
  }
  const Value levels = data["levels"];
  if (levels.isTable() && levels.len() > _levels.size()) {
    // Written against other levels than these: restoring a part of it would mix two quests.
    alog->error("The saved levels of", _id, "outnumber its", _levels.size(), "levels; it starts afresh");
    return;
  }
  if (levels.isTable()) {
    // Fewer saved levels than configured are fine: with two saved and three built, the third stays
    // fresh.
    for (std::size_t i = 0; i < _levels.size(); ++i) {
      const Value entry = levels[static_cast<int>(i + 1)];
      if (!entry.isNil()) _levels[i]->deserialize(entry, parent);
    }
  }
  _currentLevel = level;
}

// --- versions ------------------------------------------------------------------------------

bool AchievementVersioningWrapper::initConfig(const std::string& id, const Value& list) {
  _id = id;
  _configurations = list.isTable() ? list : Value::table();
  // The highest version wins whatever the order of the list: 1, 3, 2 gives 3. With no numbered
  // entry it stays at 1.
  int newest = 1;
  for (std::size_t i = 1; i <= _configurations.len(); ++i) {
    const Value v = _configurations[static_cast<int>(i)]["version"];
    if (v.isNumber()) newest = std::max(newest, v.asInt());
  }
  _version = newest;
  reinitialize();
  return !_levels.empty();
}

// The first entry with the version is taken if several share it; nil means there is none.
Value AchievementVersioningWrapper::configurationFor(int version) const {
  for (std::size_t i = 1; i <= _configurations.len(); ++i) {
    const Value cfg = _configurations[static_cast<int>(i)];
    if (cfg["version"].isNumber() && cfg["version"].asInt() == version) return cfg;
  }
  return Value();
}

void AchievementVersioningWrapper::reinitialize() {
  // Cleared before the configuration is looked up, so a missing one leaves no levels and makes
  // initConfig report failure.
  clearLevels();
  const Value cfg = configurationFor(_version);
  KEL_ASSERT(!cfg.isNil(), "Configuration for required version doesn't exists!");
  if (cfg.isNil()) return;
  const std::string id = _id;
  // The qualified name is essential: a plain call would pick this class's own initConfig, which
  // calls reinitialize again without end. The id is copied because the callee assigns its argument
  // to _id.
  Achievement::initConfig(id, cfg);
}

template <typename Record>
void AchievementVersioningWrapper::setRecord(Record& out) {
  Achievement::setRecord(out);
  out.set("version", _version);
}

Value AchievementVersioningWrapper::serialize() {
  Value record = Value::table();
  setRecord(record);
  return record;
}

void AchievementVersioningWrapper::writeSaveEntry(SaveRecordWriter& out, std::string_view key) {
  if (typeid(*this) != typeid(AchievementVersioningWrapper)) {
    out.set(key, serialize());
    return;
  }
  out.setTable(key, [this](SaveRecordWriter& record) { setRecord(record); });
}

void AchievementVersioningWrapper::deserialize(const Value& data, const Value& parent) {
  if (!data.isTable()) return;
  // Saves without a version count as version 1.
  const int saved = data["version"].isNumber() ? data["version"].asInt() : 1;
  if (saved != _version) {
    if (configurationFor(saved).isNil()) {
      // No configuration carries the saved version: the quest goes on, fresh, on the one in use.
      alog->error("The saved version", saved, "of the quest", _id, "has no configuration; it starts anew on version",
                  _version);
      return;
    }
    // The levels of the saved version must be in place before the base reads the record, because
    // it checks the record against them. A save from version 2 thus continues on version 2 even
    // when 3 is the newest.
    _version = saved;
    reinitialize();
  }
  Achievement::deserialize(data, parent);
}

}  // namespace kelmora
