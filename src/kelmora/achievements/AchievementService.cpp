/*
 * Runs the achievements, quests and daily goals: builds them from configuration, passes events on
 * to them, hands quests a limited number of slots and saves their state. Configuration has to come
 * before a save is read, because deserialize lays saved progress over objects that initConfig has
 * built and passes over ids it can't find. The quest objects live in _quests, while _currentQuests
 * lists just the ids that hold a slot, in display order. A claim frees a slot through
 * _setClaimedAchievement, and fillQuests hands it to the next quest; the refill timer and
 * deserialize call fillQuests too.
 */
#include "kelmora/achievements/AchievementService.h"

#include <algorithm>
#include <random>
#include <type_traits>
#include <typeinfo>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/serialization/Serializer.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/tools/GameLoop.h"
#include "platform/core/Random.h"

namespace kelmora {

namespace {
LoggerHandle slog("kelmora.events.AchievementService");

// Tells the two targets of a record apart at compile time. It is tested with if constexpr because
// the branch for the other target must not be instantiated: a Value has no setTables, for example,
// and a plain if would have to compile both branches.
template <typename Record>
constexpr bool kWritten = std::is_same_v<Record, SaveRecordWriter>;

// A daily goal's entry of the engine's "dailygoals" list.
template <typename Record>
void setDailygoalRecord(Record& out, Achievement& goal) {
  setTextEntry(out, "id", goal.ID);
  setTextEntry(out, "description", textOf(goal.getDescription()));
  if constexpr (kWritten<Record>) {
    goal.writeSaveEntry(out, "dailygoal");
  } else {
    out.set("dailygoal", goal.serialize());
  }
}

// The table of the records of `achievements` by id.
template <typename Record>
void setAchievementTable(Record& out, SaveKey key, const std::map<std::string, AchievementPtr>& achievements) {
  if constexpr (kWritten<Record>) {
    out.setTable(key, [&achievements](SaveRecordWriter& table) {
      // The map hands its entries over in id order, so the order of writing doesn't depend on when
      // an achievement was added.
      for (const auto& [id, a] : achievements) a->writeSaveEntry(table, id);
    });
  } else {
    Value table = Value::table();
    for (const auto& [id, a] : achievements) table.set(id, a->serialize());
    out.set(key.name(), table);
  }
}
}  // namespace

AchievementService::AchievementService() { initialize(); }

AchievementService::~AchievementService() {
  // The loop holds the service weakly, so the service can go while the loop still runs; it is
  // stopped here.
  if (_checkQuestsLoop) _checkQuestsLoop->stop();
}

void AchievementService::initialize() {
  _achievements.clear();
  _quests.clear();
  _currentQuests.clear();
  _completedQuests.clear();
  _completedAchievements.clear();
  _dailygoals.clear();
  // This also puts the framework's own factories back: a game factory held until now is let go and
  // has to be set again.
  _taskFactory = std::make_shared<AchievementTaskFactory>();
  _rewardFactory = std::make_shared<AchievementRewardFactory>();
  _requirementFactory = std::make_shared<AchievementRequirementFactory>();
}

void AchievementService::initConfig(const Value& achievements, const Value& quests) {
  // The same flag makes deserialize return early, so neither a new configuration nor a save
  // replaces the state while it is set.
  if (_ignoreDeserialization) return;
  // The objects are built anew and start without progress. _completedQuests stays, so fillQuests
  // goes on passing over quests completed under the previous set.
  _achievements.clear();
  _currentQuests.clear();
  _quests.clear();
  if (auto* table = achievements.tablePtr()) {
    for (const auto& [id, record] : table->entries()) {
      if (!id.isString()) continue;
      if (auto a = createAchievement(id.asString(), record)) _achievements[id.asString()] = a;
    }
  }
  // Kept whole because deserialize looks here for a quest's record before it gives the quest its
  // saved progress.
  _questData = quests;
  // Each set stands alone: what it leaves out takes the defaults, never the previous set's values.
  const std::optional<double> previousTimer = _checkQuestsTimer;
  _maxQuests = DEFAULT_MAX_QUESTS;
  _checkQuestsTimer.reset();
  if (quests.isTable()) {
    // A count of 0 or less leaves the default in place, so _maxQuests comes out of here positive
    // unless the default isn't; fillQuests relies on that when it casts to an unsigned size.
    if (quests["max_quests"].isNumber() && quests["max_quests"].asInt() > 0) _maxQuests = quests["max_quests"].asInt();
    if (quests["check_quests_timer"].isNumber() && quests["check_quests_timer"].asNumber() > 0)
      _checkQuestsTimer = quests["check_quests_timer"].asNumber();
    if (auto* table = quests["achievements"].tablePtr()) {
      for (const auto& [id, record] : table->entries()) {
        if (!id.isString()) continue;
        if (auto q = createAchievement(id.asString(), record)) _quests[id.asString()] = q;
      }
    }
  }
  // A running engine follows the new set's timer at once.
  if (_checkQuestsTimer != previousTimer) {
    // Reached only when the timer differs: going from 60 to no timer stops the loop and starts
    // none, while 60 to 60 leaves the running loop and its current wait alone. Before start() no
    // loop is made here, since start() makes it.
    if (_checkQuestsLoop) _checkQuestsLoop->stop();
    _checkQuestsLoop.reset();
    if (_started && _checkQuestsTimer) startRefillLoop();
  }
}

// Unlike initialize, this keeps the factories, and the slot count, timer and _questData stay too.
// Objects are let go without abort(), which clearDailygoals and abortQuests do call.
void AchievementService::reset() {
  _achievements.clear();
  _currentQuests.clear();
  _quests.clear();
  _dailygoals.clear();
  _completedQuests.clear();
  _completedAchievements.clear();
}

AchievementPtr AchievementService::createAchievement(const std::string& id, const Value& cfg) {
  if (!cfg.isTable()) {
    slog->error("The achievement", id, "has no record");
    return nullptr;
  }
  AchievementPtr a;
  // Something at index 1 marks the record as a list of versions; without it the record is read as
  // a single configuration.
  if (!cfg[1].isNil()) {
    a = std::make_shared<AchievementVersioningWrapper>();
  } else {
    a = std::make_shared<Achievement>();
  }
  a->initConfig(id, cfg);
  return a;
}

void AchievementService::addAchievement(const AchievementPtr& achievement, bool shouldStart) {
  if (!achievement) return;
  // An achievement already held under this id is replaced.
  _achievements[achievement->getId()] = achievement;
  if (shouldStart) {
    if (auto level = achievement->getCurrentLevel()) level->onStart();
  }
}

void AchievementService::skipStep() {
  for (const auto& id : _currentQuests) {
    auto quest = getQuest(id);
    if (!quest) continue;
    // Covers the levels of a quest that aren't current yet as well as the current one, but only
    // the direct steps of each level's task.
    for (const auto& level : quest->getLevels()) {
      Analytics::instance().crashlyticsLog("skip level: " + textOf(level->getDescription()) + " title: " +
                                           level->getTitle() + "quest: " + id);
      const auto& task = level->getTask();
      const auto* steps = task ? task->getTasks() : nullptr;
      if (!steps) continue;
      for (const auto& step : *steps) {
        if (step->isSkippable()) step->skip();
      }
    }
  }
}

void AchievementService::start() {
  auto self = std::static_pointer_cast<AchievementService>(sharedFrom(this));
  Events::instance().addEventHandler(std::static_pointer_cast<EventHandler>(self));
  _started = true;
  // The test for an existing loop keeps a second start() from leaving two refill loops running.
  if (_checkQuestsTimer && !_checkQuestsLoop) startRefillLoop();
  // Fired last, so that handlers find _started set and the loop, if a timer is configured, in
  // place.
  Events::instance().fire(EVENTS::Started);
}

void AchievementService::startRefillLoop() {
  // The service owns the loop, so a shared pointer in the callback would close a circle and keep
  // both alive. Callers make sure that _checkQuestsTimer is set, as it is dereferenced below
  // without a test.
  std::weak_ptr<AchievementService> weak = std::static_pointer_cast<AchievementService>(sharedFrom(this));
  _checkQuestsLoop = GameLoop::create(*_checkQuestsTimer, [weak](double) {
    if (auto s = weak.lock()) s->fillQuests();
  }, false, "check_quests");
}

void AchievementService::stop() {
  Events::instance().removeEventHandler(this);
  _started = false;
  // A place freed before the stop is forgotten; otherwise the first quest filled in after a
  // restart would be inserted there and announced as NewQuest.
  _lastRemoval.reset();
  if (_checkQuestsLoop) {
    _checkQuestsLoop->stop();
    _checkQuestsLoop.reset();
  }
}

void AchievementService::fillQuests() {
  if (!canCreateQuests()) return;
  // Also guards the subtraction for room below. A save may restore more quests than the limit:
  // with 5 current and a limit of 3, 3 - 5 would wrap to a huge unsigned number.
  if (static_cast<int>(_currentQuests.size()) >= _maxQuests) return;
  std::vector<AchievementPtr> candidates;
  for (const auto& [id, quest] : _quests) {
    if (_completedQuests.count(id)) continue;
    if (std::find(_currentQuests.begin(), _currentQuests.end(), id) != _currentQuests.end()) continue;
    if (!quest->meetsRequirements()) continue;
    candidates.push_back(quest);
  }
  // Equal priorities come in random order.
  std::shuffle(candidates.begin(), candidates.end(), Random::engine());
  // Highest priority first. The sort has to follow the shuffle, which would otherwise scatter the
  // priorities again.
  std::sort(candidates.begin(), candidates.end(),
            [](const AchievementPtr& a, const AchievementPtr& b) { return a->getPriority() > b->getPriority(); });
  const std::size_t room = static_cast<std::size_t>(_maxQuests) - _currentQuests.size();
  const std::size_t n = std::min(candidates.size(), room);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& quest = candidates[i];
    // The first quest chosen takes the freed place and is announced; later ones go to the end
    // without NewQuest. With a, b, c current and b claimed, _lastRemoval is 1 and the list a, c,
    // so a new d gives a, d, c.
    if (_lastRemoval) {
      // The remembered place can outlast the list it came from, as abortQuests empties the list
      // but leaves the place. A place of 2 in an empty list becomes 0, which keeps the insert
      // within bounds.
      const std::size_t at = std::min(*_lastRemoval, _currentQuests.size());
      _currentQuests.insert(_currentQuests.begin() + static_cast<std::ptrdiff_t>(at), quest->getId());
      // Cleared before onStart and the event, so a claim made from either can note a new freed
      // place without having it wiped here.
      _lastRemoval.reset();
      if (auto level = quest->getCurrentLevel()) level->onStart();
      Events::instance().fire(EVENTS::NewQuest, Args{Value(quest)});
    } else {
      _currentQuests.push_back(quest->getId());
      if (auto level = quest->getCurrentLevel()) level->onStart();
    }
  }
}

