#pragma once
// Timed actions: moves, scales, rotations, colour fades and text reveals that advance with the
// engine's frames. The Stage runs them from its one frame callback (before it draws), so they
// share the engine's clock and scheduler; tests advance them with Engine::get().step(dt).
//
// An action started during a frame first advances in the next frame. It holds its target
// weakly: a target that is gone (or destroyed) ends the action quietly, without its listener.
// "move" actions add a delta over the duration (several moves on one prop add up); "seek"
// actions read the start value when they first advance and go to the given value.

#include <functional>
#include <memory>

#include "platform/core/Object.h"
#include "platform/gfx/Easing.h"

namespace kelmora::platform::gfx {

class Action;
using ActionPtr = std::shared_ptr<Action>;

class Action : public Object {
  KEL_CLASS(Action, "kelmora.platform.gfx.Action", Object)
 public:
  // Runs once when the action completes (not when it is stopped or its target goes).
  void setListener(std::function<void()> onComplete) { onComplete_ = std::move(onComplete); }
  // Ends the action where it is.
  void stop();
  bool isActive() const { return started_ && !done_; }
  // A paused action stands where it is, frame after frame, until it is resumed.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  bool isPaused() const { return paused_; }
  bool isDone() const { return done_; }
  double elapsed() const { return elapsed_; }

  // Stage side: advances by dt; false once the action has ended.
  bool advance(double dt);
  // Registers with the stage (the helpers on props do this).
  ActionPtr start();

 protected:
  // One step; returns true when complete. `target` checks are the subclass's.
  virtual bool step(double dt) = 0;
  virtual bool targetGone() const { return false; }
  double elapsed_ = 0;

 private:
  std::function<void()> onComplete_;
  bool started_ = false;
  bool done_ = false;
  bool paused_ = false;
  std::uint64_t startFrame_ = 0;
};

// An eased action over a fixed duration: `begin` runs when it first advances, then `apply`
// receives the progress made in each step (eased(now) − eased(before)) and the eased value.
class Tween : public Action {
  KEL_CLASS(Tween, "kelmora.platform.gfx.Tween", Action)
 public:
  using Begin = std::function<void()>;
  using Apply = std::function<void(double deltaProgress, double progress)>;
  Tween(double duration, Curve curve, std::weak_ptr<Object> target, Begin begin, Apply apply);
  double duration() const { return duration_; }

 protected:
  bool step(double dt) override;
  bool targetGone() const override;

 private:
  double duration_;
  Curve curve_;
  std::weak_ptr<Object> target_;
  bool hasTarget_;
  Begin begin_;
  Apply apply_;
  bool begun_ = false;
  double progress_ = 0;
};

}  // namespace kelmora::platform::gfx
