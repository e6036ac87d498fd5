#pragma once
// One finger on the screen, followed from its first event to its last.
//
// The touch service makes a record when a finger goes down and updates the same record with every
// later event of that finger; receivers read the position, the path travelled and the flags that
// earlier receivers set. The pointer's shared hover and wheel touches (MouseInputController) are
// records of the same class that are reset rather than made anew.
//
// Distances are path lengths per axis (sums of absolute steps), not displacements. The move and
// tap thresholds scale with the screen width: MOVE_DELTA pixels at a width of 512 and
// CALLBACK_DELTA pixels at a width of 1024.

#include <memory>
#include <optional>
#include <utility>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Math.h"

namespace kelmora {

class Touch;
using TouchPtr = std::shared_ptr<Touch>;
using TouchPoint = platform::gfx::Vec2;

class Touch : public Object {
  KEL_CLASS(Touch, "kelmora.touches.Touch", Object)
 public:
  // Touch types, each under several names.
  struct TYPE {
    enum : int {
      Down = 0, TOUCH_DOWN = 0,
      Move = 1, TOUCH_MOVE = 1,
      Release = 2, Up = 2, TOUCH_UP = 2,
      Cancel = 3, TOUCH_CANCEL = 3,
      WheelMove = 4, WHEEL_MOVE = 4,
    };
  };
  static constexpr double MOVE_DELTA = 5;
  static constexpr double CALLBACK_DELTA = 100;
  // A function that returns true: registered for events that should count as consumed.
  static const Value& POSITIVE_CALLBACK();

  Touch() = default;
  Touch(Value id, TouchPoint screenPosition, int touchType) { initialize(std::move(id), screenPosition, touchType); }
  // Starts the record afresh: position and start position at the given point, no distance, the
  // flags cleared, the touch time now.
  void initialize(Value id, TouchPoint screenPosition, int touchType);

  const Value& getId() const { return _id; }
  int getTouchType() const { return _touchType; }
  int getType() const { return _touchType; }
  // The record's own tables, overwritten by later events (copy them to keep them).
  TouchPoint& getScreenPosition() { return _screenPosition; }
  TouchPoint& getPosition() { return _screenPosition; }
  TouchPoint& getInitialPosition() { return _initialPosition; }
  void setPosition(double x, double y) { _screenPosition = {x, y}; }
  void setInitialPosition(double x, double y) { _initialPosition = {x, y}; }
  // Seconds of device time since the record was made.
  double getElapsedTime() const;

  // Either path sum is past the scaled move threshold: a drag, not a tap.
  bool hasMoved() const;
  // Neither path sum is past the scaled tap threshold: a release still counts as a tap.
  bool canTouchUI() const;
  TouchPoint& getDistance() { return _distance; }
  void resetDistance() { _distance = {0, 0}; }
  // True makes hasMoved() hold (both sums one pixel past the move threshold); false resets them.
  void setMoved(bool moved);
  // Initial minus current position, per axis.
  std::pair<double, double> getRealDistance() const {
    return {_initialPosition.x - _screenPosition.x, _initialPosition.y - _screenPosition.y};
  }

  bool isHandled() const { return _isHandled; }
  void setHandled(bool b) { _isHandled = b; }
  bool isDismissed() const { return _isDismissed; }
  void setDismissed(bool b) { _isDismissed = b; }
  bool isCamera() const { return _isCamera; }
  void setCamera(bool b) { _isCamera = b; }
  bool canSelect() const { return _canSelect; }
  void setCanSelect(bool b) { _canSelect = b; }
  bool isMouse() const { return _isMouse; }
  void setIsMouse(bool b) { _isMouse = b; }
  // The wheel step of the pointer's wheel touch; 0 while unset.
  double getWheelDelta() const { return _wheelDelta.value_or(0); }
  bool hasWheelDelta() const { return _wheelDelta.has_value(); }
  void setWheelDelta(double d) { _wheelDelta = d; }

  // The finger's pressure from 0 to 1 as the screen measured it at the latest event; nothing where
  // the screen measures none (and for the mouse).
  std::optional<double> getPressure() const { return _pressure; }
  void setPressure(std::optional<double> pressure) { _pressure = pressure; }

  // The slot prop that took the touch down (skeleton slot handling).
  ObjectPtr getInitialTouchUI() const { return _initialTouchUI.lock(); }
  void setInitialTouchUI(const ObjectPtr& prop) { _initialTouchUI = prop; }

  // An event of this finger: the type becomes the event's, the steps are added to the path sums
  // (not for a Down), and the position becomes the event's.
  Touch& update(int touchType, TouchPoint screenPosition);

  // The screen position in the layer's world; the record's scratch table, overwritten by the next
  // call. Without a layer, the screen position.
  const TouchPoint& getWorldPosition(const platform::gfx::LayerPtr& layer);
  // Same, as a fresh value when `newTable` (the scratch table is left alone), else the scratch.
  TouchPoint getWorldPosition(const platform::gfx::LayerPtr& layer, bool newTable);
  // The world position in the layer, or the screen position without a layer.
  std::pair<double, double> getLayerPosition(const platform::gfx::LayerPtr& layer);

  // Logs the record at level info.
  void printInfo() const;

 private:
  TouchPoint worldOf(const platform::gfx::LayerPtr& layer) const;

  Value _id;
  int _touchType = TYPE::Down;
  TouchPoint _screenPosition;
  TouchPoint _initialPosition;
  double _touchTime = 0;
  TouchPoint _distance;
  bool _isHandled = false;
  bool _isDismissed = false;
  bool _isCamera = false;
  bool _canSelect = true;
  bool _isMouse = false;
  std::optional<double> _wheelDelta;
  std::optional<double> _pressure;
  TouchPoint _worldPos;
  std::weak_ptr<Object> _initialTouchUI;
};

}  // namespace kelmora