void AchievementService::clearDailygoals() {
  for (const auto& goal : _dailygoals) goal->abort();
  _dailygoals.clear();
}

AchievementPtr AchievementService::getQuest(const std::string& id) const {
  auto it = _quests.find(id);
  return it == _quests.end() ? nullptr : it->second;
}

AchievementPtr AchievementService::getAchievement(const std::string& id) const {
  auto it = _achievements.find(id);
  return it == _achievements.end() ? nullptr : it->second;
}

void AchievementService::abortQuests() {
  for (const auto& id : _currentQuests) {
    // Only quests in a slot are aborted; waiting ones are just dropped. _quests is cleared last
    // because getQuest looks the ids up in it.
    if (auto quest = getQuest(id)) quest->abort();
  }
  _currentQuests.clear();
  _quests.clear();
}

void AchievementService::_setClaimedAchievement(const AchievementPtr& achievement) {
  // An achievement that isn't done yet changes nothing here, so its quest keeps the slot.
  if (!achievement || !achievement->isDone()) return;
  auto slot = std::find(_currentQuests.begin(), _currentQuests.end(), achievement->getId());
  if (slot != _currentQuests.end()) {
    // Taken before the erase, which makes the iterator invalid.
    _lastRemoval = static_cast<std::size_t>(slot - _currentQuests.begin());
    _currentQuests.erase(slot);
    // Registering comes before fillQuests, which consults _completedQuests to pass over finished
    // quests.
    _registerCompletedQuest(achievement);
    Events::instance().fire(EVENTS::CompletedQuest, Args{Value(achievement)});
    fillQuests();
  } else {
    _registerCompletedAchievement(achievement);
  }
  // Fired for quests as well. When the freed slot is refilled at once, the order is
  // CompletedQuest, NewQuest, CompletedAchievement.
  Events::instance().fire(EVENTS::CompletedAchievement, Args{Value(achievement)});
}

