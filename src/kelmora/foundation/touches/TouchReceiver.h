#pragma once
// What the touch service offers touches to.
//
// A receiver answers handleTouch: true consumes the event and ends its dispatch, false passes it
// on. handleMouse sees the pointer's hover touch (desktop only); the default passes. While the
// loading screen holds the service's loading lock, only receivers with handleDuringLoading set are
// asked. Receivers are owned by whoever made them; the service keeps only weak references and
// skips receivers that are gone.

#include <memory>

namespace kelmora {

class Touch;

class TouchReceiver {
 public:
  virtual ~TouchReceiver() = default;
  virtual bool handleTouch(const std::shared_ptr<Touch>& touch) = 0;
  virtual bool handleMouse(const std::shared_ptr<Touch>& /*touch*/) { return false; }
  bool handleDuringLoading = false;
};
using TouchReceiverPtr = std::shared_ptr<TouchReceiver>;

}  // namespace kelmora
