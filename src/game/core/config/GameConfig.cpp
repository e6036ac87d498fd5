#include "game/core/config/GameConfig.h"

#include "game/core/config/BuildingCatalogue.h"
#include "game/core/config/ConfigFiles.h"
#include "game/core/config/ShipCatalogue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/system/System.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Settings.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.config.GameConfig");

const std::vector<std::string> kDataModules = {
    "marketplace", "dailygoals", "merchant", "achievements", "quests", "crates", "buildings", "items",
    "expeditions", "aliens", "peep_data", "space_items", "campaign_levels", "space_map", "item_upgrade_costs", "ships", "gfx",
    "resource_conversion_packs", "dynamic_dialogs", "dynamic_building_cost", "dynamic_building_construction_time",
    "cutscenes", "dynamic_tips", "audio"};

const std::vector<std::string> kSettingsFiles = {
    "config/settings/environment.json", "config/settings/startup.json", "config/settings/presentation.json",
    "config/settings/colony.json",      "config/settings/currencies.json", "config/settings/collectables.json",
    "config/settings/advertising.json", "config/settings/misc.json"};

bool modelStartsWith(const std::string& model, const char* prefix) { return model.rfind(prefix, 0) == 0; }

// The bundle folder of the environment that the main entry is about to pick: config.game does not
// exist yet, so the section itself is asked.
std::string bundleFolderOfComingEnvironment() {
  Value sections = kelmora::config()["configurations"];
  Value path = sections[Value(kelmora::Config::pickEnvironment())]["bundle_path"];
  if (!path.isString()) path = sections["all"]["bundle_path"];
  return kelmora::platform::absoluteDirectory(path.asString(""));
}

// Puts every key of a settings or module file in place as a top-level key of `config`, replacing
// what is there; `log` is the framework's record, of which only the keys named are replaced.
void layTopLevel(const Value& file) {
  Value config = kelmora::config();
  auto t = file.tablePtr();
  if (!t) return;
  t->forEach([&](const Value& key, const Value& value) {
    if (key == Value("log") && config["log"].isTable() && value.isTable()) {
      value.tablePtr()->forEach([&](const Value& k, const Value& v) { config["log"].set(k, v); });
    } else {
      config.set(key, value);
    }
  });
}

void environmentSections(const Value& file) {
  Value sections = kelmora::config()["configurations"];
  auto t = file.tablePtr();
  if (!t) return;
  t->forEach([&](const Value& name, const Value& keys) {
    if (!sections[name].isTable()) sections.set(name, Value::table());
    if (auto k = keys.tablePtr()) k->forEach([&](const Value& key, const Value& v) { sections[name].set(key, v); });
  });
}

void sizeMultipliers(const Value& configurations) {
  Value multipliers = configurations["all"]["size_multipliers"];
  auto screen = [] { return kelmora::System::instance().getScreenSize(); };
  multipliers.set("vertical_ui", Value::function([screen](const kelmora::Args&) { return Value(screen().height / 1536.0); },
                                                 "vertical_ui"));
  multipliers.set("parallax", Value::function([screen](const kelmora::Args&) { return Value(screen().height / 640.0); },
                                              "parallax"));
  Value ui = multipliers["ui"];
  multipliers.set("popups", Value::function(
                                [ui, screen](const kelmora::Args&) {
                                  std::string model = kelmora::platform::device().deviceModel().value_or("iMac");
                                  auto s = screen();
                                  double factor = 1;
                                  if (modelStartsWith(model, "iPad") && s.width == 1024 && s.height == 768) {
                                    factor = 1.25;
                                  } else if (modelStartsWith(model, "iPod") || modelStartsWith(model, "iPhone")) {
                                    factor = 1.1;
                                  }
                                  return Value(ui.call().asNumber(1) * factor);
                                },
                                "popups"));
}

void serverAndAnalytics(const Value& configurations) {
  Value url = kelmora::Globals::get("_SERVER_URL");
  for (const char* env : {"development", "mobile_ios", "mobile_android"}) {
    Value section = configurations[env];
    if (!section.isTable()) configurations.set(env, section = Value::table());
    // offline_timeout is carried for the servers' configurations that name it; nothing reads it.
    section.set("server", Value::record({{"connect_timeout", 10},
                                         {"offline_timeout", 15},
                                         {"url", url.isString() ? url : Value("")}}));
    section.set("google_analytics_track_id", kelmora::platform::setting("google_analytics_track_id", ""));
  }
}

