/*
 * Resolves a touch to one visible object and acts on it. Listed props are traced to their tagged
 * owner, filtered by kind and by the desired id, and ranked by weight in pick; handleTouch then
 * runs the object's tap action or passes an enemy to updateEnemySelection. Selection changes go
 * through the attack popup once it exists, and straight to the enemy controller before that.
 */
#include "game/space/SpaceMapObjectSelector.h"

#include "game/space/Enemy.h"
#include "game/space/EnemyController.h"
#include "game/core/GameWorld.h"
#include "game/space/PvpAttackPopup.h"
#include "game/space/SpaceMap.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.spacemap.SpaceMapObjectSelector");

// The tagged prop a listed prop belongs to: the prop itself, or the nearest of its parents that
// carries an object's tags (a skeleton's drawn attachments hang below its tagged root).
kelmora::platform::gfx::PropPtr taggedProp(const kelmora::platform::gfx::PropPtr& prop) {
  kelmora::platform::gfx::TransformPtr node = prop;
  // The depth limit bounds the climb to 32 nodes, so even a malformed parent chain ends.
  for (int depth = 0; node && depth < 32; ++depth) {
    // The first tagged node ends the search: if it is not a prop, the cast yields null and the
    // listed prop is ignored.
    if (!node->fields()["gameObject"].isNil()) return std::dynamic_pointer_cast<kelmora::platform::gfx::Prop>(node);
    node = node->getParent();
  }
  return nullptr;
}
}

void SpaceMapObjectSelector::setMapController(std::weak_ptr<MapController> controller) {
  _mapController = std::move(controller);
  // A later call replaces the controller but keeps the existing popup and whatever state it holds.
  if (!_attackPopup) _attackPopup = PvpAttackPopup::create();
}

int SpaceMapObjectSelector::idWeight(const Value& id) {
  if (id == Value(CAMPAIGN_BUTTON_ID)) return 1;
  if (id == Value(ENEMY_ID)) return 2;
  // Zero marks a kind that takes no taps; pick skips it, so a new tappable kind needs a weight
  // above zero here.
  return 0;
}

std::shared_ptr<kelmora::GameObject> SpaceMapObjectSelector::pick(const std::vector<kelmora::platform::gfx::PropPtr>& props) const {
  std::shared_ptr<kelmora::GameObject> kept;
  int keptWeight = 0;
  for (const auto& listed : props) {
    const auto prop = taggedProp(listed);
    if (!prop) continue;
    const Value id = prop->fields()["id"];
    const int weight = idWeight(id);
    if (weight == 0) continue;
    if (!_desiredObjectId.isNil() && id != _desiredObjectId) continue;
    auto object = kelmora::GameObject::fromProp(prop);
    // A hidden object (a mission button beyond the window, a hidden scene) never counts.
    if (!object || !object->isVisible()) continue;
    // The comparison is strict, so the earlier of two equals stays: for button, enemy A, enemy B
    // the result is enemy A (1, then 2, then 2 again).
    if (weight > keptWeight) {
      kept = std::move(object);
      keptWeight = weight;
    }
  }
  return kept;
}

bool SpaceMapObjectSelector::handleTouch(const kelmora::TouchPtr& touch, const kelmora::platform::gfx::LayerPtr& layer,
                                         EnemyController& enemies) {
  if (!touch || touch->isHandled() || touch->isCamera() || touch->hasMoved()) return false;
  // The popup is asked before the touch-up test, so it also gets presses, and before the map, so a
  // touch it takes never reaches an object beneath it.
  if (_attackPopup && _attackPopup->handleTouch(touch)) return true;
  if (touch->getType() != kelmora::Touch::TYPE::Up || !layer) return false;
  const auto& at = touch->getScreenPosition();
  const auto world = layer->wndToWorld(at.x, at.y);
  auto candidate = pick(layer->propListForPoint(world.x, world.y));
  if (!candidate) {
    updateEnemySelection(enemies, nullptr, true, touch, layer);
    return false;
  }
  if (auto enemy = std::dynamic_pointer_cast<Enemy>(candidate)) {
    // A marker that is not ready swallows the tap but leaves the current selection as it was.
    if (enemy->isReady()) updateEnemySelection(enemies, enemy, false, touch, layer);
    return true;
  }
  auto* tappable = dynamic_cast<SpaceMapTappable*>(candidate.get());
  if (!_desiredLevel.isNil() && candidate->getId() == Value(CAMPAIGN_BUTTON_ID)) {
    const Value level = tappable ? tappable->getMissionLevel() : Value();
    // A button of the wrong level leaves the touch unconsumed and, unlike a tap on nothing, does
    // not clear the selection. A candidate that is not tappable has a nil level and fails here
    // too.
    if (level != _desiredLevel) return false;
  }
  if (tappable) tappable->onTouch();
  else log->debug("Tapped object has no action:", candidate->getId());
  updateEnemySelection(enemies, nullptr, true, touch, layer);
  return true;
}

void SpaceMapObjectSelector::updateEnemySelection(EnemyController& enemies, const std::shared_ptr<Enemy>& enemy, bool reset,
                                                  const kelmora::TouchPtr& touch, const kelmora::platform::gfx::LayerPtr& layer) {
  if (_attackPopup) {
    auto on = layer;
    if (!on && GameWorld::exists() && GameWorld::instance().getSpaceMap()) on = GameWorld::instance().getSpaceMap()->getObjectLayer();
    _attackPopup->updateEnemySelection(enemies, reset ? nullptr : enemy, touch, on);
    return;
  }
  if (reset || !enemy) {
    enemies.clearSelection();
    return;
  }
  // Without the popup the toggle is done here: tapping the selected enemy again clears it.
  if (enemies.getSelectedEnemy() == enemy) enemies.clearSelection();
  else enemies.selectEnemy(enemy);
}

}  // namespace korvane
