#pragma once
// The friends list with its gifts. Until it arrives it is a stand-in popup under its name that
// tells the game a gift was sent.

#include "kelmora/foundation/events/Events.h"
#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class FriendsPopup : public kelmora::Object, public StandInPopup {
  KEL_CLASS(FriendsPopup, "korvane.ui.popups.FriendsPopup", kelmora::Object)
 public:
  // Fired once a paid gift went to a friend, with the item type.
  static constexpr const char* SENT_GIFT_EVENT = "sent_gift";
  explicit FriendsPopup(const kelmora::Value& args = kelmora::Value::table()) : StandInPopup("FriendsPopup", args) {}

  // The player's gift went to a friend.
  void giftSent(const kelmora::Value& item) {
    record("giftSent", {item});
    kelmora::Events::instance().fire(SENT_GIFT_EVENT, kelmora::Args{item});
  }

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }
};

}  // namespace korvane