// The blur's low-resolution buffers: finer on wide screens. Decided once, here.
void blur() {
  double width = kelmora::System::instance().getScreenSize().width;
  kelmora::config().set("blur", Value::record({{"ui_scale", width > 1200 ? 16 : 8}}));
}

// Only the crate settings of the device's platform are kept; a platform without its own takes
// the iOS settings.
void chooseCollectables() {
  Value config = kelmora::config();
  Value variants = config["collectables"];
  Value chosen = variants[Value(kelmora::System::instance().getPlatformId())];
  if (!chosen.isTable()) chosen = variants["ios"];
  config.set("collectables", chosen);
}

// A copy of `record` with `key` set right after `after` (first when `after` is nil), so the
// record keeps the order its table gives.
Value withKeyAfter(const Value& record, const Value& after, const Value& key, const Value& value) {
  Value out = Value::table();
  if (after.isNil()) out.set(key, value);
  record.tablePtr()->forEach([&](const Value& k, const Value& v) {
    if (k == key) return;
    out.set(k, v);
    if (k == after) out.set(key, value);
  });
  if (out[key].isNil()) out.set(key, value);
  return out;
}

// Keys of the advertising services and push messaging: deployment settings, never bundle data.
void platformKeys() {
  Value config = kelmora::config();
  using kelmora::platform::setting;
  for (const char* service : {"supersonic", "tapjoy"}) {
    Value record = config[service];
    if (!record.isTable()) continue;
    std::string name = service;
    record = withKeyAfter(record, Value(), "ios_key", setting(name + "_ios_key", ""));
    record = withKeyAfter(record, Value(), "android_key", setting(name + "_android_key", ""));
    config.set(service, record);
  }
  if (config["misc"].isTable()) {
    config.set("misc", withKeyAfter(config["misc"], "config_merge_force_version", "gp_gcm_sender_id",
                                    setting("gp_gcm_sender_id", "")));
  }
}

// Item types that daily goals may ask for: the catalogue's own records, not copies.
void dailyProducibleItems() {
  Value list = Value::table();
  if (auto items = kelmora::config()["items"].tablePtr()) {
    items->forEach([&](const Value& id, const Value& item) {
      std::string category = item["category"].asString("");
      if (category == "collectable" || category == "special" || category == "global") return;
      if (item["excluded_in_daily"].truthy()) return;
      list.set(id, item);
    });
  }
  kelmora::config().set("daily_producible_item_list", list);
}

}  // namespace

const std::vector<std::string>& dataModuleKeys() { return kDataModules; }
const std::vector<std::string>& settingsFiles() { return kSettingsFiles; }

void loadGameConfiguration() { loadGameConfiguration(bundleFolderOfComingEnvironment()); }

void loadGameConfiguration(const std::string& bundleFolder) {
  Value config = kelmora::config();
  Value configurations = config["configurations"];
  auto settings = [&](std::size_t index) { return configfiles::read(bundleFolder, kSettingsFiles[index]); };

  environmentSections(settings(0));
  sizeMultipliers(configurations);
  serverAndAnalytics(configurations);

  layTopLevel(settings(1));
  // The parallax textures come in the same file as the layers that share them.
  Value presentation = settings(2);
  layTopLevel(presentation);
  blur();
  configfiles::resolveReferences(presentation, config);
  layTopLevel(settings(3));
  layTopLevel(settings(4));
  // The crate drop order holds the records of the platform's crate settings.
  Value collectables = settings(5);
  layTopLevel(collectables);
  chooseCollectables();
  configfiles::resolveReferences(collectables, config);
  layTopLevel(settings(6));
  layTopLevel(settings(7));
  platformKeys();

  for (const auto& key : kDataModules) {
    Value module = configfiles::read(bundleFolder, "config/" + key + ".json");
    if (!module.isTable()) {
      if (!module.isNil()) log->error("A data module is not a record or list", key);
      module = Value::table();
    }
    configfiles::resolveReferences(module, config);
    if (key == "ships") module = shipcatalogue::build(module);
    config.set(key, module);
    if (key == "items") dailyProducibleItems();
  }
  // Once the item catalogue is in: the building records name its types.
  buildingcatalogue::check(config["buildings"], config["items"]);
  shipcatalogue::checkParts(config["space_items"], config["item_upgrade_costs"], config["items"]);
}

}  // namespace korvane
