/*
 * Builds the story's ships from their building records and adds what the wreck and the hovering
 * ship do beyond standing on the map. The shared constructor takes shape and cell from the record.
 * The wreck enters the building selector as a fake object when it joins the map and leaves it in
 * destroy. The hovering ship turns the player's ship level into a model prefix and plays named
 * animations on numbered tracks of its skeleton children; create makes it known to the world and
 * to the events, and an upgrade event runs updateShipModel again.
 */
#include "game/colony/objects/StoryShips.h"

#include "game/core/GameWorld.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "kelmora/foundation/config/Config.h"
#include "game/colony/BuildingMap.h"
#include "kelmora/render/system/RenderService.h"

namespace korvane {

using kelmora::Value;

StoryShip::StoryShip(kelmora::platform::gfx::LayerPtr layer, const char* id) : Building(std::move(layer)) {
  Value record = kelmora::config()["buildings"][id];
  if (record.isTable()) {
    loadConfig(id, record);
  } else {
    // Without a catalogue record the ship still gets an id, a size of one cell and an empty prop.
    _id = id;
    setCellSize({1, 1});
    prop = std::make_shared<kelmora::platform::gfx::Prop>();
  }
  Value position = record["position"];
  if (position.isTable()) setCellPos({position[1].asNumber(0), position[2].asNumber(0)});
}

kelmora::platform::gfx::LayerPtr StoryShip::mapLayer() {
  const auto& controller = GameWorld::instance().getMapController();
  // Without a colony map the render service supplies a layer, so a ship can still be built.
  if (controller && controller->getMap()) return controller->getMap()->getObjectLayer();
  return kelmora::RenderService::instance().createLayer();
}

// Kept only for serialize to give back: size and cell were already set from the catalogue in the
// constructor, so saved data does not move the ship.
void StoryShip::deserialize(const Value& data, const Value&) {
  if (data.isTable()) _record = data;
}

void CrashedShip::onMapAdd() {
  const auto& controller = GameWorld::instance().getMapController();
  if (controller && controller->getBuildingSelector()) controller->getBuildingSelector()->addFakeObject(std::dynamic_pointer_cast<kelmora::MapObject>(shared_from_this()));
}

void CrashedShip::destroy() {
  // A second call must not reach the effects or the selector again.
  if (isDestroyed()) return;
  for (const auto& effect : _crashEffects) effect->destroy();
  _crashEffects.clear();
  const auto& controller = GameWorld::instance().getMapController();
  // lock() gives null when no shared owner is left, where shared_from_this() would throw.
  if (controller && controller->getBuildingSelector()) controller->getBuildingSelector()->removeFakeObject(std::dynamic_pointer_cast<kelmora::MapObject>(weak_from_this().lock()));
  StoryShip::destroy();
}

HoveringShip::HoveringShip(kelmora::platform::gfx::LayerPtr layer) : StoryShip(std::move(layer), ID) {
  setPriority(PRIORITY);
  updateShipModel();
}

std::shared_ptr<HoveringShip> HoveringShip::create(kelmora::platform::gfx::LayerPtr layer) {
  auto ship = std::make_shared<HoveringShip>(std::move(layer));
  GameWorld::instance().setHoveringShip(ship);
  kelmora::Events::instance().addEventHandler(ship);
  return ship;
}

// The comparison is strict: level 40 still gives "ship_4_" and 41 gives "ship_5_". Level 0 or less
// matches no row and takes the last one.
const char* HoveringShip::skinForLevel(double level) {
  for (const auto& [prefix, below] : SHIP_LEVEL_TO_SKIN) {
    if (below < level) return prefix;
  }
  return SHIP_LEVEL_TO_SKIN.back().first;
}

void HoveringShip::play(int track, const std::string& name, bool loop) {
  // Noted even if no skeleton has the animation, so the map tells what was asked for, not what is
  // seen.
  _tracks[track] = name;
  for (const auto& child : getChildren()) {
    // A skeleton without the animation keeps what it plays.
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton) || !child.animated->getAnimationLength(name)) continue;
    child.animated->setTrackAnimation(name, loop, track);
  }
}

void HoveringShip::updateShipModel() {
  const auto& player = GameWorld::instance().getPlayer();
  const double level = player && player->getShip() ? player->getShip()->getLevel() : 1;
  _baseAnim = skinForLevel(level);
  // Tracks count from 1, so the first model plays "ship_1_work" on track 1. A leave animation on
  // track 2 is replaced by the levitating one.
  for (std::size_t i = 0; i < ANIMATIONS_TO_SET.size(); ++i) play(static_cast<int>(i) + 1, _baseAnim + ANIMATIONS_TO_SET[i], true);
  applyShadow();
}

// The shadow's names carry no model prefix and have a track of their own, so it can switch without
// touching the model's loops.
void HoveringShip::applyShadow() { play(4, _shadow ? "idle" : "shadow_off", true); }

void HoveringShip::hoverWithShadow() {
  _calls.push_back("hoverWithShadow");
  _shadow = true;
  applyShadow();
}

void HoveringShip::hoverWithoutShadow() {
  _calls.push_back("hoverWithoutShadow");
  _shadow = false;
  applyShadow();
}

void HoveringShip::flyAway() {
  _calls.push_back("flyAway");
  // Takes the place of the levitating loop; work, engine and shadow are not touched.
  play(2, _baseAnim + "leave", false);
}

void HoveringShip::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == GameEvents::SHIP_UPGRADED) updateShipModel();
}

void HoveringShip::destroy() {
  StoryShip::destroy();
  // Undoes the registration made in create.
  kelmora::Events::instance().removeEventHandler(this);
}

}  // namespace korvane
