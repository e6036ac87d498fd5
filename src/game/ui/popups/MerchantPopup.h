#pragma once
// The merchant window: the offers, the piggybank and the renewal. Until the feature popups
// arrive it is a stand-in window that the merchant builds once and pushes when shown.

#include "platform/core/Object.h"
#include "game/ui/popups/StandInPopup.h"

namespace korvane {

class MerchantPopup : public kelmora::Object, public StandInPopup {
  // The window shares the message popup's class-name string.
  KEL_CLASS(MerchantPopup, "korvane.ui.popups.Popup", kelmora::Object)
 public:
  MerchantPopup() : StandInPopup("MerchantPopup", kelmora::Value()) {}

 protected:
  kelmora::ObjectPtr asObject() override { return sharedFrom(this); }
};

}  // namespace korvane
