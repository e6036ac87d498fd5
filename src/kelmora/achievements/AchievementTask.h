#pragma once
// A task measures the progress of one level of an achievement, quest or daily goal: a pair
// {done, total}, done once done reaches total unless a kind says otherwise. Every kind is built
// by a task factory, configured once from its record, then fed every event of the bus while it
// is active; it may save a plain record and take it back at load.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class AchievementLevel;
class SaveKey;

class AchievementTask : public Object, public Serializable {
  KEL_CLASS(AchievementTask, "kelmora.achievements.AchievementTask", Object)
 public:
  static constexpr const char* ID = "id";
  using Progress = std::pair<double, double>;
  static constexpr Progress DEFAULT_PROGRESS{0, 0};

  virtual void initialize() {}
  const Value& getDescription() const { return _description; }
  virtual bool shouldIndicateProgress() const { return _indicateProgress; }
  virtual bool shouldShowNotification() const { return _notification; }
  virtual void abort() {}
  // Keeps the record and reads the keys every kind understands.
  virtual void initConfig(const Value& cfg);
  // Only a level's top-level task learns its level, which owns it.
  virtual void setLevel(AchievementLevel* level) { _level = level; }
  AchievementLevel* getLevel() const { return _level; }
  virtual void onStart() {}
  virtual void onGameLoaded() {}
  // With true when the level is claimed; without a value when a sequence moves past the step.
  virtual void onFinish(std::optional<bool> /*claimed*/) {}
  virtual void skip() { _skip = true; }
  virtual bool isSkipped() const { return _skip; }
  // A tutorial step that the quest service may skip.
  virtual bool isSkippable() const { return false; }
  virtual Progress getProgress() const { return DEFAULT_PROGRESS; }
  virtual bool isDone() const {
    const auto [done, total] = getProgress();
    return done >= total;
  }
  virtual void handleEvent(const std::string& /*event*/, const Args& /*args*/) {}
  // The steps of a sequence; none for other kinds.
  virtual const std::vector<std::shared_ptr<AchievementTask>>* getTasks() const { return nullptr; }
  const Value& getConfig() const { return _config; }

  // No saved record by default.
  Value serialize() override { return Value(); }
  // serialize()'s record as the entry `key` of a table written straight into the save (none when
  // it is nil); a kind may write it there without building it.
  virtual void writeSaveEntry(SaveRecordWriter& out, const SaveKey& key);
  void deserialize(const Value& /*data*/, const Value& /*parent*/) override {}

 protected:
  AchievementLevel* _level = nullptr;
  bool _skip = false;
  bool _indicateProgress = true;
  bool _notification = true;
  Value _config;
  Value _description = Value("");
};
using AchievementTaskPtr = std::shared_ptr<AchievementTask>;

}  // namespace kelmora
