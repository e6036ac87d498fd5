#pragma once
// Turns taps on the space map into actions; the space map makes one with itself. Until the scene
// arrives it keeps the tutorial's narrowing of what may be tapped and knows one pick: an opponent
// marker under the finger, which outranks anything else there.

#include <memory>
#include <vector>

#include "game/core/CallLog.h"
#include "game/core/GameWorld.h"
#include "game/core/SpaceScreens.h"
#include "kelmora/map/GameObject.h"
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

  // The id of the opponent markers' objects.
  static constexpr const char* ENEMY_ID = "enemy";
  // A tap over these objects: the first opponent marker among them, unless the tutorial allows
  // only another kind, is handed to the space game, which selects it and opens its attack
  // tooltip when it is ready. True when the tap was taken.
  bool pick(const std::vector<std::shared_ptr<kelmora::GameObject>>& underFinger) {
    if (_desiredObjectId.isString() && _desiredObjectId != kelmora::Value(ENEMY_ID)) return false;
    auto* screens = GameWorld::exists() ? GameWorld::instance().getSpaceScreens() : nullptr;
    if (!screens) return false;
    for (const auto& object : underFinger) {
      if (object && object->getId() == kelmora::Value(ENEMY_ID)) return screens->selectEnemy(object);
    }
    return false;
  }

 private:
  kelmora::Value _desiredObjectId;
  kelmora::Value _desiredLevel;
};

}  // namespace korvane
