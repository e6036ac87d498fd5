#pragma once
// What the player gets for claiming a level. Rewards hold only their configuration and are not
// saved; the level claims its reward once.

#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class AchievementReward : public Object {
  KEL_CLASS(AchievementReward, "kelmora.achievements.AchievementReward", Object)
 public:
  // The kind's value: the record's `rewards` entry, or its value in the map form.
  virtual void initConfig(const Value& /*value*/) {}
  // What the reward gives, for the screens that show it.
  virtual Value getRewards() const { return Value(); }
  // Credits given beside what the reward is about (a tech's unlock pays some); 0 for most.
  virtual double getCredits() const { return 0; }
  virtual void claim() {}
};
using AchievementRewardPtr = std::shared_ptr<AchievementReward>;

class GroupAchievementReward : public AchievementReward {
  KEL_CLASS(GroupAchievementReward, "kelmora.achievements.GroupAchievementReward", AchievementReward)
 public:
  static constexpr const char* ID = "group";
  explicit GroupAchievementReward(std::vector<AchievementRewardPtr> rewards = {}) : _rewards(std::move(rewards)) {}
  // Each entry of the record's `rewards` list through the service's reward factory.
  void initConfig(const Value& record) override;
  // The members, as a list of objects.
  Value getRewards() const override;
  const std::vector<AchievementRewardPtr>& getMembers() const { return _rewards; }
  void claim() override {
    for (const auto& r : _rewards) r->claim();
  }

 private:
  std::vector<AchievementRewardPtr> _rewards;
};

}  // namespace kelmora
