#pragma once
// The touch service: every finger event, offered to an ordered chain of receivers.
//
// Each event (down, move, up, cancel, wheel) goes to the receivers in chain order; the first that
// consumes it ends its dispatch. A finger's record lives from its Down to the end of the dispatch
// of its Up or Cancel; events of fingers that were never seen going down reach nobody.
//
// Besides the chain the service holds:
// - a master switch (setHandleTouches) that drops all input during cutscenes and transitions;
// - the loading lock: while disableForLoading(true) is in force (the render service sets it
//   around its loading screen and clears it after), only receivers with handleDuringLoading are
//   asked, the others are skipped and the walk goes on;
// - the label whitelist and blacklist with which the tutorial restricts what may be touched. The
//   service never applies them itself: receivers ask canTouchLabel for the element they would
//   let take the touch.
//
// start() wires the platform's input: the pointer (through a MouseInputController, which also
// drives hover) on a device with one, else the touch sensor.
//
// The chain keeps weak references: the owner of a receiver keeps it alive and removes it when it
// goes. Changes to the chain during a dispatch hold from the next event; a receiver removed
// during a walk is not asked by the rest of that walk, one added is asked from the next event.

#include <memory>
#include <unordered_map>
#include <vector>

#include "kelmora/foundation/touches/MouseInputController.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchReceiver.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"
#include "platform/gfx/InputSource.h"

namespace kelmora {

class TouchInputService : public Object, public Singleton<TouchInputService> {
  KEL_CLASS(TouchInputService, "kelmora.touches.TouchInputService", Object)
 public:
  TouchInputService() = default;
  ~TouchInputService() override;

  // Takes input from the pointer when the platform has one, else from the touch sensor. Runs
  // once, after the first receivers are registered; later calls do nothing.
  void start();

  // The chain. Positions are 1-based; position 1 is asked first.
  void addTouchReceiver(const TouchReceiverPtr& receiver);
  // Inserts at `position` (clamped to 1 .. count + 1), shifting the rest back.
  void insertTouchReceiver(const TouchReceiverPtr& receiver, int position);
  // Inserts just before the first occurrence of `other`. When `other` is not in the chain nothing
  // is inserted, the assertion "could not insert touch receiver" is raised, and the result is
  // false.
  bool insertInFrontOf(const TouchReceiverPtr& receiver, const TouchReceiverPtr& other);
  // Drops every occurrence of the receiver.
  void removeTouchReceiver(const TouchReceiverPtr& receiver);
  // An empty chain and no live touches.
  void clearTouchReceivers();
  // The receivers of the chain that are still alive, in order.
  std::vector<TouchReceiverPtr> getTouchReceivers() const;

  // Forgets every live touch.
  void clearTouches();
  int getTouchCount() const { return static_cast<int>(_touches.size()); }
  // The live touch of a finger, or null.
  TouchPtr getTouch(const Value& id) const;

  // Label restrictions: lists (tables) of labels, or nil for none. An empty whitelist lets
  // nothing be touched.
  void setFilterLabels(Value list) { _filter = std::move(list); }
  const Value& getFilterLabels() const { return _filter; }
  void setLabelBlacklist(Value list) { _blacklist = std::move(list); }
  const Value& getLabelBlacklist() const { return _blacklist; }
  void resetTouchRestrictions();
  // Blacklisted labels never; with a whitelist only its labels; otherwise every label.
  bool canTouchLabel(const Value& label) const;

  // The loading lock (see above).
  void disableForLoading(bool disable) { _disableForLoading = disable; }
  bool isDisabledForLoading() const { return _disableForLoading; }

  // The master switch; off drops every event before anything is recorded.
  void setHandleTouches(bool handle) { _handleTouches = handle; }
  bool getHandleTouches() const { return _handleTouches; }

  // The pointer controller after start() on a device with a pointer, else null.
  const MouseInputControllerPtr& getMouseInputController() const { return _mouseInputController; }
  // The pointer position read at the latest pointer event.
  const TouchPoint& getMousePos() const { return _mousePos; }

  // The entry of every input event.
  // `pressure`: the finger's, where the screen measures it.
  void onTouch(int touchType, const Value& id, TouchPoint screenPosition, std::optional<double> pressure = std::nullopt);
  // Resets the pointer's hover touch to the position without offering it to anyone.
  void onMoveMouse(TouchPoint screenPosition);

 private:
  struct Entry {
    std::weak_ptr<TouchReceiver> ref;
    TouchReceiver* raw;
  };
  bool inChain(const TouchReceiver* r) const;
  // Walks the chain as it is now; `ask` gives true to end the walk.
  template <typename Ask>
  void walk(Ask&& ask);
  void startPointer();
  void startSensor();

  std::vector<Entry> _touchReceivers;
  std::uint64_t _chainVersion = 0;
  std::unordered_map<Value, TouchPtr, ValueHash> _touches;
  Value _filter;
  Value _blacklist;
  bool _handleTouches = true;
  bool _disableForLoading = false;
  MouseInputControllerPtr _mouseInputController;
  TouchPoint _mousePos;
  bool _started = false;
  std::weak_ptr<platform::InputSource> _input;
  int _inputListener = 0;
};

}  // namespace kelmora
