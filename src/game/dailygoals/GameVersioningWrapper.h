#pragma once
// Which quest data set and fusion-cell recipe a save uses; owned by GameController and saved as
// a plain record inside its save record. The set choice arrives with the quest content.

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class GameVersioningWrapper : public kelmora::Object, public CallLog {
  KEL_CLASS(GameVersioningWrapper, "korvane.dailygoals.GameVersioningWrapper", kelmora::Object)
 public:
  kelmora::Value serialize() const {
    return kelmora::Value::record({{"fusionCellVersion", _fusionCellVersion}, {"questsVersion", _questsVersion}});
  }
  // The versions come from the raw document before the load; the record itself is not read.
  void deserialize(const kelmora::Value& /*data*/) {}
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
};

}  // namespace korvane
