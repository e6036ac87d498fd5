#pragma once
// The information popup of a garage: its vehicles. Until it arrives it is a stand-in popup under its name.

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

KOR_INFO_POPUP(PopupGarage)

}  // namespace korvane
