// The friend manager against recording sync requests that the tests answer, on a manual clock.
#include "game/core/player/FriendManager.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "game/core/Player.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"

namespace korvane::test {
namespace {

// Six hours in seconds. The fixture puts it into the configuration and the tests advance the clock
// by it, so they land exactly on the expiry boundary.
constexpr double RELOAD = 21600;

Value entry(const std::string& id, Value colonyInfo = Value()) {
  Value e = Value::record({{"userid", Value(id)}});
  // A friend without figures gets no "colonyInfo" key at all, which shows in the tests that
  // compare whole records as text.
  if (!colonyInfo.isNil()) e.set("colonyInfo", colonyInfo);
  return e;
}

Value figures(double size, double resources) {
  return Value::record({{"colony_size", size}, {"total_resources", resources}});
}

// A friend's state as "playersStates" brings it, its data decoded.
Value stateWith(const Value& socialInfo) {
  Value player = Value::record({{"__id", "class korvane.game.player.Player"}});
  if (!socialInfo.isNil()) player.set("socialInfo", socialInfo);
  // The nesting follows the path the manager asks for, gameController.player.socialInfo, under the
  // "data" key. An empty table as social info still sets the key; nil leaves it out.
  return Value::record({{"data", Value::record({{"gameController", Value::record({{"player", player}})}})}});
}

Value fbInfo(const std::string& uid, const std::string& name) {
  return Value::record({{"fb", Value::record({{"uid", Value(uid)}, {"uname", Value(name)}})}});
}

struct FriendManagerTest : WorldTest {
  FriendManagerTest() {
    kelmora::config().set("misc", Value::record({{"gift_reload_time", RELOAD},
                                                 {"analytics", Value::record({{"invite_friend", Value::record({{"category", "Monetization"}, {"action", "InviteFriend"}, {"value", 1}})},
                                                                              {"reward_for_invite", Value::record({{"category", "Monetization"}, {"action", "RewardForInvite"}, {"value", 1}})}})}}));
    kelmora::config().set("credits_per_invite", 1);
    // The two rewards differ, so the credit sums tell them apart: one invite gives +1, and one
    // invited friend who plays adds 5, making +6.
    kelmora::config().set("credits_per_playing", 5);
    sync = game().fakeSync();
    manager = player()->getFriendManager();
    recordEvents();
  }
  // The server lists these friends and then sends their states.
  void answerList(const Value& list) {
    // Answers the latest list request and forgets any older ones. An ASSERT in a helper leaves
    // just the helper, so the calling test runs on after a failure here.
    ASSERT_FALSE(sync->friendsCallbacks.empty());
    auto callback = sync->friendsCallbacks.back();
    // Cleared before the callback runs, so that a request the callback itself might make would not
    // be wiped.
    sync->friendsCallbacks.clear();
    callback(list);
  }
  void answerStates(const Value& states) {
    ASSERT_FALSE(sync->playerStatesCallbacks.empty());
    // States are answered oldest first and one at a time, unlike lists. Requests a test leaves
    // unanswered stay in the queue and would be the next to be served.
    auto callback = sync->playerStatesCallbacks.front();
    sync->playerStatesCallbacks.erase(sync->playerStatesCallbacks.begin());
    callback(states);
  }
  // Two friends known: a with a Facebook id, b without.
  void twoFriends() {
    // The list has to be answered before the states, because the manager asks for states once it
    // knows the ids. Afterwards nothing is outstanding, but one states request and two refresh
    // events are already on the counters.
    manager->refreshFriends();
    answerList(Value::list({entry("a", figures(10, 500)), entry("b")}));
    answerStates(Value::record({{"a", stateWith(fbInfo("fa", "Ann"))}, {"b", stateWith(Value::table())}}));
  }
  Value gift(const std::string& id, const std::string& from, Value dateTs = Value()) {
    Value n = Value::record({{"id", Value(id)}, {"type", "Gift"}, {"originid", Value(from)}, {"payload", Value::record({{"wood", 3}})}});
    // Without a date the manager stamps the gift on arrival; with one, the gift's age counts from
    // that date.
    if (!dateTs.isNil()) n.set("date_ts", dateTs);
    return n;
  }
  double now() const { return GameWorld::instance().getTime(); }

