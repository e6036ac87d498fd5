/*
 * Keeps one finger's record current and answers questions about it. initialize sets the starting
 * state, and later events pass through update, which adds their steps to the path sums and stores
 * the new position. hasMoved and canTouchUI compare those sums with limits taken from the current
 * screen width, so an answer can change when the width does. World positions are worked out on
 * request from the latest screen position.
 */
#include "kelmora/foundation/touches/Touch.h"

#include <cmath>
#include <cstdio>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Clock.h"

namespace kelmora {

namespace {
LoggerHandle& touchLog() {
  static LoggerHandle log("kelmora.touches.Touch");
  return log;
}
double screenWidth() { return System::instance().getScreenSize().width; }
// At a width of 1024 this gives 5 * 1024 / 512 = 10, while tapThreshold gives 100. A path sum of
// 50 therefore satisfies both hasMoved and canTouchUI.
double moveThreshold() { return Touch::MOVE_DELTA * screenWidth() / 512; }
double tapThreshold() { return Touch::CALLBACK_DELTA * screenWidth() / 1024; }
}  // namespace

const Value& Touch::POSITIVE_CALLBACK() {
  static const Value fn = Value::function([](const Args&) { return Value(true); }, "POSITIVE_CALLBACK");
  return fn;
}

// Leaves the mouse mark, the wheel step and the initial touch UI as they were, so a reused record
// keeps them.
void Touch::initialize(Value id, TouchPoint screenPosition, int touchType) {
  _id = std::move(id);
  _touchType = touchType;
  _screenPosition = screenPosition;
  _initialPosition = screenPosition;
  _touchTime = Clocks::device().now();
  _distance = {0, 0};
  _isHandled = false;
  _isDismissed = false;
  _isCamera = false;
  _canSelect = true;
  _pressure.reset();
  _worldPos = {0, 0};
}

double Touch::getElapsedTime() const { return Clocks::device().now() - _touchTime; }

bool Touch::hasMoved() const {
  double t = moveThreshold();
  return _distance.x > t || _distance.y > t;
}

bool Touch::canTouchUI() const {
  double t = tapThreshold();
  return !(_distance.x > t || _distance.y > t);
}

void Touch::setMoved(bool moved) {
  if (!moved) {
    resetDistance();
    return;
  }
  double d = moveThreshold() + 1;
  _distance = {d, d};
}

Touch& Touch::update(int touchType, TouchPoint screenPosition) {
  _touchType = touchType;
  if (touchType != TYPE::Down) {
    // Must run before the stored position is replaced below, since the step is measured from it.
    // Going from x 100 to 110 and back adds 20, although the finger ends where it began.
    _distance.x += std::fabs(screenPosition.x - _screenPosition.x);
    _distance.y += std::fabs(screenPosition.y - _screenPosition.y);
  }
  _screenPosition = screenPosition;
  return *this;
}

TouchPoint Touch::worldOf(const platform::gfx::LayerPtr& layer) const {
  if (!layer) return _screenPosition;
  return layer->wndToWorld(_screenPosition.x, _screenPosition.y);
}

const TouchPoint& Touch::getWorldPosition(const platform::gfx::LayerPtr& layer) {
  _worldPos = worldOf(layer);
  return _worldPos;
}

TouchPoint Touch::getWorldPosition(const platform::gfx::LayerPtr& layer, bool newTable) {
  if (newTable) return worldOf(layer);
  return getWorldPosition(layer);
}

std::pair<double, double> Touch::getLayerPosition(const platform::gfx::LayerPtr& layer) {
  if (!layer) return {_screenPosition.x, _screenPosition.y};
  // With a layer this overwrites the scratch position, so a reference held from an earlier
  // getWorldPosition call changes too.
  const TouchPoint& p = getWorldPosition(layer);
  return {p.x, p.y};
}

void Touch::printInfo() const {
  char line[512];
  // snprintf cuts the text at the buffer's size and still ends it with a zero, so a long id
  // shortens the line.
  std::snprintf(line, sizeof line,
                "Touch: id[%s], screenPosition[%d, %d], isHandled[%s], isHDismissed[%s], touchType[%s], elasedTime[%f]",
                _id.toString().c_str(), static_cast<int>(_screenPosition.x), static_cast<int>(_screenPosition.y),
                _isHandled ? "true" : "false", _isDismissed ? "true" : "false", formatNumber(_touchType).c_str(),
                getElapsedTime());
  touchLog()->info(std::string(line));
}

}  // namespace kelmora
