/*
 * Looks a setting up in the environment, then in the settings file, then falls back to the given
 * default; nothing is cached, so each call reads the sources again.
 */
#include "platform/os/Settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace kelmora::platform {

namespace {
std::string trim(std::string s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

std::string setting(std::string_view name, std::string_view fallback) {
  std::string env = "KORVANE_";
  for (char c : name) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A variable that is set but empty still wins.
  if (const char* v = std::getenv(env.c_str())) return v;
  if (const char* file = std::getenv("KORVANE_SETTINGS_FILE")) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      auto hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      // The line splits at its first '=', so a value may contain more of them. The first matching
      // line wins, and names compare case-sensitively.
      if (trim(line.substr(0, eq)) == name) return trim(line.substr(eq + 1));
    }
  }
  return std::string(fallback);
}

std::string documentSalt() { return setting("document_salt", "k3lm0ra-d0cument-salt"); }

std::string presetRedeemCode() { return setting("preset_redeem_code", ""); }

}  // namespace kelmora::platform
