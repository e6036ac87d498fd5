#pragma once
// Hands free workers the best task of the colony's queue; owned by GameController. Until the
// dispatch arrives with the workers, its ticks are counted and pausing and resuming recorded.

#include <memory>
#include <vector>

#include "game/CallLog.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapObject.h"
#include "platform/core/Object.h"

namespace korvane {

class PeepController : public kelmora::Object, public CallLog {
  KEL_CLASS(PeepController, "game.map.peeps.PeepController", kelmora::Object)
 public:
  // The dispatch tick, every 0.25 s, with the colony's units and map objects (counted until the
  // dispatch arrives).
  void update(const std::vector<std::shared_ptr<kelmora::GameObject>>& /*units*/,
              const std::vector<std::shared_ptr<kelmora::MapObject>>& /*mapObjects*/) {
    ++_updates;
  }
  int getUpdateCount() const { return _updates; }
  // While paused no task is handed out and no worker starts a new walk; pauses do not nest.
  void pause() {
    record("pause");
    _paused = true;
  }
  void resume() {
    record("resume");
    _paused = false;
  }
  bool isPaused() const { return _paused; }

 private:
  int _updates = 0;
  bool _paused = false;
};

}  // namespace korvane