void AchievementService::handleEvent(const std::string& event, const Args& args) {
  for (const auto& [id, achievement] : _achievements) achievement->handleEvent(event, args);
  for (std::size_t i = 0; i < _dailygoals.size(); ++i) {
    // A claim may clear the goals; hold the goal while it handles the event.
    AchievementPtr goal = _dailygoals[i];
    goal->handleEvent(event, args);
  }
  // By position in the list as it stands after each quest.
  for (std::size_t p = 0; p < _currentQuests.size(); ++p) {
    auto it = _quests.find(_currentQuests[p]);
    if (it == _quests.end()) continue;
    // The copy keeps the quest alive even if handling the event empties _quests. A quest that
    // takes this one's place meanwhile gets its first event with the next call, since p moves on.
    AchievementPtr quest = it->second;
    quest->handleEvent(event, args);
  }
}

int AchievementService::getUnclaimedQuestsCount() const {
  int n = 0;
  // Looks at all configured quests, whether or not they hold a slot.
  for (const auto& [id, quest] : _quests) {
    if (quest->isClaimable() && !_completedQuests.count(id)) ++n;
  }
  return n;
}

int AchievementService::getUnclaimedAchievementsCount() const {
  int n = 0;
  for (const auto& [id, a] : _achievements) {
    if (a->isClaimable() && !_completedAchievements.count(id)) ++n;
  }
  return n;
}

