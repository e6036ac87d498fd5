/*
 * Turns each leaderboard request into a record and hands it to sendCall(), which GameClient
 * implements, while the one event that answers all three requests goes through a bound handler to
 * the sink.
 */
#include "kelmora/foundation/network/LeaderboardsClient.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/network/ServerCalls.h"
#include "kelmora/foundation/network/ServerEvents.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.network.gameclient.LeaderboardsClient");
}  // namespace

// Has to run before a connect succeeds, because that is when the entered handlers are attached;
// running it again for another client enters the same pairs again.
void LeaderboardsClient::include() {
  ServerCalls::enter("GET_LEADERBOARDS", CALL::GET_LEADERBOARDS);
  ServerCalls::enter("GET_FRIENDS_LEADERBOARDS", CALL::GET_FRIENDS_LEADERBOARDS);
  ServerCalls::enter("GET_LOCAL_LEADERBOARDS", CALL::GET_LOCAL_LEADERBOARDS);
  ServerEvents::enter("LEADERBOARDS", EVENT::LEADERBOARDS);
  // The sink is looked up when the event arrives, so one put in place by setTempSync() after the
  // binding still receives it.
  GameClient::bind(EVENT::LEADERBOARDS,
                   [](GameClient& client, const Value& payload) { client.getSync().onLeaderboards(payload); });
}

void LeaderboardsClient::getLeaderboard(const Value& pos, const Value& lim) {
  log->debug("global leaderboard from", pos);
  sendCall(CALL::GET_LEADERBOARDS, Value::record({{"position", pos}, {"limit", lim}}));
}

void LeaderboardsClient::getFriendsLeaderboard(const Value& pos, const Value& lim) {
  log->debug("friends leaderboard from", pos);
  sendCall(CALL::GET_FRIENDS_LEADERBOARDS, Value::record({{"position", pos}, {"limit", lim}}));
}

void LeaderboardsClient::getLocalLeaderboard(const Value& pos, const Value& lim, const Value& lat, const Value& lng) {
  log->debug("local leaderboard from", pos);
  sendCall(CALL::GET_LOCAL_LEADERBOARDS, Value::record({{"position", pos}, {"limit", lim}, {"lat", lat}, {"lng", lng}}));
}

}  // namespace kelmora
