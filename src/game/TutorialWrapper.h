#pragma once
// Queues the tutorial's speech dialogs and shows the next one when its wait is over; owned by
// GameController. Until the dialogue box arrives, queued dialogs are only kept.

#include "game/CallLog.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class TutorialWrapper : public kelmora::Object, public CallLog {
  KEL_CLASS(TutorialWrapper, "game.TutorialWrapper", kelmora::Object)
 public:
  void update(double /*dt*/) { ++_updates; }
  int getUpdateCount() const { return _updates; }
  // Queues a copy of the speech lines, last by default, for the scene the player is in.
  void addDialog(const kelmora::Value& lines, const kelmora::Value& position = {}, const kelmora::Value& inSpace = {}) {
    record("addDialog", {lines, position, inSpace});
  }

 private:
  int _updates = 0;
};

}  // namespace korvane
