#pragma once
// The daily goals: a fresh set each local day, drawn from the configured templates with targets
// worked out from the colony's recent state, a random pack for each goal and a main reward for
// finishing them all. Every colony load builds a new controller from the colony record's
// "dailygoals"; the quest service holds and saves the goals themselves.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/Updatable.h"
#include "kelmora/achievements/Achievement.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class DailygoalsController : public kelmora::Object, public Updatable {
  KEL_CLASS(DailygoalsController, "korvane.dailygoals.DailygoalsController", kelmora::Object)
 public:
  // Collectables pack ids: a goal pays one of `normal`, the whole set one of `final`.
  struct REWARDS {
    static const std::vector<std::string>& normal();
    static const std::vector<std::string>& final();
  };
  struct EVENTS {
    static constexpr const char* SAW_DAILY_GOALS = "saw_daily_goals";
  };
  // The target rule of a task kind: sets the goal's target and description from the rule's
  // settings.
  using Rule = std::function<void(kelmora::Achievement& goal, const kelmora::Value& settings)>;
  static const std::map<std::string, Rule>& RULES();

  void initialize();
  void update(double /*dt*/) override { checkDailygoals(); }
  // A new set once the game time is at or past the end of the current one.
  void checkDailygoals();
  // The goal of the template, in the quest service's daily goals; none without a template record
  // (a saved goal whose template is no longer configured is dropped at load).
  kelmora::AchievementPtr createGoal(const std::string& templateId, const kelmora::Value& record);

  const std::string& getMainReward() const { return _mainReward; }
  bool isMainRewardClaimed() const { return _claimedMainReward; }
  void setClaimedMainReward(bool flag) { _claimedMainReward = flag; }
  int getUnseenDailygoalsCount() const { return _unseenCount; }
  // Recounts the goals waiting to be claimed and refreshes the badge.
  void reportEvent();
  bool hasSeenDailygoals() const { return _seen; }
  void setSeenDailygoals() { _seen = true; }
  double getEndTime() const { return _endTime; }

  kelmora::Value serialize() const;
  void deserialize(const kelmora::Value& record);

  // The first moment of the next local day after `time` (game seconds) at the time-zone offset.
  static double nextLocalMidnight(double time, double timezoneOffset);

 private:
  void makeSet();

  int _unseenCount = 0;
  std::string _mainReward;
  bool _claimedMainReward = false;
  bool _seen = false;
  double _endTime = 0;
};

}  // namespace korvane
