/*
 * Carries a quest's reward from its configuration to the moment it is granted. Each class has the
 * same three steps: initConfig takes the configured Value, getRewards reports the reward as a
 * Value, and claim is separate, so a reward can be shown without being claimed. The initConfig
 * bodies written here check the type first and fall back to 0, an empty text or an empty table.
 * Call initConfig before the other two, since until then the fields hold only their defaults.
 */
#pragma once
// The game's reward kinds: credits, techs, mission techs, goods, a collectables pack shown in the
// chest window, and efficiency boosts for buildings of the listed ids.

#include <string>
#include <vector>

#include "kelmora/achievements/AchievementReward.h"

namespace korvane {

class CreditsReward : public kelmora::AchievementReward {
  KEL_CLASS(CreditsReward, "korvane.achievements.rewards.CreditsReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "credits";
  // explicit keeps a bare number from turning into a reward by accident; the default of 0 lets the
  // class be built without arguments and configured later.
  explicit CreditsReward(double credits = 0) : _credits(credits) {}
  // Any value that is not a number sets 0, which also replaces an amount passed to the
  // constructor.
  void initConfig(const kelmora::Value& value) override { _credits = value.isNumber() ? value.asNumber() : 0; }
  kelmora::Value getRewards() const override { return _credits; }
  void claim() override;

 private:
  double _credits;
};

class TechReward : public kelmora::AchievementReward {
  KEL_CLASS(TechReward, "korvane.achievements.rewards.TechReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "tech";
  // A list of tech ids, or a record with `tech` (the list) and `credits` (1 by default).
  void initConfig(const kelmora::Value& value) override;
  kelmora::Value getRewards() const override;
  // Of the kinds here only this one overrides getCredits; CreditsReward reports its amount through
  // getRewards.
  double getCredits() const override { return _credits; }
  void claim() override;

 private:
  std::vector<std::string> _techs;
  double _credits = 1;
};

class MissionTechReward : public kelmora::AchievementReward {
  KEL_CLASS(MissionTechReward, "korvane.achievements.rewards.MissionTechReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "mission_tech";
  void initConfig(const kelmora::Value& value) override;
  kelmora::Value getRewards() const override;
  void claim() override;

 private:
  std::vector<std::string> _techs;
};

class ResourceReward : public kelmora::AchievementReward {
  KEL_CLASS(ResourceReward, "korvane.achievements.rewards.ResourceReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "resource";
  // Item type id -> amount.
  void initConfig(const kelmora::Value& value) override;
  kelmora::Value getRewards() const override { return _materials; }
  void claim() override;

 private:
  // Starts as an empty table rather than nil, so getRewards gives a table even before initConfig
  // has run.
  kelmora::Value _materials = kelmora::Value::table();
};

class ItemBoxReward : public kelmora::AchievementReward {
  KEL_CLASS(ItemBoxReward, "korvane.achievements.rewards.ItemBoxReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "item_box";
  // A key of the configuration's `collectables`.
  void initConfig(const kelmora::Value& value) override { _pack = value.isString() ? value.asString() : ""; }
  // Gives an empty text when the configuration held anything but text, so a reader must expect a
  // pack without a name.
  kelmora::Value getRewards() const override { return _pack; }
  void claim() override;

 private:
  std::string _pack;
};

class EfficiencyBoostReward : public kelmora::AchievementReward {
  KEL_CLASS(EfficiencyBoostReward, "korvane.achievements.rewards.EfficiencyBoostReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "efficiency_boost";
  // `buildings`, `num_buildings`, `boost_amount`, `boost_time` (seconds).
  void initConfig(const kelmora::Value& value) override { _record = value.isTable() ? value : kelmora::Value::table(); }
  // The record is passed on whole: only its being a table was checked, so whoever reads a key from
  // it must handle a missing or mistyped entry.
  kelmora::Value getRewards() const override { return _record; }
  void claim() override;

 private:
  kelmora::Value _record = kelmora::Value::table();
};

class ResidenceFoodFillReward : public kelmora::AchievementReward {
  KEL_CLASS(ResidenceFoodFillReward, "korvane.achievements.rewards.ResidenceFoodFillReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "residence_food_fill";
  // A list of building ids.
  void initConfig(const kelmora::Value& value) override;
  kelmora::Value getRewards() const override;
  void claim() override;

 private:
  std::vector<std::string> _buildings;
};

class TurboMineReward : public kelmora::AchievementReward {
  KEL_CLASS(TurboMineReward, "korvane.achievements.rewards.TurboMineReward", kelmora::AchievementReward)
 public:
  static constexpr const char* ID = "turbo_mine";
  // `mine` (a building id), `num_mines`, `boost`.
  void initConfig(const kelmora::Value& value) override { _record = value.isTable() ? value : kelmora::Value::table(); }
  kelmora::Value getRewards() const override { return _record; }
  void claim() override;

 private:
  // An empty table stands in for a configuration of the wrong type, so key lookups still have a
  // table to work on.
  kelmora::Value _record = kelmora::Value::table();
};

}  // namespace korvane
