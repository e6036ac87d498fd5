/*
 * Takes an attack or a replay from the space map to the result window, and turns battle records
 * into stored text and back. An attack runs through startPvp, loadBattle, onCombatFinished and
 * closeResultsWindow; a replay enters at startReplay and comes back through onReplayFinished into
 * the same window. The record in _combatCfg grows on the way: buildRecord starts it,
 * replayRecorded adds the events, and onCombatFinished adds the outcome before it is encoded.
 * _replayData is nil for an attack and set for a replay. The object listens to game events from
 * either start until the matching finish handler removes it.
 */
#include "game/space/PvpBattles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/ShipInfoHolder.h"
#include "game/core/SpaceScreens.h"
#include "game/core/SyncRequests.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/core/player/Credentials.h"
#include "game/core/space/ShipInfoHelper.h"
#include "game/space/EnemyController.h"
#include "game/space/SpaceMap.h"
#include "game/core/spacemap/TemporaryInventory.h"
#include "game/space/CampaignMissionFinishedPopup.h"
#include "game/ui/WindowController.h"
#include "game/space/CombatController.h"
#include "game/space/ReplayController.h"
#include "game/space/SpaceHud.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "platform/core/Utf8.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/map/camera/Nikon.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"
#include "platform/os/DeviceFacts.h"

namespace korvane {

using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.game.space.PvpController");

// The backdrop of every battle. The space map's configuration brings it; without it the battle
// is fought on a bare background.
Value combatParallax() {
  Value list = kelmora::config()["space_map"]["space_map_parallax"]["combat"];
  if (list.isTable()) return list;
  log->warn("No combat parallax list in the space map's configuration");
  return Value::table();
}

// A missing key, a text or a non-finite number gives the fallback, so the reward formula works
// without any configuration.
double misc(const char* key, double fallback) {
  Value v = kelmora::config()["misc"][key];
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

// Ratings may be numbers or texts. A text counts by its leading number, so "1250 pts" gives 1250;
// a text without one, a non-finite value and nil all give 0.
double ratingOf(const Value& v) {
  if (v.isNumber() && std::isfinite(v.asNumber())) return v.asNumber();
  if (v.isString()) {
    char* end = nullptr;
    const std::string& s = v.asString();
    double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() && std::isfinite(d)) return d;
  }
  return 0;
}

bool finiteNumber(const Value& v) { return v.isNumber() && std::isfinite(v.asNumber()); }

// Both ends are included. Nil fails the test, so callers for whom a level is optional check for
// nil first.
bool levelInRange(const Value& v) {
  return finiteNumber(v) && v.asNumber() >= PvpBattles::MIN_LEVEL && v.asNumber() <= PvpBattles::MAX_LEVEL;
}

// Drops non-finite numbers at every depth; gives how many went.
int dropNonFinite(const Value& table) {
  // Tables are shared by reference, so the entries go from the caller's own table. A ship with one
  // infinite value of its own and one inside a part gives 2.
  const kelmora::Table* t = table.tablePtr();
  if (!t) return 0;
  int dropped = 0;
  for (const auto& [key, v] : t->entries()) {
    if (v.isNumber() && !std::isfinite(v.asNumber())) {
      table.set(key, Value());
      ++dropped;
    } else if (v.isTable()) {
      dropped += dropNonFinite(v);
    }
  }
  return dropped;
}

// Works in place on the side's table inside the record. A missing side stays missing, but one that
// is there always ends up with a text as its name.
void sanitizeSide(const Value& side) {
  if (!side.isTable()) return;
  side.set("name", Value(PvpBattles::sanitizeName(side["name"])));
}

}  // namespace

std::string PvpBattles::sanitizeName(const Value& name) {
  return kelmora::shownText(name.isString() ? std::string_view(name.asString()) : std::string_view(), MAX_NAME_BYTES);
}

