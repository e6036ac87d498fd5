#include "kelmora/foundation/startup/Globals.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Singleton.h"
#include "platform/core/Switches.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora {

namespace {
struct State {
  std::unordered_map<std::string, Value> values;
  bool guard = false;
};

// One state per world: a rebuilt world (tests) starts with no globals and no guard.
State& state() {
  static std::unique_ptr<State> s;
  static std::uint64_t generation = 0;
  auto g = Services::get().generation();
  if (!s || generation != g) {
    s = std::make_unique<State>();
    generation = g;
  }
  return *s;
}

LoggerHandle& guardLog() {
  static LoggerHandle log("kelmora.startup.globalfix");
  return log;
}
}  // namespace

bool Globals::isQuietName(std::string_view name) {
  return (!name.empty() && name[0] == '_') || name.substr(0, kEnginePrefix.size()) == kEnginePrefix;
}

Value Globals::get(std::string_view name) {
  auto& s = state();
  auto it = s.values.find(std::string(name));
  if (it != s.values.end() && !it->second.isNil()) return it->second;
  if (!name.empty() && name[0] == '_') {
    if (auto v = Switches::value(name)) return Value(*v);
    return {};
  }
  if (isQuietName(name) || !s.guard) return {};
  guardLog()->error("Undefined global variable '" + std::string(name) + "'", currentStackTrace());
  return {};
}

void Globals::set(std::string_view name, Value value) {
  auto& s = state();
  if (value.isNil()) {
    s.values.erase(std::string(name));
  } else {
    s.values[std::string(name)] = std::move(value);
  }
}

bool Globals::has(std::string_view name) {
  auto& s = state();
  auto it = s.values.find(std::string(name));
  return it != s.values.end() && !it->second.isNil();
}

void Globals::installGuard() { state().guard = true; }
bool Globals::guardInstalled() { return state().guard; }

std::string currentStackTrace() { return platform::stackTrace(); }

}  // namespace kelmora
