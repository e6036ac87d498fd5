/*
 * Keeps a list of observer names with weak handler references for each event name. Subscribing and
 * unsubscribing edit that list, while notify prunes dead entries from it before calling the
 * handlers still alive.
 */
#include "kelmora/foundation/tools/Observer.h"

#include <algorithm>

#include "kelmora/foundation/log/Logging.h"

namespace kelmora {

namespace {
LoggerHandle observerLog("kelmora.tools.Observer");
}  // namespace

Logger& Observer::logger() { return observerLog.get(); }

void Observer::subscribe(const std::string& event, const std::string& observer, const HandlerPtr& handler) {
  auto& subs = _events[event];
  std::erase_if(subs, [&](const Subscription& s) { return s.observer == observer; });
  subs.push_back({observer, handler});
  observerLog->debug("Observer subscribe to event #" + event + " observer #" + observer);
}

void Observer::unsubscribe(const std::string& event, const std::string& observer) {
  auto it = _events.find(event);
  if (it == _events.end()) return;
  std::erase_if(it->second, [&](const Subscription& s) { return s.observer == observer; });
  if (it->second.empty()) _events.erase(it);
  observerLog->debug("Observer unsubscribe from event #" + event + " observer #" + observer);
}

void Observer::notify(const std::string& event, const Args& args) {
  auto it = _events.find(event);
  if (it == _events.end()) {
    observerLog->debug("No Event #" + event);
    return;
  }
  // A snapshot: handlers may subscribe and unsubscribe while they run.
  std::vector<HandlerPtr> live;
  // The locked pointers keep each handler alive through the round, so one unsubscribed by an
  // earlier handler still gets this call.
  for (const auto& s : it->second) {
    if (auto h = s.handler.lock()) live.push_back(std::move(h));
  }
  std::erase_if(it->second, [](const Subscription& s) { return s.handler.expired(); });
  // The pruning is finished before any handler runs, since a subscribe from inside one may rehash
  // the map and invalidate the iterator.
  if (it->second.empty()) _events.erase(it);
  for (const auto& h : live) {
    // Calling an empty std::function would throw, so it is skipped.
    if (*h) (*h)(args);
  }
  observerLog->debug("Observer notify event #" + event);
}

std::size_t Observer::subscriberCount(const std::string& event) const {
  auto it = _events.find(event);
  // Dropped handlers still count until the next notify of the event.
  return it == _events.end() ? 0 : it->second.size();
}

}  // namespace kelmora
