/*
 * Tracks the power of one exoskeleton and the props its wearer shows. usePower drains and recharge
 * fills it; both compare the power before and after, so that events and return values mark a
 * crossing and not a state. initialize must precede deserialize, which needs the maximum, and
 * sparks can show only between insertProp and removeProp. The player's permanent triggers and the
 * main warehouse decide whether a run-out is announced.
 */
#include "game/core/items/Exoskeleton.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/StoryRequests.h"
#include "game/core/items/ItemLooks.h"
#include "game/buildings/Warehouse.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "platform/core/Random.h"

namespace korvane {

using kelmora::Value;

namespace {

Value line(const char* key, const char* text) {
  return Value::record({{"actor", "Info"}, {"confirm", true}, {"spine", "left"}, {"content", Value(kelmora::_T(key, text))}});
}

// Read from the configuration at each call; without the setting it is 0, and isUsable then holds
// even for an empty exoskeleton.
double minUsablePower() { return kelmora::config()["exoskeleton_min_usable_power"].asNumber(0); }

// Null when there is no main warehouse or it is of another class, so callers test the result.
std::shared_ptr<MainWarehouse> mainWarehouse() {
  return std::dynamic_pointer_cast<MainWarehouse>(GameWorld::instance().getMainWarehouse());
}

}  // namespace

Value Exoskeleton::ONE_TIME_OUT_OF_POWER_DIALOG() {
  return Value::list(
      {line("EXOSKELETONS_OUT_OF_POWER1",
            "Exoskeletons are perfect for construction - they do it way faster than ordinary folk. But they have a charge "
            "which depletes with every building constructed."),
       line("EXOSKELETONS_OUT_OF_POWER2",
            "They will recharge over time - until they do, people can construct buildings as well,  but it will take "
            "them... well... forever.  Exoskeletons can be recharged instantly for some credits. We can recharge them for "
            "free once - please, do this now.")});
}

Value Exoskeleton::ONE_TIME_FREE_RECHARGE_HINT() {
  return Value::list({line("EXOSKELETON_FREE_RECHARGE_HINT",
                           "Exoskeletons deplete their charge when constructing, and recharge when they are inactive, "
                           "even when you are offline.")});
}

void Exoskeleton::initialize() {
  Item::initialize(TYPE);
  _data = record(TYPE)["data"];
  _maxPower = _data["max_power"].asNumber(0);
  _animations = _data["animations"];
  _power = _maxPower;
}

Value Exoskeleton::serialize() { return Value::record({{"power", _power}}); }

void Exoskeleton::deserialize(const Value& data, const Value&) {
  Value power = data["power"];
  // A missing or non-finite power keeps the full power set by initialize. With a maximum of 100, a
  // saved 140 becomes 100 and -5 becomes 0.
  if (power.isNumber() && std::isfinite(power.asNumber())) _power = std::clamp(power.asNumber(), 0.0, _maxPower);
}

void Exoskeleton::onDeserialized() {
  if (auto warehouse = mainWarehouse()) warehouse->onDeserializedExoskeleton(sharedFrom(this));
  setSparks(false);
}

kelmora::platform::gfx::PropPtr Exoskeleton::insertProp(kelmora::GameObject& peep) {
  // _prop doubles as the mark that the look is built: removeProp clears it, and the next
  // insertProp builds all three props anew.
  if (!_prop) {
    const Value id = peep.getId();
    _sparks = peep.createParticleProp(
        id,
        Value::record({{"particle", "particles/builder_working/sparks.pex"}, {"priority", -1}, {"offset", Value::list({0, 60})}}),
        2);
    // Kept as a weak pointer, so setSparks has to lock it and skips the effect when it no longer
    // exists.
    _sparksEffect = looks::childOf(peep, _sparks);
    _prop = peep.createAnimationProp(id,
                                     Value::record({{"frame_animation", _animations},
                                                    {"id", ANIM_CONTROLLER},
                                                    {"size", Value::list({256, 256})},
                                                    {"offset", Value::list({0, 30})}}),
                                     {});
    _glowProp = peep.createParticleProp(id, Value::record({{"particle", "particles/builder_working/flying.pex"}}));
  } else {
    looks::reinsert(peep, _prop);
  }
  // A look just built or put back starts without sparks until setSparks(true) is called.
  setSparks(false);
  return _prop;
}

void Exoskeleton::removeProp(kelmora::GameObject& peep) {
  if (!_prop) return;
  looks::dropParticle(peep, _glowProp);
  looks::dropParticle(peep, _sparks);
  looks::dropAnimation(peep, _prop, ANIM_CONTROLLER);
  _prop = nullptr;
  _glowProp = nullptr;
  _sparks = nullptr;
  _sparksEffect.reset();
}

bool Exoskeleton::usePower(double deltaTime) {
  // An exoskeleton already empty returns false, so true comes once per emptying: 0.3 less 0.5 is
  // set to 0 and gives true, the next call false.
  if (_power <= 0) return false;
  const double before = _power;
  GameWorld& gc = GameWorld::instance();
  const auto& player = gc.getPlayer();
  // Until the shipyard trigger is set nothing is spent, and the crossing test below then cannot
  // pass either.
  if (player && player->getPermanentTrigger(GameWorld::PERMANENT_TRIGGERS::ShipyardBuilt)) _power -= deltaTime;
  const double usable = minUsablePower();
  // True only on the step that reaches the threshold: with 10 as the minimum, 10.5 to 9.8 passes
  // and 9.8 to 9.1 does not.
  if (before > usable && _power <= usable) {
    auto warehouse = mainWarehouse();
    // While the warehouse counts two or more usable exoskeletons the run-out stays silent; with no
    // warehouse it is announced.
    if (!warehouse || warehouse->getUsableExoskeletonCount() <= 1) {
      // Tested before the trigger is set below, which limits the dialog to the first run-out; the
      // event fires at later ones too.
      if (player && !player->getPermanentTrigger(PERMANENT_TRIGGER_RAN_OUT_OF_POWER)) {
        if (auto* dialogs = gc.getDialogRequests()) dialogs->addDialog(ONE_TIME_OUT_OF_POWER_DIALOG());
      }
      if (player) player->setPermanentTrigger(PERMANENT_TRIGGER_RAN_OUT_OF_POWER);
      kelmora::Events::instance().fire(EVENT_RAN_OUT_OF_POWER, kelmora::Args{Value(sharedFrom(this))});
    }
  }
  if (_power <= 0) {
    _power = 0;
    return true;
  }
  return false;
}

bool Exoskeleton::recharge(double power) {
  const double before = _power;
  const bool wasUsable = isUsable();
  _power = std::min(_power + power, _maxPower);
  // The event marks reaching the maximum, the return value reaching usability. With a minimum of
  // 20 and a maximum of 100, 15 plus 10 returns true without an event, while 95 plus 10 stops at
  // 100, fires and returns false.
  if (before < _maxPower && _power >= _maxPower) kelmora::Events::instance().fire(EVENT_RECHARGED, kelmora::Args{Value(sharedFrom(this))});
  return !wasUsable && isUsable();
}

bool Exoskeleton::isUsable() const { return _power >= minUsablePower(); }

void Exoskeleton::setSparks(bool enabled, double angle) {
  if (!_sparks) return;
  auto effect = _sparksEffect.lock();
  if (!enabled) {
    if (effect) effect->stopEmission();
    return;
  }
  constexpr double kDegrees = 3.14159265358979323846 / 180;
  // The quarter turn puts angle 0 on the y axis: with a random value of 0.5, lift is floor(7.5) +
  // 1 = 8 and the sparks sit at about (0, 58).
  const double a = (angle + 90) * kDegrees;
  const double lift = std::floor(kelmora::Random::next() * 15) + 1;
  _sparks->setLoc(std::cos(a) * 50, std::sin(a) * 50 + lift);
  if (effect) effect->start();
}

}  // namespace korvane
