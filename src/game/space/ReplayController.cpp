/*
 * Records the commands given to ships in a fight as a list of timed events, and later plays such a
 * list back on a new simulation. While recording, each event is stamped with the combat clock, and
 * finishing hands the list to the PvP controller. In playback the same event hook only registers
 * ships as they are created, and the stored commands run once the combat clock reaches their
 * times. Most commands first put the ship into its recorded state, so the simulation cannot drift
 * far, and the corrections are summed as a measure of divergence.
 */
#include "game/space/ReplayController.h"

#include <cmath>

#include "game/core/GameWorld.h"
#include "game/core/space/PvpController.h"
#include "game/space/CombatController.h"
#include "game/space/Turret.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/MathHelpers.h"

namespace korvane {

using kelmora::Value;
namespace math = kelmora::math;

namespace {
kelmora::LoggerHandle log("game.space.ReplayController");

// Limits only the logging of single errors; smaller ones still count towards the divergence
// totals.
constexpr double kLoggedError = 0.1;

std::optional<double> finite(const Value& v) {
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return std::nullopt;
  return v.asNumber();
}

// Accepts a number only if it has no fraction: 3.0 gives 3, while 2.5 gives nothing. The bound of
// 1e9 keeps the cast within the range of int.
std::optional<int> whole(const Value& v) {
  auto n = finite(v);
  if (!n || *n != std::floor(*n) || std::abs(*n) > 1e9) return std::nullopt;
  return static_cast<int>(*n);
}

// Exactly six finite numbers or nothing, so a partial state never reaches a ship. Value lists
// count from 1, the array from 0.
std::optional<Ship::ReplayState> stateOf(const Value& v) {
  if (!v.isTable() || v.len() != 6) return std::nullopt;
  Ship::ReplayState state{};
  for (int i = 0; i < 6; ++i) {
    auto n = finite(v[i + 1]);
    if (!n) return std::nullopt;
    state[static_cast<std::size_t>(i)] = *n;
  }
  return state;
}
}  // namespace

const char* ReplayController::typeName(int type) {
  static constexpr const char* names[] = {"?",      "CreateShip", "MoveTo",    "RotTo",        "Shoot",
                                          "AISetup", "WarpOut",   "SetTarget", "ShipDestroyed"};
  return type >= 1 && type <= 8 ? names[type] : names[0];
}

Value ReplayController::stateValue(const Ship::ReplayState& s) { return Value::list({s[0], s[1], s[2], s[3], s[4], s[5]}); }

// --- recording ---------------------------------------------------------------------------------------

void ReplayController::startRecording() {
  _recording = true;
  _recorded = Value::table();
}

// During playback nothing is recorded: a CreateShip call only ties the new ship to its index,
// which later events use to find it.
void ReplayController::event(int type, int shipIndex, const Value& args, const std::shared_ptr<Ship>& ship) {
  if (_replaying) {
    if (type != EVENTS::CreateShip || !ship || shipIndex < 0) return;
    const auto i = static_cast<std::size_t>(shipIndex);
    // Ships may register in any order; index 3 on an empty list makes four slots, and the unfilled
    // ones yield no ship.
    if (_ships.size() <= i) _ships.resize(i + 1);
    _ships[i] = ship;
    return;
  }
  if (!_recording) return;
  auto combat = _combat.lock();
  const double time = combat ? combat->getCombatTime() : 0;
  Value entry = Value::table();
  auto* t = entry.tablePtr();
  t->append(type);
  t->append(time);
  t->append(shipIndex);
  if (const auto* a = args.tablePtr()) {
    // Arguments follow the three header fields, so the first lands at position 4, where playback
    // reads it: a MoveTo with x 10 and y 20 has them at e[4] and e[5].
    for (std::size_t i = 1; i <= a->length(); ++i) t->append(args[static_cast<int>(i)]);
  }
  _recorded.tablePtr()->append(std::move(entry));
}

// Each flag is cleared as its part runs, so a second call does nothing.
void ReplayController::finish() {
  if (_recording) {
    _recording = false;
#ifndef NDEBUG
    if (auto combat = _combat.lock(); combat && !combat->isPVP()) log->error("Recorded replay when not in pvp?");
#endif
    if (const auto& pvp = GameWorld::instance().getPvpController()) pvp->setReplayEvents(_recorded);
  }
  if (_replaying) {
    _replaying = false;
    log->debug("Finished replaying");
    for (std::size_t i = 0; i < STATE_LIST.size(); ++i) {
      log->debug(std::string("GLOBAL [") + STATE_LIST[i] + "] : ", _divergenceByValue[i]);
    }
  }
}

// --- playback ----------------------------------------------------------------------------------------

void ReplayController::startReplay(const Value& events) {
  _replaying = true;
  // A recording still running is abandoned here: finish will not hand it over.
  _recording = false;
  _ships.clear();
  _events.clear();
  _applied = 0;
  _divergence = 0;
  _divergenceByValue.fill(0);
#ifndef NDEBUG
  if (events.len() == 0) log->error("No replay data given");
#endif
  for (std::size_t i = 1; i <= events.len(); ++i) {
    const Value e = events[static_cast<int>(i)];
    const auto type = whole(e[1]);
    const auto time = finite(e[2]);
    const auto index = whole(e[3]);
    // Only the header is checked here, which lets apply rely on a known type and a non-negative
    // index; the arguments are checked when the event is applied.
    if (!e.isTable() || !type || *type < 1 || *type > 8 || !time || !index || *index < 0) {
      log->warn("Replay event", static_cast<double>(i), "is not a type, a time and a ship index: skipped", e);
      continue;
    }
    _events.push_back({*type, *time, *index, e});
  }
}

std::shared_ptr<Ship> ReplayController::getReplayShip(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= _ships.size()) return nullptr;
  return _ships[static_cast<std::size_t>(index)].lock();
}

