#pragma once
// The redeem-code popup, where the player types a promotion code. Until it arrives it is a
// text-entry popup on the message popup's look, titled with its name, that its cancel control
// closes.

#include "game/ui/popups/InputPopup.h"
#include "game/ui/popups/StandInTextEntry.h"

namespace korvane {

class RedeemPopup : public InputPopup {
  KEL_CLASS(RedeemPopup, "korvane.ui.popups.RedeemPopup", InputPopup)
 public:
  static std::shared_ptr<RedeemPopup> create() {
    auto popup = std::make_shared<RedeemPopup>();
    popup->_holdsDialogsBack = true;
    popup->initialize("redeem_window");
    return popup;
  }

 protected:
  void _createLayout(const std::string& id) override { _view = standInTextEntryLayout(*this, id, "RedeemPopup"); }
};

}  // namespace korvane
