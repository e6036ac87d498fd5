#pragma once
// The quest task kinds that watch the colony and are not rows of the counted kinds' table
// (CountedTasks.h): production tallies, the stock, and a tech granted at the start.

#include <string>
#include <vector>

#include "kelmora/achievements/AchievementTask.h"

namespace korvane {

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
  kelmora::Value serialize() override { return kelmora::Value::table(); }

 private:
  void recompute() const;
  double _numItems = 0;
  bool _hasItems = false;
  std::vector<std::string> _items;
  std::string _type = TYPES::Each;
  mutable Progress _pair{0, 1};
};

// Grants its tech when started.
class TechUnlockTask : public kelmora::AchievementTask {
  KEL_CLASS(TechUnlockTask, "korvane.achievements.tasks.TechUnlockTask", kelmora::AchievementTask)
 public:
  static constexpr const char* ID = "unlock_tech";
  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override;
  bool isDone() const override { return _complete; }
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  std::string _tech;
  bool _complete = false;
};

}  // namespace korvane