Value PvpBattles::sanitizeShip(const Value& stored) {
  if (!stored.isTable()) return {};
  // The checks below delete and move entries, so they work on a copy and the caller's table keeps
  // its content.
  Value ship = kelmora::_::deepcopy(stored);
  // Runs before the other checks: a non-finite ship level is nil by the time levelInRange sees it,
  // which refuses the whole ship, while a non-finite part level becomes a missing one, which the
  // part check accepts.
  if (int n = dropNonFinite(ship)) log->warn("A ship record's non-finite numbers are dropped:", n);
  if (shipcatalogue::entry(ship["shipId"]).isNil()) {
    log->warn("A ship record of an unknown ship id is dropped:", ship["shipId"]);
    return {};
  }
  if (!levelInRange(ship["level"])) {
    log->warn("A ship record with a level outside 1-50 is dropped:", ship["level"]);
    return {};
  }
  if (!ship["name"].isNil()) ship.set("name", Value(sanitizeName(ship["name"])));
  Value items = ship["items"];
  if (!items.isNil() && !items.isTable()) {
    log->warn("A ship record's items that are no list are dropped");
    ship.set("items", Value::table());
  } else if (const kelmora::Table* t = items.tablePtr()) {
    const double slots = static_cast<double>(ShipInfoHelper::getShipStat(ship, "slots").len());
    const Value qualities = kelmora::config()["space_qualities"];
    for (const auto& [key, part] : t->entries()) {
      // A list with holes can arrive as an object keyed by the slot numbers' texts.
      Value slot = key;
      if (key.isString()) {
        char* end = nullptr;
        const double n = std::strtod(key.asString().c_str(), &end);
        // Only a text that is a number to its last character names a slot: a part under "3" moves
        // to slot 3, while one under "3a" keeps its text key and is dropped by the slot test
        // below.
        if (end != key.asString().c_str() && *end == '\0') {
          items.set(key, Value());
          slot = n;
          items.set(slot, part);
        }
      }
      // False is the mark of an empty slot in stored records, not a fault, so it goes without a
      // warning before the part tests would call it unknown.
      if (part == Value(false)) {
        items.set(slot, Value());
        continue;
      }
      const char* why = nullptr;
      // The order of the tests matters: the part must be known to be a table before its id, level
      // and quality are read. On a hull with 4 slots, 1 and 4 pass while 0, 5 and 2.5 do not.
      // Level and quality may be absent. A refused part costs only itself; the ship stays usable.
      if (!slot.isNumber() || slot.asNumber() < 1 || slot.asNumber() > slots || std::floor(slot.asNumber()) != slot.asNumber()) {
        why = "a slot beyond the hull";
      } else if (!part.isTable() || kelmora::config()["space_items"][part["id"]].isNil()) {
        why = "an unknown part";
      } else if (!part["level"].isNil() && !levelInRange(part["level"])) {
        why = "a part level outside 1-50";
      } else if (!part["quality"].isNil() && (!qualities.isTable() || qualities[part["quality"]].isNil())) {
        why = "an unknown quality";
      }
      if (why) {
        log->warn("A ship record's part is dropped:", why);
        items.set(slot, Value());
      }
    }
  }
  return ship;
}

Value PvpBattles::sanitizeReplay(const Value& events) {
  Value out = Value::table();
  const kelmora::Table* t = events.tablePtr();
  if (!t) return out;
  std::size_t dropped = 0;
  for (std::size_t i = 1; i <= t->length(); ++i) {
    Value e = t->get(Value(static_cast<double>(i)));
    // The cap counts the events kept, so once it is reached all later ones are counted as dropped.
    // The third element picks one of the record's three ships, counted from 0: 2 passes, 3 and 1.5
    // do not.
    const bool ok = out.len() < MAX_REPLAY_EVENTS && e.isTable() && finiteNumber(e[1]) && e[1].asNumber() >= 1 &&
                    e[1].asNumber() <= ReplayController::EVENTS::ShipDestroyed && finiteNumber(e[2]) &&
                    finiteNumber(e[3]) && e[3].asNumber() >= 0 && e[3].asNumber() <= 2 &&
                    std::floor(e[3].asNumber()) == e[3].asNumber();
    if (ok) {
      out.append(e);
    } else {
      ++dropped;
    }
  }
  if (dropped) log->warn("Malformed replay events are dropped:", static_cast<double>(dropped));
  return out;
}

