#pragma once
// The redeem-code popup, where the player types a promotion code. Until it arrives it is a
// text-entry popup on the message popup's look, titled with its name, that its cancel control
// closes.

#include "game/TutorialWrapper.h"
#include "ui/popups/InputPopup.h"
#include "ui/popups/StandInTextEntry.h"

namespace korvane {

class RedeemPopup : public InputPopup {
  KEL_CLASS(RedeemPopup, "korvane.ui.popups.RedeemPopup", InputPopup)
 public:
  static std::shared_ptr<RedeemPopup> create() {
    auto popup = std::make_shared<RedeemPopup>();
    popup->initialize("redeem_window");
    return popup;
  }

  // No dialogue starts over it.
  void show(const kelmora::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override {
    TutorialWrapper::allowDialogs(false);
    InputPopup::show(layer, args);
  }
  void hide() override {
    InputPopup::hide();
    TutorialWrapper::allowDialogs(true);
  }

 protected:
  void _createLayout(const std::string& id) override { _view = standInTextEntryLayout(*this, id, "RedeemPopup"); }
};

}  // namespace korvane
