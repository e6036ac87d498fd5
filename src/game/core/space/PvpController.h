#pragma once
// Attacks on other players' ships and their replays; owned by the game root. The PvP flow
// arrives with the space combat.

#include "platform/core/Object.h"

namespace korvane {

class PvpController : public kelmora::Object {
  KEL_CLASS(PvpController, "korvane.game.space.PvpController", kelmora::Object)
};

}  // namespace korvane
