#pragma once
// Which quest data set and fusion-cell recipe a save uses; owned by the game root and saved as
// a plain record inside its save record.
//
// The set choice is made from the save being loaded alone, so two loads in one run cannot leak
// into each other: its versions are those the colony record's "gameVersioningWrapper" names (1
// where one is missing; a version no set has is written back as saved), a new player's save (no
// `campaign`) takes the highest known set, and
// `config.quests` becomes that version's set (quests_versions). Set 1 is `config.quests` as the
// configuration loader left it; a later set whose bundle file cannot be read falls back to set 1,
// with an error line.

#include <map>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class GameVersioningWrapper : public kelmora::Object {
  KEL_CLASS(GameVersioningWrapper, "korvane.dailygoals.GameVersioningWrapper", kelmora::Object)
 public:
  // The version of the set that every new player gets.
  static constexpr int CURRENT_QUESTS_VERSION = 3;
  static constexpr const char* CURRENT_SET_PATH = "config/quests/quests_release.json";
  struct QuestsVersion {
    int version;
    // The set's bundle file; none for the start-up set.
    const char* path;
  };
  static const std::vector<QuestsVersion>& quests_versions();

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

  // As the loaded save names them (1 where it names none).
  kelmora::Value _fusionCellVersion;
  kelmora::Value _questsVersion;

 private:
  // The set of a version, read once; nil when its file cannot be read.
  kelmora::Value setOf(const QuestsVersion& entry);

  // The start-up set as found at the first load; the later sets as read from the bundle.
  kelmora::Value _startupSet;
  bool _haveStartupSet = false;
  std::map<int, kelmora::Value> _sets;
};

}  // namespace korvane
