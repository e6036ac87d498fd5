/*
 * Turns the versions found in a save into the quest set that is played. setData reads them, picks
 * the matching row of quests_versions, has setOf read that row's bundle file and puts the result
 * into the shared `config.quests`. The start-up set and the sets already read outlive a load, so a
 * later load can go back to either without reading again.
 */
#include "game/core/dailygoals/GameVersioningWrapper.h"

#include <algorithm>

#include "game/core/config/ConfigFiles.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/FileHandler.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.ui.hud.GameVersioningWrapper");
}  // namespace

const std::vector<GameVersioningWrapper::QuestsVersion>& GameVersioningWrapper::quests_versions() {
  static const std::vector<QuestsVersion> versions = {
      {1, nullptr}, {2, "config/quests/quests_2.json"}, {CURRENT_QUESTS_VERSION, CURRENT_SET_PATH}};
  return versions;
}

namespace {
// A saved version: a whole number of at least 1, else 1.
Value versionOf(const Value& saved) {
  const double v = saved.asNumber(1);
  // Written as !(v >= 1) so that NaN fails as well. 2.5 differs from its whole part 2 and gives 1,
  // as 0 does.
  if (!(v >= 1) || v != static_cast<double>(static_cast<long long>(v)) || v > 1e6) return Value(1);
  return Value(v);
}
}  // namespace

Value GameVersioningWrapper::setOf(const QuestsVersion& entry) {
  auto found = _sets.find(entry.version);
  if (found != _sets.end()) return found->second;
  Value set = kelmora::FileHandler::instance().readJsonFile(entry.path, kelmora::FileHandler::PATH_TYPE::Bundle);
  if (!set.isTable()) return Value();  // looked for again at the next load
  Value kept = configfiles::registerTexts(set);
  _sets[entry.version] = kept;
  return kept;
}

void GameVersioningWrapper::setData(const Value& save) {
  Value config = kelmora::config();
  // Must come before the first config.set below: from then on `config.quests` may hold a later
  // set, and set 1 could not be found again.
  if (!_haveStartupSet) {
    _startupSet = config["quests"];
    _haveStartupSet = true;
  }
  const Value colony = save["gameController"];
  const Value versions = colony["gameVersioningWrapper"];
  // Written back as saved, also a version no set has; 1 where one is missing.
  auto savedOrFirst = [](const Value& v) { return v.isNumber() ? v : Value(1); };
  _questsVersion = savedOrFirst(versions["questsVersion"]);
  _fusionCellVersion = savedOrFirst(versions["fusionCellVersion"]);
  const bool isNew = !colony["campaign"].isTable();
  // Told from the value as saved: one below 1 is neither the first set nor a later one.
  const double saved = _questsVersion.asNumber();
  log->info("Case 1 - old user with old save:", !isNew && saved == 1);
  log->info("Case 2 - old user with old VERSIONED save:", !isNew && saved > 1);
  log->info("Case 3 - new user:", isNew);
  if (isNew) {
    // The number goes into _questsVersion and so into serialize: once this player's save has a
    // campaign, the next load still finds the same set.
    int highest = 1;
    for (const auto& entry : quests_versions()) highest = std::max(highest, entry.version);
    _questsVersion = Value(highest);
  }

  const int version = static_cast<int>(versionOf(_questsVersion).asNumber());
  for (const auto& entry : quests_versions()) {
    // The row of version 1 has no path, so it is passed over and the start-up set at the end is
    // used.
    if (entry.version != version || !entry.path) continue;
    Value set = setOf(entry);
    if (set.isTable()) {
      config.set("quests", set);
      return;
    }
    log->error("The quest set of version", version, "cannot be read; the first set is played:", entry.path);
  }
  // A version with a row has logged its failed read above; this message is for a number in no row,
  // such as 7.
  if (version != 1 && std::none_of(quests_versions().begin(), quests_versions().end(),
                                   [&](const QuestsVersion& e) { return e.version == version; })) {
    log->error("The save names an unknown quest set; the first set is played:", version);
  }
  config.set("quests", _startupSet);
}

}  // namespace korvane
