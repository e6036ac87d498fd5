#pragma once
// The ground battles against alien hives; owned by GameController and saved as the top-level
// "battleController" record, which the load fills into this object. Until the battles arrive
// it keeps its record as it was loaded, counts its ticks, keeps the short-lived battle effects
// (a dropped weapon, a worker's remains) and updates them every tick, and records the workers
// that leave a battle.

#include <algorithm>
#include <memory>
#include <vector>

#include "game/CallLog.h"
#include "game/map/objects/AlienHive.h"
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

  // The ground-battle tick, every frame: the battle effects, newest first, so that one may remove
  // itself while it is updated.
  void update(const std::vector<std::shared_ptr<kelmora::GameObject>>& /*units*/, double dt) {
    ++_updates;
    for (std::size_t i = _battleObjects.size(); i-- > 0;) {
      if (i < _battleObjects.size()) {
        auto object = _battleObjects[i];
        object->update(dt);
      }
    }
  }
  int getUpdateCount() const { return _updates; }

  // The hive is gone: its reward and the battle's end.
  void hiveExterminated(const std::shared_ptr<AlienHive>& hive) { record("hiveExterminated", {kelmora::Value(hive)}); }
  // A worker that died leaves the battle's warriors.
  void removePeep(const std::shared_ptr<kelmora::GameObject>& peep) { record("removePeep", {kelmora::Value(peep)}); }

  void addBattleObject(const std::shared_ptr<kelmora::GameObject>& object) { _battleObjects.push_back(object); }
  void removeBattleObject(const kelmora::GameObject* object) {
    _battleObjects.erase(std::remove_if(_battleObjects.begin(), _battleObjects.end(),
                                        [object](const auto& o) { return o.get() == object; }),
                         _battleObjects.end());
  }
  const std::vector<std::shared_ptr<kelmora::GameObject>>& getBattleObjects() const { return _battleObjects; }

  kelmora::Value serialize() override { return _record; }
  void deserialize(const kelmora::Value& data, const kelmora::Value& /*parent*/) override { _record = data; }

 private:
  kelmora::Value _record;
  int _updates = 0;
  std::vector<std::shared_ptr<kelmora::GameObject>> _battleObjects;
};

}  // namespace korvane
