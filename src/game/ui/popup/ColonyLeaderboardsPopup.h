#pragma once
// The colonies' leaderboards. Until it arrives it is a stand-in popup under its name.

#include "game/ui/popups/StandInPopup.h"

namespace korvane {

KOR_STAND_IN_POPUP(ColonyLeaderboardsPopup, "korvane.ui.popup.ColonyLeaderboardsPopup")

}  // namespace korvane
