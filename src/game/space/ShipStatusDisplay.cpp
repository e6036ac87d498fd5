/*
 * Draws a ship's health and shield bars, with an optional emblem, and keeps them beside the ship
 * as the camera moves and zooms. A frame callback registered in build refreshes only the position.
 * The bar lengths change when update is called, and the shield background when recalculatedStats
 * is called. The ship is held weakly, so these refreshes do nothing once it is gone. After
 * destroy, showing, hiding and fading have no effect.
 */
#include "game/space/ShipStatusDisplay.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/space/Ship.h"
#include "game/space/CombatHud.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"

namespace korvane {

using kelmora::Value;

Value ShipStatusDisplay::CONFIG() {
  // Decoded once and kept for later calls. Each bar is 4 units smaller than its background both
  // ways, which leaves a rim of 2 on every side. The shield bar's own offset is replaced in
  // update.
  static const Value config = kelmora::json::decode(R"({"layers": [
    {"name": "health_bg", "texture": "ui/multiplayer/combat/healthbar_bg.png", "offset": [0, 0], "size": [154, 20]},
    {"name": "shield_bg", "texture": "ui/multiplayer/combat/healthbar_bg.png", "offset": [0, 0], "size": [154, 20]},
    {"name": "health", "texture": "ui/multiplayer/combat/healthbar.png", "offset": [0, 0], "size": [150, 16]},
    {"name": "shield", "texture": "ui/multiplayer/combat/healthbar_blue.png", "offset": [0, 1000], "size": [150, 16]}]})");
  return config;
}

Value ShipStatusDisplay::PLAYER_EMBLEM() {
  static const Value emblem = kelmora::json::decode(R"({"name": "emblem",
    "texture": "ui/multiplayer/combat/player_emblem.png", "offset": [-115, -10], "size": [46, 67]})");
  return emblem;
}

Value ShipStatusDisplay::ENEMY_EMBLEM() {
  static const Value emblem = kelmora::json::decode(R"({"name": "emblem",
    "texture": "ui/multiplayer/combat/enemy_emblem.png", "offset": [-115, -10], "size": [46, 67]})");
  return emblem;
}

kelmora::platform::gfx::LayerPtr ShipStatusDisplay::hudLayer(const kelmora::platform::gfx::LayerPtr& fallback) {
  // Prefers the combat HUD's first layer and uses the caller's layer when there is no such HUD or
  // its first layer is empty.
  if (auto hud = std::dynamic_pointer_cast<CombatHud>(GameWorld::instance().getCombatHud())) {
    const auto layers = hud->getLayers();
    if (!layers.empty() && layers.front()) return layers.front();
  }
  return fallback;
}

std::shared_ptr<ShipStatusDisplay> ShipStatusDisplay::create(const kelmora::platform::gfx::LayerPtr& layer,
                                                             const std::shared_ptr<Ship>& ship, double offset) {
  auto display = std::make_shared<ShipStatusDisplay>(hudLayer(layer), ship, offset);
  // Must follow construction, because build takes a shared handle to the display.
  display->build();
  return display;
}

ShipStatusDisplay::ShipStatusDisplay(kelmora::platform::gfx::LayerPtr layer, std::weak_ptr<Ship> ship, double offset)
    : GameObject(std::move(layer)), _ship(std::move(ship)), _yOffset(std::isfinite(offset) ? offset : 0) {}

ShipStatusDisplay::~ShipStatusDisplay() {
  // A negative id means no callback is registered. After destroy it is -1, so the callback is not
  // removed twice.
  if (_frameCallback >= 0) kelmora::Engine::get().removeFrameCallback(_frameCallback);
}

void ShipStatusDisplay::build() {
  loadConfig("ShipStatusDisplay", CONFIG());
  _healthProp = getPropByName("health");
  _shieldProp = getPropByName("shield");
  // The configuration puts both backgrounds at the same place, so the shield's is moved to its own
  // row here.
  if (auto background = getPropByName("shield_bg")) background->setLoc(0, SHIELD_OFFSET);
  const double ui = kelmora::Unpacker::instance().multiplier(Value(kelmora::nui::NUI::Scaler::UI));
  if (prop) prop->setScl(ui, ui);
  std::weak_ptr<ShipStatusDisplay> weak = std::static_pointer_cast<ShipStatusDisplay>(shared_from_this());
  // The weak handle keeps the engine's callback from prolonging the display's life.
  _frameCallback = kelmora::Engine::get().addFrameCallback([weak](double) {
    if (auto self = weak.lock()) self->updatePos();
  });
  update();
  recalculatedStats();
}

