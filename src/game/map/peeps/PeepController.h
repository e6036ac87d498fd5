#pragma once
// Hands free workers the best task of the colony's queue; owned by GameController. The dispatch arrives with the workers.

#include "platform/core/Object.h"

namespace korvane {

class PeepController : public kelmora::Object {
  KEL_CLASS(PeepController, "game.map.peeps.PeepController", kelmora::Object)
 public:
  // While paused no task is handed out and no worker starts a new walk; pauses do not nest.
  void pause() { _paused = true; }
  void resume() { _paused = false; }
  bool isPaused() const { return _paused; }

 private:
  bool _paused = false;
};

}  // namespace korvane
