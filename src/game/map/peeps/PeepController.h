#pragma once
// Hands free workers the best task of the colony's queue; owned by GameController. The dispatch arrives with the workers.

#include "platform/core/Object.h"

namespace korvane {

class PeepController : public kelmora::Object {
  KEL_CLASS(PeepController, "game.map.peeps.PeepController", kelmora::Object)
};

}  // namespace korvane
