#pragma once
// A running space battle posed on the combat controller's stand-in: the player's main ship first,
// then the enemies at their places, on a battle layer of their own.

#include <memory>
#include <vector>

#include "game/core/space/CombatController.h"
#include "game/core/space/Ship.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/render/system/RenderService.h"

namespace korvane::fakes {

struct FakeBattle {
  std::vector<std::shared_ptr<Ship>> ships;
  kelmora::gfx::LayerPtr layer;

  // Object 1 is the player's ship at the origin; object k + 1 the enemy at places[k].
  static FakeBattle pose(CombatController& combat, const std::vector<kelmora::MapPair>& enemyPlaces) {
    FakeBattle battle;
    battle.layer = kelmora::RenderService::instance().createLayer();
    auto own = std::make_shared<Ship>();
    own->setPlayerShipForTest(true);
    own->setTeamForTest(CombatController::TEAMS::PLAYER);
    battle.ships.push_back(own);
    for (const auto& place : enemyPlaces) {
      auto enemy = std::make_shared<Ship>();
      enemy->setTeamForTest(CombatController::TEAMS::ENEMY);
      enemy->prop->setLoc(place.x, place.y);
      battle.ships.push_back(enemy);
    }
    combat.setInCombatForTest(true);
    combat.setObjectsForTest(battle.ships, battle.layer);
    return battle;
  }
};

}  // namespace korvane::fakes
