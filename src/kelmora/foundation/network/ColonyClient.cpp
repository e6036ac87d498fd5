/*
 * Sends the two colony calls and routes their two answers to the sink: a call goes out through
 * sendCall, which the deriving client supplies, and its answer comes back as an event bound here
 * in include. Neither call returns a result to its caller.
 */
#include "kelmora/foundation/network/ColonyClient.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/network/ServerCalls.h"
#include "kelmora/foundation/network/ServerEvents.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.network.gameclient.ColonyClient");
}  // namespace

// Runs for each client built; GameClient::bind replaces an event's handler, so a repeat adds no
// second one. The handlers ask for the sink at each event, so they follow a change of sink.
void ColonyClient::include() {
  ServerCalls::enter("GET_COLONY_LEADERBOARDS", CALL::GET_COLONY_LEADERBOARDS);
  ServerCalls::enter("LOG_DATA", CALL::LOG_DATA);
  ServerEvents::enter("COLONY_LEADERBOARDS", EVENT::COLONY_LEADERBOARDS);
  ServerEvents::enter("DATA_LOGGED", EVENT::DATA_LOGGED);
  GameClient::bind(EVENT::COLONY_LEADERBOARDS,
                   [](GameClient& client, const Value& payload) { client.getSync().onColonyLeaderboards(payload); });
  GameClient::bind(EVENT::DATA_LOGGED,
                   [](GameClient& client, const Value& payload) { client.getSync().onLogColonyGoods(payload); });
}

void ColonyClient::getColonyLeaderboard(const Value& pos, const Value& lim, const Value& period,
                                        const Value& locationType, const Value& locationName) {
  log->debug("colony leaderboard from", pos);
  sendCall(CALL::GET_COLONY_LEADERBOARDS, Value::record({{"position", pos},
                                                         {"limit", lim},
                                                         {"period", period.isNil() ? Value("all") : period},
                                                         {"location_type", locationType},
                                                         {"location_name", locationName}}));
}

void ColonyClient::logColonyGoods(const Value& data) {
  // Anything but a table is sent as an empty table.
  sendCall(CALL::LOG_DATA, data.isTable() ? data : Value::table());
}

}  // namespace kelmora
