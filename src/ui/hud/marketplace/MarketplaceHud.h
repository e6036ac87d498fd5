#pragma once
// The player marketplace window, opened by the build menu on the "you" or "random" view. Until it
// arrives it is a stand-in window under its name, made with the view it opens.

#include "ui/popups/StandInPopup.h"

namespace korvane {

KOR_STAND_IN_POPUP(MarketplaceHud, "korvane.ui.hud.marketplace.MarketplaceHud")

}  // namespace korvane
