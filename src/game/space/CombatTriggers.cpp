/*
 * Turns trigger records into bus listeners that spawn ships once their condition is met.
 * makeTrigger picks the subclass, initializes it, which puts it on the event bus, and only then
 * loads the record. From then on control comes from the bus: a subclass's handleEvent tests its
 * condition and calls fire, which carries out the consequences through the weakly held battle. The
 * _done flag keeps a spent trigger from firing again.
 */
#include "game/space/CombatTriggers.h"

#include <cmath>

#include "game/space/CombatController.h"
#include "game/space/Ship.h"
#include "game/space/ShipItem.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle baseLog("korvane.game.space.CombatTriggers.Trigger");
kelmora::LoggerHandle healthLog("korvane.game.space.CombatTriggers.ShipHealthTrigger");
kelmora::LoggerHandle destroyedLog("korvane.game.space.CombatTriggers.ShipsDestroyedTrigger");

// Nil, NaN and infinity all count as no number, so a caller can fall back or refuse the record
// before casting to int, which is undefined for the last two.
std::optional<double> finite(const Value& v) {
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return std::nullopt;
  return v.asNumber();
}

void forceSkeletons(Ship& ship) {
  if (const auto& spine = ship.getSpine()) spine->forceUpdate();
  if (const auto& thrusters = ship.getThrusters()) thrusters->forceUpdate();
  for (const auto& [slot, item] : ship.getItems()) {
    if (const auto& spine = item->getSpine()) spine->forceUpdate();
  }
}
}  // namespace

// --- the base -----------------------------------------------------------------------------------------

Trigger::~Trigger() {
  if (_registered) kelmora::Events::instance().removeEventHandler(this);
}

void Trigger::initialize(std::weak_ptr<CombatController> combat, std::optional<std::vector<std::string>> events) {
  _combat = std::move(combat);
  // shared_from_this needs an owning shared_ptr, so this cannot move into a constructor. Object
  // and EventHandler are sibling bases, hence the dynamic cast across them.
  auto self = std::dynamic_pointer_cast<kelmora::EventHandler>(shared_from_this());
  _registered = kelmora::Events::instance().addEventHandler(self, events.value_or(std::vector<std::string>{}));
}

bool Trigger::loadConfig(const Value& record) {
  _consequences = record["consequences"];
  return true;
}

void Trigger::handleEvent(const std::string&, const kelmora::Args&) {
  baseLog->error("A trigger without a condition: its handleEvent must be overridden");
}

void Trigger::onDestroy() {
  if (!_registered) return;
  _registered = false;
  kelmora::Events::instance().removeEventHandler(this);
}

void Trigger::fire() {
  // Set before the consequences run: an event they raise that comes back to this trigger finds it
  // done, and the subclass returns at once.
  _done = true;
  const auto* table = _consequences.tablePtr();
  if (!table) return;
  // A copy: a consequence may end the battle, which destroys the trigger.
  const Value consequences = _consequences;
  consequences.tablePtr()->forEach([this](const Value& name, const Value& value) {
    if (name == Value(Consequences::SpawnEnemies)) spawnEnemies(value);
  });
}

void Trigger::spawnEnemies(const Value& entries) {
  auto combat = _combat.lock();
  if (!combat) return;
  // Lists count from 1, so the last index is len() itself. An entry that yields no ship is passed
  // over and the rest still spawn.
  for (std::size_t i = 1; i <= entries.len(); ++i) {
    const Value entry = entries[static_cast<int>(i)];
    const int team = static_cast<int>(finite(entry["team"]).value_or(CombatController::TEAMS::ENEMY));
    // The battle code's sense of `warp_in` outside the enemy list: true shows the ship at once.
    auto ship = combat->createShip(entry, team, std::nullopt, std::nullopt, entry["warp_in"].truthy());
    if (!ship) continue;
    ship->enableAI();
    combat->createShipPointer(ship, false);
    forceSkeletons(*ship);
  }
}

// --- ship health --------------------------------------------------------------------------------------

void ShipHealthTrigger::initialize(std::weak_ptr<CombatController> combat, std::optional<std::vector<std::string>> events) {
  // An empty list counts as given and is passed on as it is; an absent one brings in the hit
  // event.
  Trigger::initialize(std::move(combat), events ? events : std::vector<std::string>{Ship::EVENTS::TookDamage});
}

bool ShipHealthTrigger::loadConfig(const Value& record) {
  Trigger::loadConfig(record);
  const Value requirements = record["requirements"];
  const auto fraction = finite(requirements["health"]);
  if (!fraction) {
    healthLog->error("A ship-health trigger without a health fraction never fires:", record);
    return false;
  }
  _fraction = *fraction;
  _id = requirements["id"];
  return true;
}

void ShipHealthTrigger::handleEvent(const std::string&, const kelmora::Args& args) {
  if (_done || args.empty()) return;
  auto ship = args[0].as<Ship>();
  if (!ship) return;
  // The limit itself counts: with a maximum of 200 and a fraction of 0.25 it is 50, so health 50
  // goes on to the id test and 51 returns.
  if (ship->getHealth() > ship->getMaxHealth() * _fraction) return;
  if (!_id.isNil() && ship->getId() != _id) return;
  fire();
}

// --- ships destroyed ----------------------------------------------------------------------------------

void ShipsDestroyedTrigger::initialize(std::weak_ptr<CombatController> combat,
                                       std::optional<std::vector<std::string>> events) {
  Trigger::initialize(std::move(combat), events ? events : std::vector<std::string>{CombatController::EVENTS::ShipDestroyed});
}

bool ShipsDestroyedTrigger::loadConfig(const Value& record) {
  Trigger::loadConfig(record);
  const auto count = finite(record["requirements"]["count"]);
  if (!count) {
    destroyedLog->error("A ships-destroyed trigger without a count never fires:", record);
    return false;
  }
  _count = static_cast<int>(*count);
  return true;
}

void ShipsDestroyedTrigger::handleEvent(const std::string&, const kelmora::Args&) {
  if (_done) return;
  // Counted before the comparison, so _seen is at least 1 there. With a count of 3, the first two
  // events leave it at 1 and 2 and the third fires.
  ++_seen;
  if (_seen == _count) fire();
}

// --- creation -----------------------------------------------------------------------------------------

std::shared_ptr<Trigger> makeTrigger(const std::weak_ptr<CombatController>& combat, const Value& record) {
  const Value type = record["type"];
  std::shared_ptr<Trigger> trigger;
  if (type == Value("ship_health")) trigger = std::make_shared<ShipHealthTrigger>();
  else if (type == Value("ships_destroyed")) trigger = std::make_shared<ShipsDestroyedTrigger>();
  if (!trigger) {
    baseLog->error("A trigger of type", type, "is not known: none is made");
    return nullptr;
  }
  // Dispatches to the subclass, which adds its own event as no list is passed. Registration
  // happens here, so a record refused below needs destroy and not just a return.
  trigger->initialize(combat);
  if (!trigger->loadConfig(record)) {
    trigger->destroy();
    return nullptr;
  }
  return trigger;
}

}  // namespace korvane
