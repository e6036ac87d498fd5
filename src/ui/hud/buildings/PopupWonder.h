#pragma once
// The information popup of a wonder: its stages. Until it arrives it is a stand-in popup under its name.

#include "ui/hud/buildings/InfoPopup.h"

namespace korvane {

KOR_INFO_POPUP(PopupWonder)

}  // namespace korvane
