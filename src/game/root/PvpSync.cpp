/*
 * Carries player-versus-player traffic between the game and its network client, passing requests
 * out and turning answers into player stats, enemy records, screen updates and events. A finished
 * battle is written to a file before it is sent and stays there until the server confirms or
 * refuses it, so it can be sent again. Ship requests wait in a callback map keyed by their sorted
 * user ids, because an answer is matched by the ids it contains. An enemy list leads to such a
 * request, whose answer fills the enemy table. Without a client, requests are not sent.
 */
#include "game/root/PvpSync.h"

#include <cmath>
#include <cstdlib>

#include "game/core/GameWorld.h"
#include "game/core/Player.h"
#include "game/core/config/ShipCatalogue.h"
#include "game/core/player/Credentials.h"
#include "game/core/SpaceScreens.h"
#include "game/root/SyncController.h"
#include "game/space/PvpBattles.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Json.h"

namespace korvane {

using kelmora::FileHandler;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.spacemap.PvpSync");

// Both the request and the answer must pass their ids through sortedIds before this, or the same
// set of users would give two different keys.
std::string idsKey(const Value& sorted) { return kelmora::json::encode(sorted); }

// Text counts by its leading number: "12 wins" gives 12, while "abc" and "inf" give 0. The result
// is therefore a number for whatever the server sends.
Value numberOf(const Value& v) {
  if (v.isNumber()) return v;
  if (v.isString()) {
    char* end = nullptr;
    double d = std::strtod(v.asString().c_str(), &end);
    if (end != v.asString().c_str() && std::isfinite(d)) return d;
  }
  return 0;
}

// The display name of a hull: a localised text (as loaded) or its plain form.
std::string hullName(const Value& name) {
  if (name.isString()) return name.asString();
  if (auto text = name.as<kelmora::LocalizedString>()) return text->get();
  // In the plain form the text is the second entry under "_T".
  if (name["_T"].isTable()) return name["_T"][2].asString("");
  return "";
}

// Nil when there are no credentials; callers have to check or compare with that in mind.
Value ownUserId(const SyncController& sync) {
  return sync.getCredentials() ? sync.getCredentials()->getUserId() : Value();
}
}  // namespace

const std::vector<std::string>& PvpSync::ENEMYDATA_FILTER_PATH() {
  static const std::vector<std::string> paths{"gameController.player.ships"};
  return paths;
}

void PvpSync::setPvpReady(bool ready) {
  if (const auto& client = _sync->getClient()) client->setPvpReady(ready);
}

void PvpSync::getEnemies(const Value& limit) {
  if (const auto& client = _sync->getClient()) client->getEnemies(limit);
}

void PvpSync::startBattle(const Value& enemyId) {
  log->info("start battle", enemyId);
  if (const auto& client = _sync->getClient()) client->startBattle(enemyId);
}

Value PvpSync::unsentBattles() const {
  Value doc = FileHandler::instance().readJsonFile(UNSENT_BATTLES, FileHandler::PATH_TYPE::Documents);
  Value list = doc["list"];
  // A missing or malformed list becomes an empty table, so callers can count and append without a
  // check.
  return list.isTable() ? list : Value::table();
}

void PvpSync::writeUnsent(const Value& list) const {
  auto& files = FileHandler::instance();
  // Nothing left to send means no file, rather than a file with an empty list.
  if (list.len() == 0) {
    if (files.fileExists(UNSENT_BATTLES, FileHandler::PATH_TYPE::Documents)) files.deleteFile(UNSENT_BATTLES, FileHandler::PATH_TYPE::Documents);
    return;
  }
  files.writeJsonFile(UNSENT_BATTLES, Value::record({{"list", list}}), FileHandler::PATH_TYPE::Documents);
}

void PvpSync::dropUnsent(const Value& battleId) const {
  const Value list = unsentBattles();
  Value kept = Value::table();
  bool found = false;
  for (std::size_t i = 1; i <= list.len(); ++i) {
    if (list[static_cast<int>(i)]["battleid"] == battleId) {
      found = true;
    } else {
      kept.append(list[static_cast<int>(i)]);
    }
  }
  // The file is rewritten only when an entry really went, so a repeated confirmation costs no
  // write.
  if (found) writeUnsent(kept);
}

