#pragma once
// Injectable clocks. The game reads time only through these, so tests step frames on manual
// clocks instead of sleeping.
// - the device clock: monotonic seconds of real time (frame gaps, slices, audio ramps);
// - the wall clock: UTC seconds since 1970 (game time is built on it with the server adjustment);
// - the processor clock: seconds of processor time the program has used (the background layers'
//   wobble, which only has to drift smoothly, not keep time);
// - the local time-zone offset in seconds east of UTC (midnight rollovers).

#include <memory>

namespace kelmora {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
};

// Real monotonic time, in seconds since the clock was made.
class RealDeviceClock : public Clock {
 public:
  RealDeviceClock();
  double now() const override;

 private:
  double origin_;
};

// Real UTC time in seconds.
class RealWallClock : public Clock {
 public:
  double now() const override;
};

// Real processor time used by the program, in seconds.
class RealProcessorClock : public Clock {
 public:
  double now() const override;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
 public:
  explicit ManualClock(double start = 0) : now_(start) {}
  double now() const override { return now_; }
  void set(double t) { now_ = t; }
  void advance(double dt) { now_ += dt; }

 private:
  double now_;
};

class Clocks {
 public:
  static const Clock& device();
  static const Clock& wall();
  static const Clock& processor();
  // The system's current offset (daylight saving included) unless a test set one.
  static int timeZoneOffset();

  static void setDevice(std::shared_ptr<Clock> clock);
  static void setWall(std::shared_ptr<Clock> clock);
  static void setProcessor(std::shared_ptr<Clock> clock);
  static void setTimeZoneOffset(int secondsEastOfUtc);
  // Back to real time and the system's zone.
  static void useReal();
};

}  // namespace kelmora
