#pragma once
// The recording and playback of a PvP battle's events; one per battle controller, kept for its
// life. Until replays arrive it records nothing and plays nothing back: a battle given events to
// replay runs as a battle without pilots. Its operations are virtual: the replays build on it.

#include <optional>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ReplayController : public kelmora::Object {
  KEL_CLASS(ReplayController, "korvane.game.space.ReplayController", kelmora::Object)
 public:
  ~ReplayController() override = default;
  virtual void startRecording() {}
  virtual void startPlayback(const kelmora::Value& /*events*/) {}
  // Ends a recording or a playback.
  virtual void finish() {}
  virtual bool isRecording() const { return false; }
  virtual bool isPlaying() const { return false; }
  // Seconds of battle time to the next event to play back; none without one.
  virtual std::optional<double> getTimeToNextEvent() const { return std::nullopt; }
  // Plays back every event up to that battle time.
  virtual void applyEventsUpTo(double /*combatTime*/) {}
  // Records an event of a ship (by its index), with its arguments.
  virtual void recordEvent(const char* /*type*/, int /*shipIndex*/, const kelmora::Value& /*args*/ = {}) {}
};

}  // namespace korvane
