#pragma once
// Which quest data set and fusion-cell recipe a save uses; owned by the game root and saved as
// a plain record inside its save record.
//
// Stand-in for the set choice: it knows the start-up set (`config.quests` as the configuration
// loader left it) and the current set (bundle "config/quests/quests_release.json", version 3).
// A new player's save (its colony record has no `campaign`) runs the current set; any other save
// keeps its saved versions and runs the current set only when it names version 3, else the
// start-up set.

#include <string>

#include "game/core/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class GameVersioningWrapper : public kelmora::Object, public CallLog {
  KEL_CLASS(GameVersioningWrapper, "korvane.dailygoals.GameVersioningWrapper", kelmora::Object)
 public:
  // The version of the set that every new player gets.
  static constexpr int CURRENT_QUESTS_VERSION = 3;
  static constexpr const char* CURRENT_SET_PATH = "config/quests/quests_release.json";

  kelmora::Value serialize() const {
    return kelmora::Value::record({{"fusionCellVersion", _fusionCellVersion}, {"questsVersion", _questsVersion}});
  }
  // The versions come from the raw document (setData); the record itself is not read.
  void deserialize(const kelmora::Value& /*data*/) {}
  // At the start of every load, before anything of the decoded save document is restored and
  // before the quest engine builds its quests: takes the save's versions and puts the chosen set
  // into `config.quests`. Nothing of an earlier load carries over.
  void setData(const kelmora::Value& save);
  // One run's inputs (item type -> count) of the fusion-cell factory under this save's fusion-cell
  // rules: version 1 (also any version not known) takes 3 batteries and a computer, version 2 and
  // later take 2 batteries and a photon capacitor. A factory built under older rules keeps
  // working with the input slots it has.
  kelmora::Value getFusionCellsInput() const {
    if (_fusionCellVersion.asNumber(1) >= 2) return kelmora::Value::record({{"battery", 2}, {"photon_capacitor", 1}});
    return kelmora::Value::record({{"battery", 3}, {"computer", 1}});
  }

  kelmora::Value _fusionCellVersion;
  kelmora::Value _questsVersion;

 private:
  // Read once each: the start-up set as found at the first load, the current set from the bundle.
  kelmora::Value _startupSet;
  kelmora::Value _currentSet;
  bool _haveStartupSet = false;
};

}  // namespace korvane
