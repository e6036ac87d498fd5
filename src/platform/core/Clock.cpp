/*
 * Supplies the time sources behind Clocks, real ones by default and replaceable one by one. A
 * single shared ClockState holds the current clocks and the optional zone offset, so a replacement
 * reaches the next caller that asks Clocks. No lock guards that state here.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace kelmora {

namespace {
double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int systemZoneOffset() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds east of UTC: 3600 for a zone one hour ahead.
  return static_cast<int>(local.tm_gmtoff);
}

struct ClockState {
  std::shared_ptr<Clock> device = std::make_shared<RealDeviceClock>();
  std::shared_ptr<Clock> wall = std::make_shared<RealWallClock>();
  std::shared_ptr<Clock> processor = std::make_shared<RealProcessorClock>();
  // Set by a test; otherwise the system's zone is read at every ask, so a change to or from
  // daylight saving during a run is seen.
  std::optional<int> zone;
};

ClockState& state() {
  static ClockState s;
  return s;
}
}  // namespace

// The start is subtracted because the steady clock counts from an arbitrary point.
RealDeviceClock::RealDeviceClock() : origin_(monotonicSeconds()) {}
double RealDeviceClock::now() const { return monotonicSeconds() - origin_; }

double RealWallClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double RealProcessorClock::now() const { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The reference is good only while the clock exists, and replacing it may destroy it, so ask again
// instead of storing it.
const Clock& Clocks::device() { return *state().device; }
const Clock& Clocks::wall() { return *state().wall; }
const Clock& Clocks::processor() { return *state().processor; }
// A set offset of 0 still counts as set, which a plain int could not tell from unset.
int Clocks::timeZoneOffset() { return state().zone ? *state().zone : systemZoneOffset(); }
void Clocks::setDevice(std::shared_ptr<Clock> c) { state().device = std::move(c); }
void Clocks::setWall(std::shared_ptr<Clock> c) { state().wall = std::move(c); }
void Clocks::setProcessor(std::shared_ptr<Clock> c) { state().processor = std::move(c); }
void Clocks::setTimeZoneOffset(int s) { state().zone = s; }
void Clocks::useReal() {
  // A new device clock counts from 0 again, so times read before and after do not compare.
  state().device = std::make_shared<RealDeviceClock>();
  state().wall = std::make_shared<RealWallClock>();
  state().processor = std::make_shared<RealProcessorClock>();
  state().zone.reset();
}

}  // namespace kelmora
