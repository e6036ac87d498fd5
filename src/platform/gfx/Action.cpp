/*
 * Runs timed actions: start() registers an action with the Stage once, and advance() adds time and
 * calls step() until that reports the end. Tween's step() turns elapsed time into curve progress
 * and hands apply_ the change.
 */
#include "platform/gfx/Action.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/gfx/Stage.h"

namespace kelmora::platform::gfx {

void Action::stop() { done_ = true; }

ActionPtr Action::start() {
  auto self = std::static_pointer_cast<Action>(shared_from_this());
  if (started_) return self;
  started_ = true;
  startFrame_ = Engine::get().frame();
  Stage::instance().addAction(self);
  return self;
}

bool Action::advance(double dt) {
  if (done_) return false;
  if (Engine::get().frame() == startFrame_) return true;  // started during this frame
  if (targetGone()) {
    done_ = true;
    return false;
  }
  if (paused_) return true;
  elapsed_ += dt;
  if (step(dt)) {
    done_ = true;
    if (onComplete_) {
      // Called through a copy, so the callback may replace or clear onComplete_ while it runs.
      auto fn = onComplete_;
      fn();
    }
    return false;
  }
  // False when step() itself led to stop(); onComplete_ is then not called.
  return !done_;
}

// A target already expired here counts as none, so the tween still runs.
Tween::Tween(double duration, Curve curve, std::weak_ptr<Object> target, Begin begin, Apply apply)
    : duration_(std::max(0.0, duration)),
      curve_(std::move(curve)),
      target_(std::move(target)),
      hasTarget_(!target_.expired()),
      begin_(std::move(begin)),
      apply_(std::move(apply)) {}

bool Tween::targetGone() const {
  if (!hasTarget_) return false;
  auto t = target_.lock();
  return !t || t->isDestroyed();
}

bool Tween::step(double) {
  if (!begun_) {
    begun_ = true;
    if (begin_) begin_();
  }
  double t = duration_ > 0 ? std::min(1.0, elapsed_ / duration_) : 1.0;
  // The last step lands exactly on 1 so that seeks reach their value.
  double p = t >= 1.0 ? 1.0 : curve_(t);
  // A linear curve over 2 seconds, advanced by 0.5, gives d = 0.25 each time.
  double d = p - progress_;
  progress_ = p;
  if (apply_ && d != 0) apply_(d, p);
  return t >= 1.0;
}

}  // namespace kelmora::platform::gfx