Value PvpBattles::buildRecord(const Value& opponent, const Value& battleId, const Value& attackerShip,
                              const Value& attackerUserId, const Value& pvpStats) {
  Value record = Value::table();
  record.set("cam_time", 3);
  record.set("cam_zoom", 0.5);
  record.set("pvp", true);
  record.set("time", BATTLE_TIME);
  record.set("battleId", battleId);
  record.set("version", ReplayController::VERSION);
  // The ship, the station and the player's own ship are copied because the battle's placement,
  // team and user id are written into them; without the copies the caller's tables would carry
  // these too.
  Value defenderShip = kelmora::_::deepcopy(opponent["ship"]);
  defenderShip.set("pos", Value::list({400, 400}));
  defenderShip.set("rot", -60);
  defenderShip.set("team", 2);
  defenderShip.set("userId", opponent["userId"]);
  defenderShip.set("defender", true);
  Value station = kelmora::_::deepcopy(opponent["station"]);
  station.set("pos", Value::list({0, 0}));
  station.set("team", 2);
  station.set("userId", opponent["userId"]);
  station.set("defender", true);
  Value own = kelmora::_::deepcopy(attackerShip);
  own.set("userId", attackerUserId);
  own.set("pos", Value::list({-3000, -3000}));
  own.set("rot", 45);
  own.set("team", 1);
  // The order is part of the format: decodeConfig wants exactly three ships, and replay events
  // name them by index. The first two carry the defender mark, and the defence report finds the
  // attacking ship by its absence.
  record.set("ships", Value::list({defenderShip, station, own}));
  record.set("bounds", Value::list({-5000, -5000, 5000, 5000}));
  record.set("cam_center", Value::list({-3000, -3000}));
  record.set("cam_ease", "outSine");
  record.set("items_checksum", Value(_calcChecksum(kelmora::config()["space_items"])));
  record.set("ships_checksum", Value(_calcChecksum(kelmora::config()["ships"])));
  // The rewards and the defence report read the sides from here and not from the ships. The
  // player's own ratings are turned into numbers now; the opponent's are copied as they came, and
  // getScrapRewardForCombat converts them when it needs them.
  record.set("attacker", Value::record({{"name", own["name"].isString() ? own["name"] : Value("")},
                                        {"level", own["level"]},
                                        {"leaderboard", ratingOf(pvpStats["leaderboard"])},
                                        {"elo", ratingOf(pvpStats["elo"])},
                                        {"elo_win", opponent["elo_win"]},
                                        {"elo_lose", opponent["elo_lose"]}}));
  record.set("defender", Value::record({{"name", defenderShip["name"].isString() ? defenderShip["name"] : Value("")},
                                        {"level", defenderShip["level"]},
                                        {"leaderboard", opponent["leaderboard"]},
                                        {"elo", opponent["elo"]}}));
  return record;
}

std::string PvpBattles::encodeConfig(const Value& record) {
  if (const kelmora::Table* ships = record["ships"].tablePtr()) {
    // Has to come before the encoding, so that the empty slot marks are in the ship tables when
    // the text is made. They stay in the record afterwards.
    for (std::size_t i = 1; i <= ships->length(); ++i) ShipInfoHelper::prepareShipItemsForSave(ships->get(Value(double(i))));
  }
  // The easing is the battle's own default; it is never stored.
  Value ease = record["cam_ease"];
  // Taken out for the encoding and put back after it, because the table belongs to the caller:
  // onCombatFinished passes _combatCfg itself.
  record.set("cam_ease", Value());
  std::string text = kelmora::json::encode(record);
  record.set("cam_ease", ease);
  // The fastest level: a 200 s record deflates in a few milliseconds at a small cost in size.
  return kelmora::platform::base64Encode(kelmora::platform::deflate(text, 1));
}

