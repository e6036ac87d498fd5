#pragma once
// The information popup of the ship on the colony map. Until it arrives it is a stand-in popup under its name.

#include "game/ui/hud/buildings/StandInInfoPopup.h"

namespace korvane {

KOR_INFO_POPUP(PopupShip)

}  // namespace korvane