void AchievementService::onGameLoaded() {
  for (const auto& [id, a] : _achievements) {
    // Achievements pass this to all their levels, quests in a slot to their current level only.
    for (const auto& level : a->getLevels()) level->onGameLoaded();
  }
  for (const auto& id : _currentQuests) {
    if (auto quest = getQuest(id)) {
      if (auto level = quest->getCurrentLevel()) level->onGameLoaded();
    }
  }
}

// Both branches have to give the same keys and shapes, because deserialize reads a single format.
// _completedAchievements isn't written: deserialize works it out again from isDone().
template <typename Record>
void AchievementService::setRecord(Record& out) {
  if constexpr (kWritten<Record>) {
    out.setTables("dailygoals", _dailygoals.size(),
                  [this](std::size_t i, SaveRecordWriter& entry) { setDailygoalRecord(entry, *_dailygoals[i]); });
  } else {
    Value dailygoals = Value::table();
    for (const auto& goal : _dailygoals) {
      Value entry = Value::table();
      setDailygoalRecord(entry, *goal);
      dailygoals.append(entry);
    }
    out.set("dailygoals", dailygoals);
  }
  setAchievementTable(out, "achievements", _achievements);
  setAchievementTable(out, "quests", _quests);
  if constexpr (kWritten<Record>) {
    // A list, since the order of the slots matters; completedQuests is a table of id to true, as
    // only membership counts there.
    out.setTexts("currentQuests", _currentQuests);
    out.setTable("completedQuests", [this](SaveRecordWriter& completed) {
      for (const auto& id : _completedQuests) completed.set(id, true);
    });
  } else {
    Value current = Value::table();
    for (const auto& id : _currentQuests) current.append(id);
    out.set("currentQuests", current);
    Value completed = Value::table();
    for (const auto& id : _completedQuests) completed.set(id, true);
    out.set("completedQuests", completed);
  }
}

Value AchievementService::serialize() {
  Value record = Value::table();
  setRecord(record);
  return record;
}

// On false nothing has been written yet, so the caller can still save the result of serialize()
// instead.
bool AchievementService::writeSaveRecord(SaveRecordWriter& out) {
  // A class made from this one may save more: it writes through its own serialize().
  if (typeid(*this) != typeid(AchievementService)) return false;
  setRecord(out);
  return true;
}

void AchievementService::deserialize(const Value& data, const Value& parent) {
  if (_ignoreDeserialization || !data.isTable()) return;
  // Completed quests are read first, because the quest loop below leaves out the ids found here.
  _completedQuests.clear();
  if (auto* t = data["completedQuests"].tablePtr()) {
    for (const auto& [id, flag] : t->entries()) {
      if (id.isString() && flag.truthy()) _completedQuests.insert(id.asString());
    }
  }
  if (auto* t = data["achievements"].tablePtr()) {
    for (const auto& [id, record] : t->entries()) {
      if (!id.isString()) continue;
      auto a = getAchievement(id.asString());
      if (!a) continue;
      a->deserialize(record, parent);
      if (a->isDone()) _completedAchievements.insert(id.asString());
      else _completedAchievements.erase(id.asString());
    }
  }
  const Value questData = _questData.isTable() ? _questData["achievements"] : Value();
  if (auto* t = data["quests"].tablePtr()) {
    for (const auto& [id, record] : t->entries()) {
      if (!id.isString() || _completedQuests.count(id.asString())) continue;
      auto q = getQuest(id.asString());
      if (!q || questData[id].isNil()) continue;
      q->deserialize(record, parent);
    }
  }
  _currentQuests.clear();
  if (auto* t = data["currentQuests"].tablePtr()) {
    for (std::size_t i = 1; i <= t->length(); ++i) {
      const Value id = t->get(Value(static_cast<double>(i)));
      if (!id.isString() || !getQuest(id.asString())) {
        slog->warn("The saved current quest", id.toString(), "is not a quest of the data in use; its slot is refilled");
        continue;
      }
      // A repeated id is dropped: a, b, a becomes a, b. Kept twice, the quest would fill two slots
      // and receive each event twice.
      if (std::find(_currentQuests.begin(), _currentQuests.end(), id.asString()) == _currentQuests.end())
        _currentQuests.push_back(id.asString());
    }
  }
  for (const auto& id : _currentQuests) {
    // getQuest can't give null here, as ids without a quest were left out above. Progress has been
    // read by now, so the level started is the one the save had reached.
    if (auto level = getQuest(id)->getCurrentLevel()) level->onStart();
  }
  // Comes after the loop above because fillQuests starts the quests it adds; the other way round
  // they would be started twice.
  fillQuests();
  Events::instance().fire(EVENTS::DeserializedAchievements, Args{data});
}

}  // namespace kelmora
