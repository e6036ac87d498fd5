#pragma once
// The event bus. A sender fires a named event with arguments; every catch-all handler and then
// every handler registered for that name is called with the name and the same arguments, each
// group in order of registration.
//
//   Events::instance().addEventHandler(handler, {"touch_slot", "finish_loading"});
//   Events::instance().fire("touch_slot", slotName, skeleton);
//
// Rules:
// - a handler is registered at most once at a time (catch-all or for a list of names, never
//   both); adding it again returns false and changes nothing;
// - handlers added during a fire take effect at once (a list the fire has still to walk calls
//   them);
// - removals asked during a fire, at any nesting depth, take effect when the outermost fire ends,
//   so no list changes order or loses an element while a fire walks it;
// - the bus holds handlers weakly: a handler that dies is skipped and forgotten. An owned
//   registration (SingleEventHandler uses one) keeps the handler alive until it is removed.
// Event names are compared exactly, case included.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

// Anything that receives events.
class EventHandler {
 public:
  virtual ~EventHandler() = default;
  virtual void handleEvent(const std::string& event, const Args& args) = 0;
};
using EventHandlerPtr = std::shared_ptr<EventHandler>;

class Events : public Object, public Singleton<Events> {
  KEL_CLASS(Events, "kelmora.events.Events", Object)
 public:
  Events() = default;

  void fire(const std::string& event, const Args& args = {});
  template <typename... A>
  void fire(const std::string& event, const Value& first, const A&... rest) {
    fire(event, Args{first, Value(rest)...});
  }
  // fire(event, {arg}) through an argument list the bus keeps: events fired for every object of
  // a load (a worker born, the population) make no list each. A fire within its handlers makes
  // its own.
  void fireOne(const std::string& event, Value arg);

  // Registers for all events. False when the handler is missing (logged at debug) or already
  // registered; true when added.
  bool addEventHandler(const EventHandlerPtr& handler);
  // Registers for the listed names (an empty list: registered, but receives nothing).
  bool addEventHandler(const EventHandlerPtr& handler, const std::vector<std::string>& events);
  bool addEventHandler(const EventHandlerPtr& handler, std::initializer_list<std::string> events) {
    return addEventHandler(handler, std::vector<std::string>(events));
  }
  // `events` as plain data: a list of names, or nil for all events.
  bool addEventHandler(const EventHandlerPtr& handler, const Value& events);
  // As above, but the bus keeps the handler alive until its removal takes effect.
  bool addOwnedEventHandler(const EventHandlerPtr& handler, const Value& events);

  // Unregisters the handler from every list; during a fire, only queues it. Takes a plain pointer
  // so a handler can remove itself from its destructor.
  void removeEventHandler(const EventHandler* handler);
  void removeEventHandler(const EventHandlerPtr& handler) { removeEventHandler(handler.get()); }

  bool isRegistered(const EventHandler* handler) const;
  bool isFiring() const { return _firing > 0; }
  // Live handlers of a list, in order (catch-all with no name).
  std::vector<EventHandlerPtr> handlersFor(const std::string& event) const;
  std::vector<EventHandlerPtr> catchAllHandlers() const;
  // Whether a list for the name exists (it stays, empty, after its last handler goes).
  bool hasListFor(const std::string& event) const { return _directEventHandlers.count(event) > 0; }

 private:
  struct Entry {
    std::weak_ptr<EventHandler> handler;
    const EventHandler* raw = nullptr;
  };
  using Key = std::weak_ptr<EventHandler>;
  static bool same(const Key& a, const Key& b) { return !a.owner_before(b) && !b.owner_before(a); }
  bool add(const EventHandlerPtr& handler, const std::vector<std::string>* events, bool owned);
  // The registration of a pointer: the live one, else a dead one at that address.
  const Key* find(const EventHandler* handler) const;
  void removeNow(const Key& key);
  struct FireScope;
  void walk(const std::vector<Entry>& list, const std::string& event, const Args& args);
  void endOutermostFire();
  void purgeDead();
  static std::vector<std::string> namesOf(const Value& events);

  std::vector<Entry> _eventHandlers;
  // Found by hash: every fire looks its name up, a load fires about a thousand.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::vector<Entry>, NameHash, std::equal_to<>> _directEventHandlers;
  // Registered handlers (by identity, so a dead handler's address never stands for a new one),
  // each with its address; an owned registration also holds the handler.
  struct Registration {
    const EventHandler* raw;
    EventHandlerPtr owned;
  };
  std::map<Key, Registration, std::owner_less<Key>> _objectEventHandlers;
  std::vector<Key> _removedHandlers;
  int _firing = 0;
  bool _sawDead = false;
  // fireOne's list, and whether a fire is walking it.
  Args _oneArg = Args(1);
  bool _oneArgBusy = false;
};

// An adapter that calls a callback for each event it receives, for as long as the callback
// returns true; the first false ends its registration. The bus owns it until then.
class SingleEventHandler : public Object, public EventHandler {
  KEL_CLASS(SingleEventHandler, "kelmora.events.SingleEventHandler", Object)
 public:
  using Callback = std::function<bool(const std::string& event, const Args& args)>;

  // Registers with Events for the names (nil: all events).
  static std::shared_ptr<SingleEventHandler> create(const Value& events, Callback callback);

  void handleEvent(const std::string& event, const Args& args) override;

 private:
  Callback _callback;
};

}  // namespace kelmora
