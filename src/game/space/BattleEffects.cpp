/*
 * Builds the positioned particle effects and sounds of a battle and remembers the looks on display
 * so that one call can remove them all. An effect's description comes from the configuration
 * through gfx and goes to spawn, which tracks the new object and schedules its destruction. The
 * shared list holds weak references, so it never keeps a look alive by itself.
 */
#include "game/space/BattleEffects.h"

#include <set>
#include <utility>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/tools/ToolHelpers.h"

namespace korvane::battlefx {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.space.BattleEffects");

// What is shown now, in the order shown; gone entries are dropped as new ones come.
std::vector<std::weak_ptr<kelmora::GameObject>>& shownLooks() {
  static std::vector<std::weak_ptr<kelmora::GameObject>> list;
  return list;
}
}  // namespace

void track(const std::shared_ptr<kelmora::GameObject>& look) {
  auto& list = shownLooks();
  // An object that is no longer loaded counts as gone even while something, such as spawn's timer,
  // still holds it.
  std::erase_if(list, [](const auto& weak) {
    auto o = weak.lock();
    return !o || !o->isLoaded();
  });
  list.push_back(look);
}

void clear() {
  // Emptying the shared list first means a track or clear reached from destroy() cannot alter the
  // list being walked.
  auto list = std::exchange(shownLooks(), {});
  for (const auto& weak : list) {
    if (auto o = weak.lock()) o->destroy();
  }
}

Value gfx(const std::string& key) {
  const Value entry = kelmora::config()["gfx"][key];
  if (!entry.isTable()) {
    // The set outlives the call, so a missing key is logged once, however often it is asked for;
    // the nil answer makes spawn return null.
    static std::set<std::string> told;
    if (told.insert(key).second) log->warn("No effect", key, "in the effect table");
    return {};
  }
  return entry;
}

std::shared_ptr<kelmora::ParticleObject> spawn(const kelmora::platform::gfx::LayerPtr& layer, const char* id,
                                               const Value& description, double particleScale, double x, double y,
                                               double priority) {
  if (!layer || !description.isTable()) return nullptr;
  auto effect = std::make_shared<kelmora::ParticleObject>(layer, particleScale);
  effect->loadConfig(id, description);
  // Leaving here, before track and the timer, means an effect without a prop is neither listed nor
  // scheduled.
  if (!effect->prop) return nullptr;
  effect->prop->fields().set("effect", id);
  effect->prop->setLoc(x, y);
  effect->setPriority(priority);
  track(effect);
  // The timer keeps the effect until then; a destroyed effect ignores the second destroy.
  kelmora::_::performAfterDelay(LIFETIME, [effect] { effect->destroy(); });
  return effect;
}

kelmora::platform::SoundPtr playAt(const Value& key, double x, double y) {
  if (!key.isString() || key.asString().empty()) return nullptr;
  return kelmora::AudioService::instance().playSoundPositional(key.asString(), x, y).sound;
}

}  // namespace korvane::battlefx
