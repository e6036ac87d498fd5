#pragma once
// The loading and help tips; owned by GameController. The tip lists arrive with the settings.

#include "platform/core/Object.h"

namespace korvane {

class TipController : public kelmora::Object {
  KEL_CLASS(TipController, "korvane.game.player.TipController", kelmora::Object)
};

}  // namespace korvane