void PvpSync::saveBattle(const Value& battleId, const Value& result, const Value& data) {
  log->info("save battle", battleId, result, data);
  Value list = unsentBattles();
  bool known = false;
  for (std::size_t i = 1; i <= list.len(); ++i) known = known || list[static_cast<int>(i)]["battleid"] == battleId;
  // A battle already on file keeps its first record, though the call below still sends the new
  // values. One without an id is sent but not kept, since no confirmation could name it.
  if (!known && !battleId.isNil()) {
    list.append(Value::record({{"battleid", battleId}, {"result", result}, {"data", data}}));
    // Written before the send: if the game ends before the answer comes, the battle is still there
    // to be sent again.
    writeUnsent(list);
  }
  if (const auto& client = _sync->getClient()) client->saveBattle(battleId, result, data);
  // Fires at once, without waiting for the server and even when there is no client.
  kelmora::Events::instance().fire(EVENTS::BattleFinished, result);
}

void PvpSync::resendUnsentBattles() {
  const Value list = unsentBattles();
  const auto& client = _sync->getClient();
  if (!client) return;
  // Sending removes nothing from the file. Entries go when the server answers, so a battle can be
  // sent more than once until then.
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value call = list[static_cast<int>(i)];
    log->info("sending the unsent battle again:", call["battleid"]);
    client->saveBattle(call["battleid"], call["result"], call["data"]);
  }
}

bool PvpSync::onSaveBattleError(const Value& error) {
  if (error["call"] != Value(kelmora::PvpClient::CALL::SAVE_BATTLE)) return false;
  // Sent before the login was answered: the next login sends it again.
  if (error["type"] == Value("NotLoggedIn")) return false;
  const Value list = unsentBattles();
  // The error names no battle: the oldest kept call is the one answered first.
  if (list.len() > 0) {
    log->warn("The server refused a kept battle; it is dropped:", list[1]["battleid"], error["type"]);
    Value kept = Value::table();
    // Copying starts at 2 to leave out the oldest: of battles 7, 8 and 9 an error drops 7.
    for (std::size_t i = 2; i <= list.len(); ++i) kept.append(list[static_cast<int>(i)]);
    writeUnsent(kept);
  }
  return true;
}

void PvpSync::onBattleSaved(const Value& answer) {
  log->info("onBattleSaved", answer);
  // An answer without an id confirms nothing, so the file stays as it is.
  if (!answer["battleid"].isNil()) dropUnsent(answer["battleid"]);
}

void PvpSync::getBattles(const Value& dismiss, const Value& debug) {
  log->info("getBattles");
  if (const auto& client = _sync->getClient()) client->getBattles(dismiss, debug);
}

void PvpSync::getPlayerShips(Value ids, Callback callback) {
  if (!ids.isTable()) return;
  const Value sorted = kelmora::GameClient::sortedIds(ids);
  for (std::size_t i = 1; i <= sorted.len(); ++i) ids.set(Value(double(i)), sorted[static_cast<int>(i)]);
  // Registered before the request goes out, so the answer finds it however soon it comes. Requests
  // for the same set of users share one key, and the first matching answer serves them all.
  _enemyShipsCallbacks[idsKey(sorted)].push_back(std::move(callback));
  if (const auto& client = _sync->getClient()) client->getPlayerShips(sorted);
}

void PvpSync::onPlayerShips(const Value& answer) {
  const Value list = answer["list"];
  if (!list.isTable()) {
    log->warn("response data should always be present, call: onPlayerShips");
    return;
  }
  Value ids = Value::table();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value id = list[static_cast<int>(i)]["userid"];
    if (!id.isNil()) ids.append(id);
  }
  // The key is rebuilt from the users in the answer, in any order: a request for 3 and 5 matches
  // an answer listing 5 and 3, but not one with 5 alone. An answer nobody waits for is dropped.
  auto found = _enemyShipsCallbacks.find(idsKey(kelmora::GameClient::sortedIds(ids)));
  if (found == _enemyShipsCallbacks.end()) return;
  // Taken out of the map before the calls, since a callback may ask for the same users again. That
  // would otherwise add to the vector being looped over, and the erase would then lose the new
  // request.
  auto callbacks = std::move(found->second);
  _enemyShipsCallbacks.erase(found);
  for (const auto& callback : callbacks) {
    if (callback) callback(answer);
  }
}

void PvpSync::onEnemies(const Value& answer) {
  const Value list = answer["list"];
  if (!list.isTable() || list.len() == 0) return;
  Value ids = Value::table();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value id = list[static_cast<int>(i)]["userid"];
    if (id.isString() || id.isNumber()) ids.append(id);
  }
  const Value own = ownUserId(*_sync);
  // The own id joins the request so that the same answer also brings the player's own wins, rating
  // and rank.
  if (!own.isNil()) ids.append(own);
  getPlayerShips(ids, [this](const Value& ships) { onEnemyStates(ships); });
}

