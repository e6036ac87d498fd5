/*
 * Turns platform pointer or finger events into touch records and offers them to receivers. start
 * registers one input listener; its events reach onTouch directly from the sensor or by way of the
 * mouse controller. onTouch finds or makes the record under the event's id, then walk asks the
 * receivers in turn. Receivers may change the chain and the record map from inside a dispatch, so
 * walk checks a version number and onTouch holds its own pointer to the record.
 */
#include "kelmora/foundation/touches/TouchInputService.h"

#include <algorithm>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Assert.h"
#include "platform/gfx/InputSource.h"

namespace kelmora {

namespace {
LoggerHandle& serviceLog() {
  static LoggerHandle log("kelmora.touches.TouchInputService");
  return log;
}

// Compares the table's values, not its keys. Anything that is not a table holds no label.
bool listHolds(const Value& list, const Value& label) {
  const Table* t = list.tablePtr();
  if (!t) return false;
  bool found = false;
  t->forEach([&](const Value&, const Value& v) {
    if (!found && v == label) found = true;
  });
  return found;
}

using Kind = platform::InputEvent::Kind;
}  // namespace

TouchInputService::~TouchInputService() {
  // The weak reference is empty before start and after the input source has gone, and then there
  // is no listener to remove.
  if (auto input = _input.lock()) input->removeListener(_inputListener);
}

void TouchInputService::start() {
  if (_started) return;
  _started = true;
  _input = platform::InputSource::shared();
  if (platform::InputSource::instance().devices().pointer) {
    startPointer();
  } else {
    startSensor();
  }
}

void TouchInputService::startPointer() {
  _mouseInputController = std::make_shared<MouseInputController>();
  // Both callbacks hold the service weakly. A strong pointer in the controller's callback would
  // form a cycle, since the service owns the controller, and neither would be freed.
  std::weak_ptr<TouchInputService> self = sharedFrom(this);
  _mouseInputController->initialize([self](int type, const Value& id, TouchPoint p) {
    if (auto s = self.lock()) s->onTouch(type, id, p);
  });
  auto& input = platform::InputSource::instance();
  _inputListener = input.addListener([self](const platform::InputEvent& e) {
    auto s = self.lock();
    if (!s || !s->_mouseInputController) return;
    auto& source = platform::InputSource::instance();
    // The position is read from the input source while the event is handled, and the copy in
    // _mousePos is what getMousePos returns afterwards.
    auto readLocation = [&] {
      platform::gfx::Vec2 at = source.pointerLocation();
      s->_mousePos = {at.x, at.y};
    };
    switch (e.kind) {
      case Kind::PointerMove:
        readLocation();
        s->_mouseInputController->onMouseMove(s->_mousePos);
        break;
      case Kind::PointerButton:
        // Other buttons are dropped before the location is read, so they leave _mousePos
        // unchanged.
        if (e.button != platform::InputSource::BUTTON_LEFT) break;
        readLocation();
        s->_mouseInputController->onMouseLeftClick(e.pressed, s->_mousePos);
        break;
      case Kind::Wheel:
        if (!source.devices().wheel) break;
        readLocation();
        s->_mouseInputController->onWheelMove(e.wheel, s->_mousePos);
        break;
      default:
        break;
    }
  });
}

void TouchInputService::startSensor() {
  std::weak_ptr<TouchInputService> self = sharedFrom(this);
  // Maps finger events to touch types and ignores all other kinds. The finger number, turned into
  // a Value, becomes the key of the touch record, so it has to stay the same from Down to Up.
  _inputListener = platform::InputSource::instance().addListener([self](const platform::InputEvent& e) {
    int type;
    switch (e.kind) {
      case Kind::FingerDown: type = Touch::TYPE::Down; break;
      case Kind::FingerMove: type = Touch::TYPE::Move; break;
      case Kind::FingerUp: type = Touch::TYPE::Up; break;
      case Kind::FingerCancel: type = Touch::TYPE::Cancel; break;
      default: return;
    }
    if (auto s = self.lock()) s->onTouch(type, Value(static_cast<double>(e.finger)), {e.x, e.y}, e.pressure);
  });
}

void TouchInputService::addTouchReceiver(const TouchReceiverPtr& receiver) {
  if (!receiver) return;
  // The raw pointer serves only for comparing addresses; calls go through the locked weak
  // reference. Adding a receiver twice gives two entries, and both are asked.
  _touchReceivers.push_back({receiver, receiver.get()});
  ++_chainVersion;
}

void TouchInputService::insertTouchReceiver(const TouchReceiverPtr& receiver, int position) {
  if (!receiver) return;
  int count = static_cast<int>(_touchReceivers.size());
  // With three receivers, position 0 becomes index 0 and position 9 is clamped to 4, which is
  // index 3, the end of the list.
  int at = std::clamp(position, 1, count + 1) - 1;
  _touchReceivers.insert(_touchReceivers.begin() + at, Entry{receiver, receiver.get()});
  ++_chainVersion;
}

bool TouchInputService::insertInFrontOf(const TouchReceiverPtr& receiver, const TouchReceiverPtr& other) {
  auto it = std::find_if(_touchReceivers.begin(), _touchReceivers.end(), [&](const Entry& e) {
    // The expiry check matters because a new receiver can be allocated at the address of a dead
    // one, whose stale entry would otherwise match.
    return other && e.raw == other.get() && !e.ref.expired();
  });
  if (it == _touchReceivers.end() || !receiver) {
    KEL_ASSERT(false, "could not insert touch receiver");
    return false;
  }
  _touchReceivers.insert(it, Entry{receiver, receiver.get()});
  ++_chainVersion;
  return true;
}

void TouchInputService::removeTouchReceiver(const TouchReceiverPtr& receiver) {
  std::vector<Entry> kept;
  kept.reserve(_touchReceivers.size());
  for (auto& e : _touchReceivers) {
    // Entries of dead receivers are dropped here as well, so a call with null only tidies the
    // chain.
    if (e.raw != receiver.get() && !e.ref.expired()) kept.push_back(e);
  }
  _touchReceivers = std::move(kept);
  ++_chainVersion;
}

void TouchInputService::clearTouchReceivers() {
  _touchReceivers.clear();
  ++_chainVersion;
  // Once the records are gone, later moves and releases of fingers still on the screen are ignored
  // until their next Down.
  _touches.clear();
}

std::vector<TouchReceiverPtr> TouchInputService::getTouchReceivers() const {
  std::vector<TouchReceiverPtr> out;
  for (auto& e : _touchReceivers) {
    if (auto r = e.ref.lock()) out.push_back(std::move(r));
  }
  return out;
}

void TouchInputService::clearTouches() { _touches.clear(); }

TouchPtr TouchInputService::getTouch(const Value& id) const {
  auto it = _touches.find(id);
  return it == _touches.end() ? nullptr : it->second;
}

void TouchInputService::resetTouchRestrictions() {
  _filter = Value();
  _blacklist = Value();
}

// The blacklist is checked first, so a label on both lists is refused.
bool TouchInputService::canTouchLabel(const Value& label) const {
  bool hasFilter = _filter.isTable();
  bool hasBlacklist = _blacklist.isTable();
  if (!hasFilter && !hasBlacklist) return true;
  if (hasBlacklist && listHolds(_blacklist, label)) return false;
  if (hasFilter) return listHolds(_filter, label);
  return true;
}

// Compares addresses only, so the caller must already hold the receiver alive for a match to mean
// the same object.
bool TouchInputService::inChain(const TouchReceiver* r) const {
  for (auto& e : _touchReceivers) {
    if (e.raw == r) return true;
  }
  return false;
}

// Asks the receivers one by one until one returns true. The loading lock is read at every step, so
// a receiver that sets it affects the rest of the same walk.
template <typename Ask>
void TouchInputService::walk(Ask&& ask) {
  // A snapshot, so changes made by receivers never disturb this walk; receivers removed meanwhile
  // are passed over.
  std::vector<Entry> chain = _touchReceivers;
  std::uint64_t version = _chainVersion;
  for (auto& e : chain) {
    // The strong reference keeps the receiver alive through its own call, even if it is removed
    // and released by its owner during that call.
    auto r = e.ref.lock();
    if (!r) continue;
    // The linear search runs only after the chain has changed since the walk began; otherwise the
    // copy is known to be current.
    if (version != _chainVersion && !inChain(e.raw)) continue;
    if (_disableForLoading && !r->handleDuringLoading) continue;
    if (ask(*r)) return;
  }
}

void TouchInputService::onMoveMouse(TouchPoint screenPosition) {
  if (!_mouseInputController) return;
  MouseInputController::resetSharedTouch(*_mouseInputController->getMouseMoveTouch(), screenPosition);
}

void TouchInputService::onTouch(int touchType, const Value& id, TouchPoint screenPosition, std::optional<double> pressure) {
  if (!_handleTouches) return;

  // Hover is offered through handleMouse before any finger record is looked up, so it works with
  // no button held. Consuming it does not stop the handleTouch walk below, which still runs if the
  // id has a record.
  if (touchType == Touch::TYPE::Move && _mouseInputController) {
    TouchPtr hover = _mouseInputController->getMouseMoveTouch();
    MouseInputController::resetSharedTouch(*hover, screenPosition);
    walk([&](TouchReceiver& r) { return r.handleMouse(hover); });
  }

  TouchPtr touch;
  if (touchType == Touch::TYPE::WheelMove) {
    // The wheel uses the controller's shared touch, which is not in _touches. The position and
    // pressure passed in are not applied to it here.
    if (!_mouseInputController) return;
    touch = _mouseInputController->getWheelMoveTouch();
  } else {
    auto it = _touches.find(id);
    if (it != _touches.end()) {
      touch = it->second;
      touch->update(touchType, screenPosition);
      touch->setPressure(pressure);
      if (touchType == Touch::TYPE::Up || touchType == Touch::TYPE::Cancel) {
        // Set before the walk, so receivers can already see that this is the touch's last event.
        touch->setDismissed(true);
        serviceLog()->debug("Touch end " + id.toString());
      }
    } else if (touchType == Touch::TYPE::Down) {
      touch = std::make_shared<Touch>(id, screenPosition, touchType);
      touch->setPressure(pressure);
      _touches[id] = touch;
      serviceLog()->debug("Touch start " + id.toString());
    } else {
      // A move or release without a recorded Down ends here, as does hovering with no button held.
      return;
    }
  }

  serviceLog()->debug("Handling touch " + id.toString());
  walk([&](TouchReceiver& r) { return r.handleTouch(touch); });

  // A receiver can also end a touch early by dismissing it during a Down or Move; the record is
  // then dropped and the finger's remaining events are ignored.
  if (touch->isDismissed() && touchType != Touch::TYPE::WheelMove) {
    // Only the record this event ended; a receiver may have replaced the live map meanwhile.
    auto it = _touches.find(id);
    if (it != _touches.end() && it->second == touch) _touches.erase(it);
  }
}

}  // namespace kelmora
