#pragma once
// A running space battle loaded on the combat controller, past its countdown: the player's ship
// first, then the enemies at their places, on a battle layer of its own. The ships are the ship
// catalogue's "adventurer_1" and "enemy_adventurer" (the configuration must hold the catalogue).
// Header only: a test program that includes it links the space game.

#include <memory>
#include <vector>

#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/render/system/RenderService.h"
#include "platform/core/Value.h"

namespace korvane::fakes {

struct FakeBattle {
  std::vector<std::shared_ptr<Ship>> ships;
  kelmora::platform::gfx::LayerPtr layer;

  // Object 1 is the player's ship at the origin; object k + 1 the enemy at places[k].
  static FakeBattle pose(CombatController& combat, const std::vector<kelmora::MapPair>& enemyPlaces) {
    FakeBattle battle;
    battle.layer = kelmora::RenderService::instance().createLayer();
    combat.setLayer(battle.layer);
    kelmora::Value enemies = kelmora::Value::table();
    for (const auto& place : enemyPlaces) {
      enemies.append(kelmora::Value::record(
          {{"shipId", "enemy_adventurer"}, {"pos", kelmora::Value::list({place.x, place.y})}}));
    }
    combat.loadConfig(kelmora::Value::record({{"shipId", "adventurer_1"}, {"items", kelmora::Value::table()}}),
                      kelmora::Value::record({{"time", 120},
                                              {"player_pos", kelmora::Value::list({0, 0})},
                                              {"player_no_anim", true},
                                              {"enemies", enemies}}));
    combat.update(CombatController::COUNTDOWN);
    battle.ships = combat.getObjects();
    return battle;
  }
};

}  // namespace korvane::fakes
