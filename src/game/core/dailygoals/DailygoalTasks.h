#pragma once
// The task kinds of the daily goals. Each counts its events only once the player has opened the
// day's list (the controller's seen flag), tells the controller after every counted event so the
// badge is right, and carries the collectables pack its goal pays.

#include <string>

#include "kelmora/achievements/AchievementTask.h"

namespace korvane {

class DailygoalsController;

class DailygoalTask : public kelmora::AchievementTask {
  KEL_CLASS(DailygoalTask, "korvane.achievements.tasks.DailygoalTask", kelmora::AchievementTask)
 public:
  void setReward(std::string pack) { _reward = std::move(pack); }
  const std::string& getReward() const { return _reward; }

 protected:
  // The game's controller, while the player has seen this set of goals.
  static DailygoalsController* seenController();
  std::string _reward;
};

// A counter against a target: progress {min(n, target), target}, saved as
// {reward, count, currentCount}.
class CountingDailygoal : public DailygoalTask {
  KEL_CLASS(CountingDailygoal, "korvane.achievements.tasks.CountingDailygoal", DailygoalTask)
 public:
  void initConfig(const kelmora::Value& cfg) override;
  void setCount(double count) { _count = count; }
  double getCount() const { return _count; }
  double getCurrentCount() const { return _currentCount; }
  Progress getProgress() const override;
  bool isDone() const override { return _currentCount >= _count; }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 protected:
  // What the event adds; 0 when it does not count.
  virtual double counted(const std::string& event, const kelmora::Args& args) const = 0;
  double _count = 1;
  double _currentCount = 0;
};

class MarketDailygoal : public CountingDailygoal {
  KEL_CLASS(MarketDailygoal, "korvane.achievements.tasks.MarketDailygoal", CountingDailygoal)
 public:
  static constexpr const char* ID = "market_dailygoal";

 protected:
  double counted(const std::string& event, const kelmora::Args& args) const override;
};

class PvpDailygoal : public CountingDailygoal {
  KEL_CLASS(PvpDailygoal, "korvane.achievements.tasks.PvpDailygoal", CountingDailygoal)
 public:
  static constexpr const char* ID = "victory_battle_dailygoal";
  static constexpr const char* WIN_EVENT = "pvp_win_battle";

 protected:
  double counted(const std::string& event, const kelmora::Args& args) const override;
};

// Population gains in full; falls are ignored.
class PopulationDailygoal : public CountingDailygoal {
  KEL_CLASS(PopulationDailygoal, "korvane.achievements.tasks.PopulationDailygoal", CountingDailygoal)
 public:
  static constexpr const char* ID = "population_dailygoal";

 protected:
  double counted(const std::string& event, const kelmora::Args& args) const override;
};

// One count per item made: under "any" in any mode, else under its type when it is wanted.
class ResourceProductionDailygoal : public DailygoalTask {
  KEL_CLASS(ResourceProductionDailygoal, "korvane.achievements.tasks.ResourceProductionDailygoal", DailygoalTask)
 public:
  static constexpr const char* ID = "resource_production_dailygoal";
  void initConfig(const kelmora::Value& cfg) override;
  void setItem(const std::string& item, double total);
  void setTotalRequired(double total) { _totalRequired = total; }
  void setAny(bool any) { _any = any; }
  bool isAny() const { return _any; }
  const kelmora::Value& getResources() const { return _resources; }
  // {sum of the produced counts, total required}, not capped.
  Progress getProgress() const override;
  bool isDone() const override;
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  kelmora::Value _resources = kelmora::Value::table();
  kelmora::Value _produced = kelmora::Value::table();
  double _totalRequired = 0;
  bool _any = false;
};

}  // namespace korvane
