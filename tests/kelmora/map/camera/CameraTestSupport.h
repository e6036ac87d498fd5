#pragma once
// Synthetic fingers for the camera tests: each event updates the record as the touch service
// does (a release or cancel is marked dismissed before it is offered) and offers it to a receiver.
// And the Nikon camera set free, with its location and zoom read back.

#include <memory>

#include "kelmora/map/camera/Nikon.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Engine.h"

namespace kelmora::test {

class Finger {
 public:
  Finger(TouchReceiver& receiver, int id) : receiver_(receiver), id_(id) {}

  bool down(double x, double y) {
    touch = std::make_shared<Touch>(Value(id_), TouchPoint{x, y}, Touch::TYPE::Down);
    return receiver_.handleTouch(touch);
  }
  bool moveTo(double x, double y) { return offer(Touch::TYPE::Move, x, y); }
  bool up() { return offer(Touch::TYPE::Up, touch->getScreenPosition().x, touch->getScreenPosition().y); }
  bool upAt(double x, double y) { return offer(Touch::TYPE::Up, x, y); }
  bool cancel() { return offer(Touch::TYPE::Cancel, touch->getScreenPosition().x, touch->getScreenPosition().y); }

  TouchPtr touch;

 private:
  bool offer(int type, double x, double y) {
    touch->update(type, TouchPoint{x, y});
    if (type == Touch::TYPE::Up || type == Touch::TYPE::Cancel) touch->setDismissed(true);
    return receiver_.handleTouch(touch);
  }
  TouchReceiver& receiver_;
  int id_;
};

inline void frames(int n, double dt = 1.0 / 60) { Engine::get().stepFrames(n, dt); }

// The Nikon's screen scale on the 800 x 600 test screen.
inline constexpr double kScreenScale = 640.0 / 600.0;

// Wide bounds and limits, camera at the origin at scale 1: nothing clamps or pulls back.
inline Nikon& freeCamera() {
  auto& cam = Nikon::instance();
  cam.setLimits(-1e6, 1e6, 1e6, -1e6, 0.01, 100);
  cam.setSoftLimits(-1e6, 1e6, 1e6, -1e6, 0.01, 100);
  cam.getCamera()->setLoc(0, 0);
  cam.getCamera()->setScl(1, 1);
  return cam;
}

inline double camX() { return Nikon::instance().getCamera()->getLoc().x; }
inline double camY() { return Nikon::instance().getCamera()->getLoc().y; }
inline double camScale() { return Nikon::instance().getZoomValue(); }

}  // namespace kelmora::test
