#pragma once
// The recording and playback of a PvP battle's events; one per battle controller, kept for its
// life. Until replays arrive it records nothing and plays nothing back: a battle given events to
// replay runs as a battle without pilots.

#include <optional>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ReplayController : public kelmora::Object {
  KEL_CLASS(ReplayController, "korvane.game.space.ReplayController", kelmora::Object)
 public:
  void startRecording() {}
  void startPlayback(const kelmora::Value& /*events*/) {}
  // Ends a recording or a playback.
  void finish() {}
  bool isRecording() const { return false; }
  bool isPlaying() const { return false; }
  // Seconds of battle time to the next event to play back; none without one.
  std::optional<double> getTimeToNextEvent() const { return std::nullopt; }
  // Plays back every event up to that battle time.
  void applyEventsUpTo(double /*combatTime*/) {}
  // Records an event of a ship (by its index), with its arguments.
  void recordEvent(const char* /*type*/, int /*shipIndex*/, const kelmora::Value& /*args*/ = {}) {}
};

}  // namespace korvane
