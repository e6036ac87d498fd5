/*
 * Works out which configuration version applies to the player and writes the choice to the log.
 * The group stays nil when there is no world or no player yet, and configVersionFor then uses the
 * default.
 */
#include "game/core/ConfigMerger.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.ConfigMerger");
}  // namespace

Value ConfigMerger::configVersionFor(const Value& playerGroup) {
  Value misc = kelmora::config()["misc"];
  Value version = playerGroup.isNil() ? misc["default_group"] : playerGroup;
  // Tested last so that the forced version wins over both the group and the default.
  if (!misc["config_merge_force_version"].isNil()) version = misc["config_merge_force_version"];
  return version;
}

void ConfigMerger::mergeConfigsByGroup() {
  Value group;
  if (GameWorld::exists() && GameWorld::instance().getPlayer()) {
    group = GameWorld::instance().getPlayer()->getGroup();
  }
  Value version = configVersionFor(group);
  log->info("+========= forcing config version ==============+");
  log->info(group, "->", version);
  log->info("+===============================================+");
}

}  // namespace korvane
