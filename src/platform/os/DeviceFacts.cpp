/*
 * Answers questions about the device through one replaceable object. device() hands out what
 * current() holds: the desktop's facts until a ScopedDeviceFacts puts others in place, and the
 * earlier ones again when that scope ends. The desktop asks the environment, the settings and SDL,
 * and gives an empty result for what it can't learn, while the fake is filled with fixed values.
 */
#include "platform/os/DeviceFacts.h"

#include <SDL.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/os/Crypto.h"
#include "platform/os/Settings.h"

namespace kelmora::platform {

namespace {
// Returns the pointer by reference so that scopes can replace it. It is made on first use, so it
// doesn't depend on the order in which static objects are set up.
std::shared_ptr<DeviceFacts>& current() {
  static std::shared_ptr<DeviceFacts> d = std::make_shared<DesktopDeviceFacts>();
  return d;
}

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string homeFolder() { return envOr("HOME", "."); }
}  // namespace

// The reference is good only while its object stays in place; don't keep it past the end of a
// scope.
DeviceFacts& device() { return *current(); }

// Null keeps the present facts. The old pointer is saved either way, so the destructor needs no
// special case.
ScopedDeviceFacts::ScopedDeviceFacts(std::shared_ptr<DeviceFacts> device) : previous_(current()) {
  if (device) current() = std::move(device);
}

// Restores without checking what is current, so nested scopes must end in reverse order.
ScopedDeviceFacts::~ScopedDeviceFacts() { current() = std::move(previous_); }

std::string DeviceFacts::newGuid() const {
  std::string b = randomBytes(16);
  b.resize(16, '\0');
  // Keeps the low four bits: 0xAB becomes 0x4B. Byte 8 keeps six, so 0xFF becomes 0xBF.
  b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  char out[37];
  // Where char is signed, 0x9C would otherwise widen to ffffff9c and spoil the layout.
  auto u = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u(0), u(1),
                u(2), u(3), u(4), u(5), u(6), u(7), u(8), u(9), u(10), u(11), u(12), u(13), u(14), u(15));
  return out;
}

// The qualifier picks the free function; the bare name would find this method and recurse.
std::string DeviceFacts::documentSalt() const { return platform::documentSalt(); }

// ---- desktop ----------------------------------------------------------------------------------

std::optional<std::string> DesktopDeviceFacts::osBrand() const {
#if defined(_WIN32)
  return std::string(kBrandWindows);
#elif defined(__APPLE__)
  return std::string(kBrandOSX);
#else
  return std::string(kBrandLinux);
#endif
}

PixelSize DesktopDeviceFacts::viewSize() const {
  // The desktop window is made from the program's own screen size; there is no native view.
  return {};
}

PixelSize DesktopDeviceFacts::screenResolution() const {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return {};
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return {};
  return {mode.w, mode.h};
}

std::optional<double> DesktopDeviceFacts::dpi() const {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return std::nullopt;
  float d = 0;
  if (SDL_GetDisplayDPI(0, &d, nullptr, nullptr) != 0 || d <= 0) return std::nullopt;
  return static_cast<double>(d);
}

std::optional<std::string> DesktopDeviceFacts::language() const {
  // The first variable that isn't empty decides, even when it is "C" and a later one names a
  // language. "de_DE.UTF-8" gives "de".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = envOr(name, "");
    if (v.empty()) continue;
    if (v == "C" || v == "POSIX" || v.rfind("C.", 0) == 0) return std::nullopt;
    auto cut = v.find_first_of("_.@");
    return v.substr(0, cut);
  }
  return std::nullopt;
}

std::optional<std::string> DesktopDeviceFacts::appBuildVersion() const {
  std::string v = setting("app_version", "");
  if (v.empty()) return std::nullopt;
  return v;
}

std::string DesktopDeviceFacts::cacheFolder() const {
  return envOr("XDG_CACHE_HOME", homeFolder() + "/.cache") + "/korvane";
}

std::string DesktopDeviceFacts::documentsFolder() const {
  return envOr("XDG_DATA_HOME", homeFolder() + "/.local/share") + "/korvane";
}

// ---- fake -------------------------------------------------------------------------------------

std::shared_ptr<FakeDeviceFacts> FakeDeviceFacts::asIPhone(PixelSize view) {
  auto d = std::make_shared<FakeDeviceFacts>();
  d->brand = std::string(kBrandIOS);
  d->model = "iPhone8,1";
  d->view = view;
  d->resolution = view;
  d->retina = true;
  d->dotsPerInch = 326;
  d->lang = "en";
  d->buildVersion = "1.0.0";
  d->openId = "ios-open-id";
  d->memoryWarnings = true;
  d->cache = "/var/mobile/Caches";
  d->documents = "/var/mobile/Documents";
  return d;
}

std::shared_ptr<FakeDeviceFacts> FakeDeviceFacts::asAndroid(PixelSize view) {
  auto d = std::make_shared<FakeDeviceFacts>();
  d->brand = std::string(kBrandAndroid);
  d->model = "Pixel 3";
  d->view = view;
  d->resolution = view;
  d->dotsPerInch = 443;
  d->lang = "de";
  d->versionCode = "42";
  d->androidId = "a1b2c3";
  d->cache = "/data/cache";
  d->documents = "/data/files";
  return d;
}

std::string FakeDeviceFacts::newGuid() const {
  char out[40];
  // Counts up per object, so the ids are repeatable: with guids at 4, the next ends in
  // 000000000005.
  std::snprintf(out, sizeof out, "00000000-0000-4000-8000-%012d", ++guids);
  return out;
}

// ---- paths ------------------------------------------------------------------------------------

std::string absoluteDirectory(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path.empty() ? "." : path), ec);
  if (ec) p = fs::path(path);
  // Resolves ".." in the text alone, without following links: "/a/b/../c" ends up as "/a/c/".
  std::string s = p.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string stackTrace() {
  void* frames[32];
  int n = backtrace(frames, 32);
  std::string out = "stack traceback:";
  char** names = backtrace_symbols(frames, n);
  // Frame 0 is this function itself.
  for (int i = 1; i < n; ++i) {
    out += "\n\t";
    out += names ? names[i] : "?";
  }
  // The names share one block with the array, so this single free releases them all; null is fine
  // too.
  std::free(names);
  return out;
}

}  // namespace kelmora::platform
