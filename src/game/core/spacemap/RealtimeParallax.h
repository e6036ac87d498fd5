#pragma once
// A background layer object of the space map with its own spin, wobble and travel. Until the
// space map's layers arrive it spins and records its calls; the travel and wobble are kept.

#include <utility>

#include "game/core/spacemap/ParallaxBase.h"

namespace korvane {

class RealtimeParallax : public ParallaxBase {
  KEL_CLASS(RealtimeParallax, "korvane.game.spacemap.RealtimeParallax", ParallaxBase)
 public:
  using ParallaxBase::ParallaxBase;
  using ParallaxBase::update;

  void setSpinSpeed(double speed) {
    record("setSpinSpeed", {speed});
    _spinSpeed = speed;
  }
  void setMovement(double x, double y, double xSpeed, double ySpeed, const kelmora::Value& random) {
    record("setMovement", {x, y, xSpeed, ySpeed, random});
  }
  void setTravelPosition(const kelmora::Value& travel) {
    record("setTravelPosition", {travel});
    _travel = travel;
  }
  void setTravelProgress(double fraction) {
    record("setTravelProgress", {fraction});
    _travelProgress = fraction;
  }
  double getTravelProgress() const { return _travelProgress; }
  bool isRealtime() const override { return true; }
  void update(double deltaTime) override {
    if (prop) prop->setRot(prop->getRot() + _spinSpeed * deltaTime);
  }

 private:
  double _spinSpeed = 0;
  double _travelProgress = 0;
  kelmora::Value _travel;
};

}  // namespace korvane
