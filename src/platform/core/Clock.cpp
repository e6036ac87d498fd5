#include "platform/core/Clock.h"

#include <chrono>
#include <ctime>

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
  int zone = systemZoneOffset();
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
int Clocks::timeZoneOffset() { return state().zone; }
void Clocks::setDevice(std::shared_ptr<Clock> c) { state().device = std::move(c); }
void Clocks::setWall(std::shared_ptr<Clock> c) { state().wall = std::move(c); }
void Clocks::setTimeZoneOffset(int s) { state().zone = s; }
void Clocks::useReal() {
  state().device = std::make_shared<RealDeviceClock>();
  state().wall = std::make_shared<RealWallClock>();
  state().zone = systemZoneOffset();
}

}  // namespace kelmora
