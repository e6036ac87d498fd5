/*
 * Builds an opponent's marker from its record and walks it through hidden, shown, ready and gone.
 * build makes the label and ship hidden and starts a timer for showShip, which starts a second one
 * for appear, which sets _ready when the label's animation ends. flyOut and destroy end the
 * marker. The ship is a separate object held in _ship, so a change of the marker's place, priority
 * or visibility has to be passed on to it.
 */
#include "game/space/Enemy.h"

#include "game/core/config/ShipCatalogue.h"
#include "game/space/CombatHud.h"
#include "game/space/Ship.h"
#include "game/space/ShipItem.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Random.h"
#include "platform/gfx/Math.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.spacemap.Enemy");

// Selection and appearance play on separate tracks, so that "selected" does not replace "appear"
// or "hide".
constexpr int LABEL_TRACK = 1, LABEL_APPEAR_TRACK = 2;

// Keeps the slot keys and drops entries that are not tables: parts in slots 1 and 3 and false in
// slot 2 give a table of 1 and 3.
Value partsOf(const Value& items) {
  Value parts = Value::table();
  if (auto* t = items.tablePtr()) {
    for (const auto& [slot, part] : t->entries()) {
      if (part.isTable()) parts.set(slot, part);
    }
  }
  return parts;
}

Value plain(const Value& text) { return Value(text.isString() ? CombatHud::plainText(text.asString()) : std::string()); }
}  // namespace

std::shared_ptr<Enemy> Enemy::create(const kelmora::platform::gfx::LayerPtr& layer, const Value& record, MapOpen mapOpen) {
  auto enemy = std::make_shared<Enemy>(layer);
  // Set before build starts its timer; with an empty _mapOpen the delayed steps return without
  // effect. build uses shared_from_this, so it can run only once make_shared owns the marker.
  enemy->_mapOpen = std::move(mapOpen);
  enemy->build(record);
  return enemy;
}

Enemy::Enemy(kelmora::platform::gfx::LayerPtr layer) : GameObject(std::move(layer)) {}

Enemy::~Enemy() {
  if (_showTimer) _showTimer->cancel();
  if (_appearTimer) _appearTimer->cancel();
}

Value Enemy::rankText(const Value& rank) {
  if (!rank.isNumber()) return Value("");
  if (rank.asNumber() == 0) return Value(kelmora::_T("UNRANKED", "Unranked")->toString());
  return Value(rank.toString());
}

// The label is the child whose prop is registered as "spine". Without a look there may be none, so
// callers must expect null.
std::shared_ptr<kelmora::spine::SpineObject> Enemy::labelSkeleton() const {
  auto p = getPropByName("spine");
  if (!p) return nullptr;
  for (const auto& child : getChildren()) {
    if (child.prop == p && child.animated) return child.animated->spineObject();
  }
  return nullptr;
}

void Enemy::setLabels() {
  auto s = labelSkeleton();
  if (!s) return;
  const Value ship = _cfg["ship"];
  s->setString("ENEMY_NAME", plain(ship["name"]));
  s->setString("LEADERBOARD_RANKING", rankText(_cfg["leaderboard"]));
  s->setString("LEVEL", ship["level"].isNumber() ? Value(ship["level"].toString()) : Value(""));
}

void Enemy::makeNotReady() {
  _ready = false;
  setLabels();
  if (auto s = labelSkeleton()) {
    if (s->hasAnimation("unselected")) s->setAnimation("unselected", false, LABEL_TRACK);
    if (s->hasAnimation("hide")) s->setAnimation("hide", false, LABEL_APPEAR_TRACK);
    // Hidden from the first frame on.
    s->forceUpdate();
  }
}

void Enemy::build(const Value& record) {
  _cfg = record;
  const Value look = kelmora::config()["space_map"]["spines"]["enemy"];
  if (look.isTable() && getLayer()) loadConfig(ID, look);
  else log->warn("No look for the opponent markers (space_map.spines.enemy)");
  makeNotReady();

  const Value shipRecord = record["ship"];
  // The hull comes from the catalogue, only its id and the parts from the record. An id without an
  // entry leaves a marker with a label and no ship, which is why the other methods test _ship
  // first.
  const Value hull = shipcatalogue::entry(shipRecord["shipId"]);
  if (hull.isTable() && getLayer()) {
    _ship = Ship::create(getLayer(), hull, 2, true);
    _ship->loadItems(partsOf(shipRecord["items"]));
    if (const auto& bars = _ship->getStatusDisplay()) bars->hide();
    _ship->setRotation(double(kelmora::Random::looks().nextInt(1, 360)));
    if (const auto& s = _ship->getSpine()) {
      if (s->hasAnimation("hide_instant")) s->setAnimation("hide_instant", false, Ship::TRACKS::APPEAR);
      s->forceUpdate();
    }
    _ship->enableThrusters(std::nullopt);
  } else {
    log->warn("Opponent ship of unknown id", shipRecord["shipId"], "user:", record["userId"]);
  }

  std::weak_ptr<Enemy> weak = std::static_pointer_cast<Enemy>(shared_from_this());
  _showTimer = kelmora::Engine::get().after(kelmora::Random::looks().nextReal(0, SHOW_DELAY_MAX), [weak] {
    if (auto self = weak.lock()) self->showShip();
  });
}

