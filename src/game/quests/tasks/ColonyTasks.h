/*
 * Declares quest tasks as small classes over one event interface. CountedTask holds the number,
 * the target and the saved record, so a kind derived from it mainly adds an initConfig that fills
 * them and a handleEvent that moves _n. Reader kinds also override onStart and onGameLoaded, so
 * that a number brought back from a save gives way to a fresh one. Kinds that need more than a
 * single number, or just a flag, derive from AchievementTask directly and keep their own state.
 * initConfig comes first in a task's life, as the other methods work with what it stored.
 */
#pragma once
// The quest task kinds that watch the colony. Counter kinds add up the events that reach them
// from 0 (or their saved value); reader kinds compute their value from the colony as it stands
// when started, when the game has loaded and on the events that can change it.

#include <optional>
#include <string>
#include <vector>

#include "kelmora/achievements/AchievementTask.h"

namespace korvane {

// A number against a target: progress {min(n, target), target}, done at n >= target, saved as
// {<key> = n}.
class CountedTask : public kelmora::AchievementTask {
  KEL_CLASS(CountedTask, "korvane.achievements.tasks.CountedTask", kelmora::AchievementTask)
 public:
  Progress getProgress() const override;
  // Compares the raw count with >=, since one event can add several and pass the target: 4 of 5
  // plus a road of 3 cells is 7, which getProgress shows as 5.
  bool isDone() const override { return _n >= _target; }
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  double getCount() const { return _n; }

  // The ids a record names to count: without any, every id counts.
  struct IdFilter {
    // Tells a filter that is off from one that is on with no ids: ids is empty in both, but the
    // first admits everything and the second nothing.
    bool listed = false;
    std::vector<std::string> ids;
    // A list of ids; an empty one admits every id when `emptyAdmitsAll`, else none.
    void readList(const kelmora::Value& list, bool emptyAdmitsAll = false);
    // One id as text.
    void readOne(const kelmora::Value& id);
    bool admits(const std::string& id) const;
  };

 protected:
  // The saved record's key.
  virtual const char* savedKey() const { return "count"; }
  // Reads the target from `key` (or keeps `fallback`) and starts the counter at 0.
  void readTarget(const kelmora::Value& cfg, const char* key, double fallback = 1);
  double _n = 0;
  double _target = 1;
};

// Counts builds as they are heard and has no onStart or onGameLoaded of its own, so the saved
// count is its only memory of earlier builds.
class BuildingAchievementTask : public CountedTask {
  KEL_CLASS(BuildingAchievementTask, "korvane.achievements.tasks.BuildingAchievementTask", CountedTask)
 public:
  static constexpr const char* ID = "building";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  std::vector<std::string> _buildings;
};

class HaveBuildingAchievementTask : public CountedTask {
  KEL_CLASS(HaveBuildingAchievementTask, "korvane.achievements.tasks.HaveBuildingAchievementTask", CountedTask)
 public:
  static constexpr const char* ID = "have_building";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override { recount(); }
  // Replaces the number that deserialize restored, provided the ledger is there.
  void onGameLoaded() override { recount(); }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  void recount();
  std::vector<std::string> _buildings;
};

class DestroyBuildingAchievementTask : public CountedTask {
  KEL_CLASS(DestroyBuildingAchievementTask, "korvane.achievements.tasks.DestroyBuildingAchievementTask", CountedTask)
 public:
  static constexpr const char* ID = "destroy_building";
  // handleEvent compares this as text, so whoever sends the event must use the same spelling.
  static constexpr const char* DESTROY_EVENT = "destroyed_building";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
};

// Keeps a tally per good, which a single _n cannot hold, and so has its own progress and saving.
class ResourceProductionTask : public kelmora::AchievementTask {
  KEL_CLASS(ResourceProductionTask, "korvane.achievements.tasks.ResourceProductionTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "resource_production";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  Progress getProgress() const override;
  bool isDone() const override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  kelmora::Value _resources = kelmora::Value::table();
  bool _any = false;
  // Tallies by good, or one tally under "any". Saved and restored, unlike _resources and _any,
  // which come from the configuration.
  kelmora::Value _produced = kelmora::Value::table();
};

class NumItemsStockpiledTask : public kelmora::AchievementTask {
  KEL_CLASS(NumItemsStockpiledTask, "korvane.achievements.tasks.NumItemsStockpiledTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "num_items_stockpiled";
  struct TYPES {
    static constexpr const char* Each = "each";
    static constexpr const char* LessEach = "less_each";
    static constexpr const char* Sum = "sum";
  };
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override { recompute(); }
  void onGameLoaded() override { recompute(); }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  // Recomputes from the stock, as the progress display asks for it.
  Progress getProgress() const override;
  // The last computed pair.
  bool isDone() const override { return _pair.first >= _pair.second; }
  // Nothing is saved, because onGameLoaded works the pair out again from the stock.
  kelmora::Value serialize() override { return kelmora::Value::table(); }

 private:
  // const because getProgress calls it; that is why _pair is mutable.
  void recompute() const;
  double _numItems = 0;
  // Separates a missing list, which measures the whole stock, from an empty one, which measures no
  // items.
  bool _hasItems = false;
  std::vector<std::string> _items;
  std::string _type = TYPES::Each;
  mutable Progress _pair{0, 1};
};

// The count is taken anew from the ledger, so a death can lower it and a task that was done can
// read as not done.
class PeepsAchievementTask : public CountedTask {
  KEL_CLASS(PeepsAchievementTask, "korvane.achievements.tasks.PeepsAchievementTask", CountedTask)
 public:
  static constexpr const char* ID = "have_peeps";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override { recount(); }
  void onGameLoaded() override { recount(); }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  void recount();
  std::vector<std::string> _peeps;
};

class BuildRoadTask : public CountedTask {
  KEL_CLASS(BuildRoadTask, "korvane.achievements.tasks.BuildRoadTask", CountedTask)
 public:
  static constexpr const char* ID = "build_roads";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 protected:
  // Both saving and loading go through this key, so changing the text would make the count in
  // existing saves read as 0.
  const char* savedKey() const override { return "roadsBuilt"; }

