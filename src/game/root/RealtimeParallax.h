#pragma once
// A background layer that moves by itself every frame: it spins, wobbles around its place on the
// processor-time clock, and may travel across the screen in passes (the tumbling rocks). Each pass
// draws a new start and end, size, angle and spin from the looks stream, so what is seen never
// changes the game's own draws.

#include <optional>
#include <utility>

#include "game/root/ParallaxBase.h"
#include "platform/core/Value.h"

namespace korvane {

class RealtimeParallax : public ParallaxBase {
  KEL_CLASS(RealtimeParallax, "korvane.game.RealtimeParallax", ParallaxBase)
 public:
  using ParallaxBase::ParallaxBase;
  using ParallaxBase::update;

  // Degrees a frame; also the spin a travel's size multiplies.
  void setSpinSpeed(double speed);
  // Wobble amplitudes, angular speeds (1 when absent) and the phase (0 unless a number).
  void setMovement(double x, double y, std::optional<double> xSpeed, std::optional<double> ySpeed, const kelmora::Value& random);
  // Keeps the travel record and sets up its first pass.
  void setTravelPosition(const kelmora::Value& travel);
  void setTravelProgress(double progress) { _progress = progress; }
  bool isRealtime() const override { return true; }
  void update(double deltaTime) override;

  bool isTravelling() const { return _travel.isTable(); }
  double getTravelProgress() const { return _progress; }
  double getProgressPerSecond() const { return _progressPerSecond; }
  std::pair<double, double> getPassStart() const { return _start; }
  std::pair<double, double> getPassEnd() const { return _end; }
  double getSpinSpeed() const { return _spinSpeed; }
  double getWobblePhase() const { return _wobblePhase; }

 private:
  void startPass();

  double _spinSpeed = 0;
  double _initialSpinSpeed = 0;
  double _wobbleX = 0, _wobbleY = 0;
  double _wobbleSpeedX = 1, _wobbleSpeedY = 1;
  double _wobblePhase = 0;
  kelmora::Value _travel;
  double _xEndRandom = 0, _yEndRandom = 0;
  kelmora::Value _angles;
  std::pair<double, double> _start{0, 0};
  std::pair<double, double> _end{0, 0};
  double _progress = 0;
  double _progressPerSecond = 0;
};

}  // namespace korvane
