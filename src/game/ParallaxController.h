#pragma once
// The colony's parallax background; owned by GameController. Its layers arrive with the background.

#include "platform/core/Object.h"

namespace korvane {

class ParallaxController : public kelmora::Object {
  KEL_CLASS(ParallaxController, "korvane.game.ParallaxController", kelmora::Object)
};

}  // namespace korvane
