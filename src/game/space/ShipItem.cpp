/*
 * Turns a catalogue record into a mounted ship part and feeds that part's numbers back to its
 * ship. The create step picks the class from the record's type, and build then loads the visuals,
 * hangs them on the ship and caches the statistics. After that the ship collects the cached values
 * through applyStats, reports hits through onHit and drives update. Parts refer to their ship
 * weakly, so each use has to lock the reference first.
 */
#include "game/space/ShipItem.h"

#include <cmath>

#include "game/core/space/ShipInfoHelper.h"
#include "game/space/ScaledLayers.h"
#include "game/space/ShipParts.h"
#include "game/space/Turret.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.space.ShipItem");
}

std::shared_ptr<ShipItem> ShipItem::create(const Value& record, Ship& ship, const Ship::Slot& slot, int slotNumber,
                                           double level, const Value& quality) {
  const std::string kind = record["type"].asString("");
  using Types = ShipInfoHelper::ItemTypes;
  const auto layer = ship.getLayer();
  // The ship must already be owned by a shared pointer, or no handle can be taken from it here.
  std::weak_ptr<Ship> owner = std::static_pointer_cast<Ship>(ship.shared_from_this());
  const Value q = quality.isString() ? quality : Value("common");
  std::shared_ptr<ShipItem> item;
  if (kind == Types::Weapon) item = std::make_shared<Turret>(layer, record, kind, owner, level, q, slotNumber);
  else if (kind == Types::Engine) item = std::make_shared<Engine>(layer, record, kind, owner, level, q, slotNumber);
  else if (kind == Types::Hull) item = std::make_shared<Hull>(layer, record, kind, owner, level, q, slotNumber);
  else if (kind == Types::Shield) item = std::make_shared<Shield>(layer, record, kind, owner, level, q, slotNumber);
  if (!item) {
    log->error("No item class found for item type:", record["type"]);
    return nullptr;
  }
  const Value scale = ship.getConfig()["overall_scale"];
  // Building is separate from construction because it is virtual and takes a shared handle to the
  // part, neither of which works inside the base constructor.
  item->build(slot, scale.isNumber() ? std::optional<double>(scale.asNumber()) : std::nullopt);
  return item;
}

ShipItem::ShipItem(kelmora::platform::gfx::LayerPtr layer, Value record, std::string kind, std::weak_ptr<Ship> ship,
                   double level, Value quality, int slotNumber)
    : GameObject(std::move(layer)), _config(std::move(record)), _kind(std::move(kind)), _ship(std::move(ship)),
      _level(std::isfinite(level) ? level : 1), _quality(std::move(quality)), _slotNumber(slotNumber) {}

void ShipItem::build(const Ship::Slot& slot, std::optional<double> overallScale) {
  loadScaledConfig(*this, "ShipItem", _config, overallScale);
  // Cached once at mounting, so applyStats adds a stored number instead of working it out from the
  // record again.
  _mass = getFinalStat("mass");
  auto ship = _ship.lock();
  if (prop && ship && ship->prop) {
    prop->setParent(ship->prop);
    prop->setLoc(slot.x, slot.y);
  }
  // This is a virtual call: a slot angle of 90 turns most kinds to 90, while an Engine sets 0.
  applyRotation(slot.angle);
  for (const auto& child : getChildren()) {
    if (child.animated && child.animated->spineObject() && getPropByName("spine") == child.prop) {
      _spine = child.animated->spineObject();
    }
  }
  if (_spine) {
    _spine->setSkin(_quality.asString("common"));
    // The callback holds the part weakly because the part owns the spine. A strong handle stored
    // there could keep both alive for good.
    std::weak_ptr<ShipItem> weak = std::static_pointer_cast<ShipItem>(shared_from_this());
    _spine->setAnimation(
        "show",
        [weak](kelmora::spine::SpineObject&, int, int) {
          if (auto self = weak.lock(); self && self->_spine) self->_spine->setAnimation("idle", true, 1);
          return false;
        },
        1);
  }
}

double ShipItem::getFinalStat(const char* key, std::optional<double> level, const Value& quality) const {
  // A nil quality means the part's own. Results that are not finite numbers become 0 below, so one
  // bad record cannot spoil the ship's sums.
  const Value v = ShipInfoHelper::getFinalStat(_config[key], level.value_or(_level), quality.isNil() ? _quality : quality);
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return 0;
  return v.asNumber();
}

void ShipItem::applyStats(const Ship& ship, StatSums& sums) const {
  // A mismatch is only logged; the mass is still added to the sums that were passed in.
  if (_ship.lock().get() != &ship) log->error("Applying stats not to assigned ship?!");
  sums.mass += _mass;
}

void ShipItem::onHit(double damage) {
  if (_spine && damage > 0) _spine->setAnimation("hit", false, Ship::TRACKS::HIT);
}

void ShipItem::applyRotation(double rot) {
  if (prop) prop->setRot(rot);
}

// --- the simple kinds ------------------------------------------------------------------------------

void Engine::build(const Ship::Slot& slot, std::optional<double> overallScale) {
  // The base build runs first, and the statistics that follow depend only on the record, level and
  // quality.
  ShipItem::build(slot, overallScale);
  _thrust = getFinalStat("thrust");
  _lateralThrust = getFinalStat("lateral_thrust");
}

void Engine::applyStats(const Ship& ship, StatSums& sums) const {
  ShipItem::applyStats(ship, sums);
  sums.thrust += _thrust;
  sums.lateralThrust += _lateralThrust;
}

void Engine::applyRotation(double) {
  if (prop) prop->setRot(0);
}

void Hull::build(const Ship::Slot& slot, std::optional<double> overallScale) {
  ShipItem::build(slot, overallScale);
  _health = getFinalStat("health");
}

void Hull::applyStats(const Ship& ship, StatSums& sums) const {
  ShipItem::applyStats(ship, sums);
  sums.health += _health;
}

void Shield::build(const Ship::Slot& slot, std::optional<double> overallScale) {
  ShipItem::build(slot, overallScale);
  _shield = getFinalStat("shield");
  _delay = getFinalStat("delay");
  _regen = getFinalStat("regen");
}

void Shield::applyStats(const Ship& ship, StatSums& sums) const {
  ShipItem::applyStats(ship, sums);
  // Only the capacity goes into the sums. Regeneration reaches the ship through update instead.
  sums.shield += _shield;
}

void Shield::onHit(double damage) {
  ShipItem::onHit(damage);
  // Set even for 0 damage, where the base plays no animation. The timer starts at 0, so a newly
  // mounted shield refills without waiting.
  _delayTimer = _delay;
}

void Shield::update(double deltaTime) {
  ShipItem::update(deltaTime);
  if (_delayTimer > 0) {
    // The update that brings the timer to 0 still restores nothing. With a delay of 2 and steps of
    // 0.5, four updates use up the delay and the fifth restores regen * 0.5.
    _delayTimer -= deltaTime;
    return;
  }
  if (auto ship = _ship.lock()) ship->regenShield(_regen * deltaTime);
}

}  // namespace korvane
