/*
 * Records the offers made to touch receivers so that tests can check who was asked, in which order
 * and with what. Receivers that share one log append to it through a raw pointer, so the log must
 * outlive them. An entry copies the touch's state on arrival, before the reaction runs, whereas
 * last keeps the live record, which later events go on changing.
 */
#pragma once
// A receiver that records what it is offered, and can consume or run a reaction.

#include <functional>
#include <string>
#include <vector>

#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchReceiver.h"

namespace kelmora::test {

struct Offer {
  std::string receiver;
  int type;
  Value id;
  TouchPoint position;
  bool dismissed;
  bool mouse;  // offered to handleMouse
};

class RecordingReceiver : public TouchReceiver {
 public:
  RecordingReceiver(std::string name, std::vector<Offer>* log, bool consume = false)
      : name_(std::move(name)), log_(log), consume_(consume) {}

  bool handleTouch(const TouchPtr& t) override {
    log_->push_back({name_, t->getType(), t->getId(), t->getScreenPosition(), t->isDismissed(), false});
    last = t;
    if (react) react(t);
    return consume_;
  }
  bool handleMouse(const TouchPtr& t) override {
    log_->push_back({name_, t->getType(), t->getId(), t->getScreenPosition(), t->isDismissed(), true});
    return consumeMouse;
  }

  std::function<void(const TouchPtr&)> react;
  bool consumeMouse = false;
  TouchPtr last;
  void setConsume(bool c) { consume_ = c; }

 private:
  std::string name_;
  std::vector<Offer>* log_;
  bool consume_;
};

// Returns either the touch offers or the mouse offers in log order, never both together.
inline std::vector<std::string> names(const std::vector<Offer>& log, bool mouse = false) {
  std::vector<std::string> out;
  for (auto& o : log) {
    if (o.mouse == mouse) out.push_back(o.receiver);
  }
  return out;
}

}  // namespace kelmora::test
