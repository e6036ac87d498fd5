/*
 * Drives the repair of the crashed ship through a hangar, and the jump drive's gift animations.
 * repairCrashedShip places the hangar and plays its construction, whose end swaps the wreck for
 * the port's building site. The hangar then waits for events: the port's appearance moves it to
 * the built state, and closing the ship designer moves it to the repaired state and off the map.
 * The state changes as the event arrives, while triggers, further events and removal wait for the
 * animation's end, so a load has to make up for an animation that a save cut short.
 */
#include "game/colony/buildings/StoryBuildings.h"

#include "game/core/GameWorld.h"
#include "game/core/GameEvents.h"
#include "game/core/Player.h"
#include "game/colony/MapController.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/colony/objects/StoryShips.h"
#include "game/core/UiHooks.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "game/core/player/FriendManager.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Hangar");

constexpr const char* HANGAR_IDLE_PORT = "hangar_idle_port";
constexpr const char* HANGAR_BUILT = "hangar_built";
constexpr const char* PORT_ID = "shipyard";
constexpr const char* SHOW_SHIPYARD = "show_shipyard";

// Children without an animated object are left out, so the result may be empty. The hangar uses
// only the first entry; the jump drive plays on all of them.
std::vector<kelmora::GameObjectChildPtr> skeletons(const kelmora::GameObject& object) {
  std::vector<kelmora::GameObjectChildPtr> out;
  for (const auto& child : object.getChildren()) {
    if (child.is(kelmora::GameObjectChild::Kind::Skeleton) && child.animated) out.push_back(child.animated);
  }
  return out;
}

void setTrigger(const char* name) {
  if (const auto& player = GameWorld::instance().getPlayer()) player->setPermanentTrigger(name);
}

std::shared_ptr<BuildingSelector> selector() {
  const auto& controller = GameWorld::instance().getMapController();
  return controller ? controller->getBuildingSelector() : nullptr;
}
}  // namespace

// --- Hangar.

void Hangar::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  Building::loadConfig(id, record, variation, rotation);
  const auto first = skeletons(*this);
  if (!first.empty()) first.front()->setPriority(SKELETON_PRIORITY);
  if (!_listening) {
    _listening = true;
    kelmora::Events::instance().addEventHandler(std::dynamic_pointer_cast<kelmora::EventHandler>(self()));
    registerFake(true);
  }
}

void Hangar::registerFake(bool on) {
  auto s = selector();
  if (on == _fake) return;
  _fake = on;
  if (!s) return;
  if (on) {
    s->addFakeObject(self());
  } else {
    s->removeFakeObject(self());
  }
}

// Replaces a pending callback without running it. With a new callback the animation plays a single
// pass and loop is ignored.
void Hangar::setAnimation(const std::string& name, bool loop, Callback callback) {
  _animationName = name;
  _onEnd = std::move(callback);
  const auto first = skeletons(*this);
  if (first.empty()) return;
  if (!_onEnd) {
    first.front()->setAnimation(name, loop);
    return;
  }
  std::weak_ptr<kelmora::Object> weak = self();
  first.front()->playPasses(name, [weak, name](int) {
    auto me = std::dynamic_pointer_cast<Hangar>(weak.lock());
    // A pass of an earlier animation may end after another was set; the name check keeps it from
    // running the newer callback.
    if (me && me->_animationName == name) me->endAnimation();
    return false;
  });
}

void Hangar::endAnimation() {
  // The callback is moved out before it runs, since it may destroy the hangar, which clears
  // _onEnd, or set an animation with a callback of its own. The local one survives both.
  Callback done = std::move(_onEnd);
  _onEnd = nullptr;
  if (done) done();
}

