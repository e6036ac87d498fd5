#pragma once
// The counted quest task kinds: a number against a target, saved as a record of that number.
//
// Most kinds differ only by their record: the ids they count, the events they hear, the keys
// they read and save. Those kinds are rows of one table (countedKinds(), CountedTasks.cpp), and one
// class, CountedKindTask, runs every row under the row's own class-name string. A counter row
// adds what each heard event brings (one, unless the row says how much) when its ids admit the
// event; a reader row computes its number from the game when started, when the game has loaded
// and on its events. A kind with state of its own derives from CountedTask instead.

#include <optional>
#include <span>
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
  bool isDone() const override { return _n >= _target; }
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  double getCount() const { return _n; }

 protected:
  // The saved record's key.
  virtual const char* savedKey() const { return "count"; }
  // Reads the target from `key` (or keeps `fallback`) and starts the counter at 0.
  void readTarget(const kelmora::Value& cfg, const char* key, double fallback = 1);
  double _n = 0;
  double _target = 1;
};

class CountedKindTask;

// What sets one counted kind apart: a row of the table. Quest data names a row's id and record
// keys, players' saves hold its saved keys and log lines name its class: none of them changes.
struct CountedKind {
  // How a record names the ids a kind counts.
  enum class Ids {
    List,       // a list; without one every id counts, an empty one admits none
    ListOrAll,  // a list; without one, or with an empty one, every id counts
    One,        // one id as text; without one every id counts
    Only,       // a list; without one no id counts
  };
  // The id in a heard event that the ids must admit; none when the event names none.
  using Subject = std::optional<std::string> (*)(const kelmora::Args& args);
  // What a heard event adds.
  using Amount = double (*)(const kelmora::Args& args);
  // A reader's number as the game stands, with the arguments of the event just heard (none at a
  // start, a load or the configuration); none leaves the number as it is.
  using Reader = std::optional<double> (*)(const CountedKindTask& task, const kelmora::Args* heard);
  // Runs once the record is read.
  using Configured = void (*)(const CountedKindTask& task);

  const char* id;         // the kind's id in quest records
  const char* className;  // its class-name string
  const char* targetKey = "count";
  double fallbackTarget = 1;
  const char* savedKey = "count";
  // Where set, the target is saved too, ahead of the number, and a load takes it back.
  const char* savedTargetKey = nullptr;
  // The record's key of the ids to count; none: every event counts.
  const char* idsKey = nullptr;
  Ids idsForm = Ids::List;
  // A number of the record a reader works with, and its value when the record has none.
  const char* parameterKey = nullptr;
  double parameterFallback = 0;
  // The events it hears.
  std::vector<const char*> events;
  // Needed with an ids key on a counter.
  Subject subject = nullptr;
  // One per event when none.
  Amount amount = nullptr;
  // Makes the kind a reader.
  Reader read = nullptr;
  // A reader that reads already when configured.
  bool readAtConfig = false;
  Configured configured = nullptr;
  // Under CountedTask in the class tree.
  kelmora::ClassInfo cls{className, &CountedTask::staticClass()};
};

// Every counted kind of the table, each under its row's class-name string (it has none of its own,
// so a task of a row is a CountedTask in the class tree, as the kinds always were).
class CountedKindTask : public CountedTask {
 public:
  using Super = CountedTask;
  explicit CountedKindTask(const CountedKind& kind) : _kind(kind) {}
  const kelmora::ClassInfo& getClass() const noexcept override { return _kind.cls; }

  void initConfig(const kelmora::Value& cfg) override;
  void onStart() override { reread(nullptr); }
  void onGameLoaded() override { reread(nullptr); }
  void handleEvent(const std::string& event, const kelmora::Args& args) override;
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

  // The ids of the record, in its order.
  const std::vector<std::string>& getIds() const { return _ids; }
  double getParameter() const { return _parameter; }

 protected:
  const char* savedKey() const override { return _kind.savedKey; }

 private:
  bool admits(const kelmora::Args& args) const;
  void reread(const kelmora::Args* heard);
  const CountedKind& _kind;
  // Without a list every id is admitted.
  bool _listed = false;
  std::vector<std::string> _ids;
  double _parameter = 0;
};

// The table, in the order the kinds register.
std::span<const CountedKind> countedKinds();

}  // namespace korvane
