#pragma once
// The information popup of a production building: its recipe, buffers and staff. Until it arrives it is a stand-in popup under its name.

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

KOR_INFO_POPUP(PopupProduction)

}  // namespace korvane