Value PvpBattles::decodeConfig(std::string_view text) {
  // The size is tested before any decoding and the inflating is bounded as well, so the work done
  // on a text stays within the two limits, 4 MiB stored and 16 MiB inflated. Every step that fails
  // ends in nil.
  if (text.size() > MAX_STORED_BYTES) {
    log->warn("A battle record above the size limit is dropped");
    return {};
  }
  auto bytes = kelmora::platform::base64Decode(text);
  if (!bytes) {
    log->warn("A battle record that is no Base64 is dropped");
    return {};
  }
  auto json = kelmora::platform::inflate(*bytes, MAX_INFLATED_BYTES);
  if (!json) {
    log->warn("A battle record that does not inflate (or inflates too far) is dropped");
    return {};
  }
  Value record = kelmora::json::decode(*json);
  if (!record.isTable()) {
    log->warn("A battle record that is no JSON record is dropped");
    return {};
  }
  if (int n = dropNonFinite(record)) log->warn("A battle record's non-finite numbers are dropped:", n);
  if (!record["ships"].isNil()) {
    const Value ships = record["ships"];
    Value kept = Value::table();
    if (const kelmora::Table* t = ships.tablePtr()) {
      // Stops at the first refused ship, since leaving it out would shift the later ones under the
      // indices of the replay events. The list is then shorter than three and the record is
      // dropped below. A fourth ship is not looked at here; the test of ships.len() catches it.
      for (std::size_t i = 1; i <= t->length() && i <= 3; ++i) {
        Value ship = sanitizeShip(t->get(Value(double(i))));
        if (ship.isNil()) break;
        kept.append(ship);
      }
    }
    if (kept.len() != 3 || ships.len() != 3) {
      log->warn("A battle record without its three ships is dropped");
      return {};
    }
    record.set("ships", kept);
  } else {
    log->warn("A battle record without ships is dropped");
    return {};
  }
  sanitizeSide(record["attacker"]);
  sanitizeSide(record["defender"]);
  if (!record["replay"].isNil()) record.set("replay", sanitizeReplay(record["replay"]));
  // encodeConfig leaves the easing out of the text, so it comes back here with the value
  // buildRecord uses.
  record.set("cam_ease", "outSine");
  return record;
}

Value PvpBattles::_removeUnrequiredEntries(const Value& record) { return shipcatalogue::checksumCopy(record); }

std::string PvpBattles::_calcChecksum(const Value& catalogue) {
  // The checksum depends on the encoder's text, the keys that are left out and the salt. A change
  // to one of these gives other checksums, and isReplayCompatible then answers false for records
  // made before.
  std::string text = kelmora::json::encode(_removeUnrequiredEntries(catalogue));
  return kelmora::platform::md5Hex(text, kelmora::platform::device().documentSalt());
}

bool PvpBattles::isReplayCompatible(const Value& record) {
  // The version comes first, so a record of another replay format is settled without encoding and
  // hashing both catalogues.
  return record["version"] == Value(ReplayController::VERSION) &&
         record["items_checksum"] == Value(_calcChecksum(kelmora::config()["space_items"])) &&
         record["ships_checksum"] == Value(_calcChecksum(kelmora::config()["ships"]));
}

// With the default figures, a level 10 winner rated 1200 against 1250 gets (20 + 9 * 3) * (50 /
// 100 + 1) = 47 * 1.5 = 70.5, cut to 70. Against an opponent rated 1100 the factor is 0 and the
// minimum of 5 applies.
double PvpBattles::getScrapRewardForCombat(double level, const Value& rating, const Value& opponentRating) {
  const double base = misc("pvp_scrap_base", 20), perLevel = misc("pvp_scrap_per_level", 3);
  const double range = misc("pvp_scrap_elo_range", 100);
  const double lo = misc("pvp_scrap_min", 5), hi = misc("pvp_scrap_max", 250);
  if (!std::isfinite(level)) level = 1;
  double raw = (base + (level - 1) * perLevel) * ((ratingOf(opponentRating) - ratingOf(rating)) / (range != 0 ? range : 100) + 1);
  // Must come before the clamp, which would hand a NaN through. A product that overflows to
  // infinity gives the minimum here, not the maximum.
  if (!std::isfinite(raw)) raw = lo;
  return std::trunc(std::clamp(raw, lo, hi));
}

std::shared_ptr<kelmora::EventHandler> PvpBattles::selfHandler() {
  // Shared ownership comes from the object base while the event service wants the handler base,
  // hence the cast across. The object has to be held by a shared pointer already.
  return std::dynamic_pointer_cast<kelmora::EventHandler>(shared_from_this());
}

void PvpBattles::stopListening() { kelmora::Events::instance().removeEventHandler(static_cast<kelmora::EventHandler*>(this)); }

