#include "game/space/SpaceGame.h"

#include "game/space/CombatHud.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/spacemap/SpaceMap.h"
#include "game/space/CombatController.h"
#include "game/space/ShipDesigner.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/story/DynamicTipController.h"

namespace korvane {

bool SpaceGame::isInCombat() const {
  auto combat = _combat.lock();
  return combat && combat->isInCombat();
}

void SpaceGame::showShipDesigner(bool station, const kelmora::Value& tab) {
  auto& world = GameWorld::instance();
  if (const auto& player = world.getPlayer()) {
    // The live record: a load reopens the designer from it.
    player->getMenuState().set("id", station ? "space_station_designer" : "ship_designer");
  }
  if (!_shipDesigner) _shipDesigner = ShipDesigner::create();
  if (_shipDesigner->isShowing()) return;
  _shipDesigner->setShip(station ? ShipDesigner::TYPE::SpaceStation : ShipDesigner::TYPE::Ship);
  _shipDesigner->setTab(tab);
  if (const auto& hud = world.getHudController()) hud->pushBottomHud(_shipDesigner);
  if (const auto& tips = world.getDynamicTipController()) tips->queueInstantTip("ship_level_higher_than_spacestation");
  if (const auto& map = world.getSpaceMap()) map->hide(false, true);
}

bool SpaceGame::isShipDesignerShowing() const { return _shipDesigner && _shipDesigner->isShowing(); }

std::shared_ptr<kelmora::Object> SpaceGame::createCombatHud() {
  auto hud = std::make_shared<CombatHud>();
  hud->setCombat(_combat);
  return hud;
}

}  // namespace korvane
