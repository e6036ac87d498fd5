#pragma once
// The crates and ship-part packs that drop on the colony map; owned by GameController and
// replaced by the one each load restores. Until the crates arrive it keeps its record as it was
// loaded, records its catch-up and counts its ticks.

#include "game/CallLog.h"
#include "kelmora/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class CollectablesPackController : public kelmora::Object, public kelmora::Serializable, public CallLog {
  KEL_CLASS(CollectablesPackController, "game.map.special.CollectablesPackController", kelmora::Object)
 public:
  void update(double /*dt*/) { ++_updates; }
  int getUpdateCount() const { return _updates; }
  // Advances every crate and pack by t, then runs update(t).
  void postDeserializeUpdate(double t) {
    record("postDeserializeUpdate", {t});
    update(t);
  }
  int getOpenedShipPartPacks() const { return _record["openedShipPartPacks"].asInt(0); }

  kelmora::Value serialize() override { return _record; }
  void deserialize(const kelmora::Value& data, const kelmora::Value& /*parent*/) override { _record = data; }

 private:
  kelmora::Value _record;
  int _updates = 0;
};

}  // namespace korvane
