/*
 * Merges environment and command-line switches into one process-wide table that lookups read.
 * init() empties it first, so running it again drops scoped overrides too. Overrides save the
 * entry they replace, so nested ones on the same name must end in reverse order.
 */
#include "platform/core/Switches.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kelmora {

std::map<std::string, std::string, std::less<>>& Switches::table() {
  static std::map<std::string, std::string, std::less<>> t;
  return t;
}

namespace {
void parseInto(std::map<std::string, std::string, std::less<>>& t, std::string_view arg) {
  if (arg.substr(0, 2) == "--") arg.remove_prefix(2);
  if (arg.empty() || arg[0] != '_') return;
  // Splits at the first '=' only: "--_NAME=a=b" stores "a=b" under "_NAME".
  auto eq = arg.find('=');
  if (eq == std::string_view::npos) {
    t[std::string(arg)] = std::string(1, '1');
  } else {
    t[std::string(arg.substr(0, eq))] = std::string(arg.substr(eq + 1));
  }
}
}  // namespace

void Switches::init(int argc, const char* const* argv, bool readEnvironment) {
  auto& t = table();
  t.clear();
  for (char** e = readEnvironment ? environ : nullptr; e && *e; ++e) {
    if ((*e)[0] == '_' && (*e)[1] != '=' && (*e)[1] != '\0') parseInto(t, *e);
  }
  for (int i = 1; i < argc; ++i) parseInto(t, argv[i]);
  // An explicit "0", "false" or empty value means off, so a build script can pass the switch
  // without turning it on.
  for (auto it = t.begin(); it != t.end();) {
    // Runs after both sources are merged, so "_DEBUG=0" on the command line also cancels a _DEBUG
    // from the environment.
    if (it->second == "0" || it->second == "false" || it->second.empty()) {
      it = t.erase(it);
    } else {
      ++it;
    }
  }
}

bool Switches::isSet(std::string_view name) { return table().find(name) != table().end(); }

std::optional<std::string> Switches::value(std::string_view name) {
  auto it = table().find(name);
  if (it == table().end()) return std::nullopt;
  return it->second;
}

const std::map<std::string, std::string, std::less<>>& Switches::all() { return table(); }

ScopedSwitch::ScopedSwitch(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  previous_ = Switches::value(name_);
  if (value) {
    // Stored as given, without init()'s off values: "0" here still makes isSet() true.
    Switches::table()[name_] = *value;
  } else {
    Switches::table().erase(name_);
  }
}

ScopedSwitch::~ScopedSwitch() {
  if (previous_) {
    Switches::table()[name_] = *previous_;
  } else {
    // Erased rather than emptied, because isSet() counts an empty entry as set.
    Switches::table().erase(name_);
  }
}

}  // namespace kelmora
