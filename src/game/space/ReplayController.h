#pragma once
// The recording and playback of a PvP battle's events; one per battle controller, kept for its
// life. A recording is a list of events in the order they happened, each a list: type, combat
// time, ship index, then the event's arguments and for most types, last, the ship's replay state
// (x, y, heading, health, speed, turn rate, each floored to 1/1000):
//   1 CreateShip    -                                  (the battle, for every ship it creates)
//   2 MoveTo        x, y, state                        (the ship, on an ordered move)
//   3 RotTo         heading, state                     (the pilot, on a turn in place)
//   4 Shoot         slot, x, y, heading, accuracy angle, state   (a turret, on every shot)
//   5 AISetup       minimum speed                      (the pilot's set-up)
//   6 WarpOut       finish-combat flag, state          (the ship)
//   7 SetTarget     target's ship index or false, state (the ship)
//   8 ShipDestroyed -                                  (the ship, when it starts dying)
// Playback registers the replay's ships by index as the battle creates them, and at the end of
// every in-combat step applies each event whose time has come: the ship is first put back into
// the recorded state, then the order is given again. The battle cuts its steps at the events'
// times, so each is applied at its own time whatever the replay speed.
//
// Played events come from other players' devices: an event of an unknown type, with a time or
// index that is not a number, naming no ship of the replay, a slot without a weapon or fields
// of the wrong kind is skipped with a log line. The divergence of the replay's own simulation
// from the recorded states is summed for the debug log only.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "game/space/Ship.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class CombatController;

class ReplayController : public kelmora::Object {
  KEL_CLASS(ReplayController, "game.space.ReplayController", kelmora::Object)
 public:
  static constexpr int VERSION = 2;
  struct EVENTS {
    static constexpr int CreateShip = 1;
    static constexpr int MoveTo = 2;
    static constexpr int RotTo = 3;
    static constexpr int Shoot = 4;
    static constexpr int AISetup = 5;
    static constexpr int WarpOut = 6;
    static constexpr int SetTarget = 7;
    static constexpr int ShipDestroyed = 8;
  };
  static constexpr std::array<const char*, 6> STATE_LIST{"x", "y", "rot", "hp", "speed", "turn rt"};
  // The type's name in log lines ("?" for none).
  static const char* typeName(int type);
  // The replay state as an event's last element.
  static kelmora::Value stateValue(const Ship::ReplayState& state);

  ~ReplayController() override = default;
  // The battle whose combat time stamps the events (set by the battle when it loads).
  void setCombatController(std::weak_ptr<CombatController> combat) { _combat = std::move(combat); }

  virtual void startRecording();
  // A writer's event without its time: the elements after the ship index are `args` (a list);
  // `ship` only with CreateShip. Recorded while recording; while replaying a CreateShip registers
  // the ship under its index; ignored otherwise.
  void event(int type, int shipIndex, const kelmora::Value& args = {}, const std::shared_ptr<Ship>& ship = nullptr);
  // Ends a recording (the events go to the PvP controller) or a playback.
  virtual void finish();
  virtual void startReplay(const kelmora::Value& events);
  // Applies every event not yet applied whose time is at or before the combat time.
  virtual void processReplayEvents(double combatTime);
  // Seconds from the combat time to the next event; none without one or when it is a CreateShip.
  virtual std::optional<double> getTimeToNextEvent() const;
  virtual bool isRecording() const { return _recording; }
  virtual bool isPlaying() const { return _replaying; }

  // The list being (or last) recorded.
  const kelmora::Value& getRecording() const { return _recorded; }
  std::size_t getAppliedCount() const { return _applied; }
  double getDivergence() const { return _divergence; }
  const std::array<double, 6>& getDivergenceByValue() const { return _divergenceByValue; }
  std::shared_ptr<Ship> getReplayShip(int index) const;

 private:
  struct Played {
    int type = 0;
    double time = 0;
    int index = 0;
    kelmora::Value event;
  };
  void apply(const Played& played);
  // Measures the divergence, then sets the state; false (logged) for a malformed state.
  bool restore(Ship& ship, const kelmora::Value& state, const Played& played);

  std::weak_ptr<CombatController> _combat;
  bool _recording = false;
  kelmora::Value _recorded;
  bool _replaying = false;
  std::vector<Played> _events;
  std::vector<std::weak_ptr<Ship>> _ships;
  std::size_t _applied = 0;
  double _divergence = 0;
  std::array<double, 6> _divergenceByValue{};
};

}  // namespace korvane
