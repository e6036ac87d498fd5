#pragma once
// The player's marketplace state (shelf slots and listed items); owned by the player. Until the
// marketplace arrives it keeps what it was given.

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Market : public kelmora::Object {
  KEL_CLASS(Market, "korvane.game.player.Market", kelmora::Object)
 public:
  kelmora::Value serialize() const { return kelmora::Value::record({{"slots", _slots}, {"items", _items}}); }
  void deserialize(const kelmora::Value& record) {
    if (!record.isTable()) return;
    if (!record["slots"].isNil()) _slots = record["slots"];
    if (!record["items"].isNil()) _items = record["items"];
  }

 private:
  kelmora::Value _slots = kelmora::Value::table();
  kelmora::Value _items = kelmora::Value::table();
};

}  // namespace korvane
