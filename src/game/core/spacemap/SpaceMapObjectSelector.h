#pragma once
// Turns taps on the space map into actions; the space map makes one with itself. Until the scene
// arrives nothing is tapped and it keeps only the tutorial's narrowing of what may be tapped.

#include "game/core/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class SpaceMapObjectSelector : public kelmora::Object, public CallLog {
  KEL_CLASS(SpaceMapObjectSelector, "korvane.game.spacemap.SpaceMapObjectSelector", kelmora::Object)
 public:
  // Only objects of that kind id take taps ("lock_all" is none's); nil lifts it.
  void setDesiredObjectID(const kelmora::Value& id) {
    record("setDesiredObjectID", {id});
    _desiredObjectId = id;
  }
  const kelmora::Value& getDesiredObjectID() const { return _desiredObjectId; }
  // Campaign buttons of other mission levels take no taps; nil lifts it.
  void setDesiredSpaceMapCampaignButtonLevel(const kelmora::Value& level) {
    record("setDesiredSpaceMapCampaignButtonLevel", {level});
    _desiredLevel = level;
  }
  const kelmora::Value& getDesiredSpaceMapCampaignButtonLevel() const { return _desiredLevel; }

 private:
  kelmora::Value _desiredObjectId;
  kelmora::Value _desiredLevel;
};

}  // namespace korvane
