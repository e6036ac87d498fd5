/*
 * Crates that stand on the colony map, each holding the id of a crate record in the settings. A
 * crate may be locked: setLocked lays a lock picture over it and starts a countdown, and update
 * has the crate removed when that runs out. Selecting goes through the controller, which opens the
 * crate or shows the unlock popup; unlock takes the credits and selects the crate again. Saved
 * crates rebuild themselves in deserialize and join the controller's list in onDeserialized.
 */
#include "game/colony/special/CollectablesPack.h"

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/colony/BuildingMap.h"
#include "game/colony/special/CollectablesPackController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"
#include "platform/core/Switches.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.special.CollectablesPack");

CollectablesPackController* controller() {
  if (!GameWorld::exists()) return nullptr;
  return GameWorld::instance().getCollectablesPackController().get();
}
}  // namespace

Value CollectablesPack::LOCKED_DISPLAY() {
  return Value::record({{"texture", "ui/general/crates/locked_crate.png"},
                        {"offset", Value::list({0, 32})},
                        {"size", Value::list({187.2, 213.6})}});
}

// Nil covers an id that is no string as well as a settings entry without an object table, so a
// caller can test isNil alone.
Value CollectablesPack::packRecord(const Value& contentId) {
  if (!contentId.isString()) return {};
  Value record = kelmora::config()["collectables"][contentId];
  // Only crate kinds: the settings beside them (numbers, the tier table) are no crates.
  if (!record.isTable() || !record["object"].isTable()) return {};
  return record;
}

// The base class must build the props first, as the shadow is looked up among them. The lower
// offset priority goes into both the prop's entry and the shadow's own fields.
void CollectablesPack::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  MapObject::loadConfig(id, record, variation, rotation);
  // The shadow lies under its crate, though the record lists it after the crate's picture.
  if (auto shadow = getPropByName("shadow")) {
    for (auto& child : _props) {
      if (child.prop == shadow) child.offsetPriority = -1;
    }
    shadow->fields().set("offsetPriority", -1);
  }
  _randomizeSpineAnimations();
}

const char* CollectablesPack::getChestKind() const { return "map_reward"; }
const char* ShipPartsPack::getChestKind() const { return "ship_parts_reward"; }

void CollectablesPack::update(double dt) {
  MapObject::update(dt);
  // A crate that was never locked has no countdown and stays until it is opened. Interaction stops
  // the clock: with 5 left, a window held open for 20 still leaves 5.
  if (!_disappearTime || _beingInteractedWith) return;
  *_disappearTime -= dt;
  if (*_disappearTime > 0) return;
  if (auto* crates = controller()) {
    crates->removePack(sharedFrom(this));
  } else {
    destroy();
  }
}

Value CollectablesPack::serialize() {
  Value out = Value::table();
  out.set("id", getObjectId());
  out.set("variation", _variation);
  out.set("rotation", _rotation);
  out.set("pos", _cellPos.toValue());
  out.set("contentId", _contentId);
  out.set("locked", _locked);
  if (_disappearTime) out.set("disappearTime", *_disappearTime);
  return out;
}

void CollectablesPack::deserialize(const Value& data, const Value& /*parent*/) {
  _contentId = data["contentId"].isNil() ? Value(DEFAULT_CONTENT_ID) : data["contentId"];
  const Value record = packRecord(_contentId);
  if (record.isNil()) {
    log->error("A saved crate names no crate kind; left out:", _contentId);
    kelmora::Object::destroy();
    return;
  }
  const int variation = data["variation"].isNumber() ? data["variation"].asInt(1) : 1;
  const int rotation = data["rotation"].isNumber() ? data["rotation"].asInt(1) : 1;
  loadConfig(getObjectId(), record["object"], std::max(variation, 1), std::max(rotation, 1));
  // Locking needs the crate's picture, so it follows loadConfig, and it starts a full countdown
  // when there is none. The saved time is read afterwards to replace that: a crate saved with 300
  // left goes on from 300, not from the default 1800.
  setLocked(data["locked"].truthy());
  if (data["disappearTime"].isNumber()) _disappearTime = data["disappearTime"].asNumber();
  if (data["pos"].isTable()) setCellPos(kelmora::MapPair::fromValue(data["pos"]));
}

