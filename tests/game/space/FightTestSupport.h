#pragma once
// A running battle for the fight's tests: the battle of SpaceTestSupport.h started without a
// player's ship, so the tests place every ship themselves; a player whose ship is a scout; small
// weapons and a shield part whose looks are the skeleton of tests/game/space/fixtures/part.json;
// and an effect table whose effects have no layers, so what was shown is counted by the ids of
// the effects' root props in the battle's layer. Frames step the engine and the battle together.
//
// Weapons (level 1, plain numbers): "cannon" fires bullets (damage 10, speed 600, lifetime 6,
// offset 42, size 20; range 1000, arc 180, turn rate 90, 1.4 shots per second, straight);
// "beam" fires beams (damage 40 over a lifetime of 1, offset 46; range 900, arc 160, turn rate
// 45, 0.5 shots per second); "dud" has a projectile of no known type. "aegis" is a shield part
// of 275 points, delay 2 s and regeneration 10 per second.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/space/SpaceTestSupport.h"
#include "game/space/Turret.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"

namespace korvane::test {

inline kelmora::Value fightParts() {
  return kelmora::json::decode(R"({
    "cannon": {"type": "weapon", "mass": 10, "range": 1000, "angle": 180, "turn_rate": 90, "attack_rate": 1.4,
      "accuracy": 1, "layers": [{"name": "spine", "spine": {"file": "spacecrafts/test_part.json", "runtime": "extended"}}],
      "projectile": {"type": "bullet", "damage": 10, "speed": 600, "lifetime": 6, "offset": 42, "size": 20,
        "align_to_target": true, "layers": [{"texture": "bullet.png", "size": [20, 10], "color_quality": true}]}},
    "beam": {"type": "weapon", "mass": 40, "range": 900, "angle": 160, "turn_rate": 45, "attack_rate": 0.5,
      "accuracy": 1, "layers": [{"name": "spine", "spine": {"file": "spacecrafts/test_part.json", "runtime": "extended"}}],
      "projectile": {"type": "laser", "damage": 40, "lifetime": 1, "offset": 46, "size": 60,
        "layers": [{"texture": "beam.png", "size": [1, 30]}]}},
    "dud": {"type": "weapon", "mass": 10, "range": 1000, "angle": 360, "turn_rate": 90, "attack_rate": 1,
      "projectile": {"type": "plasma", "damage": 10}},
    "aegis": {"type": "shield", "mass": 15, "shield": 275, "delay": 2, "regen": 10,
      "layers": [{"name": "spine", "spine": {"file": "spacecrafts/test_part.json", "runtime": "extended"}}]}})");
}

struct Fight : SpaceTest {
  Fight() {
    skeletons->paths["spacecrafts/test_part.json"] = kelmora::test::sourceDir() + "/tests/game/space/fixtures/part.json";
    kelmora::Value parts = kelmora::config()["space_items"];
    const kelmora::Value added = fightParts();
    if (const auto* table = added.tablePtr()) {
      for (const auto& [id, part] : table->entries()) parts.set(id, part);
    }
    kelmora::config().set("gfx", kelmora::json::decode(R"({"ship_hit": {"layers": []}, "ship_explosion": {"layers": []},
      "small_explosion": {"layers": [], "long_explosions": []}, "laser_attack": {"layers": [], "muzzle_colors": {}},
      "laser_hit": {"layers": [], "secondary_blast_colors": {}}, "big_glow": {"layers": []}})"));
    combat->loadConfig(kelmora::Value(), kelmora::json::decode(R"({"time": 600, "enemies": []})"));
    combat->startCombat();
  }
  ~Fight() override {
    if (combat->isLoaded()) combat->close();
    kelmora::config().set("gfx", kelmora::Value());
  }
  // Runs frames of dt through the engine and the battle, as the game's loops do.
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      kelmora::Engine::get().step(dt);
      combat->update(dt);
    }
  }
  // A ship of the catalogue id with the parts of a slot -> part id list (level 1).
  std::shared_ptr<Ship> armed(const char* id, std::initializer_list<std::pair<int, const char*>> parts, double x = 0,
                              double y = 0, double heading = 0, int team = 1) {
    auto s = ship(id, x, y, heading, team);
    kelmora::Value items = kelmora::Value::table();
    for (const auto& [slot, part] : parts) items.set(slot, kelmora::Value::record({{"id", part}, {"level", 1}}));
    s->loadItems(items);
    return s;
  }
  std::shared_ptr<Turret> turretOf(const std::shared_ptr<Ship>& s, int slot = 1) {
    auto it = s->getItems().find(slot);
    return it == s->getItems().end() ? nullptr : std::dynamic_pointer_cast<Turret>(it->second);
  }
  // The effects of that id in the battle's layer now.
  std::size_t shown(const char* id) const {
    const auto& props = layer->props();
    return static_cast<std::size_t>(std::count_if(props.begin(), props.end(), [this, id](const auto& p) {
      return p && p->fields()["effect"] == kelmora::Value(id) && layer->hasProp(p);
    }));
  }
};

// Counts the firings of one event.
struct EventCount {
  explicit EventCount(const char* name) {
    handler = kelmora::SingleEventHandler::create(kelmora::Value::list({name}), [this](const std::string&, const kelmora::Args& args) {
      ++count;
      if (!args.empty()) last = args;
      return true;
    });
  }
  ~EventCount() { kelmora::Events::instance().removeEventHandler(handler); }
  int count = 0;
  kelmora::Args last;
  std::shared_ptr<kelmora::SingleEventHandler> handler;
};

}  // namespace korvane::test
