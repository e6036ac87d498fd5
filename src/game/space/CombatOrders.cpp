// The player's orders in a battle: taps, the move and attack markers, the target area, the
// tutorial's fly-here marker and the pointers to ships off screen.

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/core/GameWorld.h"
#include "game/space/CombatController.h"
#include "game/space/FlyHereIcon.h"
#include "kelmora/render/spine/SpineObject.h"
#include "game/space/ShipStatusDisplay.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/touches/Touch.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Json.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("game.space.CombatController");

Value markerLook() {
  const Value look = kelmora::config()["space_map"]["spines"]["move_marker"];
  if (!look.isTable()) {
    // Every order makes a marker, so the flag limits the warning to one per run.
    static bool told = false;
    if (!told) log->warn("No move-marker look in the space map's configuration: markers go unseen");
    told = true;
  }
  return look;
}

// The appearance holds its last pose on track 1 while the idle loop runs over it on track 2.
void playAppear(kelmora::GameObject& marker, const char* appear) {
  for (const auto& child : marker.getChildren()) {
    if (!child.animated) continue;
    if (auto spine = child.animated->spineObject()) {
      // The spine keeps this callback, so a shared pointer captured in it would make the spine own
      // itself.
      std::weak_ptr<kelmora::spine::SpineObject> weak = spine;
      spine->setAnimation(
          appear,
          [weak](kelmora::spine::SpineObject&, int, int) {
            if (auto s = weak.lock()) s->setAnimation("idle", true, 2);
            return false;
          },
          1);
    } else {
      // Children without a spine play the appearance once, with no idle loop after it.
      child.animated->setAnimation(appear, false);
    }
  }
}

// Scaling by the zoom cancels it: at zoom 2 the marker is drawn at scale 2 in the world and looks
// the same size on screen. A zero, negative or non-finite zoom leaves the last scale in place.
void keepScreenSize(kelmora::GameObject& marker) {
  if (!marker.prop) return;
  const double zoom = kelmora::Nikon::instance().getTrueZoom();
  if (std::isfinite(zoom) && zoom > 0) marker.prop->setScl(zoom, zoom);
}
}  // namespace

const Value& CombatController::PLAYER_SHIP_POINTER() {
  // Decoded on the first call and kept, so the returned reference stays valid for later callers.
  static const Value look = kelmora::json::decode(R"({"layers": [{"name": "pointer",
    "texture": "ui/multiplayer/combat/pointer_own_ship.png", "offset": [0, 0], "size": [36, 44]}]})");
  return look;
}

const Value& CombatController::ENEMY_SHIP_POINTER() {
  static const Value look = kelmora::json::decode(R"({"layers": [{"name": "pointer",
    "texture": "ui/multiplayer/combat/pointer_enemy_ship.png", "offset": [0, 0], "size": [28, 34]}]})");
  return look;
}

bool CombatController::isInBounds(double x, double y) const {
  // A target area replaces the battle's bounds altogether. Its distance is the sum of both axes,
  // so the area is a diamond: around (100, 100) with distance 50, a tap at (130, 120) sums to 50
  // and passes, while (140, 120) sums to 60 and is refused.
  if (_target) return std::abs(x - _target->x) + std::abs(y - _target->y) <= _target->distance;
  return _bounds.contains(x, y);
}

// False leaves the touch to others; true claims it, even if giveOrder then ignores it because the
// ship is warping out.
bool CombatController::handleTouch(const std::shared_ptr<kelmora::Touch>& touch) {
  if (!touch || !_playerInputEnabled) return false;
  auto& camera = kelmora::Nikon::instance();
  // Camera gestures and multi-finger touches must not end in an order when the fingers lift.
  if (touch->isCamera() || camera.getMaxTouchCount() > 1) return false;
  if (kelmora::TouchInputService::instance().getTouchCount() != 1 || touch->isHandled()) return false;
  // Only a release that hasn't moved is a tap; a drag gives no order.
  if (touch->getTouchType() != kelmora::Touch::TYPE::Release || touch->hasMoved()) return false;
  if (!_inCombat || _replay || !_playerShip || !_playerShip->isAlive()) return false;
  const auto at = touch->getWorldPosition(getLayer(), true);
  if (!isInBounds(at.x, at.y)) return false;
  giveOrder(at.x, at.y);
  return true;
}

