/*
 * Builds a marker from the configured look of the move marker, registers it with the battle and on
 * each update compares its stored point with the position of one ship. Battle and ship are held
 * weakly, so the marker keeps neither alive. Ship, point and distance are set after create; until
 * there is a ship, update just scales and animates the marker.
 */
#include "game/space/FlyHereIcon.h"

#include <cmath>

#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/map/camera/Nikon.h"

namespace korvane {

using kelmora::Value;

std::shared_ptr<FlyHereIcon> FlyHereIcon::create(const std::shared_ptr<CombatController>& battle) {
  auto icon = std::make_shared<FlyHereIcon>(battle ? battle->getLayer() : nullptr);
  icon->_battle = battle;
  const Value look = kelmora::config()["space_map"]["spines"]["move_marker"];
  if (look.isTable() && icon->getLayer()) {
    // The kind id of the tutorial markers, as the tap-here marker carries it.
    icon->loadConfig("campaign_button", look);
    for (const auto& child : icon->getChildren()) {
      if (!child.animated) continue;
      child.animated->setAnimation("idle_tap_here", true);
      if (auto skeleton = child.animated->spineObject()) skeleton->setString("TAP_HERE", Value(kelmora::_T("TAP_HERE", "Tap here")));
    }
  }
  if (battle) battle->addMiscObject(icon);
  return icon;
}

FlyHereIcon::FlyHereIcon(kelmora::platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) {}

void FlyHereIcon::setTargetPosition(double x, double y) {
  _x = x;
  _y = y;
  if (prop) prop->setLoc(x, y);
}

void FlyHereIcon::update(double deltaTime) {
  if (prop) {
    const double s = kelmora::Nikon::instance().getTrueZoom() * 2;
    if (std::isfinite(s) && s > 0) prop->setScl(s, s);
    GameObject::update(deltaTime);
  }
  // With no living ship, or one without a prop, the marker keeps waiting: it neither fires nor
  // goes away.
  auto ship = _ship.lock();
  if (!ship || !ship->prop) return;
  const auto [sx, sy] = ship->getPosition();
  // With a distance of 50, a ship offset by 30 and 40 from the point is exactly 50 away and counts
  // as arrived.
  if (std::hypot(sx - _x, sy - _y) > _distance) return;
  // Kept alive through the event: a listener may drop the last other reference.
  auto self = std::static_pointer_cast<FlyHereIcon>(shared_from_this());
  kelmora::Events::instance().fire(EVENT_REACHED, Value(std::static_pointer_cast<kelmora::Object>(self)));
  destroy();
}

void FlyHereIcon::destroy() {
  _ship.reset();
  if (auto battle = _battle.lock()) {
    // Cleared before the removal, so a destroy called again from there skips this block.
    _battle.reset();
    battle->removeMiscObject(std::dynamic_pointer_cast<Updatable>(shared_from_this()));
  }
  GameObject::destroy();
}

}  // namespace korvane
