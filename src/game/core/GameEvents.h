#pragma once
// Event names shared by several subsystems; quest data names them too, so they never change.
// A class of constants only: never built, never saved.

namespace korvane {

struct GameEvents {
  static constexpr const char* CLASS_NAME = "korvane.game.GameEvents";
  // Registered for by the social controller; never fired.
  static constexpr const char* STARTUP = "startup_event";
  static constexpr const char* NOTIFICATION = "notification_event";
  // Never fired: the trigger change goes out under GameWorld::UPDATED_PERMANENT_TRIGGER.
  static constexpr const char* UPDATED_PERMANENT_TRIGGER = "UPDATED_PERMANENT_TRIGGER";
  // The player marketplace's offers or shelves changed.
  static constexpr const char* MARKET_UPDATE = "market_update";
  // One of the player's own offers was sold; fired with the offer's record.
  static constexpr const char* MARKET_SOLD = "market_sold";
  // The ship designer's: after an upgrade of the ship or the station, with (upgrade id, new
  // level); and when it closes.
  static constexpr const char* SHIP_UPGRADED = "ship_upgraded";
  static constexpr const char* CLOSED_SHIP_DESIGNER = "closed_ship_designer";
};

}  // namespace korvane
