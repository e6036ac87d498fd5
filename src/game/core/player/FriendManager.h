#pragma once
// The player's friends and invited friends; owned by the player and saved with it. Until the
// friends arrive it keeps its record as loaded, records the gifts it receives and has none to claim.

#include "game/core/CallLog.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class FriendManager : public kelmora::Object, public kelmora::Serializable, public kelmora::EventHandler, public CallLog {
  KEL_CLASS(FriendManager, "korvane.game.player.FriendManager", kelmora::Object)
 public:
  static constexpr const char* GIFT_EVENT = "Gift";

  void handleEvent(const std::string& event, const kelmora::Args& args) override { record(event, args); }
  // Gifts arrive with the friends; until then there are none.
  int getUnclaimedGiftsCount() const { return 0; }

  kelmora::Value serialize() override {
    if (_record.isTable()) return _record;
    return kelmora::Value::record({{"friends", kelmora::Value::table()}, {"invited_friends", kelmora::Value::table()}});
  }
  void deserialize(const kelmora::Value& data, const kelmora::Value& /*parent*/) override {
    if (data.isTable()) _record = data;
  }

 private:
  kelmora::Value _record;
};

}  // namespace korvane
