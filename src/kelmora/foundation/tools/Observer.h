#pragma once
// A named-subscriber notifier: one registry for the whole program, from event name to the
// subscriptions in the order they were made. An observer name subscribes at most once per event.
//
// The registry holds the handlers weakly: a subscriber keeps its HandlerPtr, and a dropped
// handler is skipped (and forgotten) by the next notify.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Logger;

class Observer : public Object, public Singleton<Observer> {
  KEL_CLASS(Observer, "kelmora.tools.Observer", Object)
 public:
  using Handler = std::function<void(const Args& args)>;
  using HandlerPtr = std::shared_ptr<Handler>;

  // Replaces an earlier subscription of the same observer name; the new one goes last.
  void subscribe(const std::string& event, const std::string& observer, const HandlerPtr& handler);
  void unsubscribe(const std::string& event, const std::string& observer);
  // Calls every live handler of the event with the arguments, in subscription order.
  void notify(const std::string& event, const Args& args = {});

  std::size_t subscriberCount(const std::string& event) const;

  static Logger& logger();

 private:
  struct Subscription {
    std::string observer;
    std::weak_ptr<Handler> handler;
  };
  std::unordered_map<std::string, std::vector<Subscription>> _events;
};

}  // namespace kelmora
