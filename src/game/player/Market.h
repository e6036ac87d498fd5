#pragma once
// The player's marketplace state (shelf slots and listed items); owned by the player. Until the
// marketplace arrives it keeps what it was given and counts its sale slots and the sold offers
// not yet claimed; there is no server to list, sell or buy through.

#include <algorithm>

#include "kelmora/config/Config.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class Market : public kelmora::Object {
  KEL_CLASS(Market, "korvane.game.player.Market", kelmora::Object)
 public:
  struct TYPES {
    static constexpr int ME = 0;
    static constexpr int FRIENDS = 1;
    static constexpr int RANDOM = 2;
  };
  kelmora::Value serialize() const { return kelmora::Value::record({{"slots", _slots}, {"items", _items}}); }
  void deserialize(const kelmora::Value& record) {
    if (!record.isTable()) return;
    if (!record["slots"].isNil()) _slots = record["slots"];
    if (!record["items"].isNil()) _items = record["items"];
  }
  // The own sale slots: `start_slot_count` of the marketplace configuration plus those added.
  int getSlots() const { return kelmora::config()["marketplace"]["start_slot_count"].asInt(0) + _addedSlots; }
  void addSlot() { ++_addedSlots; }
  // Sold offers not yet claimed, the marketplace button's badge count.
  int getNotificationCount() const { return _soldCount; }
  void setNotificationCount(int sold) { _soldCount = std::max(0, sold); }

 private:
  kelmora::Value _slots = kelmora::Value::table();
  kelmora::Value _items = kelmora::Value::table();
  int _addedSlots = 0;
  int _soldCount = 0;
};

}  // namespace korvane
