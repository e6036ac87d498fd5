/*
 * Builds a process-wide tree of settings on demand and answers questions from it. config() returns
 * the held tree, making it anew when it is empty or belongs to an earlier service generation.
 * loadConfiguration() then lays one environment's section over the common one into "game", and the
 * path getters read from there, so it has to run before them. hasLocalConfig() reads the unmerged
 * sections instead. The size multipliers are stored as functions, which work out their number from
 * the screen at the time of the call.
 */
#include "kelmora/foundation/config/Config.h"

#include <cstdint>

#include "kelmora/foundation/system/System.h"
#include "platform/core/Singleton.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora {

namespace {

Value rec(std::initializer_list<std::pair<Value, Value>> e) { return Value::record(e); }

Value fn(std::string name, std::function<double()> f) {
  return Value::function([f = std::move(f)](const Args&) { return Value(f()); }, std::move(name));
}

double screenW() { return System::instance().getScreenSize().width; }
double screenH() { return System::instance().getScreenSize().height; }

double uiMultiplier() { return uiMultiplierFor(screenW(), screenH()); }

// Enlarges the ui multiplier on some devices: an iPhone at 1136x640 gets 0.5 * 1.5 = 0.75, an iPad
// at 1024x768 gets 0.5 * 1.25 = 0.625, and an iPad at 2048x1536 keeps 1.
double popupsMultiplier() {
  double ui = uiMultiplier();
  // The fallback name matches none of the prefixes below, so an unknown model gets the plain ui
  // multiplier.
  std::string model = platform::device().deviceModel().value_or("iMac");
  auto begins = [&](const char* p) { return model.rfind(p, 0) == 0; };
  if (begins("iPod") || begins("iPhone")) return ui * 1.5;
  if (begins("iPad") && screenW() == 1024 && screenH() == 768) return ui * 1.25;
  return ui;
}

Value sizeMultipliers() {
  return rec({{"default", fn("default", [] { return 1.0; })},
              {"ui_width", fn("ui_width", [] { return screenW() / 2048; })},
              {"ui", fn("ui", uiMultiplier)},
              {"popups", fn("popups", popupsMultiplier)},
              {"shadow_scale", fn("shadow_scale", uiMultiplier)}});
}

Value allSection() {
  return rec({{"background_downloader", rec({{"max_download_bytes", 64 << 20},
                                             {"max_unpacked_bytes", 256 << 20},
                                             {"max_entry_bytes", 64 << 20},
                                             {"max_entries", 4096}})},
              {"default_path", "default/"},
              {"default_resolution_suffix", "DEVICE_MEDIUM"},
              {"default_texture", "empty.png"},
              {"loading_texture", "loading.jpg"},
              {"override_resolution_suffix", false},
              {"server", rec({{"connect_timeout", 10}, {"offline_timeout", 15}, {"url", ""}})},
              {"resolution_suffix", rec({{"DEVICE_LARGE", rec({{"height", 1080}, {"suffix", "--large"}})},
                                         {"DEVICE_MEDIUM", rec({{"height", 640}, {"suffix", ""}})},
                                         {"DEVICE_SMALL", rec({{"height", 0}, {"suffix", "--small"}})}})},
              {"size_multipliers", sizeMultipliers()},
              {"spine_dialogs", rec({{"highlight_alpha", 0.5},
                                     {"highlight_duration", 0.2},
                                     {"unhighlight_delay", 1},
                                     {"unhighlight_duration", 0.2},
                                     {"zoom_factor", 1.2}})},
              {"resolution_force", Value::table()}});
}

Value configurations() {
  // The platform's folders are read once, when the tree is made.
  auto& dev = platform::device();
  std::string cache = dev.cacheFolder();
  std::string docs = dev.documentsFolder();
  return rec({{"all", allSection()},
              {"development", rec({{"bundle_path", "../resources/Bundle"},
                                   {"cache_path", "../userdata/cache"},
                                   {"resources_path", "../userdata/resources"},
                                   {"documents_path", "../userdata"},
                                   {"localconfig", true},
                                   {"override_resolution_suffix", true}})},
              {"mobile_ios", rec({{"bundle_path", "../Bundle"},
                                  {"cache_path", cache},
                                  {"resources_path", cache + "/resources/"},
                                  {"documents_path", docs}})},
              {"mobile_android", rec({{"bundle_path", "../Bundle"},
                                      {"cache_path", docs + "/cache/"},
                                      {"resources_path", docs + "/resources/"},
                                      {"documents_path", docs}})}});
}

Value makeTree() {
  return rec({{"achievements", Value::table()},
              {"fonts", Value::table()},
              {"audio", rec({{"music_on", true}, {"sounds_on", true}, {"sounds", Value::table()}, {"music", Value::table()}})},
              {"game", Value::table()},
              {"configurations", configurations()},
              {"atlases", Value::table()},
              {"camera", rec({{"position_variation", 500},
                              {"scroll_time", 2},
                              {"speed_position", 12},
                              {"speed_zoom", 8},
                              {"zoom_variation", 0.3},
                              {"zoom", Value::list({1, 8})},
                              {"scale_base", Value::list({1136, 640})}})},
              {"log", Config::defaultLogConfig()}});
}

struct Holder {
  Value tree;
  std::uint64_t generation = 0;
};
Holder& holder() {
  static Holder h;
  return h;
}

std::string pathOf(const char* key) {
  return platform::absoluteDirectory(config()["game"][key].asString(""));
}

}  // namespace

