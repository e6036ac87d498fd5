#pragma once
// The popup in which the player names the main ship. The name field takes at most
// max_ship_name_symbols bytes; confirming checks the length (min_ship_name_symbols bytes, counted
// as the field counts them), stores the name in the ship record, closes the popup and fires
// "name_applied". Cancel only empties the field: the popup is left by a valid name alone. Without
// an on-screen keyboard a tap on the field fills in DEFAULT_DEV_SHIP_NAME.

#include <memory>
#include <string>

#include "game/ui/popups/InputPopup.h"

namespace korvane {

class ShipNamingPopup : public InputPopup {
  KEL_CLASS(ShipNamingPopup, "korvane.ui.popups.ShipNamingPopup", InputPopup)
 public:
  struct EVENTS {
    // Fired with the popup once a typed name is accepted and stored.
    static constexpr const char* NameApplied = "name_applied";
  };
  static constexpr const char* DEFAULT_DEV_SHIP_NAME = "devship";
  static constexpr const char* POPUP_ID = "confirmation_window";
  static constexpr const char* SKELETON = "ui/popups/name.json";
  static constexpr const char* FIELD = "SHIP_NAME";

  static std::shared_ptr<ShipNamingPopup> create();

  // The touch regions' actions.
  void onInput();
  void onConfirm();
  void onCancel();
  std::string getEnteredText() const;

 protected:
  void _createLayout(const std::string& id) override;

 private:
  void showError(const std::string& text);
  void wire();
};

}  // namespace korvane
