#pragma once
// The quest task kinds that watch the player's ship and station, the campaign and PvP battles.

#include <algorithm>
#include <string>

#include "game/quests/tasks/ColonyTasks.h"

namespace korvane {

// A PvP win streak: a defeat, or an attack that never reported its result, ends it.
class WinInRowTask : public CountedTask {
  KEL_CLASS(WinInRowTask, "korvane.achievements.tasks.WinInRowTask", CountedTask)
 public:
  static constexpr const char* ID = "win_in_row";
  static constexpr const char* BATTLE_STARTED = "battleStarted";
  static constexpr const char* BATTLE_FINISHED = "battleFinished";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  bool _inBattle = false;
};

// PvP attacks the server confirmed, whatever their outcome.
class PvpBattlesTask : public CountedTask {
  KEL_CLASS(PvpBattlesTask, "korvane.achievements.tasks.PvpBattlesTask", CountedTask)
 public:
  static constexpr const char* ID = "pvp_battle";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
};

// Enemy ships and stations destroyed in live battles.
class DestroyShipTask : public CountedTask {
  KEL_CLASS(DestroyShipTask, "korvane.achievements.tasks.DestroyShipTask", CountedTask)
 public:
  static constexpr const char* ID = "ships_destroyed";
  static constexpr const char* SHIP_DESTROYED = "ship_destroyed";
  static constexpr const char* STATION_DESTROYED = "space_station_destroyed";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
};

// Campaign missions whose best result has at least the stars asked for.
class CampaignStarsTask : public CountedTask {
  KEL_CLASS(CampaignStarsTask, "korvane.achievements.tasks.CampaignStarsTask", CountedTask)
 public:
  static constexpr const char* ID = "campaign_stars";
  static constexpr const char* MISSION_OVER = "mission_over";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override { recount(); }
  void onGameLoaded() override { recount(); }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  void recount();
  double _stars = 1;
};

// A flag set once, saved as {completed}.
class FlagTask : public kelmora::AchievementTask {
  KEL_CLASS(FlagTask, "korvane.achievements.tasks.FlagTask", kelmora::AchievementTask)
 public:
  bool isDone() const override { return _completed; }
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 protected:
  virtual const char* savedKey() const { return "completed"; }
  bool _completed = false;
};

// Parts of one quality on the player ship; done for good once there were enough.
class EquipItemsTask : public FlagTask {
  KEL_CLASS(EquipItemsTask, "korvane.achievements.tasks.EquipItemsTask", FlagTask)
 public:
  static constexpr const char* ID = "equip_items";
  static constexpr const char* ATTACHED_PART = "attached_ship_part";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override { recount(); }
  void onGameLoaded() override { recount(); }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  Progress getProgress() const override { return {std::min(_n, _count), _count}; }

 private:
  void recount();
  double _count = 1;
  double _n = 0;
  std::string _quality;
};

// An upgrade of the ship or station that produces exactly the ship id asked for.
class UpgradeShipTask : public FlagTask {
  KEL_CLASS(UpgradeShipTask, "korvane.achievements.tasks.UpgradeShipTask", FlagTask)
 public:
  static constexpr const char* ID = "upgrade_ship";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  Progress getProgress() const override;

 private:
  kelmora::Value _upgradeTo;
  kelmora::Value _levelWanted;
  kelmora::Value _type;
};

// Every listed slot of the player ship holds a part, seen when the next part is dropped.
class FillShipSlotsTask : public FlagTask {
  KEL_CLASS(FillShipSlotsTask, "korvane.achievements.tasks.FillShipSlotsTask", FlagTask)
 public:
  static constexpr const char* ID = "fill_ship_slots";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  kelmora::Value _slots = kelmora::Value::table();
};

// Asks the player to name the ship; done once a name is accepted.
class SelectShipNameTask : public FlagTask {
  KEL_CLASS(SelectShipNameTask, "korvane.achievements.tasks.SelectShipNameTask", FlagTask)
 public:
  static constexpr const char* ID = "select_ship_name";
  static constexpr const char* NAME_APPLIED = "name_applied";
  void onStart() override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
};

// A hit that brings any ship but the player's own main ship down to a share of its health.
class ShipReachedHealthAchievementTask : public FlagTask {
  KEL_CLASS(ShipReachedHealthAchievementTask, "korvane.achievements.tasks.ShipReachedHealthAchievementTask", FlagTask)
 public:
  static constexpr const char* ID = "ship_reached_health";
  static constexpr const char* TOOK_DAMAGE = "ship_took_damage";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  bool isDone() const override { return _completed || _skip; }
  Progress getProgress() const override { return {_completed ? 1.0 : 0.0, 1}; }
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 protected:
  const char* savedKey() const override { return "started"; }

 private:
  double _healthLevel = 0;
};

// Warps an enemy ship into the running space battle when it starts.
class WarpInEnemyAchievementTask : public FlagTask {
  KEL_CLASS(WarpInEnemyAchievementTask, "korvane.achievements.tasks.WarpInEnemyAchievementTask", FlagTask)
 public:
  static constexpr const char* ID = "warp_in_enemy";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override;
  bool isDone() const override { return _completed || _skip; }
  Progress getProgress() const override { return {_completed ? 1.0 : 0.0, 1}; }
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 protected:
  const char* savedKey() const override { return "is_done"; }

 private:
  kelmora::Value _entry;
};

// A campaign mission of at least the level won while the task listens.
class ReachCampaignLevelTask : public FlagTask {
  KEL_CLASS(ReachCampaignLevelTask, "korvane.achievements.tasks.ReachCampaignLevelTask", FlagTask)
 public:
  static constexpr const char* ID = "reach_campaign_level";
  static constexpr const char* FINISHED_MISSION = "finished_mission";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  Progress getProgress() const override { return {_completed ? 1.0 : 0.0, 1}; }

 protected:
  const char* savedKey() const override { return "reached_level"; }

 private:
  double _level = 0;
};

// The campaign mission of exactly the level started while the task listens.
class StartCampaignMissionAchievementTask : public FlagTask {
  KEL_CLASS(StartCampaignMissionAchievementTask, "korvane.achievements.tasks.StartCampaignMissionAchievementTask", FlagTask)
 public:
  static constexpr const char* ID = "start_campaign_mission";
  static constexpr const char* STARTED_MISSION = "started_mission";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  Progress getProgress() const override { return {_completed ? 1.0 : 0.0, 1}; }

 protected:
  const char* savedKey() const override { return "started"; }

 private:
  double _missionLevel = 0;
};

}  // namespace korvane
