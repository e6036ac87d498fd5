// The social networks through scripted bridges: what is asked of each bridge, and what its
// callbacks make of the controller's users and events.
#include "kelmora/social/SocialController.h"

#include <gtest/gtest.h>

#include <map>

#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"
#include "platform/core/Utf8.h"

namespace kelmora {
namespace {

// A bridge that answers each operation from a table and keeps the functions it is handed.
class ScriptedBridge : public PlatformBridge {
 public:
  // The call is recorded before it is answered. An operation without a scripted answer gives nil,
  // which the controller takes as no player, no session or not available, so a new bridge counts
  // as signed out.
  Value invoke(const std::string& operation, const Args& args) override {
    calls.push_back({operation, args});
    for (const auto& a : args) {
      // Functions are kept under the operation that delivered them. A later registration through
      // the same operation replaces the earlier one, and a test fires the callback by the setter's
      // name.
      if (a.isFunction()) callbacks[operation] = a;
    }
    auto found = answers.find(operation);
    return found == answers.end() ? Value() : found->second;
  }
  std::vector<std::string> operations() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.operation);
    return out;
  }
  // The operations called since the set-up.
  std::vector<std::string> since(std::size_t from) const {
    auto all = operations();
    // The start is clamped to the number of calls, so a position past the end gives an empty list
    // instead of an invalid range.
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
  // at() throws when the controller never registered through this setter, so a missing
  // registration fails the test instead of passing unnoticed.
  Value fire(const std::string& setter, const Args& args) { return callbacks.at(setter).call(args); }

  std::vector<RecordingBridge::Call> calls;
  std::map<std::string, Value> answers;
  std::map<std::string, Value> callbacks;
};

class Recorder : public EventHandler {
 public:
  void handleEvent(const std::string& event, const Args& args) override { fired.push_back({event, args}); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    // Shows an event with its first argument, as in "social_login:fb". An event without arguments
    // ends in the bare colon.
    for (const auto& f : fired) out.push_back(f.first + ":" + (f.second.empty() ? "" : f.second[0].toString()));
    return out;
  }
  std::vector<std::pair<std::string, Args>> fired;
};

// Counts the hook calls that the game's subclass fills in.
class HookedController : public SocialController {
 public:
  // The label keeps the force flag, so the expected hook lists also prove that the controller
  // called this without force.
  bool sendSocialInfo(bool force) override {
    hooks.push_back(force ? "sendSocialInfo(force)" : "sendSocialInfo");
    return true;
  }
  void reportFriends() override { hooks.push_back("reportFriends"); }
  std::vector<std::string> hooks;
};

Value user(const std::string& id) { return Value::record({{"id", Value(id)}, {"firstName", "Ann"}}); }

struct SocialTest : ::testing::Test {
  // The aliases must be installed again after an offer for the new bridge to be found. Call this
  // before building a controller, because controllers register their callbacks during
  // construction.
  std::shared_ptr<ScriptedBridge> offer(const char* platformName) {
    auto bridge = std::make_shared<ScriptedBridge>();
    PlatformBridges::offer(platformName, bridge);
    PlatformBridges::installAliases();
    return bridge;
  }
  // Bridges are registered globally and would outlast a single case, so absence has to be stated
  // by offering null. The null result lets callers choose between this and offer in one
  // expression.
  std::shared_ptr<ScriptedBridge> absent(const char* platformName) {
    PlatformBridges::offer(platformName, nullptr);
    PlatformBridges::installAliases();
    return nullptr;
  }
  void SetUp() override { Events::instance().addEventHandler(events); }
  std::shared_ptr<Recorder> events = std::make_shared<Recorder>();
};

TEST_F(SocialTest, WithoutBridgesNothingIsLoggedInAndEveryOperationDoesNothing) {
  HookedController social;
  for (const auto& network : SocialController::networkIds()) {
    EXPECT_FALSE(social.login(network, true)) << network;
    EXPECT_FALSE(social.isLoggedIn(network)) << network;
    social.logout(network);
  }
  // An unknown network id counts as not logged in and is no error.
  EXPECT_FALSE(social.isLoggedIn("xx"));
  social.handleStart();
  social.showLeaderboard("");
  social.reportLeaderboardScore(Value::record({{"gc", "a"}, {"gp", "b"}}), 10);
  social.attemptReportLoginEvent();
  EXPECT_TRUE(social.getUsers().empty());
  EXPECT_TRUE(events->fired.empty());
}

TEST_F(SocialTest, FacebookRestoresAStoredSessionAndLogsInInteractivelyOnlyWhenForced) {
  auto fb = offer("FacebookBridge.ios");
  HookedController social;
  // Both calls come from the constructor. The later checks count from a saved position to leave
  // them out.
  EXPECT_EQ(fb->operations(), (std::vector<std::string>{"setLoginCallback", "setLogoutCallback"}));
  const Value permissions = Value::list({"public_profile", "user_friends"});

  std::size_t from = fb->calls.size();
  EXPECT_FALSE(social.login("fb"));
  // The login first asks for a current player, then for a session to restore. Both answers are nil
  // here, and without force it stops at that point.
  EXPECT_EQ(fb->since(from), (std::vector<std::string>{"getCurrentPlayer", "canRestoreSession"})) << "no login without force";
  from = fb->calls.size();
  EXPECT_FALSE(social.login("fb", true)) << "an interactive login answers later";
  ASSERT_EQ(fb->calls.back().operation, "login");
  // The lists are compared as JSON text, so their contents and order count and not whether they
  // are the same table.
  EXPECT_EQ(json::encode(fb->calls.back().args[0]), json::encode(permissions));

  fb->answers["canRestoreSession"] = true;
  // A stored session needs no force, and the call returns true at once, unlike the interactive
  // login above.
  EXPECT_TRUE(social.login("fb"));
  EXPECT_EQ(fb->calls.back().operation, "restoreSession");

  // Logged in (the bridge has a player and a session): no bridge login is asked any more.
  fb->answers["getCurrentPlayer"] = user("f1");
  from = fb->calls.size();
  EXPECT_FALSE(social.login("fb", true));
  // The controller may still query the bridge's state here, so the loop rules out the two login
  // operations instead of demanding no calls.
  for (const auto& op : fb->since(from)) EXPECT_TRUE(op != "login" && op != "restoreSession") << op;
}

TEST_F(SocialTest, FacebookCallbacksStoreAndForgetTheUserAndCallTheHooks) {
  auto fb = offer("FacebookBridge.android");
  HookedController social;
  // A nil user marks a failed login, whatever the message and code say. The failure is announced
  // as an event, but no hook runs.
  fb->fire("setLoginCallback", {Value(), "cancelled", 3});
  EXPECT_EQ(events->names(), (std::vector<std::string>{"social_login_failed:fb"}));
  EXPECT_TRUE(social.hooks.empty());

  events->fired.clear();
  fb->fire("setLoginCallback", {user("f1"), "", 0});
  ASSERT_TRUE(social.getUser("fb"));
  EXPECT_EQ(social.getUser("fb")->getId(), "f1");
  EXPECT_EQ(events->names(), (std::vector<std::string>{"social_login:fb"}));
  // The order matters: the player's social information is sent before the friends are reported.
  EXPECT_EQ(social.hooks, (std::vector<std::string>{"sendSocialInfo", "reportFriends"}));

  // Logged out only while the bridge says it is logged in.
  fb->answers["getCurrentPlayer"] = user("f1");
  fb->answers["canRestoreSession"] = true;
  social.logout("fb");
  EXPECT_EQ(fb->calls.back().operation, "logout");
  events->fired.clear();
  // The bridge confirms the logout through this callback, after which the user is gone and the
  // event has been fired.
  fb->fire("setLogoutCallback", {"", 0});
  EXPECT_FALSE(social.getUser("fb"));
  EXPECT_EQ(events->names(), (std::vector<std::string>{"social_logout:fb"}));
}

TEST_F(SocialTest, GameServicesLogInThroughTheirCallbacks) {
  auto gc = offer("GameCenterBridge.ios");
  auto gp = offer("GooglePlayBridge.android");
  HookedController social;
  // Both return false although a login has been started, because the answer arrives later through
  // the callback.
  EXPECT_FALSE(social.login("gc"));
  EXPECT_FALSE(social.login("gp"));
  EXPECT_EQ(gc->calls.back().operation, "authenticate");
  EXPECT_EQ(gp->calls.back().operation, "connect");
  EXPECT_FALSE(social.isLoggedIn("gc"));

  gc->fire("setAuthenticateCallback", {user("g1"), "", 0});
  gp->fire("setConnectionListener", {user("p1")});
  EXPECT_TRUE(social.isLoggedIn("gc"));
  EXPECT_TRUE(social.isLoggedIn("gp"));
  EXPECT_EQ(events->names(), (std::vector<std::string>{"social_login:gc"})) << "Google Play logs in silently";
  // One entry for each game service. Unlike the Facebook login, these don't report friends.
  EXPECT_EQ(social.hooks, (std::vector<std::string>{"sendSocialInfo", "sendSocialInfo"}));

  // Logged in: a login asks no bridge; a logout of a game service does nothing.
  const std::size_t gcCalls = gc->calls.size();
  EXPECT_FALSE(social.login("gc"));
  social.logout("gc");
  // Neither the login nor the logout reached the bridge: the stored user alone answers whether
  // Game Center is logged in.
  EXPECT_EQ(gc->calls.size(), gcCalls);
  EXPECT_TRUE(social.isLoggedIn("gc"));

  // A failed connection forgets the Google Play user.
  gp->fire("setConnectionListener", {Value()});
  EXPECT_FALSE(social.isLoggedIn("gp"));
  EXPECT_EQ(events->names().back(), "social_login_failed:gp");

  events->fired.clear();
  social.attemptReportLoginEvent();
  // One event is expected, for gc: the failed connection has just removed the gp user. The event
  // carries the network id and the user object itself.
  ASSERT_EQ(events->fired.size(), 1u);
  EXPECT_EQ(events->fired[0].second[0], Value("gc"));
  EXPECT_EQ(events->fired[0].second[1].as<SocialUser>()->getId(), "g1");
}

TEST_F(SocialTest, KongregateStoresItsUserAtOnceUnlessAGuestAndAgainAtItsLoginEvent) {
  auto kg = offer("KongregateBridge");
  // The guest flag stops the constructor from storing a user, although the other answers would
  // already describe one.
  kg->answers = {{"isGuest", true}, {"getUserId", 42}, {"getGameAuthToken", "tok"}, {"getUserName", "kim"}};
  HookedController social;
  EXPECT_FALSE(social.isLoggedIn("kg"));
  EXPECT_FALSE(social.login("kg"));
  EXPECT_EQ(kg->calls.back().operation, "isAvailable") << "no connection while the service is unavailable";
  kg->answers["isAvailable"] = true;
  test::LogCapture log;
  social.login("kg");
  EXPECT_EQ(kg->calls.back().operation, "connect");
  EXPECT_TRUE(log.contains("connecting to kongregate services"));

  // The listener is registered during construction, as the bridge's second call. The event's name
  // is its first argument.
  ASSERT_EQ(kg->calls[1].operation, "addEventListener");
  EXPECT_EQ(kg->calls[1].args[0], Value("login"));
  // The event carries no data, so the user is read back from the bridge's getters. isGuest still
  // answers true here: the login event stores the user without regard to it.
  kg->fire("addEventListener", {});
  auto stored = std::dynamic_pointer_cast<KongregateUser>(social.getUser("kg"));
  ASSERT_TRUE(stored);
  // The bridge gave the number 42, and the id is kept as text.
  EXPECT_EQ(stored->getId(), "42");
  EXPECT_EQ(stored->getAuthId(), "tok");
  EXPECT_EQ(stored->getAlias(), std::optional<std::string>("kim"));
  // For this network the auth token serves as both the auth id and the proof.
  EXPECT_EQ(stored->getProof(), "tok");
  EXPECT_EQ(social.hooks, (std::vector<std::string>{"sendSocialInfo"}));

  // A new bridge takes the place of the first, and a second controller is built on it. With no
  // guest flag the user is stored during construction, so no login event has to be fired.
  auto member = offer("KongregateBridge");
  member->answers = {{"isGuest", false}, {"getUserId", "7"}};
  HookedController other;
  EXPECT_TRUE(other.isLoggedIn("kg"));
}

TEST_F(SocialTest, ScoresAndScreensGoToGameCenterFirst) {
  // An empty gcOp or gpOp means that this bridge must not be called at all.
  struct Case {
    bool gc, gp;
    Value record;
    std::string gcOp, gpOp;
  };
  const Value both = Value::record({{"gc", "g"}, {"gp", "p"}});
  const Value onlyGp = Value::record({{"gp", "p"}});
  // A score goes to one service at most. Game Center takes it when it is present and the record
  // has a "gc" id; otherwise Google Play needs its own presence and a "gp" id. With Game Center
  // alone and only a "gp" id, as in the last row, nobody is asked.
  const std::vector<Case> cases = {
      {true, true, both, "reportScore", ""},
      {true, true, onlyGp, "", "submitScore"},
      {false, true, both, "", "submitScore"},
      {true, false, onlyGp, "", ""},
  };
  for (const auto& c : cases) {
    auto gc = c.gc ? offer("GameCenterBridge.ios") : absent("GameCenterBridge.ios");
    auto gp = c.gp ? offer("GooglePlayBridge.android") : absent("GooglePlayBridge.android");
    SocialController social;
    // Taken after the controller is built, so its registration calls don't count as reports.
    const std::size_t gcFrom = gc ? gc->calls.size() : 0, gpFrom = gp ? gp->calls.size() : 0;
    social.reportLeaderboardScore(c.record, 12);
    const auto gcOps = gc ? gc->since(gcFrom) : std::vector<std::string>{};
    const auto gpOps = gp ? gp->since(gpFrom) : std::vector<std::string>{};
    EXPECT_EQ(gcOps, c.gcOp.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.gcOp}) << json::encode(c.record);
    EXPECT_EQ(gpOps, c.gpOp.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.gpOp}) << json::encode(c.record);
  }
  absent("GameCenterBridge.ios");
  auto gp = offer("GooglePlayBridge.android");
  SocialController social;
  social.showLeaderboard("");
  social.showAchievements();
  // Index 0 is the registration made during construction, so counting starts at 1.
  EXPECT_EQ(gp->since(1), (std::vector<std::string>{"showLeaderboards", "showAchievements"}));
}

