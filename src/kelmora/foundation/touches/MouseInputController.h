#pragma once
// The pointer as a finger: the desktop's stand-in for the touch sensor.
//
// The left button is finger 0 (Down on press, Up on release), pointer moves are Moves (which the
// touch service also turns into hover), and the wheel is a WheelMove on one shared wheel touch.
// While TAB is held a second finger (id 1) follows the pointer mirrored through the window
// centre, so pinch zooming can be tried with one pointer; releasing TAB ends that finger with an
// Up where it last was. The centre is taken once, when the controller is made.

#include <functional>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class MouseInputController : public Object {
  KEL_CLASS(MouseInputController, "kelmora.touches.MouseInputController", Object)
 public:
  // Receives every event as (type, finger id, position).
  using TouchCallback = std::function<void(int touchType, const Value& id, TouchPoint position)>;

  MouseInputController() = default;
  // Makes the shared hover and wheel touches, keeps the callback, forgets every finger and takes
  // the window centre.
  void initialize(TouchCallback onTouchCallback);

  void onMouseLeftClick(bool isButtonDown, TouchPoint screenPosition);
  void onMouseMove(TouchPoint screenPosition);
  // Resets the shared wheel touch to the position, gives it the step with its sign inverted and
  // sends WheelMove.
  void onWheelMove(double wheelDelta, TouchPoint screenPosition);

  const TouchPtr& getMouseMoveTouch() const { return _mouseMoveTouch; }
  const TouchPtr& getWheelMoveTouch() const { return _wheelScrollTouch; }
  const TouchPoint& getMultiTouchCenter() const { return _multiTouchPosition; }

  // Puts a shared touch back to a fresh state at the position (types and marks kept).
  static void resetSharedTouch(Touch& touch, TouchPoint position);

 private:
  void send(int touchType, TouchPoint position);
  static bool pinchHeld();

  TouchCallback _onTouchCallback;
  // Finger positions of the last event, index = finger id.
  std::vector<TouchPoint> _touchPosition;
  TouchPoint _multiTouchPosition;
  TouchPtr _mouseMoveTouch;
  TouchPtr _wheelScrollTouch;
};
using MouseInputControllerPtr = std::shared_ptr<MouseInputController>;

}  // namespace kelmora