// Returns the first hit in the order of _objects, whatever its team or state; giveOrder decides
// whether it can be attacked.
std::shared_ptr<Ship> CombatController::shipAt(double x, double y) const {
  for (const auto& object : _objects) {
    if (!object->prop) continue;
    const auto [ox, oy] = object->getPosition();
    const double range = object->getCollisionRange();
    const double dx = x - ox, dy = y - oy;
    // A cheap test before the circles, on squared distances to avoid roots. The range has to
    // enclose all of a ship's circles, or taps on an outlying one are missed.
    if (dx * dx + dy * dy > range * range) continue;
    // The centres are compared with the tap directly, so they have to be in world coordinates, not
    // relative to the ship.
    for (const auto& c : object->getCollisionCircles()) {
      const double cx = x - c.x, cy = y - c.y;
      if (cx * cx + cy * cy <= c.radius * c.radius) return object;
    }
  }
  return nullptr;
}

void CombatController::giveOrder(double x, double y) {
  if (!_playerShip || _playerShip->isWarpingOut()) return;
  auto ship = shipAt(x, y);
  // A tap on a wreck, a ship of the player's own team or a ship that may not be clicked falls
  // through to a move to that point.
  if (ship && ship->isAlive() && ship->getTeam() != _playerShip->getTeam() && canClickOnShip(ship)) {
    // A second tap on the current target calls the attack off.
    if (_playerShip->getAttackTarget() == ship) {
      _playerShip->setAttackTarget(nullptr);
      removeAttackMarker();
      return;
    }
    // Set before the event fires, so handlers already see the new target.
    _playerShip->setAttackTarget(ship);
    kelmora::Events::instance().fire(EVENTS::MarkedEnemyShip, Value(std::static_pointer_cast<kelmora::Object>(ship)));
    removeAttackMarker();
    // Starts where the tap landed; followMarkers then moves it onto the ship.
    _attackMarker = makeMarker(x, y, PRIORITIES::AttackMarker, "appear_attack");
    return;
  }
  // A move order replaces only the move marker; the attack marker is left alone here.
  _playerShip->moveTo(x, y);
  removeMoveMarker();
  _moveMarker = makeMarker(x, y, PRIORITIES::MoveMarker, "appear");
}

// Never returns null: without a look or a layer the marker exists but has nothing loaded to show,
// so callers can store it unchecked.
std::shared_ptr<kelmora::GameObject> CombatController::makeMarker(double x, double y, double priority,
                                                                  const char* appear) {
  auto marker = std::make_shared<kelmora::GameObject>(getLayer());
  const Value look = markerLook();
  if (look.isTable() && marker->getLayer()) {
    marker->loadConfig("move_marker", look);
    playAppear(*marker, appear);
  }
  if (marker->prop) marker->prop->setLoc(x, y);
  marker->setPriority(priority);
  keepScreenSize(*marker);
  return marker;
}

void CombatController::removeMoveMarker() {
  // The member is emptied before destroy() runs, so a call that comes back here meanwhile finds
  // nothing to destroy twice.
  if (auto marker = std::exchange(_moveMarker, nullptr)) marker->destroy();
}

void CombatController::removeAttackMarker() {
  if (auto marker = std::exchange(_attackMarker, nullptr)) marker->destroy();
}

// The move marker keeps its place in the world and is only rescaled, while the attack marker also
// follows its ship. Markers whose target is lost are left for updateOrders to remove.
void CombatController::followMarkers() {
  if (_moveMarker) keepScreenSize(*_moveMarker);
  if (!_attackMarker) return;
  auto target = _playerShip ? _playerShip->getAttackTarget() : nullptr;
  if (!target || !target->prop || !target->isAlive()) return;
  const auto [tx, ty] = target->getPosition();
  if (_attackMarker->prop) _attackMarker->prop->setLoc(tx, ty);
  keepScreenSize(*_attackMarker);
}

