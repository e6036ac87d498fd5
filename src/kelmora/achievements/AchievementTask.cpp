/*
 * Reads the settings shared by task kinds and supplies the default save path, which goes through
 * serialize().
 */
#include "kelmora/achievements/AchievementTask.h"

#include "kelmora/foundation/serialization/Serializer.h"

namespace kelmora {

void AchievementTask::initConfig(const Value& cfg) {
  _config = cfg;
  // Only an explicit false turns either off.
  _indicateProgress = !(cfg["indicate_progress"].isBool() && !cfg["indicate_progress"].asBool());
  _notification = !(cfg["notification"].isBool() && !cfg["notification"].asBool());
  const Value description = cfg["description"];
  _description = description.isNil() ? Value("") : description;
}

// The virtual serialize() call keeps a derived kind's extra state; groups and sequences fall back
// here for their subclasses.
void AchievementTask::writeSaveEntry(SaveRecordWriter& out, const SaveKey& key) { out.set(key, serialize()); }

}  // namespace kelmora