void PvpSync::onEnemyStates(const Value& answer) {
  const Value list = answer["list"];
  if (!list.isTable()) {
    log->warn("response data should always be present, call: onEnemyStates");
    return;
  }
  const Value own = ownUserId(*_sync);
  Value enemies = Value::table();
  for (std::size_t i = 1; i <= list.len(); ++i) {
    const Value entry = list[static_cast<int>(i)];
    const Value userId = entry["userid"];
    if (!userId.isString() && !userId.isNumber()) continue;
    // A nil own id matches nobody here, as entries without a text or number id were skipped above.
    if (userId == own) {
      if (const auto& player = GameWorld::instance().getPlayer()) {
        player->setPvpStats(Value::record({{"wins", numberOf(entry["wins"])},
                                           {"rating", numberOf(entry["rating"])},
                                           {"rank", numberOf(entry["rank"])}}));
      }
      // The player's own entry must not end up among the enemies.
      continue;
    }
    const Value ship = PvpBattles::sanitizeShip(entry["data"]["ship"]);
    const Value station = PvpBattles::sanitizeShip(entry["data"]["spaceStation"]);
    // An enemy needs both ship and station; one that lacks either is left out and the rest of the
    // list goes on.
    if (ship.isNil() || station.isNil()) {
      log->warn(ship.isNil() ? "ship cfg is missing!!" : "station cfg is missing!!", userId);
      continue;
    }
    // An unnamed ship takes the name of its hull. It is added after sanitizeShip has run, so it
    // goes through sanitizeName by itself.
    if (!ship["name"].isString()) {
      const Value hullName_ = shipcatalogue::entry(ship["shipId"])["name"];
      ship.set("name", Value(PvpBattles::sanitizeName(Value(hullName(hullName_)))));
    }
    // The win and lose ratings are passed on as they came and may be nil, while the other figures
    // fall back to 0. A user listed twice keeps the later entry.
    enemies.set(userId, Value::record({{"ship", ship},
                                       {"station", station},
                                       {"userId", userId},
                                       {"elo", numberOf(entry["rating"])},
                                       {"elo_win", entry["rating_win"]},
                                       {"elo_lose", entry["rating_lose"]},
                                       {"leaderboard", numberOf(entry["rank"])},
                                       {"wins", numberOf(entry["wins"])}}));
  }
  // The table is replaced as a whole, so enemies from an earlier answer do not linger, even when
  // this one yields none.
  _enemyShips = enemies;
  if (auto* screens = GameWorld::instance().getSpaceScreens()) screens->updateEnemyShips(enemies);
}

void PvpSync::onBattleStarted(const Value& answer) {
  log->info("onBattleStarted", answer);
  kelmora::Events::instance().fire(EVENTS::BattleStarted, answer);
}

void PvpSync::onBattles(const Value& answer) {
  log->info("onBattles");
  const Value list = answer["list"];
  if (auto* screens = GameWorld::instance().getSpaceScreens()) {
    // An answer without a list still reaches the screens, as an empty table.
    screens->showBattleDetails(list.isTable() ? list : Value::table());
  }
}

void PvpSync::onPvpReady(const Value& answer) {
  // Any status but 1 leaves the player's state unchanged.
  if (answer["status"] != Value(1)) return;
  if (const auto& player = GameWorld::instance().getPlayer()) player->setPvpState(Player::PVP_STATE::Ready);
}

void PvpSync::queryLeaderboards(const Value& position, const Value& limit, const std::string& filter) {
  const auto& client = _sync->getClient();
  if (!client) return;
  // "local" adds the first two entries of the player's location, "friends" asks for friends, and
  // every other filter text means the general leaderboard.
  if (filter == "local") {
    const Value location = GameWorld::instance().getPlayer() ? GameWorld::instance().getPlayer()->getLocation() : Value();
    client->getLocalLeaderboard(position, limit, location[1], location[2]);
  } else if (filter == "friends") {
    client->getFriendsLeaderboard(position, limit);
  } else {
    client->getLeaderboard(position, limit);
  }
}

void PvpSync::onLeaderboards(const Value& answer) { kelmora::Events::instance().fire(EVENTS::LeaderboardsReceived, answer); }

}  // namespace korvane
