#pragma once
// The merchant window: the offers, the piggybank and the renewal. Until the feature popups
// arrive it is an empty window that the merchant builds once and pushes when shown.

#include "platform/core/Object.h"

namespace korvane {

class MerchantPopup : public kelmora::Object {
  // The window shares the message popup's class-name string.
  KEL_CLASS(MerchantPopup, "korvane.ui.popups.Popup", kelmora::Object)
};

}  // namespace korvane
