/*
 * Answers the colony's questions about battle, campaign and space map, and opens the ship
 * designer. The battle is held weakly, so once it is gone isInCombat() reads false instead of
 * keeping it alive. Calls about the space map look the map up in the world each time and pass
 * straight through; without a map, queries give a default and commands do nothing. The designer is
 * the one screen kept here, reused from one opening to the next.
 */
#include "game/space/SpaceGame.h"

#include "game/space/CampaignMissionController.h"

#include <algorithm>

#include "game/space/CombatHud.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/space/CombatController.h"
#include "game/space/ShipDesigner.h"
#include "game/space/SpaceMap.h"
#include "game/ui/hud/HudController.h"
#include "game/ui/story/DynamicTipController.h"

namespace korvane {

int SpaceGame::getCampaignLevel() const {
  const auto& campaign = GameWorld::instance().getCampaignMissionController();
  return campaign ? campaign->getCurrentLevel() : 0;
}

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
  // A designer already on screen keeps its craft and tab; without this return it would be pushed
  // onto the bottom-HUD stack a second time.
  if (_shipDesigner->isShowing()) return;
  _shipDesigner->setShip(station ? ShipDesigner::TYPE::SpaceStation : ShipDesigner::TYPE::Ship);
  _shipDesigner->setTab(tab);
  if (const auto& hud = world.getHudController()) hud->pushBottomHud(_shipDesigner);
  if (const auto& tips = world.getDynamicTipController()) tips->queueInstantTip("ship_level_higher_than_spacestation");
  if (const auto& map = world.getSpaceMap()) map->hide(false, true);
}

namespace {
// Tests that the world exists before asking for it, so the forwarding methods also work with no
// world at all. The raw pointer is borrowed from the world: use it within the call and don't store
// it.
SpaceMap* spaceMap() { return GameWorld::exists() ? GameWorld::instance().getSpaceMap().get() : nullptr; }
}  // namespace

bool SpaceGame::isSpaceMapShowing() const {
  const auto* map = spaceMap();
  return map && map->isShowing();
}

std::shared_ptr<TemporaryInventory> SpaceGame::getTemporaryInventory() const {
  const auto* map = spaceMap();
  return map ? map->getTemporaryInventory() : nullptr;
}

bool SpaceGame::setTargetAlpha(double alpha, std::function<void()> then) {
  // The callback is moved in one branch only, since this one returns; the base class gets it
  // intact when there is no map.
  if (auto* map = spaceMap()) return map->setTargetAlpha(alpha, std::move(then));
  return SpaceScreens::setTargetAlpha(alpha, std::move(then));
}

bool SpaceGame::canSetTargetAlpha() const {
  const auto* map = spaceMap();
  return !map || map->canSetTargetAlpha();
}

void SpaceGame::saveSpaceMap() {
  if (auto* map = spaceMap()) map->saveSpaceMap();
}

void SpaceGame::loadTemporaryInventory(const kelmora::Value& record) {
  if (auto* map = spaceMap()) map->loadTemporaryInventory(record);
}

void SpaceGame::updateEnemyShips(const kelmora::Value& enemies) {
  if (auto* map = spaceMap()) map->updateEnemyShips(enemies);
}

void SpaceGame::showBattleDetails(const kelmora::Value& battles) {
  if (auto* map = spaceMap()) map->showBattleDetails(battles);
}

void SpaceGame::openSpaceMapScene() {
  if (auto* map = spaceMap()) map->enable();
}

void SpaceGame::closeSpaceMapScene() {
  if (auto* map = spaceMap()) map->disable();
}

bool SpaceGame::isShipDesignerShowing() const { return _shipDesigner && _shipDesigner->isShowing(); }

// Each call makes a new HUD and keeps no reference to it, so its life is in the caller's hands.
std::shared_ptr<kelmora::Object> SpaceGame::createCombatHud() {
  auto hud = std::make_shared<CombatHud>();
  hud->setCombat(_combat);
  return hud;
}

}  // namespace korvane