 private:
  IdFilter _roadType;
};

class LaunchExpeditionTask : public CountedTask {
  KEL_CLASS(LaunchExpeditionTask, "korvane.achievements.tasks.LaunchExpeditionTask", CountedTask)
 public:
  static constexpr const char* ID = "launch_expedition";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 protected:
  const char* savedKey() const override { return "launches"; }

 private:
  IdFilter _difficulties;
};

class DefeatAlienHiveTask : public CountedTask {
  KEL_CLASS(DefeatAlienHiveTask, "korvane.achievements.tasks.DefeatAlienHiveTask", CountedTask)
 public:
  static constexpr const char* ID = "defeat_hive";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 protected:
  const char* savedKey() const override { return "defeats"; }

 private:
  IdFilter _hives;
};

// Reads the ground battles' all-time total of killed aliens.
class AliensKilledTask : public CountedTask {
  KEL_CLASS(AliensKilledTask, "korvane.achievements.tasks.AliensKilledTask", CountedTask)
 public:
  static constexpr const char* ID = "aliens_killed";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override { read(0); }
  void onGameLoaded() override { read(0); }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  // notYetCounted is 1 when called for a death just heard, and 0 on start and load, when no death
  // is waiting to be added.
  void read(int notYetCounted);
};

class PvpWinTask : public CountedTask {
  KEL_CLASS(PvpWinTask, "korvane.achievements.tasks.PvpWinTask", CountedTask)
 public:
  static constexpr const char* ID = "victory_battle";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
};

class ItemBoxOpenedTask : public CountedTask {
  KEL_CLASS(ItemBoxOpenedTask, "korvane.achievements.tasks.ItemBoxOpenedTask", CountedTask)
 public:
  static constexpr const char* ID = "box_opened";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

 private:
  IdFilter _types;
};

// Overrides saving because it also stores its target, which CountedTask's record leaves out.
class OpenCollectablesPackTask : public CountedTask {
  KEL_CLASS(OpenCollectablesPackTask, "korvane.achievements.tasks.OpenCollectablesPackTask", CountedTask)
 public:
  static constexpr const char* ID = "open_collectables_pack";
  void initConfig(const kelmora::Value& cfg) override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
};

// Grants its tech when started.
class TechUnlockTask : public kelmora::AchievementTask {
  KEL_CLASS(TechUnlockTask, "korvane.achievements.tasks.TechUnlockTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "unlock_tech";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override;
  // Depends on the flag alone: the tech tree is not asked, so the flag has to be saved.
  bool isDone() const override { return _complete; }
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  std::string _tech;
  bool _complete = false;
};

}  // namespace korvane
