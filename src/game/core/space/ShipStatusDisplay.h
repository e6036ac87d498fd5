#pragma once
// A battle ship's health and shield bars. Until the combat arrives it keeps only whether it shows.

#include "game/core/CallLog.h"
#include "platform/core/Object.h"

namespace korvane {

class ShipStatusDisplay : public kelmora::Object, public CallLog {
  KEL_CLASS(ShipStatusDisplay, "korvane.game.space.ShipStatusDisplay", kelmora::Object)
 public:
  void show() {
    record("show");
    _showing = true;
  }
  void hide() {
    record("hide");
    _showing = false;
  }
  bool isShowing() const { return _showing; }

 private:
  bool _showing = true;
};

}  // namespace korvane
