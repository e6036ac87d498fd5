#pragma once
// The driver of every periodic update: calls a function every frame, or once per interval.
//
// Each loop runs in its own cooperative task and keeps its own clock: the sum of the frame gaps
// (Steps::getDelta) of the frames it ran, so a paused loop's clock stands still and a resumed loop
// does not make up for the pause. The clock advances after the call, so the delta a call sees is
// the gap measured in the frame before; the first call of an every-frame loop gets 0.
//
// A loop with an interval calls its function at most once per frame: after a long frame the
// backlog holds several intervals and is worked off one interval per frame, so a hitch never
// causes a burst of updates. With `accumulate` a call gets the whole backlog instead.
//
// The owner keeps the pointer that create() returns; the task holds the loop weakly, so dropping
// the last pointer ends the loop like stop().

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace kelmora {

class GameLoop : public Object {
  KEL_CLASS(GameLoop, "kelmora.game.GameLoop", Object)
 public:
  using Function = std::function<void(double delta)>;

  // Makes and starts a loop. No interval means every frame.
  [[nodiscard]] static std::shared_ptr<GameLoop> create(std::optional<double> interval, Function function,
                                                        bool accumulate = false, std::string name = {});
  GameLoop(std::optional<double> interval, Function function, bool accumulate, std::string name);
  ~GameLoop() override;

  // Starts the loop's task; does nothing while it has one. A loop started again after stop()
  // counts afresh from 0.
  GameLoop& start();
  // Takes effect at the next frame.
  GameLoop& setInterval(std::optional<double> interval);
  // Empties the backlog and sets the clock back to 0.
  GameLoop& reset();
  GameLoop& pause();
  GameLoop& resume();
  // Ends and drops the task; the function is never called again (unless start() is called).
  GameLoop& stop();
  // Running and not paused.
  bool isBusy() const { return _active && _running; }

  std::optional<double> getInterval() const { return _interval; }
  const std::string& getName() const { return _name; }
  double getTimeRunning() const { return _timeRunning; }
  double getAccumulator() const { return _accumulator; }
  const TaskPtr& getTask() const { return _task; }

  // Backlogs within this of the interval count as having reached it, so that sixty frames of
  // 1/60 s make one second whatever the rounding of the sum.
  static constexpr double kSlack = 1e-9;

 private:
  void frame();

  std::optional<double> _interval;
  Function _function;
  bool _accumulate = false;
  std::string _name;
  double _timeRunning = 0;  // the loop's own clock
  double _lastUpdate = 0;   // the clock at the previous frame
  double _accumulator = 0;  // time not yet handed to the function
  bool _running = false;    // false while paused
  bool _active = false;     // false once stopped
  TaskPtr _task;
};

using GameLoopPtr = std::shared_ptr<GameLoop>;

}  // namespace kelmora
