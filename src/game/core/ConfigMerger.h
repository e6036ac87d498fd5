#pragma once
// The per-group variant step of the configuration, which the login runs when the connection
// fails and when the login's answer has stored the player's group: it chooses the configuration
// version (the player's group, else misc.default_group; misc.config_merge_force_version, when
// set, in its place) and logs it. The configuration lists no tables with variants per group
// (merge_tables is empty), so no value changes. Keeps no state.

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace korvane {

class ConfigMerger : public kelmora::Object, public kelmora::Singleton<ConfigMerger> {
  KEL_CLASS(ConfigMerger, "korvane.game.ConfigMerger", kelmora::Object)
 public:
  void mergeConfigsByGroup();
  // The version chosen for a player group (nil: the player has none).
  static kelmora::Value configVersionFor(const kelmora::Value& playerGroup);
};

}  // namespace korvane
