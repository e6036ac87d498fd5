/*
 * Writes the game's settings into the tree that kelmora::config() returns, first the
 * per-environment sections and then the top-level ones. A Value holding a table acts as a handle
 * to it, so setting a key on a fetched section changes the tree without writing the section back.
 * The "configurations" and "log" tables must already exist, as they are extended here rather than
 * created. Most entries are fixed data, but three size multipliers are functions, so they follow
 * the screen size at the time they are called.
 */
#include "config/GameConfig.h"

#include "kelmora/config/Config.h"
#include "kelmora/startup/Globals.h"
#include "kelmora/system/System.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Settings.h"

namespace korvane {

using kelmora::Value;

namespace {

// The flag is chosen for each atlas rather than by folder: in the list below spacecrafts_4 has it
// set while spacecrafts_1 to 3 do not.
Value atlas(const char* file, bool cache) { return Value::record({{"atlas", file}, {"cache", cache}}); }

Value device(const char* platform, const char* model, int w, int h, bool anyRes) {
  return Value::record({{"platform", platform},
                        {"model", model},
                        {"width", w},
                        {"height", h},
                        {"any_res", anyRes},
                        {"suffix", "DEVICE_SMALL"}});
}

// Searching backwards from position 0 can match only at the start, so "iPad4,1" matches "iPad" and
// the rest of the text is not scanned.
bool modelStartsWith(const std::string& model, const char* prefix) { return model.rfind(prefix, 0) == 0; }

// Needs "all" to hold "size_multipliers" with its "ui" entry already, because the popup multiplier
// builds on that entry.
void environmentKeys(const Value& configurations) {
  Value all = configurations["all"];
  all.set("resolution_force", Value::record({{"iPadMini", device("ios", "iPad", 1024, 768, false)},
                                             {"iPhone4s", device("ios", "iPhone4", 960, 640, true)},
                                             {"iPhone4", device("ios", "iPhone3", 960, 640, false)},
                                             {"iPod", device("ios", "iPod", 960, 640, false)},
                                             {"iPod5", device("ios", "iPod", 1136, 640, false)}}));
  all.set("loading_texture", "loading.png");
  Value multipliers = all["size_multipliers"];
  // Called inside the multiplier functions and not here, so a later change of screen size is
  // picked up.
  auto screen = [] { return kelmora::System::instance().getScreenSize(); };
  // Scales by height against 1536: a screen 768 high gives 0.5.
  multipliers.set("vertical_ui", Value::function([screen](const kelmora::Args&) { return Value(screen().height / 1536.0); },
                                                 "vertical_ui"));
  // The base here is 640, so the same 768 high screen gives 1.2.
  multipliers.set("parallax", Value::function([screen](const kelmora::Args&) { return Value(screen().height / 640.0); },
                                              "parallax"));
  // The entry is fetched now and captured by the popup function, so putting another function under
  // "ui" later would not change the popups.
  Value ui = multipliers["ui"];
  // Takes the general UI multiplier and enlarges it on some devices. With a UI multiplier of 0.5,
  // an iPad at 1024 by 768 gets 0.625, an iPhone or iPod 0.55, and other devices stay at 0.5.
  multipliers.set("popups", Value::function(
                                [ui, screen](const kelmora::Args&) {
                                  // An unknown model becomes "iMac", which matches none of the
                                  // prefixes below and so keeps the factor at 1.
                                  std::string model = kelmora::platform::device().deviceModel().value_or("iMac");
                                  auto s = screen();
                                  double factor = 1;
                                  // Both the model and the exact size must match: an iPad at 2048
                                  // by 1536 keeps the factor 1.
                                  if (modelStartsWith(model, "iPad") && s.width == 1024 && s.height == 768) {
                                    factor = 1.25;
                                  } else if (modelStartsWith(model, "iPod") || modelStartsWith(model, "iPhone")) {
                                    factor = 1.1;
                                  }
                                  return Value(ui.call().asNumber(1) * factor);
                                },
                                "popups"));
  // Read once, so the global must be set before this function runs; a later change does not reach
  // the sections.
  Value url = kelmora::Globals::get("_SERVER_URL");
  for (const char* env : {"development", "mobile_ios", "mobile_android"}) {
    Value section = configurations[env];
    // Each environment gets a record of its own, so changing the server entry of one leaves the
    // others alone. A global that is not a string is replaced, which keeps "url" a string in each
    // section.
    section.set("server", Value::record({{"connect_timeout", 10}, {"url", url.isString() ? url : Value("")}}));
    section.set("google_analytics_track_id", kelmora::platform::setting("google_analytics_track_id", ""));
  }
}

}  // namespace

void loadGameConfiguration() {
  Value config = kelmora::config();
  environmentKeys(config["configurations"]);

  // Debian's DejaVu faces stand in for the game's fonts under the names the game uses (the
  // bundle assembly copies them).
  config.set("fonts", Value::record({{"default", "fonts/DIN_Condensed_Bold.ttf"},
                                     {"fallback", "fonts/DejaVuSans.ttf"},
                                     {"kelmora", "fonts/arial.ttf"}}));
  config.set("loading_atlas", Value::list({atlas("loading.atlas", false)}));
  config.set("loading_text_settings", Value::record({{"font", "default"},
                                                     {"font_size", 60},
                                                     {"size", Value::list({200, 50})},
                                                     {"color", Value::list({1, 1, 1, 1})}}));
  // This replaces the whole list under "atlases", so an atlas put there earlier is lost.
  config.set("atlases", Value::list({
                            atlas("ui/ui_1.atlas", true),
                            atlas("ui/ui_2.atlas", true),
                            atlas("ui/ui_3.atlas", true),
                            atlas("general/general.atlas", true),
                            atlas("peeps/peeps.atlas", true),
                            atlas("peeps/aliens/aliens.atlas", false),
                            atlas("map/map_huge/bg_1.atlas", true),
                            atlas("map/map_huge/bg_2.atlas", true),
                            atlas("space/space_1.atlas", false),
                            atlas("space/space_2.atlas", false),
                            atlas("buildings/foundations.atlas", true),
                            atlas("ui/story.atlas", false),
                            atlas("ui/story_2.atlas", false),
                            atlas("map/map_spines.atlas", false),
                            atlas("battlehud_1.atlas", false),
                            atlas("spacecrafts/spacecrafts_1.atlas", false),
                            atlas("spacecrafts/spacecrafts_2.atlas", false),
                            atlas("spacecrafts/spacecrafts_3.atlas", false),
                            atlas("spacecrafts/spacecrafts_4.atlas", true),
                            atlas("cut_scenes/cutscenes_1.atlas", false),
                            atlas("cut_scenes/cutscenes_2.atlas", false),
                            atlas("cut_scenes/cutscenes_3.atlas", false),
                            atlas("buildings_1.atlas", false),
                            atlas("buildings_2.atlas", false),
                            atlas("buildings_3.atlas", false),
                            atlas("buildings_4.atlas", false),
                            atlas("institute.atlas", false),
                        }));
  config.set("data", Value::record({{"user_data", "user_data.json"},
                                    {"credentials", "credentials.json"},
                                    {"config", "config.json"},
                                    {"colony_code", "colony_code.json"}}));
  config.set("merge_tables", Value::table());

  // Logger levels: INFO in a debug build, WARN and above in a release build.
  Value log = config["log"];
  // Replaces only the "loggers" table; other keys under "log" stay as they were.
  log.set("loggers", Value::record({{"", Value::record({{"level", 20}, {"handlers", Value::list({"console"})}})},
                                    {"kelmora", Value::record({{"level", 20}})},
                                    {"korvane", Value::record({{"level", 20}})}}));
  // Stored beside "log" and not inside it, so both sets of levels are available and writing this
  // one does not alter the other.
  config.set("release_log",
             Value::record({{"loggers", Value::record({{"", Value::record({{"level", 30},
                                                                           {"handlers", Value::list({"console"})}})}})}}));
}

}  // namespace korvane