void Hangar::handleEvent(const std::string& event, const kelmora::Args&) {
  // The port fires this event when built and again when loaded. The state test lets only the first
  // count, and changing the state before the animation keeps a second event from restarting it.
  if (event == SHOW_SHIPYARD && _state == CRASHED_SHIP_REPAIR) {
    _state = BUILT_SHIPYARD;
    std::weak_ptr<kelmora::Object> weak = self();
    setAnimation("finished_port", false, [weak] {
      auto me = std::dynamic_pointer_cast<Hangar>(weak.lock());
      if (!me) return;
      setTrigger(HANGAR_IDLE_PORT);
      kelmora::Events::instance().fire(EVENT_HANGAR_ANIMATION_ENDED);
      me->registerFake(false);
    });
  } else if (event == GameEvents::CLOSED_SHIP_DESIGNER && _state == BUILT_SHIPYARD) {
    _state = REPAIRED_SHIP;
    std::weak_ptr<kelmora::Object> weak = self();
    setAnimation("finished_ship", false, [weak] {
      auto me = std::dynamic_pointer_cast<Hangar>(weak.lock());
      if (!me) return;
      me->removeFromMap();
      kelmora::Events::instance().fire(EVENT_HANGAR_ANIMATION_ENDED);
    });
  }
}

void Hangar::removeFromMap() {
  // This reference keeps the hangar alive until destroy has run, even if the world held the last
  // other one.
  auto me = self();
  GameWorld::instance().removeMapObject(me);
  destroy();
}

void Hangar::onMapRemoval() {
  Building::onMapRemoval();
  registerFake(false);
}

Value Hangar::serialize() {
  return Value::record({{"state", _state}, {"building", Building::serialize()}});
}

void Hangar::deserialize(const Value& data, const Value& parent) {
  Building::deserialize(data["building"].isTable() ? data["building"] : data, parent);
  if (isDestroyed()) return;
  const int state = data["state"].asInt(CRASHED_SHIP_REPAIR);
  // The states are ordered numbers; a value outside their range falls back to the start of the
  // repair.
  _state = state >= CRASHED_SHIP_REPAIR && state <= REPAIRED_SHIP ? state : CRASHED_SHIP_REPAIR;
  if (_state == BUILT_SHIPYARD) {
    // The save may have been made before the finished-port animation ended, so its effects are
    // made up for: the selector entry that loadConfig added goes here, and onDeserialized sets the
    // trigger.
    registerFake(false);
    setAnimation("idle_port", false);
  }
}

void Hangar::onDeserialized() {
  if (isDestroyed()) return;
  // A save made during the last animation still contains the hangar; it is removed now, as that
  // animation's end would have done.
  if (_state == REPAIRED_SHIP) {
    removeFromMap();
  } else if (_state == BUILT_SHIPYARD) {
    setTrigger(HANGAR_IDLE_PORT);
  }
  // A quest that waits for the event after a load still goes on.
  GameWorld::instance().addEventToQueue(EVENT_HANGAR_ANIMATION_ENDED);
}

void Hangar::destroy() {
  if (isDestroyed()) return;
  registerFake(false);
  _onEnd = nullptr;
  Building::destroy();
  kelmora::Events::instance().removeEventHandler(this);
}

// --- The repair.

std::shared_ptr<Hangar> Hangar::repairCrashedShip() {
  auto& game = GameWorld::instance();
  const auto& player = game.getPlayer();
  if (!player || !player->getPermanentTrigger(GameWorld::PERMANENT_TRIGGERS::ShipyardBuilt).truthy()) {
    if (const auto& show = UiHooks::get().showMessage) {
      show(kelmora::_T("CRASHED_SHIP_CANT_REPAIR_TITLE", "Crashed Ship"),
           kelmora::_T("CRASHED_SHIP_CANT_REPAIR_TEXT", "We lack resources to repair this ship but soon we should have them"),
           "SAND", true);
    }
    return nullptr;
  }
  const Value record = kelmora::config()["buildings"][ID];
  if (!record.isTable()) {
    log->error("No catalogue record for the hangar; the ship is not repaired");
    return nullptr;
  }
  auto hangar = std::make_shared<Hangar>(StoryShip::mapLayer());
  // loadConfig subscribes the hangar through self(), so a shared pointer must already own it.
  hangar->loadConfig(Value(ID), record);
  game.addMapObject(hangar, POS);
  // A refused hangar shows only by being destroyed. The trigger is set after this test, so a
  // failed placement leaves it untouched.
  if (hangar->isDestroyed()) {
    log->error("The map refused the hangar at", POS.x, POS.y, "; the ship is not repaired");
    return nullptr;
  }
  player->setPermanentTrigger(HANGAR_BUILT);
  hangar->setAnimation("construction", false, [] { replaceWreckWithPortSite(); });
  return hangar;
}

