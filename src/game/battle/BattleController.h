#pragma once
// The ground battles against alien hives; owned by GameController and saved as the top-level
// "battleController" record, which the load fills into this object. Until the battles arrive
// it keeps its record as it was loaded and counts its ticks.

#include <memory>
#include <vector>

#include "game/CallLog.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class BattleController : public kelmora::Object, public kelmora::Serializable, public CallLog {
  KEL_CLASS(BattleController, "game.battle.BattleController", kelmora::Object)
 public:
  struct EVENTS {
    static constexpr const char* WeaponUsedUp = "weapon_used_up";
  };

  // The ground-battle tick, every frame.
  void update(const std::vector<std::shared_ptr<kelmora::GameObject>>& /*units*/, double /*dt*/) { ++_updates; }
  int getUpdateCount() const { return _updates; }

  kelmora::Value serialize() override { return _record; }
  void deserialize(const kelmora::Value& data, const kelmora::Value& /*parent*/) override { _record = data; }

 private:
  kelmora::Value _record;
  int _updates = 0;
};

}  // namespace korvane