void CollectablesPack::onDeserialized() {
  // Without its entry in the controller's list, a touch on the restored crate would be logged as
  // an error and open nothing.
  if (auto* crates = controller()) crates->setCollectablesPack(sharedFrom(this));
}

void ShipPartsPack::onDeserialized() {
  if (auto* crates = controller()) crates->setShipPartsPack(sharedFrom(this));
}

namespace {
void fireWith(const std::string& event, const std::shared_ptr<CollectablesPack>& crate) {
  kelmora::Args args;
  args.emplace_back(crate);
  kelmora::Events::instance().fire(event, args);
}
}  // namespace

void CollectablesPack::fireOpenEvent() { fireWith(EVENT_OPENED_COLLECTABLES_PACK, sharedFrom(this)); }

void ShipPartsPack::fireOpenEvent() { fireWith(EVENT_OPENED_SHIP_PARTS_PACK, sharedFrom(this)); }

void CollectablesPack::rollLockChance() {
  if (kelmora::Switches::isSet("_DEBUG") && kelmora::Switches::isSet("_UNLOCKED_PACKS")) return;
  const double draw = kelmora::Random::next();
  const auto* crates = controller();
  // A draw at or below the chance locks: at 0.09, a draw of 0.05 locks the crate and one of 0.5
  // leaves it as it was.
  if (crates && draw <= crates->getPackLockChance()) setLocked(true);
}

void CollectablesPack::setLocked(bool state) {
  _locked = state;
  if (!state) {
    if (_lockedProp) {
      removeProp(_lockedProp);
      if (_layer) _layer->removeProp(_lockedProp);
      _lockedProp.reset();
    }
    return;
  }
  if (!_lockedProp && prop) {
    Value display = LOCKED_DISPLAY();
    display.set("name", "locked");
    // Above the crate's own layers.
    display.set("priority", 10);
    _lockedProp = createImageProp(_id, display);
    pushToGridTransform(_lockedProp);
    if (_lockedProp) setPriority(getPriority());
  }
  // A countdown already running is kept, so locking a crate again does not give it more time.
  if (!_disappearTime) _disappearTime = kelmora::config()["collectables"]["pack_disappear_time"].asNumber(1800);
}

void CollectablesPack::destroy() {
  // A second call returns at once, so removePack may call this whether or not the crate was
  // destroyed before.
  if (isDestroyed()) return;
  _lockedProp.reset();
  MapObject::destroy();
  kelmora::Object::destroy();
}

void CollectablesPack::onSelect(const std::shared_ptr<kelmora::Object>& window) {
  if (auto* crates = controller()) crates->onCollectablePackSelected(sharedFrom(this), window);
}

void CollectablesPack::unlock(const std::shared_ptr<kelmora::Object>& window) {
  if (!GameWorld::exists() || !GameWorld::instance().getPlayer()) return;
  Player& player = *GameWorld::instance().getPlayer();
  const double cost = getPackRecord()["unlock_cost"].asNumber(0);
  if (!player.hasCredits(cost)) {
    if (const auto& show = UiHooks::get().showNotEnough) {
      show(kelmora::_T("NOT_ENOUGH_CREDITS_FOR_CHEST_UNLOCK", "Not enough credits for chest unlock"));
    }
    return;
  }
  // The lock must be off before onSelect below, since the controller answers a locked crate with
  // the unlock popup instead of opening it. A player with 20 credits facing a cost of 50 has
  // already left above, with crate and credits unchanged.
  setLocked(false);
  player.deductCredits(cost, "unlock_collectable");
  if (auto* view = dynamic_cast<ChestClaimView*>(window.get())) view->setIsLocked(false, cost);
  onSelect(window);
}

void CollectablesPack::clearTrees() {
  auto* map = dynamic_cast<BuildingMap*>(_map);
  if (!map || !prop) return;
  const kelmora::MapPair at = getRootLocation();
  map->removeMapProps(at.x, at.y - 192, 4 * 128 * 0.65, 4 * 96 * 0.65);
}

}  // namespace korvane