void CombatController::updateOrders() {
  // The marker lasts as long as the ship has a move target, so arriving or losing the ship clears
  // it.
  if (_moveMarker && (!_playerShip || !_playerShip->getMoveTarget())) removeMoveMarker();
  if (_attackMarker) {
    auto target = _playerShip ? _playerShip->getAttackTarget() : nullptr;
    if (!target || !target->prop || !target->isAlive()) {
      // A dead target is also taken from the player's ship, not just unmarked.
      if (_playerShip && target) _playerShip->setAttackTarget(nullptr);
      removeAttackMarker();
    }
  }
  if (_pointers.empty()) return;
  auto& camera = kelmora::Nikon::instance();
  const double zoom = camera.getZoomValue();
  const auto at = camera.getCameraPosition();
  const auto half = camera.getHalfScreen();
  // Half the size of the rectangle outside which pointers show. A multiplier of 2 would give
  // exactly half the screen; a larger one pulls the edge inwards.
  const double hw = half[0] * 2 / SHIP_POINTER_SCREEN_MULT, hh = half[1] * 2 / SHIP_POINTER_SCREEN_MULT;
  // Runs backwards so that erasing an entry doesn't shift one not yet visited.
  for (std::size_t i = _pointers.size(); i-- > 0;) {
    auto ship = _pointers[i].ship.lock();
    if (!ship || !ship->prop) {
      _pointers[i].object->destroy();
      _pointers.erase(_pointers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Written this way round to catch NaN as well as zero. It comes after the clean-up, so
    // pointers of vanished ships go even when the zoom is unusable.
    if (!(zoom > 0)) continue;
    const auto [sx, sy] = ship->getPosition();
    // World offsets from the camera become HUD offsets from the centre: a ship 600 to the right at
    // zoom 2 is 300 away on the HUD.
    placePointer(*_pointers[i].object, (sx - at[0]) / zoom, (sy - at[1]) / zoom, hw, hh);
  }
}

// Puts the pointer where the line from the centre to the ship crosses the rectangle. With offset
// (600, 150) and half size (300, 200), the axes give 0.5 and 1.33; the smaller wins, so the
// pointer sits at (300, 75). An axis with no offset counts as 1e300, which avoids dividing by zero
// and never wins.
void CombatController::placePointer(kelmora::GameObject& pointer, double ox, double oy, double hw, double hh) {
  if (!pointer.prop) return;
  // How far the ship lies past each edge; when neither is positive it is inside and needs no
  // pointer.
  const double ex = std::abs(ox) - hw, ey = std::abs(oy) - hh;
  if (ex <= 0 && ey <= 0) {
    pointer.setVisible(false);
    return;
  }
  // Along the line to the centre, the axis that leaves the rectangle first decides the crossing.
  const double t = std::min(std::abs(ox) > 0 ? hw / std::abs(ox) : 1e300, std::abs(oy) > 0 ? hh / std::abs(oy) : 1e300);
  pointer.setVisible(true);
  pointer.prop->setLoc(ox * t, oy * t);
  pointer.prop->setRot(kelmora::math::angle(0, 0, ox, oy));
  // Fades in from 0 at the edge to 1 at SHIP_POINTER_FADE beyond it, so the pointer doesn't pop up
  // as a ship crosses.
  const double a = std::clamp(std::max(ex, ey) / SHIP_POINTER_FADE, 0.0, 1.0);
  // Colour is scaled along with alpha, as premultiplied blending expects.
  pointer.prop->setColor(a, a, a, a);
}

void CombatController::createShipPointer(const std::shared_ptr<Ship>& ship, const Value& look) {
  if (!ship) return;
  // Lives on the HUD layer, which is why updateOrders converts positions to screen offsets for it.
  auto pointer = std::make_shared<kelmora::GameObject>(ShipStatusDisplay::hudLayer(getLayer()));
  if (pointer->getLayer()) pointer->loadConfig("ship_pointer", look);
  pointer->setPriority(PRIORITIES::ShipPointer);
  // Hidden until updateOrders first places it; otherwise it could show at the layer's centre for a
  // moment.
  pointer->setVisible(false);
  _pointers.push_back({std::move(pointer), ship});
}

void CombatController::setTargetShipPosition(std::optional<double> x, std::optional<double> y,
                                             std::optional<double> distance, bool noMarker) {
  // Leaving out any one value lifts the limit, and isInBounds goes back to the battle's bounds. A
  // marker already made stays until removeFlyHereMarker.
  if (!(x && y && distance)) {
    _target.reset();
    return;
  }
  _target = TargetPosition{*x, *y, *distance, !noMarker};
  // The tap limit set above holds even without a marker.
  if (noMarker) return;
  auto icon = FlyHereIcon::create(std::static_pointer_cast<CombatController>(shared_from_this()));
  icon->setPriority(FLY_HERE_PRIORITY);
  icon->setTargetShip(_playerShip);
  icon->setTargetPosition(*x, *y);
  icon->setTargetDistance(*distance);
  _flyHere = icon;
}

void CombatController::removeFlyHereMarker() {
  // _flyHere is a weak reference, so an icon that has already gone is simply skipped.
  if (auto icon = std::exchange(_flyHere, {}).lock()) icon->destroy();
}

// With no chosen ship, or once that ship is gone, every ship may be clicked.
bool CombatController::canClickOnShip(const std::shared_ptr<Ship>& ship) const {
  auto clickable = _clickableShip.lock();
  return !clickable || clickable == ship;
}

// Clears only what is drawn: the ship's own move and attack targets, the target area and the
// fly-here marker are untouched.
void CombatController::clearOrders() {
  removeMoveMarker();
  removeAttackMarker();
  for (auto& pointer : _pointers) pointer.object->destroy();
  _pointers.clear();
}

}  // namespace korvane
