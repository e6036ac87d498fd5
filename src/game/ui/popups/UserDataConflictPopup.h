#pragma once
// Asks which of two game states to keep when the server holds one that may replace the device's:
// for each side the colony's age and when it was last played, and the choices "Keep Local" and
// "Use Server". It decides nothing: the login builds it with one callback per choice, and each
// choice calls its callback and then hides the popup. There is no cancel; the game waits on the
// choice. Shown on the system layer, above the loading screen; nothing of it is saved.
//
// Input record: `stateSignature` (`timestamp`, `colonyAge` of the server's state),
// `lastSavedTimestamp` (the local save's, 0 when unknown) and `social_popup` (the server state
// belongs to the account that owns a social login). The local save document is read again for
// its colony age.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/ui/popups/Popup.h"
#include "platform/core/Value.h"

namespace korvane {

class UserDataConflictPopup : public Popup {
  KEL_CLASS(UserDataConflictPopup, "korvane.ui.popups.UserDataConflictPopup", Popup)
 public:
  // The keys of the texts prepared at construction.
  struct INFO {
    static constexpr const char* LOCAL_COLONY_AGE = "local_colony_age";
    static constexpr const char* LOCAL_DATE = "local_date";
    static constexpr const char* NETWORK = "network";
    static constexpr const char* SERVER_COLONY_AGE = "server_colony_age";
    static constexpr const char* SERVER_DATE = "server_date";
  };
  static constexpr const char* SKELETON = "ui/popups/popup_data_conflict.json";
  static constexpr const char* LOCAL_CLICK = "local_click";
  static constexpr const char* SERVER_CLICK = "server_click";
  static constexpr double DRAW_PRIORITY = 2000;

  UserDataConflictPopup(const kelmora::Value& answer, std::function<void()> localCallback,
                        std::function<void()> serverCallback);

  // Plays "popup_close" and takes the popup off its stack.
  void hide() override;

  // A prepared text by its INFO key; empty when it is missing.
  std::string info(const std::string& key) const;
  // The title: "Asteroid on ${network}", or in the social case "Your asteroid on ${network}".
  std::string titleText() const { return _titleText; }

  // The colony age as text: whole game days (misc.real_minutes_per_day real minutes each), with a
  // comma every three digits, then " day" for exactly one and " days" otherwise. Reads no field of
  // a popup (the main ship popup shows the colony's age with it too).
  static std::string getColonyAge(double seconds);
  // "Last played:\n${date}\n${time}" of a time (seconds since 1970), shifted by the device's
  // offset from UTC, daylight saving ignored.
  static std::string lastPlayedText(double timestamp);

 protected:
  void _createLayout() override;
  void _wire() override;

 private:
  std::map<std::string, std::string> _info;
  std::string _titleText;
};

}  // namespace korvane