void ShipStatusDisplay::fadeTo(double alpha, double seconds) {
  if (!prop) return;
  // A fade still running would go on writing the colour and undo the new one, so it is stopped
  // first.
  if (_fade) _fade->stop();
  _fade.reset();
  if (seconds <= 0) {
    // All four channels take the same value, so colour fades together with opacity, as
    // premultiplied alpha needs.
    prop->setColor(alpha, alpha, alpha, alpha);
    return;
  }
  _fade = prop->seekColor(alpha, alpha, alpha, alpha, seconds, kelmora::platform::gfx::Ease::Linear);
}

void ShipStatusDisplay::show() {
  if (_removed) return;
  _showing = true;
  fadeTo(1, FADE_TIME);
}

void ShipStatusDisplay::hide() {
  if (_removed) return;
  _showing = false;
  fadeTo(0, 0);
}

void ShipStatusDisplay::fadeOut() {
  if (_removed) return;
  _showing = false;
  fadeTo(0, FADE_TIME);
}

void ShipStatusDisplay::update() {
  auto ship = _ship.lock();
  if (!ship) return;
  // A maximum of 0 gives an empty bar instead of a division by zero, and the clamp keeps the bar
  // within its background.
  const double h = ship->getMaxHealth() > 0 ? std::clamp(ship->getHealth() / ship->getMaxHealth(), 0.0, 1.0) : 0;
  if (_healthProp) {
    _healthProp->setScl(h, 1);
    // Scaling shrinks the bar around its centre, so it is moved left by half the lost width. At a
    // quarter health the centre sits at -0.375 * WIDTH and the half width is 0.125 * WIDTH, which
    // keeps the left edge at -0.5 * WIDTH.
    _healthProp->setLoc(-(WIDTH / 2) * (1 - h), 0);
  }
  const double s = ship->getMaxShield() > 0 ? std::clamp(ship->getShield() / ship->getMaxShield(), 0.0, 1.0) : 0;
  if (_shieldProp) {
    _shieldProp->setScl(s, 1);
    _shieldProp->setLoc(-(WIDTH / 2) * (1 - s), SHIELD_OFFSET);
  }
}

void ShipStatusDisplay::updatePos() {
  auto ship = _ship.lock();
  if (!ship || !ship->prop || !prop) return;
  double zoom = 1, cx = 0, cy = 0;
  if (const auto& camera = kelmora::Nikon::instance().getCamera()) {
    const auto scale = camera->getScl();
    const auto at = camera->getLoc();
    if (scale.x > 0) zoom = scale.x;
    cx = at.x;
    cy = at.y;
  }
  const auto w = ship->prop->worldLoc();
  // After the division by zoom below, the OFFSET_ZOOM_FACTOR share of the offset keeps its size on
  // the layer, while the rest shrinks or grows with the zoom.
  const double y = w.y + _yOffset * (1 - OFFSET_ZOOM_FACTOR) + _yOffset * OFFSET_ZOOM_FACTOR * zoom;
  // With a ship at x 300, the camera at 100 and a zoom of 2, the display lands at x 100.
  prop->setLoc((w.x - cx) / zoom, (y - cy) / zoom);
}

void ShipStatusDisplay::recalculatedStats() {
  auto ship = _ship.lock();
  auto background = getPropByName("shield_bg");
  if (!ship || !background) return;
  // A ship without shield capacity shows no empty shield frame; update already scales the bar
  // itself to 0.
  const double a = ship->getMaxShield() > 0 ? 1 : 0;
  background->setColor(a, a, a, a);
}

void ShipStatusDisplay::addEmblem(const Value& description) {
  if (!prop) return;
  // Both descriptions use the name "emblem", so removing the old prop first leaves one emblem when
  // the kind is switched.
  if (auto old = getPropByName("emblem")) removeProp(old);
  createImageProp(getId(), description);
}

void ShipStatusDisplay::createPlayerEmblem() { addEmblem(PLAYER_EMBLEM()); }

void ShipStatusDisplay::createEnemyEmblem() { addEmblem(ENEMY_EMBLEM()); }

void ShipStatusDisplay::destroy() {
  if (_removed) return;
  // Set before the teardown, so a second call returns at once.
  _removed = true;
  if (_fade) _fade->stop();
  _fade.reset();
  if (_frameCallback >= 0) kelmora::Engine::get().removeFrameCallback(_frameCallback);
  _frameCallback = -1;
  GameObject::destroy();
}

}  // namespace korvane
