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
  return static_cast<int>(local.tm_gmtoff);
}

struct ClockState {
  std::shared_ptr<Clock> device = std::make_shared<RealDeviceClock>();
  std::shared_ptr<Clock> wall = std::make_shared<RealWallClock>();
  // Set by a test; otherwise the system's zone is read at every ask, so a change to or from
  // daylight saving during a run is seen.
  std::optional<int> zone;
};

ClockState& state() {
  static ClockState s;
  return s;
}
}  // namespace

RealDeviceClock::RealDeviceClock() : origin_(monotonicSeconds()) {}
double RealDeviceClock::now() const { return monotonicSeconds() - origin_; }

double RealWallClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

const Clock& Clocks::device() { return *state().device; }
const Clock& Clocks::wall() { return *state().wall; }
int Clocks::timeZoneOffset() { return state().zone ? *state().zone : systemZoneOffset(); }
void Clocks::setDevice(std::shared_ptr<Clock> c) { state().device = std::move(c); }
void Clocks::setWall(std::shared_ptr<Clock> c) { state().wall = std::move(c); }
void Clocks::setTimeZoneOffset(int s) { state().zone = s; }
void Clocks::useReal() {
  state().device = std::make_shared<RealDeviceClock>();
  state().wall = std::make_shared<RealWallClock>();
  state().zone.reset();
}

}  // namespace kelmora
