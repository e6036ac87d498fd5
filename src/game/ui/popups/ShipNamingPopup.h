#pragma once
// The popup in which the player names the ship. Until it arrives it is a text-entry popup on the
// message popup's look, titled with its name, that its cancel control closes.

#include "game/ui/popups/InputPopup.h"
#include "game/ui/popups/StandInTextEntry.h"

namespace korvane {

class ShipNamingPopup : public InputPopup {
  KEL_CLASS(ShipNamingPopup, "korvane.ui.popups.ShipNamingPopup", InputPopup)
 public:
  struct EVENTS {
    // Fired with the popup once a typed name is accepted and stored.
    static constexpr const char* NameApplied = "name_applied";
  };
  static std::shared_ptr<ShipNamingPopup> create() {
    auto popup = std::make_shared<ShipNamingPopup>();
    popup->_holdsDialogsBack = true;
    popup->initialize("ship_naming_window");
    return popup;
  }

 protected:
  void _createLayout(const std::string& id) override { _view = standInTextEntryLayout(*this, id, "ShipNamingPopup"); }
};

}  // namespace korvane
