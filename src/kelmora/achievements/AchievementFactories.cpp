/*
 * Turns configuration records into tasks, rewards and requirements: the record's `id` picks the
 * class, and the new object then reads the rest of the record through its initConfig. A record
 * that names no kind known here gives null, which leaves a derived factory free to try its own
 * kinds. Groups build their members through the factories held by AchievementService, not through
 * the factory that made the group, so nested records follow whatever factory the service holds.
 * Null members are dropped on the way in, so the loops over members dereference without a test.
 */
#include "kelmora/achievements/AchievementFactories.h"

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/achievements/tasks/FrameworkTasks.h"
#include "kelmora/foundation/log/Logging.h"

namespace kelmora {

namespace {
// Kind ids are ASCII: folded in place, not through the C library's locale-aware call per letter.
constexpr unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }
}  // namespace

bool sameKindId(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range in the loop; "group" and "groups" already part here.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, by adding 32: 'G' (71) becomes 'g' (103). Other bytes, such as those
    // of UTF-8 letters, must match exactly.
    if (asciiLower(static_cast<unsigned char>(a[i])) != asciiLower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool recordIdIs(const Value& record, std::string_view id) {
  const Value v = record["id"];
  return v.isString() && sameKindId(v.asString(), id);
}

std::string recordKindId(const Value& record) {
  if (!record.isTable()) return {};
  return record["id"].asString();
}

Logger& AchievementTaskFactory::logger() {
  static LoggerHandle log("kelmora.achievements.AchievementTaskFactory");
  return *log;
}
Logger& AchievementRewardFactory::logger() {
  static LoggerHandle log("kelmora.achievements.AchievementRewardFactory");
  return *log;
}
Logger& AchievementRequirementFactory::logger() {
  static LoggerHandle log("kelmora.achievements.AchievementRequirementFactory");
  return *log;
}

AchievementTaskPtr AchievementTaskFactory::createTask(const Value& record) {
  AchievementTaskPtr task;
  // An empty id (no record, no text id) matches no kind: no kind id is empty.
  const std::string kind = recordKindId(record);
  // The empty branch leaves task null, so a record without a kind is logged as "none" and returned
  // as null, just like one of an unknown kind.
  if (kind.empty()) {
  } else if (sameKindId(kind, GroupAchievementTask::ID)) {
    task = std::make_shared<GroupAchievementTask>();
  } else if (sameKindId(kind, SequenceAchievementTask::ID)) {
    task = std::make_shared<SequenceAchievementTask>();
  } else if (sameKindId(kind, TouchElementAchievementTask::ID)) {
    task = std::make_shared<TouchElementAchievementTask>();
  } else if (sameKindId(kind, DummyAchievementTask::ID)) {
    task = std::make_shared<DummyAchievementTask>();
  } else if (sameKindId(kind, WaitForEventAchievementTask::ID)) {
    task = std::make_shared<WaitForEventAchievementTask>();
  }
  logger().debug("Created task:", task ? task->getClass().name : "none");
  if (task) task->initConfig(record);
  return task;
}

AchievementRewardPtr AchievementRewardFactory::createReward(const Value& record) {
  if (!record.isTable() || !record["id"].isString()) return nullptr;
  // The group is the one reward kind handled here; another id gives null without a log line.
  if (!recordIdIs(record, GroupAchievementReward::ID)) return nullptr;
  auto group = std::make_shared<GroupAchievementReward>();
  group->initConfig(record);
  return group;
}

AchievementRequirementPtr AchievementRequirementFactory::createRequirement(const Value& record) {
  if (!record.isTable()) return nullptr;
  AchievementRequirementPtr requirement;
  const std::string kind = recordKindId(record);
  if (kind.empty()) {
  } else if (sameKindId(kind, CompletedQuestsAchievementRequirement::ID)) {
    requirement = std::make_shared<CompletedQuestsAchievementRequirement>();
  } else if (sameKindId(kind, GroupAchievementRequirement::ID)) {
    requirement = std::make_shared<GroupAchievementRequirement>();
  }
  if (!requirement) return nullptr;
  logger().debug("created requirement", requirement->getClass().name);
  requirement->initConfig(record);
  return requirement;
}

// --- framework rewards and requirements ------------------------------------------------------

void GroupAchievementReward::initConfig(const Value& record) {
  const Value list = record["rewards"];
  if (!list.isTable()) return;
  auto& factory = *AchievementService::instance().getRewardFactory();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    // Lists count from 1. Of three entries whose second gives no reward, the first and third are
    // kept, in that order.
    if (auto reward = factory.createReward(list[static_cast<int>(i)])) _rewards.push_back(std::move(reward));
  }
}

Value GroupAchievementReward::getRewards() const {
  // A fresh table for each call, so a caller that adds to it leaves _rewards as it was.
  Value list = Value::table();
  for (const auto& r : _rewards) list.append(Value(r));
  return list;
}

void CompletedQuestsAchievementRequirement::initConfig(const Value& record) {
  const Value list = record["quests"];
  // Without a list _quests stays empty, and the requirement then counts as met.
  if (!list.isTable()) return;
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value id = list[static_cast<int>(i)];
    if (id.isString()) _quests.push_back(id.asString());
  }
}

bool CompletedQuestsAchievementRequirement::meetsRequirements() const {
  const auto& service = AchievementService::instance();
  for (const auto& id : _quests) {
    // Asked of the service at each test and not remembered; the first quest still open settles the
    // answer.
    if (!service.isQuestCompleted(id)) return false;
  }
  return true;
}

void GroupAchievementRequirement::initConfig(const Value& record) {
  const Value list = record["requirements"];
  if (!list.isTable()) return;
  auto& factory = *AchievementService::instance().getRequirementFactory();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    // An entry that gives no requirement is left out: of three entries with one unknown id, two
    // remain to be met.
    if (auto r = factory.createRequirement(list[static_cast<int>(i)])) _requirements.push_back(std::move(r));
  }
}

bool GroupAchievementRequirement::meetsRequirements() const {
  for (const auto& r : _requirements) {
    if (!r->meetsRequirements()) return false;
  }
  return true;
}

}  // namespace kelmora
