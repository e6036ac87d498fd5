#pragma once
// The missions popup: the story quests and every achievement with its claim button. Until it arrives it is a stand-in popup under its name.

#include "game/ui/popups/StandInPopup.h"

namespace korvane {

KOR_STAND_IN_POPUP(QuestsPopup, "korvane.ui.popups.QuestsPopup")

}  // namespace korvane