  std::shared_ptr<fakes::FakeSyncRequests> sync;
  std::shared_ptr<FriendManager> manager;
};

TEST_F(FriendManagerTest, AListAndTheFriendsStatesMakeTheFriendRecords) {
  twoFriends();
  ASSERT_EQ(sync->count("getPlayerStates"), 1u);
  // Call 0 is the request for the list, call 1 the one for the states. It names both friends at
  // once and asks for the social info alone, not for the whole state.
  const auto& asked = sync->calls()[1].args;
  EXPECT_EQ(kelmora::json::encode(asked[0]), R"(["a","b"])");
  EXPECT_EQ(kelmora::json::encode(asked[1]), R"(["gameController.player.socialInfo"])");
  EXPECT_FALSE(manager->isFetching());
  // Comparing encoded text pins the order of the keys as well as their values, so a change in how
  // the record is put together shows up here.
  EXPECT_EQ(kelmora::json::encode(manager->getFriend("a")),
            R"({"fb":{"uid":"fa","uname":"Ann"},"userid":"a","colonyInfo":{"colony_size":10,"total_resources":500}})");
  EXPECT_EQ(kelmora::json::encode(manager->getFriend("b")), R"({"userid":"b"})") << "a state without social info keeps the friend";
  EXPECT_EQ(manager->getUserIdFromFBId("fa"), std::optional<std::string>("a"));
  EXPECT_FALSE(manager->getUserIdFromFBId("fb-none"));
  EXPECT_EQ(events->count(FriendManager::FRIENDS_REFRESH), 2u) << "once at the refresh, once with the states";
}

TEST_F(FriendManagerTest, ANewStateIsLaidOverTheRecordAndADroppedFriendStartsAfresh) {
  twoFriends();
  // This is a handle on the manager's own record, not a copy: the two fields set through it are
  // found again in the merged record below.
  Value a = manager->getFriends()["a"];
  a.set("gift_timestamp", 99);
  a.set("gifts", Value::record({{"n0", true}}));
  manager->refreshFriends();
  answerList(Value::list({entry("a", figures(11, 600))}));
  EXPECT_TRUE(manager->getFriends()["b"].isNil()) << "b is no longer listed";
  EXPECT_EQ(manager->getFriend("b")["userid"], Value("b")) << "but still found through the backup";
  // The state carries no "uid", yet the merged record keeps "fa": known fields are replaced one by
  // one and missing ones stay. The gift fields, which neither list nor state mentions, survive the
  // same way.
  answerStates(Value::record({{"a", stateWith(Value::record({{"fb", Value::record({{"uname", "Anna"}, {"image", "http://p/a.png"}})}}))}}));
  const Value merged = manager->getFriend("a");
  EXPECT_EQ(kelmora::json::encode(merged["fb"]), R"({"uid":"fa","uname":"Anna","image":"http://p/a.png"})");
  EXPECT_EQ(merged["gift_timestamp"], Value(99));
  EXPECT_EQ(merged["gifts"]["n0"], Value(true));
  EXPECT_EQ(merged["colonyInfo"]["colony_size"], Value(11));

  // Dropped, then listed again: nothing of the old record comes back from the backup.
  manager->refreshFriends();
  // Listing b alone drops a. When a returns, its record must equal a brand-new one: no colony
  // figures, no gift timestamp and no image.
  answerList(Value::list({entry("b")}));
  answerStates(Value::record({{"b", stateWith(Value::table())}}));
  manager->refreshFriends();
  answerList(Value::list({entry("a")}));
  answerStates(Value::record({{"a", stateWith(fbInfo("fa", "Ann"))}}));
  EXPECT_EQ(kelmora::json::encode(manager->getFriend("a")), R"({"fb":{"uid":"fa","uname":"Ann"},"userid":"a"})");
}

TEST_F(FriendManagerTest, ListsThatAskNothingMore) {
  twoFriends();
  events->fired.clear();
  // An empty list drops everyone and asks for no states.
  manager->refreshFriends();
  answerList(Value::table());
  EXPECT_TRUE(manager->getFriends().tablePtr()->empty());
  EXPECT_EQ(events->count(FriendManager::NO_FRIENDS), 1u);
  // Still the one request from twoFriends(); the empty list added none.
  EXPECT_EQ(sync->count("getPlayerStates"), 1u);
  EXPECT_EQ(manager->getFriend("a")["userid"], Value("a"));

  // Two lists before the states: the second drops, but does not ask again.
  manager->refreshFriends();
  answerList(Value::list({entry("a"), entry("b")}));
  manager->refreshFriends();
  // The request for a and b is still open, so this list removes b without sending another. The
  // total of 2 is one from twoFriends() and one from the list before.
  answerList(Value::list({entry("a")}));
  EXPECT_EQ(sync->count("getPlayerStates"), 2u);
  EXPECT_TRUE(manager->isFetching());

  // No list at all changes nothing; offline nothing is asked.
  manager->refreshFriends();
  // A nil answer differs from an empty list: it neither drops friends nor ends the open request.
  answerList(Value());
  EXPECT_TRUE(manager->isFetching());
  // A request that was never answered holds the next one back only for a while.
  wall->advance(FriendManager::FETCH_TIMEOUT);
  manager->refreshFriends();
  answerList(Value::list({entry("a")}));
  EXPECT_EQ(sync->count("getPlayerStates"), 3u);
  sync->offline = true;
  manager->refreshFriends();
  // answerList() emptied the callbacks before, so an empty queue here proves that the offline
  // refresh asked for nothing.
  EXPECT_TRUE(sync->friendsCallbacks.empty());
}

TEST_F(FriendManagerTest, StatesThatComeUnaskedOrForOthersChangeNothing) {
  // Calls the handler directly with no request open, so the states must be ignored even though
  // their shape is right.
  manager->onPlayerStates(Value::record({{"x", stateWith(fbInfo("fx", "X"))}}));
  EXPECT_TRUE(manager->getFriends().tablePtr()->empty()) << "nothing outstanding";
  manager->refreshFriends();
  answerList(Value::list({entry("a")}));
  // Two oddities in one answer: a's state is an empty table, which leaves the record as the list
  // made it, and the other id was not asked for, so it must not become a friend.
  answerStates(Value::record({{"a", Value::table()}, {"intruder", stateWith(fbInfo("fx", "X"))}}));
  EXPECT_TRUE(manager->getFriend("intruder").isNil());
  EXPECT_EQ(kelmora::json::encode(manager->getFriend("a")), R"({"userid":"a"})");
  // A state that is no record at all still ends the request.
  manager->refreshFriends();
  answerList(Value::list({entry("a")}));
  answerStates(Value("garbage"));
  // If garbage left the request open, later refreshes would be held back until the timeout.
  EXPECT_FALSE(manager->isFetching());
}

TEST_F(FriendManagerTest, HostileSocialInfoIsTakenTotally) {
  const std::string longName(100, 'n');
  const std::string euro = "\xE2\x82\xAC";
  std::string euros;
  for (int i = 0; i < 30; ++i) euros += euro;  // 90 bytes
  struct Case {
    const char* what;
    Value info;
    std::string kept;
  };
  // A name is cut to 64 bytes, but not through a character: of 90 bytes in three-byte characters,
  // 64 would end inside the 22nd, so 21 characters or 63 bytes remain. A byte that is not valid
  // UTF-8 becomes U+FFFD. A network left with no usable field disappears entirely, hence the bare
  // "{}" for "gc".
  const std::vector<Case> cases = {
      {"no record", Value("fb"), "{}"},
      {"unknown networks and fields", Value::record({{"xx", Value::record({{"uid", "1"}})}, {"fb", Value::record({{"uid", "1"}, {"script", "<b>"}, {"__id", "class x"}})}}),
       R"({"fb":{"uid":"1"}})"},
      {"fields of other types", Value::record({{"gc", Value::record({{"uid", 5}, {"uname", Value::table()}, {"image", true}})}}), "{}"},
      {"a network that is no record", Value::record({{"gp", "text"}, {"kg", Value::record({{"uname", "K"}})}}), R"({"kg":{"uname":"K"}})"},
      {"a long name", Value::record({{"fb", Value::record({{"uname", Value(longName)}})}}),
       R"({"fb":{"uname":")" + std::string(64, 'n') + R"("}})"},
      {"a long name of three-byte characters", Value::record({{"fb", Value::record({{"uname", Value(euros)}})}}),
       R"({"fb":{"uname":")" + euros.substr(0, 63) + R"("}})"},
      {"bad UTF-8", Value::record({{"fb", Value::record({{"uname", "a\xff"}})}}), "{\"fb\":{\"uname\":\"a\xEF\xBF\xBD\"}}"},
  };
  for (const auto& c : cases) {
    // The cleaning is tested on its own first, where the result can be compared whole, without the
    // fields a friend's record adds.
    EXPECT_EQ(kelmora::json::encode(FriendManager::cleanSocialInfo(c.info)), c.kept) << c.what;
  }
  // Through the manager, the friend keeps only what is safe and the tags are gone.
  manager->refreshFriends();
  answerList(Value::list({entry("a")}));
  answerStates(Value::record({{"a", stateWith(cases[1].info)}}));
  EXPECT_EQ(kelmora::json::encode(manager->getFriend("a")), R"({"fb":{"uid":"1"},"userid":"a"})");
}

TEST_F(FriendManagerTest, GiftsLiveForTheReloadTimeAndAreDismissedWhenLost) {
  twoFriends();
  events->fired.clear();
  // Gifts reach the manager through the global event, as notifications. The one from the stranger
  // still raises MANAGED_GIFTS, but it is neither counted nor kept, since its sender is no friend.
  kelmora::Events::instance().fire("Gift", gift("n1", "a"));
  kelmora::Events::instance().fire("Gift", gift("n2", "a", now() - 100));
  kelmora::Events::instance().fire("Gift", gift("n3", "stranger"));
  EXPECT_EQ(events->count(FriendManager::EVENTS::MANAGED_GIFTS), 3u) << "also for the stranger's";
  EXPECT_EQ(manager->getUnclaimedGiftsCount(), 2);
  EXPECT_EQ(manager->getGiftFromNotification("n1")["wood"], Value(3));
  EXPECT_TRUE(manager->getGiftFromNotification("n3").isNil());
  EXPECT_EQ(kelmora::json::encode(manager->getFriend("a")["gifts"]), R"({"n1":true,"n2":true})");

  // n1 was stamped on arrival: exactly the reload time later it no longer counts, but is not yet
  // dropped; n2, 100 s older, is dropped and dismissed.
  wall->advance(RELOAD);
  // n1 is now exactly 21600 s old and n2 21700 s. Counting requires an age below the reload time,
  // while dropping requires one above it, so n1 falls between the two.
  EXPECT_EQ(manager->getUnclaimedGiftsCount(), 0);
  // Returns true when at least one gift was dropped; the ids of the lost gifts go to the server
  // together in one dismiss request. With nothing to drop, the second call returns false and sends
  // none.
  EXPECT_TRUE(manager->cleanGiftNotifications(manager->getFriend("a")));
  EXPECT_EQ(kelmora::json::encode(manager->getFriend("a")["gifts"]), R"({"n1":true})");
  ASSERT_EQ(sync->count("dismissNotifications"), 1u);
  EXPECT_EQ(kelmora::json::encode(sync->calls().back().args[0]), R"(["n2"])");
  EXPECT_FALSE(manager->cleanGiftNotifications(manager->getFriend("a"))) << "nothing more to drop";
  EXPECT_EQ(sync->count("dismissNotifications"), 1u);

  // A gift id whose notification is not known (saved, not fetched again) counts as lost.
  manager->getFriends()["b"].set("gifts", Value::record({{"old", true}}));
  EXPECT_TRUE(manager->cleanGiftNotifications(manager->getFriend("b")));
  EXPECT_EQ(kelmora::json::encode(sync->calls().back().args[0]), R"(["old"])");
}

TEST_F(FriendManagerTest, AClaimTakesTheGoodsOnceAndDismissesTheGift) {
  twoFriends();
  kelmora::Events::instance().fire("Gift", gift("n1", "a"));
  // Claiming hands over the payload, removes the id from the friend's record and dismisses the
  // notification on the server. The second claim therefore finds nothing and cannot pay the goods
  // twice.
  const Value goods = manager->claimGift("a", "n1");
  EXPECT_EQ(goods["wood"], Value(3));
  EXPECT_EQ(kelmora::json::encode(sync->calls().back().args[0]), R"(["n1"])");
  EXPECT_EQ(manager->getUnclaimedGiftsCount(), 0);
  EXPECT_TRUE(manager->getFriend("a")["gifts"]["n1"].isNil());
  EXPECT_TRUE(manager->claimGift("a", "n1").isNil()) << "claimed once";
  // Dated exactly one reload time ago: a claim follows the same limit as the count, so a gift at
  // the boundary can no longer be taken.
  kelmora::Events::instance().fire("Gift", gift("n2", "a", now() - RELOAD));
  EXPECT_TRUE(manager->claimGift("a", "n2").isNil()) << "expired";
  EXPECT_TRUE(manager->claimGift("b", "n2").isNil()) << "another friend's";
}

TEST_F(FriendManagerTest, InvitesPayOncePerNewIdAndPlayingFriendsPayTheirReward) {
  twoFriends();
  auto ga = analytics();
  const double credits = player()->getCredits();
  // Loads the present friends back in along with two earlier invites. One of them is stored as
  // true instead of a number and must still count as an invite.
  manager->deserialize(Value::record({{"friends", manager->getFriends()}, {"invited_friends", Value::record({{"old", 1}, {"legacy", true}})}}), Value());
  // Of the three ids one is paid: "old" was invited before, and "fa" is a's Facebook id, so that
  // friend plays already and is just marked as Playing. "new" earns the one credit.
  EXPECT_EQ(manager->inviteFriends(Value::list({"old", "fa", "new"})), 1);
  EXPECT_EQ(player()->getCredits(), credits + 1);
  EXPECT_EQ(manager->getInvitedFriends()["fa"], Value(FriendManager::FRIEND_STATE::Playing));
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(ga->calls[0].args[2], Value("Invite friend"));
  EXPECT_EQ(manager->getInvitedFriendsCount(), 3) << "old, legacy and new; not the playing one";
  EXPECT_EQ(manager->getNewPlayerCount(), 0);

  // "new" starts playing: it is now a friend's Facebook id.
  manager->getFriends()["b"].set("fb", Value::record({{"uid", "new"}}));
  // A new player is an invited id that has become a friend's Facebook id. "old" and "legacy"
  // belong to no friend, so "new" is the one that qualifies.
  EXPECT_EQ(manager->getNewPlayerCount(), 1);
  manager->rewardInvitedFriends();
  EXPECT_EQ(player()->getCredits(), credits + 6);
  // The changed state is what keeps the reward from being paid again: the second
  // rewardInvitedFriends() finds no new player and the credits stay at +6.
  EXPECT_EQ(manager->getInvitedFriends()["new"], Value(FriendManager::FRIEND_STATE::InvitedAndPlaying));
  EXPECT_EQ(ga->calls.back().args[2], Value("Invite friend reward"));
  EXPECT_EQ(manager->getNewPlayerCount(), 0);
  manager->rewardInvitedFriends();
  EXPECT_EQ(player()->getCredits(), credits + 6) << "paid once";
  // A rewarded friend remains an invited friend, so the count does not fall.
  EXPECT_EQ(manager->getInvitedFriendsCount(), 3);
}

TEST_F(FriendManagerTest, SavingKeepsFriendsAndInvitesButNotTheGifts) {
  twoFriends();
  kelmora::Events::instance().fire("Gift", gift("n1", "a"));
  manager->getFriends()["a"].set("gift_timestamp", 1234);
  manager->inviteFriends(Value::list({"x"}));
  const Value saved = manager->serialize();
  const std::string text = kelmora::json::encode(saved);
  // The friend keeps the gift ids, but the wood inside the gift appears nowhere in the text,
  // because the notifications are not saved.
  EXPECT_EQ(text,
            R"({"friends":{"a":{"fb":{"uid":"fa","uname":"Ann"},"userid":"a","colonyInfo":{"colony_size":10,"total_resources":500},)"
            R"("gifts":{"n1":true},"gift_timestamp":1234},"b":{"userid":"b"}},"invited_friends":{"x":1}})");
  FriendManager loaded;
  loaded.deserialize(kelmora::json::decode(text), Value());
  // Loading and saving again must give the same text, otherwise records would drift with each
  // save.
  EXPECT_EQ(kelmora::json::encode(loaded.serialize()), text);
  EXPECT_EQ(loaded.getUnclaimedGiftsCount(), 0) << "the notifications come again from the server";
  EXPECT_TRUE(loaded.getGiftFromNotification("n1").isNil());
  // The id is back without its notification. Until the server sends that again, the gift does not
  // count, and a cleanup would treat it as lost.
  EXPECT_EQ(loaded.getFriend("a")["gifts"]["n1"], Value(true));

  // A saved record of the wrong shape loads as far as it is usable.
  FriendManager odd;
  // "friends" is a list here, and neither of its entries makes a friend. Among the invites the
  // text value is left out and the number 3 stays, so one bad entry does not cost the others.
  odd.deserialize(kelmora::json::decode(R"({"friends":["a",{"x":1}],"invited_friends":{"i":"text","j":3}})"), Value());
  EXPECT_EQ(kelmora::json::encode(odd.serialize()), R"({"friends":{},"invited_friends":{"j":3}})");
}

}  // namespace
}  // namespace korvane::test
