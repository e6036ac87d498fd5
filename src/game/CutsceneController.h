#pragma once
// The story's cutscenes; owned by GameController. The cutscenes arrive with the guidance.

#include "platform/core/Object.h"

namespace korvane {

class CutsceneController : public kelmora::Object {
  KEL_CLASS(CutsceneController, "korvane.game.CutsceneController", kelmora::Object)
};

}  // namespace korvane
