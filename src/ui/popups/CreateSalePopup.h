#pragma once
// The marketplace's new sale: an item of the colony's stock, an amount and a price. Until it arrives it is a stand-in popup under its name.

#include "ui/popups/StandInPopup.h"

namespace korvane {

KOR_STAND_IN_POPUP(CreateSalePopup, "ostrane.ui.popups.CreateSalePopup")

}  // namespace korvane