const Value& config() {
  auto& h = holder();
  auto g = Services::get().generation();
  // The nil test covers first use and rebuild(), where the generation may be unchanged; the
  // generation test covers a tree left over from earlier services.
  if (h.tree.isNil() || h.generation != g) {
    h.generation = g;
    // Nothing that makeTree() runs may call config(): on first use the tree is still nil here, so
    // the calls would recurse without end. The multiplier functions are only stored at this point,
    // not run.
    h.tree = makeTree();
  }
  return h.tree;
}

// This also discards the filled "game" section, so loadConfiguration() must run again before the
// path getters find their entries.
void Config::rebuild() { holder().tree = Value(); }

Value Config::defaultLogConfig() {
  const char esc = 27;
  // Puts the escape character in front, so "[32m" becomes the ANSI sequence for green and "[0m"
  // the one that resets the colour. The colours are keyed by the same level numbers as levelnames.
  auto code = [&](const char* c) { return Value(std::string(1, esc) + c); };
  return rec({{"levelnames", rec({{10, "DEBUG"}, {20, "INFO"}, {25, "X"}, {30, "WARN"}, {35, "TODO"}, {40, "ERROR"}, {50, "CRITICAL"}})},
              {"formatters", rec({{"simple", rec({{"format", "${time} ${name} ${levelname}: ${message}"},
                                                  {"formatter", "kelmora.log.formatters.SimpleFormatter"},
                                                  {"colors", rec({{10, ""},
                                                                  {20, ""},
                                                                  {25, code("[32m")},
                                                                  {30, code("[33m")},
                                                                  {35, code("[35m")},
                                                                  {40, code("[31m")},
                                                                  {50, code("[31m")},
                                                                  {"clear", code("[0m")}})}})}})},
              {"handlers", rec({{"console", rec({{"formatter", "simple"},
                                                 {"handler", "kelmora.log.handlers.ConsoleHandler"},
                                                 {"level", 10}})}})},
              {"loggers", rec({{"", rec({{"level", 20}, {"handlers", Value::list({"console"})}})}})}});
}

std::string Config::pickEnvironment() {
  auto& sys = System::instance();
  if (sys.isMobilePlatform()) return sys.getPlatform() == System::PLATFORM::IOS ? "mobile_ios" : "mobile_android";
  return "development";
}

void Config::loadConfiguration(const std::string& environment) {
  Value c = config();
  // Starts from an empty table, so keys put in "game" before this call, by an earlier load too, do
  // not survive.
  Value game = Value::table();
  auto copyOver = [&](const Value& section) {
    if (auto t = section.tablePtr()) t->forEach([&](const Value& k, const Value& v) { game.set(k, v); });
  };
  // The order decides which value wins: override_resolution_suffix is false in "all" and true in
  // "development", so with the defaults a development load ends with true. A section that is not a
  // table adds nothing.
  copyOver(c["configurations"]["all"]);
  copyOver(c["configurations"][Value(environment)]);
  c.set("game", game);
}

std::string Config::getBundlePath() { return pathOf("bundle_path"); }
std::string Config::getCachePath() { return pathOf("cache_path"); }
std::string Config::getResourcesPath() { return pathOf("resources_path"); }
std::string Config::getDocumentsPath() { return pathOf("documents_path"); }

bool Config::hasLocalConfig() {
  return config()["configurations"][Value(pickEnvironment())]["localconfig"].truthy();
}

// Counts of a: 2, b: 0, c: 1 give a, a and c, in the order forEach visits them. A zero or negative
// count adds nothing, and anything that is not a table gives nil.
Value ConfigUtil::dictToArray(const Value& dictionary) {
  auto t = dictionary.tablePtr();
  if (!t) return {};
  Value out = Value::table();
  t->forEach([&](const Value& key, const Value& count) {
    int n = count.asInt(0);
    for (int i = 0; i < n; ++i) out.append(key);
  });
  return out;
}

// The rules suit landscape sizes: 640x1136 matches none of the special cases and gets 640 / 2048 =
// 0.3125 from the last line.
double uiMultiplierFor(double w, double h) {
  auto is = [&](double a, double b) { return w == a && h == b; };
  if (is(2048, 1536)) return 1;
  // 960x640 here and 480x320 below need their exact matches: their ratio of 1.5 lies outside the
  // range tested later, and the last rule would give 0.46875 and 0.234375.
  if (is(1024, 768) || is(960, 640) || is(1136, 640)) return 0.5;
  if (is(480, 320)) return 0.25;
  double ratio = h != 0 ? w / h : 0;
  // The lower bound sits just under 1.6, so 1280x800 is still included and gives about 0.563;
  // 1920x1080 gives about 0.845.
  if (ratio > 1.5999999999999999 && ratio < 1.9555555555555557) return 0.5 * w / 1136;
  // Only exactly 2 to 1 counts, such as 2160x1080 with about 0.761. A wider screen takes the plain
  // width rule: 2436x1125 gives about 1.189.
  if (ratio == 2) return 0.4 * w / 1136;
  return w / 2048;
}

}  // namespace kelmora
