#include "kelmora/foundation/startup/LocalConfig.h"

#include <cctype>
#include <charconv>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"
#include "platform/gfx/InputSource.h"

namespace kelmora {

namespace {

LoggerHandle& log() {
  static LoggerHandle l("kelmora.startup.LocalConfig");
  return l;
}

using PT = FileHandler::PATH_TYPE;

// A small cursor over one file's text.
class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  bool atEnd() const { return i_ >= t_.size(); }
  char peek() const { return atEnd() ? '\0' : t_[i_]; }
  void skipBlanks() {
    while (!atEnd() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r')) ++i_;
  }
  void skipComment() {
    if (peek() != '#') return;
    while (!atEnd() && t_[i_] != '\n') ++i_;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }

  std::optional<std::string> name() {
    std::size_t start = i_;
    if (atEnd() || !(std::isalpha(static_cast<unsigned char>(peek())) || peek() == '_')) return std::nullopt;
    while (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')) ++i_;
    return std::string(t_.substr(start, i_ - start));
  }

  std::optional<Value> value() {
    if (peek() == '"') return text();
    if (auto word = name()) {
      if (*word == "true") return Value(true);
      if (*word == "false") return Value(false);
      if (*word == "nil") return Value();
      return std::nullopt;
    }
    auto a = number();
    if (!a) return std::nullopt;
    skipBlanks();
    if (!take('/')) return Value(*a);
    skipBlanks();
    auto b = number();
    if (!b || *b == 0) return std::nullopt;
    return Value(*a / *b);
  }

 private:
  std::optional<double> number() {
    std::size_t start = i_;
    if (peek() == '-' || peek() == '+') ++i_;
    while (!atEnd() && (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '.')) ++i_;
    std::string_view s = t_.substr(start, i_ - start);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return d;
  }

  std::optional<Value> text() {
    take('"');
    std::string out;
    while (!atEnd()) {
      char c = t_[i_++];
      if (c == '"') return Value(out);
      if (c == '\n') return std::nullopt;
      if (c == '\\') {
        if (atEnd()) return std::nullopt;
        char e = t_[i_++];
        if (e == 'n') out += '\n';
        else if (e == '"' || e == '\\') out += e;
        else return std::nullopt;
        continue;
      }
      out += c;
    }
    return std::nullopt;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

LocalConfig::LocalConfig() = default;

LocalConfig::~LocalConfig() {
  if (_task) _task->stop();
  if (_keyListener && Services::get().has(typeid(platform::InputSource))) {
    platform::InputSource::instance().removeListener(_keyListener);
  }
}

std::optional<LocalConfig::Assignments> LocalConfig::parse(std::string_view text) {
  Assignments out;
  Reader r(text);
  while (!r.atEnd()) {
    r.skipBlanks();
    r.skipComment();
    if (r.take('\n')) continue;
    if (r.atEnd()) break;
    auto name = r.name();
    if (!name) return std::nullopt;
    r.skipBlanks();
    if (!r.take('=')) return std::nullopt;
    r.skipBlanks();
    auto value = r.value();
    if (!value) return std::nullopt;
    out.emplace_back(std::move(*name), std::move(*value));
    r.skipBlanks();
    if (r.take(';')) continue;
    r.skipComment();
    if (!r.atEnd() && !r.take('\n')) return std::nullopt;
  }
  return out;
}

void LocalConfig::init() {
  if (!Config::hasLocalConfig()) return;
  _filenames.clear();
  if (_task) return;
  auto& input = platform::InputSource::instance();
  if (!input.devices().keyboard) return;
  // Presses are counted as they arrive, so a press and release within one frame still counts and
  // a held key (its repeats) counts once.
  _keyListener = input.addListener([this](const platform::InputEvent& e) {
    if (e.kind == platform::InputEvent::Kind::KeyDown && !e.repeat && e.key == RELOAD_KEY[0]) ++_pendingPresses;
  });
  _task = Engine::startTask(
      [this] {
        for (;;) {
          pollReloadKey();
          if (!Scheduler::yield()) return;
        }
      },
      "kelmora.startup.LocalConfig");
}

void LocalConfig::pollReloadKey() {
  while (_pendingPresses > 0) {
    --_pendingPresses;
    for (const auto& name : std::vector<std::string>(_filenames)) {
      reloadLocalConfig(name);
      log()->info("Reloaded config " + name);
    }
    Events::instance().fire(EVENTS::LocalConfigReloaded);
  }
}

void LocalConfig::setupLocalConfig(const std::string& filename, std::string_view data) {
  if (!Config::hasLocalConfig()) return;
  _filenames.push_back(filename);
  auto& files = FileHandler::instance();
  auto [name, pathType] = placeOf(filename);
  if (!files.fileExists(name, pathType)) {
    log()->info("Creating new \"" + std::string(FileHandler::LOCALCONFIG) + "." + filename + "\" file");
    files.writeFile(name, data, pathType);
  }
  loadFile(filename);
}

std::pair<std::string, int> LocalConfig::placeOf(const std::string& filename) {
  if (auto folder = Switches::value(FOLDER_SWITCH); folder && !folder->empty()) {
    return {*folder + "/" + filename, PT::Absolute};
  }
  return {filename, PT::LocalConfig};
}

void LocalConfig::reloadLocalConfig(const std::string& filename) {
  if (!Config::hasLocalConfig()) return;
  loadFile(filename);
}

void LocalConfig::loadFile(const std::string& filename) {
  auto [name, pathType] = placeOf(filename);
  auto text = FileHandler::instance().readFile(name, pathType);
  if (!text) return;
  auto assignments = parse(*text);
  if (!assignments) return;
  for (auto& [name, value] : *assignments) Globals::set(name, value);
}

const std::string& LocalConfig::devicesTemplate() {
  static const std::string text =
      "# Sets up devices for testing: the development window's size, its resolution class and\n"
      "# whether it simulates a retina screen. Keep one line active, comment out the others.\n"
      "\n"
      "# iPhone 3GS\n"
      "# _SCREEN_WIDTH = 480; _SCREEN_HEIGHT = 320; _DEVICE_RESOLUTION_CLASS = \"DEVICE_SMALL\"; "
      "_SCREEN_SIMULATE_RETINA = false\n"
      "# iPhone 4\n"
      "# _SCREEN_WIDTH = 960; _SCREEN_HEIGHT = 640; _DEVICE_RESOLUTION_CLASS = \"DEVICE_MEDIUM\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# iPhone 5\n"
      "_SCREEN_WIDTH = 1136; _SCREEN_HEIGHT = 640; _DEVICE_RESOLUTION_CLASS = \"DEVICE_MEDIUM\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# iPad retina\n"
      "# _SCREEN_WIDTH = 2048; _SCREEN_HEIGHT = 1536; _DEVICE_RESOLUTION_CLASS = \"DEVICE_LARGE\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# iPad 2\n"
      "# _SCREEN_WIDTH = 1024; _SCREEN_HEIGHT = 768; _DEVICE_RESOLUTION_CLASS = \"DEVICE_MEDIUM\"; "
      "_SCREEN_SIMULATE_RETINA = false\n"
      "# iPhone 5 without retina\n"
      "# _SCREEN_WIDTH = 1136; _SCREEN_HEIGHT = 640; _DEVICE_RESOLUTION_CLASS = \"DEVICE_MEDIUM\"; "
      "_SCREEN_SIMULATE_RETINA = false\n"
      "# iPhone 6\n"
      "# _SCREEN_WIDTH = 1334; _SCREEN_HEIGHT = 750; _DEVICE_RESOLUTION_CLASS = \"DEVICE_LARGE\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# iPhone 6 plus\n"
      "# _SCREEN_WIDTH = 1472; _SCREEN_HEIGHT = 828; _DEVICE_RESOLUTION_CLASS = \"DEVICE_LARGE\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# Note II\n"
      "# _SCREEN_WIDTH = 1280; _SCREEN_HEIGHT = 720; _DEVICE_RESOLUTION_CLASS = \"DEVICE_LARGE\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# Note 3, 1080p halved\n"
      "# _SCREEN_WIDTH = 1920/2; _SCREEN_HEIGHT = 1080/2; _DEVICE_RESOLUTION_CLASS = \"DEVICE_LARGE\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# Note 3, 1080p\n"
      "# _SCREEN_WIDTH = 1920; _SCREEN_HEIGHT = 1080; _DEVICE_RESOLUTION_CLASS = \"DEVICE_LARGE\"; "
      "_SCREEN_SIMULATE_RETINA = true\n"
      "# Note I\n"
      "# _SCREEN_WIDTH = 1280; _SCREEN_HEIGHT = 800; _DEVICE_RESOLUTION_CLASS = \"DEVICE_LARGE\"; "
      "_SCREEN_SIMULATE_RETINA = true\n";
  return text;
}

const std::string& LocalConfig::globalsTempTemplate() {
  static const std::string text =
      "# Your own development globals, one NAME = value a line (a number, true, false, nil or\n"
      "# \"text\"). This file is reloaded when you press Z while the game runs.\n"
      "#\n"
      "# _NO_FOG = true\n"
      "#\n"
      "# Extra keyboard shortcuts, polled every frame in debug builds on a desktop, as a map from a\n"
      "# key to what it does:\n"
      "# _SHORTCUT_r = \"reload_map\"\n"
      "# _SHORTCUT_g = \"toggle_grid\"\n";
  return text;
}

void Config::setupLocalConfiguration() {
  if (!hasLocalConfig()) return;
  auto& local = LocalConfig::instance();
  local.init();
  local.setupLocalConfig(LocalConfig::DEVICES, LocalConfig::devicesTemplate());
  local.setupLocalConfig(LocalConfig::GLOBALS_TEMP, LocalConfig::globalsTempTemplate());
}

}  // namespace kelmora