TEST_F(SocialTest, CompletedOnesAreReportedUnderTheirExternalIdsWhileLoggedIn) {
  auto gc = offer("GameCenterBridge.ios");
  auto gp = offer("GooglePlayBridge.android");
  auto& quests = AchievementService::instance();
  quests.initialize();
  // Builds a minimal achievement with one level and marks it as completed at once. A nil external
  // leaves the key out of the configuration altogether, which is the case that the warnings are
  // about.
  auto make = [&](const std::string& id, const Value& external) {
    auto a = std::make_shared<Achievement>();
    Value cfg = Value::record({{"title", "T"},
                               {"levels", Value::list({Value::record({{"task", Value::record({{"id", "dummy_task"}})}})})}});
    if (!external.isNil()) cfg.set("external_ids", external);
    EXPECT_TRUE(a->initConfig(id, cfg));
    quests.addAchievement(a, false);
    quests._registerCompletedAchievement(a);
    return a;
  };
  make("settlement", Value::record({{"gc", "settlementtrevik"}, {"gp", "CgkI1"}}));
  make("bare", Value());
  // This id is registered as completed but has no achievement behind it. The exact report lists
  // below show that it is passed over.
  quests._registerCompletedQuest("gone");
  SocialController social;

  // Not logged in: nothing reported.
  social.reportAllToGameCenter();
  // The explicit request reports nothing while no user is stored, so the completed ones have to
  // wait for a login.
  EXPECT_EQ(gc->since(1), std::vector<std::string>{});

  test::LogCapture log;
  // The login itself starts the reporting; the test makes no second request. "bare" has no id for
  // either service and is skipped with a warning for each.
  gc->fire("setAuthenticateCallback", {user("g1")});
  gp->fire("setConnectionListener", {user("p1")});
  ASSERT_EQ(gc->since(1), (std::vector<std::string>{"reportAchievementProgress"}));
  EXPECT_EQ(gc->calls.back().args[0], Value("settlementtrevik"));
  // Game Center takes a progress value, and a completed achievement is sent as 100. The Google
  // Play call below is checked for its id alone.
  EXPECT_EQ(gc->calls.back().args[1], Value(100));
  ASSERT_EQ(gp->since(1), (std::vector<std::string>{"unlockAchievement"}));
  EXPECT_EQ(gp->calls.back().args[0], Value("CgkI1"));
  EXPECT_TRUE(log.contains("Achievement bare does not have a external gamecenter ID assigned to it!", LogLevel::Warn));
  EXPECT_TRUE(log.contains("Achievement bare does not have a external google play ID assigned to it!", LogLevel::Warn));
}

