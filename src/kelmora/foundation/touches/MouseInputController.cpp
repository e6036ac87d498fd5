/*
 * Turns mouse events into finger events for one callback. Button, move and wheel handlers all end
 * in send, which adds the mirrored finger while TAB is held, compares the fingers with those of
 * the previous event and reports the difference. initialize must run first, since it supplies the
 * callback, the shared touches and the mirror centre.
 */
#include "kelmora/foundation/touches/MouseInputController.h"

#include "kelmora/foundation/system/System.h"
#include "platform/gfx/InputSource.h"
#include "platform/gfx/Window.h"

namespace kelmora {

void MouseInputController::initialize(TouchCallback onTouchCallback) {
  _mouseMoveTouch = std::make_shared<Touch>(Value("mousemove"), TouchPoint{0, 0}, Touch::TYPE::Move);
  _mouseMoveTouch->setIsMouse(true);
  _wheelScrollTouch = std::make_shared<Touch>(Value("wheelmove"), TouchPoint{0, 0}, Touch::TYPE::WheelMove);
  _onTouchCallback = std::move(onTouchCallback);
  // Fingers still down are dropped here without an Up.
  _touchPosition.clear();
  auto& window = platform::gfx::Window::get();
  if (window.isOpen()) {
    _multiTouchPosition = {window.width() / 2.0, window.height() / 2.0};
  } else {
    const auto& size = System::instance().getScreenSize();
    _multiTouchPosition = {size.width / 2.0, size.height / 2.0};
  }
}

void MouseInputController::resetSharedTouch(Touch& touch, TouchPoint position) {
  touch.setInitialPosition(position.x, position.y);
  touch.setPosition(position.x, position.y);
  touch.resetDistance();
  touch.setHandled(false);
  touch.setCanSelect(true);
  touch.setDismissed(false);
}

void MouseInputController::onMouseLeftClick(bool isButtonDown, TouchPoint screenPosition) {
  send(isButtonDown ? Touch::TYPE::Down : Touch::TYPE::Up, screenPosition);
}

void MouseInputController::onMouseMove(TouchPoint screenPosition) { send(Touch::TYPE::Move, screenPosition); }

void MouseInputController::onWheelMove(double wheelDelta, TouchPoint screenPosition) {
  if (!_wheelScrollTouch) return;
  resetSharedTouch(*_wheelScrollTouch, screenPosition);
  // The callback carries no wheel step, so the receiver has to read it from the shared touch; it
  // must therefore be set before send.
  _wheelScrollTouch->setWheelDelta(-wheelDelta);
  send(Touch::TYPE::WheelMove, _wheelScrollTouch->getScreenPosition());
}

bool MouseInputController::pinchHeld() {
  auto& input = platform::InputSource::instance();
  return input.devices().keyboard && input.isKeyDown(platform::InputSource::KEY_TAB);
}

void MouseInputController::send(int touchType, TouchPoint p) {
  std::vector<TouchPoint> next{p};
  if (pinchHeld()) {
    const TouchPoint& c = _multiTouchPosition;
    // Point reflection: with the centre at (400, 300), a pointer at (500, 250) puts the second
    // finger at (300, 350).
    next.push_back({c.x - (p.x - c.x), c.y - (p.y - c.y)});
  }
  std::vector<TouchPoint> previous = std::move(_touchPosition);
  // Stored before any callback runs, and even when there is none, so the next event compares
  // against these positions.
  _touchPosition = next;
  if (!_onTouchCallback) return;
  // Fingers that are no longer simulated end where they last were, highest first.
  while (previous.size() > next.size()) {
    std::size_t id = previous.size() - 1;
    _onTouchCallback(Touch::TYPE::Up, Value(static_cast<double>(id)), previous.back());
    previous.pop_back();
  }
  for (std::size_t id = 0; id < next.size(); ++id) {
    _onTouchCallback(touchType, Value(static_cast<double>(id)), next[id]);
  }
}

}  // namespace kelmora