// Gives nothing when the next event is a CreateShip, since playback does not act on those. An
// overdue event gives a negative time: one at 12.5 with the clock at 13 returns -0.5.
std::optional<double> ReplayController::getTimeToNextEvent() const {
  if (!_replaying || _applied >= _events.size()) return std::nullopt;
  const Played& next = _events[_applied];
  if (next.type == EVENTS::CreateShip) return std::nullopt;
  auto combat = _combat.lock();
  return next.time - (combat ? combat->getCombatTime() : 0);
}

void ReplayController::processReplayEvents(double combatTime) {
  if (!_replaying) return;
  // Events run in list order, not sorted by time, so a later one holds back those behind it. With
  // times 1, 1 and 2.5, a clock of 2 applies the first two and stops.
  while (_applied < _events.size() && _events[_applied].time <= combatTime) {
    const Played& played = _events[_applied++];
    const double before = _divergence;
    apply(played);
    log->debug(static_cast<double>(_applied), typeName(played.type), "total error", _divergence, "+",
               _divergence - before);
  }
}

// Must run before the command it belongs to, as the command was recorded together with this state.
// A false result tells the caller to drop the command as well.
bool ReplayController::restore(Ship& ship, const Value& value, const Played& played) {
  const auto state = stateOf(value);
  if (!state) {
    log->warn(typeName(played.type), "event for ship", played.index, "without a state of six numbers: skipped");
    return false;
  }
  // Read before the recorded state overwrites it, or every error would be zero.
  const auto now = ship.getReplayState();
  for (std::size_t i = 0; i < 6; ++i) {
    // The third value is an angle, so it is compared by angular difference instead of plain
    // subtraction.
    const double error = i == 2 ? std::abs(math::angleDiff(now[i], (*state)[i])) : std::abs(now[i] - (*state)[i]);
    _divergence += error;
    _divergenceByValue[i] += error;
    if (error > kLoggedError) log->debug([i] { return std::string("[") + STATE_LIST[i] + "] error:"; }, error);
  }
  ship.setReplayState(*state);
  return true;
}

// Each case checks its fields before calling restore, so a rejected event leaves the ship
// untouched.
void ReplayController::apply(const Played& p) {
  if (p.type == EVENTS::CreateShip) return;
  auto ship = getReplayShip(p.index);
  if (!ship) {
    log->warn(typeName(p.type), "event names ship", p.index, "that the replay does not have: skipped");
    return;
  }
  const Value& e = p.event;
  auto bad = [&] {
    log->warn(typeName(p.type), "event for ship", p.index, "with fields of the wrong kind: skipped", e);
  };
  switch (p.type) {
    case EVENTS::MoveTo: {
      const auto x = finite(e[4]), y = finite(e[5]);
      if (!x || !y) return bad();
      if (restore(*ship, e[6], p)) ship->moveTo(*x, *y);
      break;
    }
    case EVENTS::RotTo: {
      const auto heading = finite(e[4]);
      if (!heading) return bad();
      if (restore(*ship, e[5], p)) ship->setRotationTarget(*heading);
      break;
    }
    case EVENTS::Shoot: {
      const auto slot = whole(e[4]);
      const auto x = finite(e[5]), y = finite(e[6]), rot = finite(e[7]), accuracy = finite(e[8]);
      if (!slot || !x || !y || !rot || !accuracy) return bad();
      const auto& items = ship->getItems();
      auto it = items.find(*slot);
      // The slot may be empty or hold an item that is not a turret; both end as a null pointer.
      auto* turret = it == items.end() ? nullptr : dynamic_cast<Turret*>(it->second.get());
      if (!turret) {
        log->warn("Shoot event for ship", p.index, "from slot", *slot, "that holds no weapon: skipped");
        return;
      }
      if (restore(*ship, e[9], p)) turret->_shootReplay(*x, *y, *rot, *accuracy);
      break;
    }
    // This event carries no state, so the ship is not corrected here.
    case EVENTS::AISetup: {
      const auto speed = finite(e[4]);
      if (!speed) return bad();
      ship->setMinSpeed(*speed);
      break;
    }
    case EVENTS::WarpOut: {
      if (!e[4].isBool()) return bad();
      if (restore(*ship, e[5], p)) ship->warpOut(e[4].asBool());
      break;
    }
    case EVENTS::SetTarget: {
      std::shared_ptr<Ship> target;
      // A whole number names the target ship, and false clears the target. Anything else, such as
      // 2.5 or a missing field, is rejected.
      if (const auto index = whole(e[4])) {
        target = getReplayShip(*index);
        if (!target) {
          log->warn("SetTarget event for ship", p.index, "names target", *index, "that the replay does not have: skipped");
          return;
        }
      } else if (e[4] != Value(false)) {
        return bad();
      }
      if (restore(*ship, e[5], p)) ship->setAttackTarget(target);
      break;
    }
    case EVENTS::ShipDestroyed:
      // The replay's own simulation may have killed it already.
      if (ship->isAlive()) ship->_die();
      break;
    default:
      break;
  }
}

}  // namespace korvane