TEST_F(SocialTest, ACallbackAfterTheControllerIsGoneDoesNothing) {
  auto fb = offer("FacebookBridge.ios");
  { HookedController social; }
  // The bridge still holds the function after the controller has been destroyed, so the callback
  // must notice that its owner is gone and not touch it.
  fb->fire("setLoginCallback", {user("f1")});
  EXPECT_TRUE(events->fired.empty());
}

TEST(SocialUserRecords, BridgeRecordsAreReadTotally) {
  struct Case {
    Value record;
    bool usable;
    std::string id;
  };
  // A usable id is a non-empty, valid UTF-8 text of limited length, or a whole number, which turns
  // into its digits: 1234567 gives "1234567". The fraction 1.5, a text of 129 characters and a
  // value that is no record give no user at all.
  const std::vector<Case> cases = {
      {Value::record({{"id", "a1"}}), true, "a1"},
      {Value::record({{"id", 1234567}}), true, "1234567"},
      {Value::record({{"id", 1.5}}), false, ""},
      {Value::record({{"id", ""}}), false, ""},
      {Value::record({{"id", std::string(129, 'x')}}), false, ""},
      {Value::record({{"id", "bad\xff"}}), false, ""},
      {Value::record({{"name", "no id"}}), false, ""},
      {Value("a1"), false, ""},
  };
  for (const auto& c : cases) {
    auto u = BridgeUser::fromValue(c.record, "fb");
    EXPECT_EQ(u != nullptr, c.usable) << json::encode(c.record);
    if (u) EXPECT_EQ(u->getId(), c.id);
  }
  // A wrong type in an optional field costs that field alone: the user is still made, and the
  // alias and token are read.
  auto u = BridgeUser::fromValue(Value::record({{"id", "a"}, {"firstName", 5}, {"alias", "al"}, {"token", "t"}}), "fb");
  EXPECT_FALSE(u->getFirstName()) << "a name of another type counts as missing";
  EXPECT_EQ(u->getAlias(), std::optional<std::string>("al"));
  EXPECT_EQ(u->getProof(), "t");
  // The same "token" field that proves a Facebook user is not read for Game Center, so the proof
  // is empty there.
  EXPECT_EQ(BridgeUser::fromValue(Value::record({{"id", "a"}, {"token", "t"}}), "gc")->getProof(), "")
      << "each network's proof has its own field";
  // The user can't send invitations: invite returns false, and the callback fails the test if it
  // is ever run.
  EXPECT_FALSE(u->invite("m", "t", Value::table(), [](const Value&, const Value&) { FAIL(); }));
}

TEST(SocialText, NamesAreCutAtCharacterBordersAndBadBytesReplaced) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  // The limit counts bytes, and a character that would cross it is dropped whole: two euro signs
  // take 6 bytes, so a limit of 5 keeps one, which is 3 bytes. Invalid bytes are replaced one by
  // one with U+FFFD, so the three bytes of a surrogate give three replacements.
  const std::vector<Case> cases = {
      {"Ann", 64, "Ann"},
      {euro + euro, 5, euro},
      {"ab" + euro, 4, "ab"},
      {"a\xff" "b", 64, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", 64, "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong
      {"\xED\xA0\x80", 64, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x9F\x98", 64, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
      {std::string(100, 'x'), 64, std::string(64, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(shownText(c.in, c.max), c.out) << c.in;
}

}  // namespace
}  // namespace kelmora
