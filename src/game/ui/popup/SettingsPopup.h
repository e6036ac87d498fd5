#pragma once
// The settings popup: music, sound and vibration switches, the social and legal links and the
// colony code. Until it arrives it is a stand-in popup under its name.

#include "game/ui/popups/StandInPopup.h"

namespace korvane {

KOR_STAND_IN_POPUP(SettingsPopup, "korvane.ui.popup.SettingsPopup")

}  // namespace korvane