void Hangar::replaceWreckWithPortSite() {
  auto& game = GameWorld::instance();
  const auto wrecks = game.getMapObjectsOfInstance(CrashedShip::staticClass());
  if (!wrecks.empty()) {
    auto wreck = wrecks.front();
    game.removeMapObject(wreck);
    wreck->destroy();
  }
  const Value position = kelmora::config()["buildings"][PORT_ID]["position"];
  const auto& controller = game.getMapController();
  const auto buyer = controller ? controller->getBuildingBuyer() : nullptr;
  if (!buyer || !position[1].isNumber() || !position[2].isNumber()) {
    log->error("No placement or no catalogue position for the port; its site is not placed");
    return;
  }
  if (!buyer->buildWithoutConfirmation(PORT_ID, nullptr, MapPair{position[1].asNumber(), position[2].asNumber()})) {
    log->error("The port's construction site could not be placed at", position);
  }
}

bool Hangar::hidesSelectionHud(const kelmora::MapObject& object) {
  const auto& player = GameWorld::instance().getPlayer();
  // Hiding lasts from the hangar's placing until its finished-port animation ends, and covers only
  // the port and the wreck.
  if (!player || !player->getPermanentTrigger(HANGAR_BUILT).truthy() || player->getPermanentTrigger(HANGAR_IDLE_PORT).truthy()) {
    return false;
  }
  return object.getId() == Value(PORT_ID) || dynamic_cast<const CrashedShip*>(&object) != nullptr;
}

// --- Jump drive.

void JumpDrive::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  Building::loadConfig(id, record, variation, rotation);
  if (!_listening) {
    _listening = true;
    kelmora::Events::instance().addEventHandler(std::dynamic_pointer_cast<kelmora::EventHandler>(self()));
  }
}

void JumpDrive::handleEvent(const std::string& event, const kelmora::Args&) {
  if (event == FriendManager::GIFT_EVENT) {
    play("work", REPEAT_ANIMATION_ON_RECEIVE);
  } else if (event == SENT_GIFT_EVENT) {
    play("incoming", REPEAT_ANIMATION_ON_SEND);
  }
}

void JumpDrive::play(const std::string& name, int limit) {
  _playing = name;
  _limit = limit;
  // Each call gets its own number. If a second animation starts while number 3 runs, _play becomes
  // 4 and callbacks holding 3 return false, so old passes do not count against the new limit.
  const int play = ++_play;
  std::weak_ptr<kelmora::Object> weak = self();
  for (const auto& skeleton : skeletons(*this)) {
    skeleton->playPasses(name, [weak, play](int count) {
      auto me = std::dynamic_pointer_cast<JumpDrive>(weak.lock());
      return me && me->_play == play && me->_onPass(count);
    });
  }
}

bool JumpDrive::_onPass(int count) {
  if (_playing == "idle") return false;
  // With a limit of 2, counts 1 and 2 go on and 3 returns to idle. The first skeleton past the
  // limit puts all of them to idle; the others then stop at the test above.
  if (count <= _limit) return true;
  _playing = "idle";
  for (const auto& skeleton : skeletons(*this)) skeleton->setAnimation("idle", true);
  return false;
}

void JumpDrive::destroy() {
  if (isDestroyed()) return;
  Building::destroy();
  kelmora::Events::instance().removeEventHandler(this);
}

}  // namespace korvane::colony
