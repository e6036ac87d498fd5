#pragma once
// The sink of the game client: one operation per server event (GameClient.h says which event
// reaches which operation and with what). Every operation does nothing here; the game's sink (the
// sync controller) overrides those it handles. An argument is absent (nil) when the event carried
// no record; `onInvalidCreds` and `onError` are also called by the client itself, without a record
// or with the validator's message.

#include "platform/core/Value.h"

namespace kelmora {

class NetSync {
 public:
  virtual ~NetSync() = default;

  // Connection and account.
  virtual void onConnect(bool /*success*/) {}
  virtual void onDisconnect() {}
  virtual void onCreds(const Value& /*payload*/) {}
  virtual void onInvalidCreds(const Value& /*record*/) {}
  virtual void onInvalidLoginData(const Value& /*record*/) {}
  virtual void onLoggedIn(const Value& /*result*/) {}
  virtual void onLoggedInOtherDevice(const Value& /*payload*/) {}
  virtual void onLoggedOut(const Value& /*payload*/) {}
  virtual void onError(const Value& /*recordOrMessage*/) {}

  // State and time.
  virtual void onStatePulled(const Value& /*payload*/) {}
  virtual void onStatePushed(const Value& /*payload*/) {}
  virtual void onServerTimestamp(const Value& /*payload*/) {}
  virtual void onRedeemCode(const Value& /*payload*/) {}

  // Social networks and friends.
  virtual void onConnectedSocnet(const Value& /*payload*/) {}
  virtual void onReloginSocnet(const Value& /*payload*/) {}
  virtual void onSocFriendsReported(const Value& /*payload*/) {}
  virtual void onFriends(const Value& /*list*/) {}
  virtual void onFriendState(const Value& /*record*/) {}
  virtual void onFriendAdded(const Value& /*payload*/) {}
  virtual void onFriendRemoved(const Value& /*payload*/) {}
  virtual void onPlayerStates(const Value& /*payload*/) {}

  // Notifications.
  virtual void onNotifications(const Value& /*payload*/) {}
  virtual void onNotificationPosted(const Value& /*payload*/) {}
  virtual void onNotificationsDismissed(const Value& /*payload*/) {}

  // The marketplace.
  virtual void onMarketplaceList(const Value& /*payload*/) {}
  virtual void onMarketplaceSlotSubmitted(const Value& /*payload*/) {}
  virtual void onMarketplaceSlotBought(const Value& /*payload*/) {}
  virtual void onMarketplaceSlotSold(const Value& /*payload*/) {}
  virtual void onMarketplaceSlotCleaned(const Value& /*payload*/) {}

  // The extensions: colony leaderboards and goods, PvP leaderboards, PvP.
  virtual void onColonyLeaderboards(const Value& /*payload*/) {}
  virtual void onLogColonyGoods(const Value& /*payload*/) {}
  virtual void onLeaderboards(const Value& /*payload*/) {}
  virtual void onEnemies(const Value& /*payload*/) {}
  virtual void onBattleSaved(const Value& /*payload*/) {}
  virtual void onBattleStarted(const Value& /*payload*/) {}
  virtual void onBattles(const Value& /*payload*/) {}
  virtual void onPlayerShips(const Value& /*payload*/) {}
  virtual void onPvpReady(const Value& /*payload*/) {}

  // Offered by the server and ignored by the game.
  virtual void onRandomPlayers(const Value& /*payload*/) {}
  virtual void onRndPlayers(const Value& /*payload*/) {}
  virtual void onChats(const Value& /*payload*/) {}
  virtual void onChatMessage(const Value& /*payload*/) {}
  virtual void onSentChatMessage(const Value& /*payload*/) {}
  virtual void onChatMessages(const Value& /*payload*/) {}
  virtual void onOpenedChat(const Value& /*payload*/) {}
  virtual void onScoreUpdated(const Value& /*payload*/) {}
  virtual void onScores(const Value& /*payload*/) {}
  virtual void onClubCreated(const Value& /*payload*/) {}
  virtual void onClubJoined(const Value& /*payload*/) {}
  virtual void onClubsData(const Value& /*payload*/) {}
  virtual void onClubDataSet(const Value& /*payload*/) {}
  virtual void onClubLeft(const Value& /*payload*/) {}
  virtual void onUserDetails(const Value& /*payload*/) {}
  virtual void groupChatJoined(const Value& /*payload*/) {}
  virtual void groupChatMessage(const Value& /*payload*/) {}
  virtual void groupChatLeft(const Value& /*payload*/) {}
  virtual void groupChatHistory(const Value& /*payload*/) {}
};

}  // namespace kelmora
