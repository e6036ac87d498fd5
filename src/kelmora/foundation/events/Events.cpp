#include "kelmora/foundation/events/Events.h"

#include <algorithm>

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.events.Events");
  return l;
}
}  // namespace

std::vector<std::string> Events::namesOf(const Value& events) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= events.len(); ++i) {
    Value n = events[static_cast<int>(i)];
    if (n.isString()) out.push_back(n.asString());
  }
  return out;
}

bool Events::addEventHandler(const EventHandlerPtr& handler) { return add(handler, nullptr, false); }

bool Events::addEventHandler(const EventHandlerPtr& handler, const std::vector<std::string>& events) {
  return add(handler, &events, false);
}

bool Events::addEventHandler(const EventHandlerPtr& handler, const Value& events) {
  if (events.isNil()) return add(handler, nullptr, false);
  auto names = namesOf(events);
  return add(handler, &names, false);
}

bool Events::addOwnedEventHandler(const EventHandlerPtr& handler, const Value& events) {
  if (events.isNil()) return add(handler, nullptr, true);
  auto names = namesOf(events);
  return add(handler, &names, true);
}

bool Events::add(const EventHandlerPtr& handler, const std::vector<std::string>* events, bool owned) {
  if (!handler) {
    log()->debug("Added nil event handler");
    return false;
  }
  Key key = handler;
  if (_objectEventHandlers.count(key)) return false;
  Entry e{key, handler.get()};
  if (events) {
    for (const auto& name : *events) _directEventHandlers[name].push_back(e);
  } else {
    _eventHandlers.push_back(e);
  }
  _objectEventHandlers[key] = Registration{handler.get(), owned ? handler : nullptr};
  return true;
}

const Events::Key* Events::find(const EventHandler* handler) const {
  const Key* dead = nullptr;
  for (const auto& [key, reg] : _objectEventHandlers) {
    if (reg.raw != handler) continue;
    if (!key.expired()) return &key;
    dead = &key;
  }
  return dead;
}

void Events::removeEventHandler(const EventHandler* handler) {
  if (!handler) return;
  const Key* key = find(handler);
  if (!key) return;
  if (_firing) {
    _removedHandlers.push_back(*key);
    return;
  }
  removeNow(Key(*key));
}

void Events::removeNow(const Key& key) {
  auto first = std::find_if(_eventHandlers.begin(), _eventHandlers.end(), [&](const Entry& e) { return same(e.handler, key); });
  if (first != _eventHandlers.end()) _eventHandlers.erase(first);
  for (auto& [name, list] : _directEventHandlers) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return same(e.handler, key); }), list.end());
  }
  // Dropping an owned handler may destroy it: take it out of the registry first.
  auto it = _objectEventHandlers.find(key);
  if (it != _objectEventHandlers.end()) {
    auto keep = std::move(it->second.owned);
    _objectEventHandlers.erase(it);
  }
}

bool Events::isRegistered(const EventHandler* handler) const {
  const Key* key = find(handler);
  return key && !key->expired();
}

// Undoes the firing depth and applies the queued removals when the outermost fire ends, also when
// a handler's error unwinds through it.
struct Events::FireScope {
  explicit FireScope(Events& events) : events_(events) { ++events_._firing; }
  ~FireScope() {
    if (--events_._firing == 0) events_.endOutermostFire();
  }
  Events& events_;
};

void Events::endOutermostFire() {
  // Removals asked at any depth, one by one; then forget handlers that died.
  for (std::size_t i = 0; i < _removedHandlers.size(); ++i) removeNow(Key(_removedHandlers[i]));
  _removedHandlers.clear();
  if (_sawDead) purgeDead();
}

void Events::walk(const std::vector<Entry>& list, const std::string& event, const Args& args) {
  // By index, re-reading the size each step: handlers added meanwhile are reached (the list may
  // grow and move its elements, never its own place), and nothing is removed while any fire runs.
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto h = list[i].handler.lock();
    if (!h) {
      _sawDead = true;
      continue;
    }
    h->handleEvent(event, args);
  }
}

void Events::fire(const std::string& event, const Args& args) {
  FireScope scope(*this);
  walk(_eventHandlers, event, args);
  // Looked up once the catch-all handlers are done, so a list one of them made is walked too. A
  // name's list, once made, stays in the map for good, so the reference holds for the walk.
  auto named = _directEventHandlers.find(event);
  if (named != _directEventHandlers.end()) walk(named->second, event, args);
}

void Events::fireOne(const std::string& event, Value arg) {
  if (_oneArgBusy) {
    fire(event, Args{std::move(arg)});
    return;
  }
  // Freed again when the fire ends, as a list of its own would be, a throwing handler too.
  struct Release {
    Events& bus;
    ~Release() {
      bus._oneArg[0] = Value();
      bus._oneArgBusy = false;
    }
  };
  _oneArgBusy = true;
  _oneArg[0] = std::move(arg);
  Release release{*this};
  fire(event, _oneArg);
}

void Events::purgeDead() {
  _sawDead = false;
  std::vector<Key> dead;
  for (const auto& [key, reg] : _objectEventHandlers) {
    if (key.expired()) dead.push_back(key);
  }
  for (const auto& d : dead) removeNow(d);
}

std::vector<EventHandlerPtr> Events::handlersFor(const std::string& event) const {
  std::vector<EventHandlerPtr> out;
  auto it = _directEventHandlers.find(event);
  if (it == _directEventHandlers.end()) return out;
  for (const auto& e : it->second) {
    if (auto h = e.handler.lock()) out.push_back(h);
  }
  return out;
}

std::vector<EventHandlerPtr> Events::catchAllHandlers() const {
  std::vector<EventHandlerPtr> out;
  for (const auto& e : _eventHandlers) {
    if (auto h = e.handler.lock()) out.push_back(h);
  }
  return out;
}

// ---- SingleEventHandler -------------------------------------------------------------------------

std::shared_ptr<SingleEventHandler> SingleEventHandler::create(const Value& events, Callback callback) {
  auto h = std::make_shared<SingleEventHandler>();
  h->_callback = std::move(callback);
  Events::instance().addOwnedEventHandler(h, events);
  return h;
}

void SingleEventHandler::handleEvent(const std::string& event, const Args& args) {
  bool keep = _callback && _callback(event, args);
  if (!keep) Events::instance().removeEventHandler(this);
}

}  // namespace kelmora
