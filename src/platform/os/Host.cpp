/*
 * Asks SDL, uname and /proc about the host, and changes two things the whole process shares: the
 * working directory and the environment.
 */
#include "platform/os/Host.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>

namespace kelmora::platform {

std::string hostDescription() {
  SDL_version v;
  SDL_GetVersion(&v);
  return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) + " on " +
         SDL_GetPlatform();
}

std::string processorArchitecture() {
  utsname u{};
  if (uname(&u) != 0) return "unknown";
  std::string m = u.machine;
  return m == "aarch64" ? "arm64" : m;
}

bool enterProgramFolder(const char* argv0) {
  std::error_code ec;
  // The /proc link leads to the running binary whatever argv0 holds; argv0 is only the fallback,
  // resolved against the current working directory.
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0 ? argv0 : ".", ec);
  if (ec) return false;
  std::filesystem::current_path(exe.parent_path(), ec);
  return !ec;
}

void setDefaultEnvironment(const char* name, const char* value) { setenv(name, value, 0); }

}  // namespace kelmora::platform