void Enemy::showShip() {
  if (_destroyed || !_mapOpen || !_mapOpen()) return;
  if (_ship && _ship->getSpine()) {
    std::weak_ptr<Ship> ship = _ship;
    // The callback holds the ship weakly, so that the ship's own skeleton does not keep it alive.
    // When "show" ends, the idle loop takes over the same track.
    _ship->getSpine()->setAnimation(
        "show",
        [ship](kelmora::spine::SpineObject& s, int, int) {
          if (ship.lock() && s.hasAnimation("idle_space_map")) s.setAnimation("idle_space_map", true, Ship::TRACKS::APPEAR);
          return false;
        },
        Ship::TRACKS::APPEAR);
    const Value colors = kelmora::config()["space_map"]["ship_colors"];
    // An empty list would leave no valid range to pick from; three colours give a pick of 1 to 3.
    // A missing slot or unreadable colour leaves the ship as it is.
    if (colors.isTable() && colors.len() > 0) {
      const auto pick = kelmora::Random::looks().nextInt(1, static_cast<std::int64_t>(colors.len()));
      const auto color = kelmora::platform::gfx::Color::fromHex(colors[static_cast<int>(pick)].asString(""));
      if (auto slot = _ship->getSpine()->getSlotAction("ship_colour"); slot && color) {
        slot->setColor(color->r, color->g, color->b, color->a);
      }
    }
  }
  std::weak_ptr<Enemy> weak = std::static_pointer_cast<Enemy>(shared_from_this());
  _appearTimer = kelmora::Engine::get().after(APPEAR_DELAY, [weak] {
    if (auto self = weak.lock()) self->appear();
  });
}

void Enemy::appear() {
  if (_destroyed || !_mapOpen || !_mapOpen()) return;
  if (_ship) _ship->enableThrusters(isVisible() ? std::optional<int>(THRUSTER_SPEED) : std::nullopt);
  auto s = labelSkeleton();
  std::weak_ptr<Enemy> weak = std::static_pointer_cast<Enemy>(shared_from_this());
  auto ready = [weak] {
    auto self = weak.lock();
    // A marker told to fly out while its label still appears must not become ready again at the
    // animation's end.
    if (!self || self->_destroyed || self->_flyingOut) return;
    self->_ready = true;
    self->setLabels();
  };
  // Without the animation there is no end to wait for, so ready runs at once: a single marker left
  // unready makes the controller drop each new list.
  if (!s || !s->hasAnimation("appear")) {
    ready();
    return;
  }
  s->setAnimation(
      "appear",
      [ready](kelmora::spine::SpineObject&, int, int) {
        ready();
        return false;
      },
      LABEL_APPEAR_TRACK);
}

void Enemy::select(bool show) {
  // The equality test keeps the priority shift balanced: from 40 a first select gives 10040, a
  // second is ignored, and deselecting returns to 40.
  if (!_ready || show == _selected) return;
  _selected = show;
  for (const auto& child : getChildren()) {
    if (!child.animated) continue;
    if (auto s = child.animated->spineObject(); s && s->hasAnimation(show ? "selected" : "unselected")) {
      s->setAnimation(show ? "selected" : "unselected", false, LABEL_TRACK);
    }
  }
  setPriority(getPriority() + (show ? SELECTED_PRIORITY : -SELECTED_PRIORITY));
}

void Enemy::setVisible(bool visible) {
  GameObject::setVisible(visible);
  if (!_ship) return;
  const double a = visible ? 1 : 0;
  if (_ship->prop) _ship->prop->setColor(1, 1, 1, a);
  for (const auto& [slot, item] : _ship->getItems()) {
    if (item && item->prop) item->prop->setColor(1, 1, 1, a);
  }
  // _appearTimer stays set once showShip has made it, so this holds from then on; before that the
  // thrusters are left without a speed.
  if (_ready || _appearTimer) _ship->enableThrusters(visible ? std::optional<int>(THRUSTER_SPEED) : std::nullopt);
}

void Enemy::setPos(double x, double y) {
  if (prop) prop->setLoc(x, y);
  if (_ship) _ship->setPosition(x, y);
}

void Enemy::setPriority(double priority, bool force) {
  GameObject::setPriority(priority, force);
  if (_ship) _ship->setPriority(priority - SHIP_PRIORITY_OFFSET, force);
}

void Enemy::flyOut() {
  if (_destroyed) return;
  if (!_ship || !_ship->getSpine() || !_ship->getSpine()->hasAnimation("warp_out")) {
    destroy();
    return;
  }
  _ready = false;
  _flyingOut = true;
  // Held by the animation's end until then: the controller lets go of a marker that flies out.
  auto self = std::static_pointer_cast<Enemy>(shared_from_this());
  _ship->getSpine()->setAnimation(
      "warp_out",
      [self](kelmora::spine::SpineObject&, int, int) {
        // Not from within the ship's own animation step: the ship goes with the marker.
        kelmora::Engine::get().after(0, [self] { self->destroy(); });
        return false;
      },
      Ship::TRACKS::APPEAR);
}

void Enemy::destroy() {
  if (_destroyed) return;
  _destroyed = true;
  _ready = false;
  if (_showTimer) _showTimer->cancel();
  if (_appearTimer) _appearTimer->cancel();
  // _ship is emptied before the ship is destroyed, and _destroyed is already set, so a call that
  // comes back during the teardown finds neither a ship nor work to repeat.
  if (auto ship = std::exchange(_ship, nullptr)) ship->destroy();
  GameObject::destroy();
}

}  // namespace korvane
