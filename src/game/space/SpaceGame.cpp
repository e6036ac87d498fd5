#include "game/space/SpaceGame.h"

#include "game/space/CampaignMissionController.h"

#include <algorithm>

#include "game/space/CombatHud.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/space/CombatController.h"
#include "game/space/Enemy.h"
#include "game/space/EnemyController.h"
#include "game/space/ShipDesigner.h"
#include "game/space/SpaceHud.h"
#include "game/space/StandInOpponentMap.h"
#include "kelmora/render/system/RenderService.h"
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
  if (_shipDesigner->isShowing()) return;
  _shipDesigner->setShip(station ? ShipDesigner::TYPE::SpaceStation : ShipDesigner::TYPE::Ship);
  _shipDesigner->setTab(tab);
  if (const auto& hud = world.getHudController()) hud->pushBottomHud(_shipDesigner);
  if (const auto& tips = world.getDynamicTipController()) tips->queueInstantTip("ship_level_higher_than_spacestation");
  if (const auto& map = world.getSpaceMap()) map->hide(false, true);
}

namespace {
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
  getEnemyController()->updateEnemies(enemies);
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

std::shared_ptr<kelmora::Object> SpaceGame::createCombatHud() {
  auto hud = std::make_shared<CombatHud>();
  hud->setCombat(_combat);
  return hud;
}

}  // namespace korvane

// --- the space map's HUD and opponents ------------------------------------------------------------

namespace korvane {

bool StandInOpponentMap::isShowing() const {
  const auto& map = GameWorld::instance().getSpaceMap();
  return map && map->isShowing();
}

kelmora::platform::gfx::LayerPtr StandInOpponentMap::getObjectLayer() const {
  if (!_layer) _layer = kelmora::RenderService::instance().createLayer("space_map_objects");
  return _layer;
}

void StandInOpponentMap::insertObject(const std::shared_ptr<kelmora::GameObject>& object) {
  if (object && std::find(_objects.begin(), _objects.end(), object) == _objects.end()) _objects.push_back(object);
}

void StandInOpponentMap::removeObject(const std::shared_ptr<kelmora::GameObject>& object) {
  _objects.erase(std::remove(_objects.begin(), _objects.end(), object), _objects.end());
}

void StandInOpponentMap::updateEnemySelection() {
  if (_onClearSelection) _onClearSelection();
}

void StandInOpponentMap::destroyObjects() {
  auto objects = std::exchange(_objects, {});
  for (const auto& object : objects) object->destroy();
}

std::shared_ptr<SpaceHud> SpaceGame::getSpaceHud() {
  if (!_spaceHud) _spaceHud = std::make_shared<SpaceHud>();
  return _spaceHud;
}

void SpaceGame::showSpaceHud(bool push) { getSpaceHud()->show(push); }

void SpaceGame::hideSpaceHud(bool pop) {
  if (_spaceHud) _spaceHud->hide(pop);
}

const std::shared_ptr<StandInOpponentMap>& SpaceGame::getOpponentMap() {
  if (!_opponentMap) {
    _opponentMap = std::make_shared<StandInOpponentMap>([this] { _attackOpponent = {}; });
  }
  return _opponentMap;
}

const std::shared_ptr<EnemyController>& SpaceGame::getEnemyController() {
  if (!_enemyController) _enemyController = EnemyController::create(std::weak_ptr<OpponentMap>(getOpponentMap()));
  return _enemyController;
}


void SpaceGame::queryEnemies() { getEnemyController()->queryEnemies(); }

void SpaceGame::clearEnemies() {
  clearEnemySelection();
  getOpponentMap()->destroyObjects();
  getEnemyController()->clear();
}

bool SpaceGame::selectEnemy(const std::shared_ptr<kelmora::Object>& marker) {
  auto enemy = std::dynamic_pointer_cast<Enemy>(marker);
  if (!enemy || !getEnemyController()->selectEnemy(enemy)) return false;
  _attackOpponent = enemy->getCfg();
  return true;
}

void SpaceGame::clearEnemySelection() {
  if (_enemyController) _enemyController->clearSelection();
  _attackOpponent = {};
}

}  // namespace korvane
