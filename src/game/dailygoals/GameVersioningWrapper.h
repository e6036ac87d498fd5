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

  kelmora::Value _fusionCellVersion;
  kelmora::Value _questsVersion;
};

}  // namespace korvane
