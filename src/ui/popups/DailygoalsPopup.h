#pragma once
// The daily goals popup: each goal with its progress and claim, and the main reward. Until it arrives it is a stand-in popup under its name.

#include "ui/popups/StandInPopup.h"

namespace korvane {

KOR_STAND_IN_POPUP(DailygoalsPopup, "korvane.ui.popups.DailygoalsPopup")

}  // namespace korvane