void PvpBattles::startPvp(const Value& opponent, const Value& battleId) {
  auto& world = GameWorld::instance();
  kelmora::Analytics::instance().send("Battle", "StartedPVP", {}, 1);
  log->info("STARTING PVP, battle id:", battleId);
  // Listening starts well before the combat is loaded; handleEvent ignores what arrives until the
  // combat controller reports a running combat.
  kelmora::Events::instance().addEventHandler(selfHandler());
  _isInPvp = true;
  // A replay watched earlier must not linger, because showResults takes a _replayData that is not
  // nil as the sign of a replay.
  _replayData = {};
  _resultsWindow = {};
  _battleId = battleId;
  const auto& map = world.getSpaceMap();
  if (map) map->useUpFusionCells();
  if (map && map->getSpaceHud()) map->getSpaceHud()->warpOutShip();
  Value ownShip = world.getPlayer() && world.getPlayer()->getShip() ? world.getPlayer()->getShip()->getConfig() : Value::table();
  Value userId;
  if (auto* sync = world.getSyncRequests(); sync && sync->getCredentials()) userId = sync->getCredentials()->getUserId();
  Value stats = world.getPlayer() ? world.getPlayer()->getPvpStats() : Value::table();
  // Built now and not when the timer fires, so the ship and the statistics are those at the start
  // of the attack. Without a ship or a player, empty tables stand in; without credentials the user
  // id is nil.
  _combatCfg = buildRecord(opponent, battleId, ownShip, userId, stats);
  kelmora::TouchInputService::instance().setHandleTouches(false);
  std::weak_ptr<PvpBattles> weak = std::static_pointer_cast<PvpBattles>(shared_from_this());
  // The weak reference lets this object go during the wait; the timer then does nothing.
  _warpTimer = kelmora::Engine::get().after(WARP_OUT_DELAY, [weak] {
    if (auto self = weak.lock()) self->loadBattle(self->_combatCfg, "PVP");
  });
}

void PvpBattles::loadBattle(const Value& record, const Value& title) {
  auto& world = GameWorld::instance();
  const auto& map = world.getSpaceMap();
  std::weak_ptr<PvpBattles> weak = std::static_pointer_cast<PvpBattles>(shared_from_this());
  // Meant to run under the black screen: the map goes, the backdrop is set and the combat is
  // loaded before the fade is sent back to 0. Record and title are captured by value because
  // loadBattle has usually returned by then.
  auto load = [weak, record, title] {
    auto self = weak.lock();
    if (!self) return;
    auto& w = GameWorld::instance();
    if (const auto& m = w.getSpaceMap()) m->hide(false);
    w.setParallaxConfig(combatParallax(), true);
    kelmora::Nikon::instance().forceRunSeekPositionCallbacks();
    if (const auto& combat = w.getCombatController()) combat->loadConfig({}, record, title);
    if (const auto& m = w.getSpaceMap()) m->setTargetAlpha(0);
  };
  // When the map accepts the fade, load is left to it as the callback. Without a map, or when it
  // declines, the battle loads at once.
  if (map && map->setTargetAlpha(1, load)) return;
  load();
  kelmora::TouchInputService::instance().setHandleTouches(true);
}

void PvpBattles::startReplay(const Value& record) {
  if (!record.isTable()) return;
  log->info("STARTING REPLAY, battle id:", record["battleId"]);
  kelmora::Events::instance().addEventHandler(selfHandler());
  // Stays false during a replay, so handleEvent never ends one by counting ships; its end comes
  // through onReplayFinished.
  _isInPvp = false;
  _replayData = record;
  _resultsWindow = {};
  loadBattle(record, "REPLAY");
}

void PvpBattles::replayRecorded(const Value& events) {
  // The events have to arrive before onCombatFinished encodes the record, which logs an error when
  // there are none.
  if (_combatCfg.isTable()) _combatCfg.set("replay", events);
}

void PvpBattles::handleEvent(const std::string& /*event*/, const kelmora::Args& /*args*/) {
  // The event's name does not matter: whichever one arrives during an attack prompts a fresh count
  // of both teams.
  if (!_isInPvp) return;
  const auto& combat = GameWorld::instance().getCombatController();
  if (!combat || !combat->isInCombat()) return;
  if (combat->getNumAliveShips(1) == 0 || combat->getNumAliveShips(2) == 0) combat->finishCombat();
}

