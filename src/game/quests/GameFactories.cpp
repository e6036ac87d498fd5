/*
 * Turns quest records into configured tasks, rewards and requirements. Each create method offers
 * the record to the framework factory it derives from; when that gives nothing, it looks the
 * record's kind up in its own table, calls the maker found there and configures the new object.
 * The tables are function-local statics, built on first use and shared by all factory instances,
 * and the register methods swap makers inside them. Tasks take one more step: a record with
 * tutorial settings gets its task wrapped before it is handed out.
 */
#include "game/quests/GameFactories.h"

#include "game/quests/requirements/GameRequirements.h"
#include "game/quests/tasks/ColonyTasks.h"
#include "game/quests/tasks/CountedTasks.h"
#include "game/quests/tasks/GuidanceTasks.h"
#include "game/quests/tasks/SpaceTasks.h"
#include "game/quests/tasks/TutorialTaskWrapper.h"
#include "game/quests/rewards/GameRewards.h"
#include "game/core/dailygoals/DailygoalTasks.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"

namespace korvane {

using kelmora::Value;

namespace {
// One plain function per type, so the tables can hold it as a maker. Every call builds a new
// object, so no two records share one.
template <typename T>
std::shared_ptr<T> makeKind() {
  return std::make_shared<T>();
}

// Replaces the maker of a row that already exists and never adds a row; an unknown id leaves the
// table as it was and gives false. The id must be equal character for character here, while the
// create methods compare through sameKindId. Registering the same id again overwrites the earlier
// maker.
template <typename Kinds, typename Maker>
bool registerIn(Kinds& kinds, const std::string& id, Maker make) {
  for (auto& k : kinds) {
    if (id == k.id) {
      k.make = std::move(make);
      return true;
    }
  }
  return false;
}
}  // namespace

std::vector<AchievementTaskFactory::Kind>& AchievementTaskFactory::TASKS() {
  // The lambda runs once, on the first call. Later calls return the same vector, which is why a
  // maker set through registerTask stays in force for the tasks created after it.
  static std::vector<Kind> kinds = [] {
    std::vector<Kind> list = {
        {ResourceProductionTask::ID, makeKind<ResourceProductionTask>},
        {NumItemsStockpiledTask::ID, makeKind<NumItemsStockpiledTask>},
        {ConfirmPopupTask::ID, makeKind<ConfirmPopupTask>},
        {SpeechPopupTask::ID, makeKind<SpeechPopupTask>},
        {TechUnlockTask::ID, makeKind<TechUnlockTask>},
        {WaitTask::ID, makeKind<WaitTask>},
        {SelectShipNameTask::ID, makeKind<SelectShipNameTask>},
        {FillShipSlotsTask::ID, makeKind<FillShipSlotsTask>},
        {ReachCampaignLevelTask::ID, makeKind<ReachCampaignLevelTask>},
        {StartCampaignMissionAchievementTask::ID, makeKind<StartCampaignMissionAchievementTask>},
        {ShipReachedHealthAchievementTask::ID, makeKind<ShipReachedHealthAchievementTask>},
        {WarpInEnemyAchievementTask::ID, makeKind<WarpInEnemyAchievementTask>},
        {UpgradeShipTask::ID, makeKind<UpgradeShipTask>},
        {EquipItemsTask::ID, makeKind<EquipItemsTask>},
        {WinInRowTask::ID, makeKind<WinInRowTask>},
        {WatchCutsceneTask::ID, makeKind<WatchCutsceneTask>},
        {PvpDailygoal::ID, makeKind<PvpDailygoal>},
        {MarketDailygoal::ID, makeKind<MarketDailygoal>},
        {ResourceProductionDailygoal::ID, makeKind<ResourceProductionDailygoal>},
        {PopulationDailygoal::ID, makeKind<PopulationDailygoal>},
    };
    // Each row of the counted kinds' table, once.
    for (const CountedKind& counted : countedKinds()) {
      // The row is captured by reference, not copied, so the counted kinds' table must stay alive
      // and in place as long as this one. The capture refers to the row itself and not to the loop
      // variable, so it outlasts the loop.
      list.push_back({counted.id, [&counted] { return std::make_shared<CountedKindTask>(counted); }});
    }
    return list;
  }();
  return kinds;
}

bool AchievementTaskFactory::registerTask(const std::string& id, Maker make) {
  return registerIn(TASKS(), id, std::move(make));
}

namespace {
// A record with tutorial settings gets its task wrapped in a tutorial step, sharing the record.
std::shared_ptr<TutorialTaskWrapper> tutorialStep(kelmora::AchievementTaskPtr task, const Value& record) {
  // Null means "no tutorial" and is no error: createTask then goes on with the bare task. The task
  // comes in by value, so the caller still holds its own pointer after a null.
  if (!record.isTable() || record["tutorial"].isNil()) return nullptr;
  auto step = std::make_shared<TutorialTaskWrapper>();
  step->initialize(std::move(task), record);
  return step;
}
}  // namespace

kelmora::AchievementTaskPtr AchievementTaskFactory::createTask(const Value& record) {
  if (auto task = kelmora::AchievementTaskFactory::createTask(record)) {
    // The framework's kinds come configured.
    if (auto step = tutorialStep(task, record)) return step;
    return task;
  }
  // From here on the framework did not know the record. The first row that matches wins, so the
  // table's order matters if two rows match the same id.
  kelmora::AchievementTaskPtr task;
  const std::string id = kelmora::recordKindId(record);
  for (const auto& kind : TASKS()) {
    // A record without a usable id stops the search at the first row and ends in the error below.
    if (id.empty()) break;
    // The maker is tested first because a row may have none, and calling an empty std::function
    // throws. Such a row is passed over as if its id were unknown.
    if (kind.make && kelmora::sameKindId(id, kind.id)) {
      task = kind.make();
      break;
    }
  }
  logger().debug("Created task:", task ? task->getClass().name : "none");
  if (!task) {
    // Only a table is indexed for its id; for any other record the message says "nil".
    logger().error("No such task with id", record.isTable() ? record["id"].toString() : std::string("nil"));
    return nullptr;
  }
  if (auto step = tutorialStep(task, record)) {
    // Unlike the framework's tasks above, the game's task is not configured yet. With a tutorial
    // the step receives initConfig in its place, so this method does not configure the inner task
    // itself.
    step->initConfig(record);
    return step;
  }
  task->initConfig(record);
  return task;
}

std::vector<AchievementRewardFactory::Kind>& AchievementRewardFactory::REWARDS() {
  static std::vector<Kind> kinds = {
      {ResourceReward::ID, makeKind<ResourceReward>},
      {TechReward::ID, makeKind<TechReward>},
      {MissionTechReward::ID, makeKind<MissionTechReward>},
      {TurboMineReward::ID, makeKind<TurboMineReward>},
      {ResidenceFoodFillReward::ID, makeKind<ResidenceFoodFillReward>},
      {EfficiencyBoostReward::ID, makeKind<EfficiencyBoostReward>},
      {CreditsReward::ID, makeKind<CreditsReward>},
      {ItemBoxReward::ID, makeKind<ItemBoxReward>},
  };
  return kinds;
}

bool AchievementRewardFactory::registerReward(const std::string& id, Maker make) {
  return registerIn(REWARDS(), id, std::move(make));
}

// Serves both record forms of createReward, which configures the result afterwards with a
// different part of the record for each form.
kelmora::AchievementRewardPtr AchievementRewardFactory::make(const std::string& id) {
  for (const auto& kind : REWARDS()) {
    if (kind.make && kelmora::sameKindId(id, kind.id)) return kind.make();
  }
  return nullptr;
}

kelmora::AchievementRewardPtr AchievementRewardFactory::createReward(const Value& record) {
  if (record.isNil()) {
    logger().debug("No reward in achievement level config!");
    return nullptr;
  }
  // The framework goes first, so a record it understands never reaches the game's kinds, even in
  // the map form.
  if (auto reward = kelmora::AchievementRewardFactory::createReward(record)) return reward;
  if (!record.isTable()) return nullptr;
  if (record["id"].isNil()) {
    // The map form: kind id -> that kind's value, always a group.
    std::vector<kelmora::AchievementRewardPtr> members;
    // An entry whose key is no text or names no kind is reported and skipped, and the others still
    // count: two known kinds and one unknown key give a group of two. A single known entry still
    // gives a group of one, and an empty table an empty group, not null.
    for (const auto& [key, value] : record.tablePtr()->entries()) {
      auto reward = key.isString() ? make(key.asString()) : nullptr;
      if (!KEL_ASSERT(reward, "No reward kind " + key.toString())) continue;
      reward->initConfig(value);
      members.push_back(std::move(reward));
    }
    return std::make_shared<kelmora::GroupAchievementReward>(std::move(members));
  }
  // The single form: `id` names the kind and only the value under `rewards` configures it, not the
  // whole record. An unknown id gives null with no more than the debug line.
  auto reward = record["id"].isString() ? make(record["id"].asString()) : nullptr;
  logger().debug("Created reward:", reward ? reward->getClass().name : "none");
  if (reward) reward->initConfig(record["rewards"]);
  return reward;
}

std::vector<AchievementRequirementFactory::Kind>& AchievementRequirementFactory::REQUIREMENTS() {
  static std::vector<Kind> kinds = {
      {MapObjectsDiscoveredRequirement::ID, makeKind<MapObjectsDiscoveredRequirement>},
      {NumBuildingsConstructedRequirement::ID, makeKind<NumBuildingsConstructedRequirement>},
      {HaveBuildingRequirement::ID, makeKind<HaveBuildingRequirement>},
      {TechRequirement::ID, makeKind<TechRequirement>},
      {TechForBuildingRequirement::ID, makeKind<TechForBuildingRequirement>},
      {MissionTechRequirement::ID, makeKind<MissionTechRequirement>},
      {NumItemsProducedRequirement::ID, makeKind<NumItemsProducedRequirement>},
      {NumItemsStockpiledRequirement::ID, makeKind<NumItemsStockpiledRequirement>},
  };
  return kinds;
}

bool AchievementRequirementFactory::registerRequirement(const std::string& id, Maker make) {
  return registerIn(REQUIREMENTS(), id, std::move(make));
}

// Null means no requirement could be made, either because the record is nil or because neither
// factory knows its kind. The second case is not logged, unlike an unknown task.
kelmora::AchievementRequirementPtr AchievementRequirementFactory::createRequirement(const Value& record) {
  if (record.isNil()) return nullptr;
  if (auto r = kelmora::AchievementRequirementFactory::createRequirement(record)) return r;
  kelmora::AchievementRequirementPtr requirement;
  const std::string id = kelmora::recordKindId(record);
  for (const auto& kind : REQUIREMENTS()) {
    if (id.empty()) break;
    if (kind.make && kelmora::sameKindId(id, kind.id)) {
      requirement = kind.make();
      break;
    }
  }
  if (!requirement) return nullptr;
  logger().debug("created requirement", requirement->getClass().name);
  // The whole record is passed on, since the requirement kinds read their lists, target and type
  // from its top level.
  requirement->initConfig(record);
  return requirement;
}

}  // namespace korvane
