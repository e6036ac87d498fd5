/*
 * Builds the record for each PvP call and passes it to sendCall(), which GameClient overrides, so
 * nothing here touches the connection. Answers come back separately: include() ties each event
 * name to one NetSync operation, and no call waits for a result. The record keys are what the
 * server reads and can differ from the parameter names, as `count` goes out as "limit".
 */
#include "kelmora/foundation/network/PvpClient.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/network/ServerCalls.h"
#include "kelmora/foundation/network/ServerEvents.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.network.gameclient.PvpClient");

// Op is a template argument, so the handler needs no capture. With &NetSync::onEnemies, an
// "enemies" event runs onEnemies(payload) on the current sink, and virtual dispatch still picks
// the sink's override.
template <void (NetSync::*Op)(const Value&)>
void bindTo(const char* event) {
  GameClient::bind(event, [](GameClient& client, const Value& payload) { (client.getSync().*Op)(payload); });
}

}  // namespace

void PvpClient::include() {
  ServerCalls::enter("GET_ENEMIES", CALL::GET_ENEMIES);
  ServerCalls::enter("SET_PVP_READY", CALL::SET_PVP_READY);
  ServerCalls::enter("SAVE_BATTLE", CALL::SAVE_BATTLE);
  ServerCalls::enter("START_BATTLE", CALL::START_BATTLE);
  ServerCalls::enter("GET_BATTLES", CALL::GET_BATTLES);
  ServerCalls::enter("GET_PLAYER_SHIPS", CALL::GET_PLAYER_SHIPS);
  ServerEvents::enter("ENEMIES", EVENT::ENEMIES);
  ServerEvents::enter("BATTLE_SAVED", EVENT::BATTLE_SAVED);
  ServerEvents::enter("BATTLE_STARTED", EVENT::BATTLE_STARTED);
  ServerEvents::enter("BATTLES", EVENT::BATTLES);
  ServerEvents::enter("PLAYER_SHIPS", EVENT::PLAYER_SHIPS);
  ServerEvents::enter("PVP_READY", EVENT::PVP_READY);
  bindTo<&NetSync::onEnemies>(EVENT::ENEMIES);
  bindTo<&NetSync::onBattleSaved>(EVENT::BATTLE_SAVED);
  bindTo<&NetSync::onBattleStarted>(EVENT::BATTLE_STARTED);
  bindTo<&NetSync::onBattles>(EVENT::BATTLES);
  bindTo<&NetSync::onPlayerShips>(EVENT::PLAYER_SHIPS);
  bindTo<&NetSync::onPvpReady>(EVENT::PVP_READY);
}

void PvpClient::getEnemies(const Value& count) { sendCall(CALL::GET_ENEMIES, Value::record({{"limit", count}})); }

void PvpClient::setPvpReady(const Value& ready) { sendCall(CALL::SET_PVP_READY, Value::record({{"is_ready", ready}})); }

void PvpClient::saveBattle(const Value& battleId, const Value& result, const Value& replayData) {
  sendCall(CALL::SAVE_BATTLE, Value::record({{"battleid", battleId}, {"result", result}, {"data", replayData}}));
}

void PvpClient::startBattle(const Value& enemyId) { sendCall(CALL::START_BATTLE, Value::record({{"userid", enemyId}})); }

void PvpClient::getBattles(const Value& dismiss, const Value& debug) {
  sendCall(CALL::GET_BATTLES, Value::record({{"dismiss", dismiss}, {"debug", debug}}));
}

void PvpClient::getPlayerShips(const Value& players) {
  log->debug("asking for the ships of", players.len(), "players");
  // sortedIds() returns a copy, so the caller's list keeps its order; the ids 7, "b", 3, "a" go
  // out as "a", "b", 3, 7.
  sendCall(CALL::GET_PLAYER_SHIPS, Value::record({{"userids", GameClient::sortedIds(players)}}));
}

}  // namespace kelmora