void PvpBattles::onCombatFinished() {
  auto& world = GameWorld::instance();
  const auto& combat = world.getCombatController();
  // Only team 2 decides. If both teams are gone the attack counts as won, and if a defender is
  // still alive it counts as lost, whatever ended the combat.
  const bool victory = combat && combat->getNumAliveShips(2) == 0;
  // Cleared before the victory event is fired below: this object is still listening then, and
  // handleEvent would look at the combat again.
  _isInPvp = false;
  const int result = victory ? 1 : 0;
  const Value attacker = _combatCfg["attacker"], defender = _combatCfg["defender"];
  // Only the winning side gets scraps, worked out from its own level and rating first and the
  // loser's rating last. A missing level counts as 1.
  const double attackerScraps =
      victory ? getScrapRewardForCombat(attacker["level"].asNumber(1), attacker["elo"], defender["elo"]) : 0;
  const double defenderScraps =
      victory ? 0 : getScrapRewardForCombat(defender["level"].asNumber(1), defender["elo"], attacker["elo"]);
  Value reward = Value::record({{"scraps", attackerScraps}});
  if (_combatCfg.isTable()) {
    // The outcome goes in before the encoding because both the defence report and the end of a
    // replay read it from the stored record.
    _combatCfg.set("outcome", Value::record({{"attacker_victory", victory},
                                             {"attacker_reward", reward},
                                             {"defender_reward", Value::record({{"scraps", defenderScraps}})}}));
    if (_combatCfg["replay"].isNil()) log->error("Can't find replay in combat config");
  }
  log->debug("Combat finished, final config:", _combatCfg);
  log->info("PvP battle finished: the attacker", victory ? "won" : "lost");
  if (auto* sync = world.getSyncRequests()) {
    sync->saveBattle(_battleId, result, Value(encodeConfig(_combatCfg)));
  }
  kelmora::Analytics::instance().send("Battle", victory ? "WonPVP" : "LostPVP", {}, 1);
  kelmora::AudioService::instance().playSound(victory ? "combat_victory" : "combat_defeat");
  if (victory) {
    if (const auto& map = world.getSpaceMap(); map && map->getTemporaryInventory()) {
      // Uses the same figure as the saved outcome, so the amount granted here and the one in the
      // record agree.
      map->getTemporaryInventory()->addScraps(attackerScraps);
    }
    kelmora::Events::instance().fire(EVENTS::Victory);
  }
  showResults(victory, reward);
  stopListening();
}

void PvpBattles::onReplayFinished() {
  // The viewer is the defender: the attacker's defeat is its victory, and a replay grants nothing.
  const bool viewerVictory = !_replayData["outcome"]["attacker_victory"].truthy();
  log->info("Replay finished: the attacker", viewerVictory ? "lost" : "won");
  showResults(viewerVictory, Value::record({{"scraps", 0}}));
  stopListening();
}

void PvpBattles::showResults(bool victory, const Value& reward) {
  _resultsWindow = Value::record({{"victory", victory}, {"pvp", true}, {"replay", !_replayData.isNil()}, {"reward", reward}});
  auto window = std::make_shared<CampaignMissionFinishedPopup>();
  window->initialize(victory, true, 0, 0, reward);
  // The figures exist only once the window is initialized, so they join the description
  // afterwards.
  _resultsWindow.set("figures", window->getFigures());
  _window = window;
  if (const auto& windows = GameWorld::instance().getWindowController()) windows->push(window);
}

void PvpBattles::closeResultsWindow() {
  _resultsWindow = {};
  // The member is emptied before the window is removed, so a call that leads back here does not
  // remove it twice.
  if (auto window = std::exchange(_window, nullptr)) {
    if (const auto& windows = GameWorld::instance().getWindowController()) windows->remove(window);
  }
  auto& world = GameWorld::instance();
  if (const auto& combat = world.getCombatController(); combat && combat->isLoaded()) combat->close();
  if (const auto& map = world.getSpaceMap()) map->show();
  // The opponents may have changed while the battle ran.
  if (const auto& map = world.getSpaceMap()) map->getEnemyController()->queryEnemies();
}

}  // namespace korvane
