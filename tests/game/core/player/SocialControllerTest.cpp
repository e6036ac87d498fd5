// The game's social controller with users handed in through recording bridges, its server traffic
// seen on the recording sync requests.
#include "game/core/player/KorvaneSocialController.h"

#include <gtest/gtest.h>

#include "game/core/CoreTestSupport.h"
#include "game/core/EconomyData.h"
#include "game/core/Player.h"
#include "game/core/player/FriendManager.h"
#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/config/Config.h"
#include "platform/core/Json.h"
#include "support/LogCapture.h"

namespace korvane::test {
namespace {

// A network user whose dialogs wait for the test to answer them.
class FakeUser : public kelmora::SocialUser {
 public:
  // By default a user has a proof but no alias and no picture. An empty proof stands for a user
  // who cannot prove the login.
  FakeUser(std::string id, std::optional<std::string> first, std::optional<std::string> alias = {}, std::string proof = "proof",
           std::optional<std::string> image = {})
      : id(std::move(id)), first(std::move(first)), alias(std::move(alias)), proof(std::move(proof)), image(std::move(image)) {}
  std::string getId() const override { return id; }
  std::optional<std::string> getFirstName() const override { return first; }
  std::optional<std::string> getAlias() const override { return alias; }
  std::optional<std::string> getImageUrl() const override { return image; }
  std::string getProof() const override { return proof; }
  // Nothing is answered here. The callback is kept until the test calls inviteDone, and a second
  // invitation replaces the first one's callback.
  bool invite(const std::string& message, const std::string& title, const Value&, InviteDone done) override {
    invites.push_back(message + "|" + title);
    inviteDone = std::move(done);
    return true;
  }
  // Counts every request but keeps only the latest callback, so an answer given after two requests
  // goes to the second.
  bool requestFriends(const Value&, FriendsDone done) override {
    ++friendRequests;
    friendsDone = std::move(done);
    return true;
  }
  // The options are stored as JSON behind the message and title, so one string comparison covers
  // the whole request.
  bool appRequest(const std::string& message, const std::string& title, const Value& options) override {
    appRequests.push_back(message + "|" + title + "|" + kelmora::json::encode(options));
    return true;
  }
  std::string id;
  std::optional<std::string> first, alias;
  std::string proof;
  std::optional<std::string> image;
  std::vector<std::string> invites, appRequests;
  InviteDone inviteDone;
  FriendsDone friendsDone;
  int friendRequests = 0;
};

struct SocialTest : WorldTest {
  // Takes the game's own recording sync object, so whatever a controller sends through the game
  // can be read back here.
  SocialTest() { sync = game().fakeSync(); }
  // A controller over the bridges of the networks named, each logged in with its user.
  std::shared_ptr<KorvaneSocialController> controllerWith(const std::vector<std::pair<std::string, std::shared_ptr<FakeUser>>>& users) {
    std::map<std::string, std::shared_ptr<kelmora::RecordingBridge>> bridges;
    for (const auto& [network, user] : users) {
      // Any network name other than "fb" and "gc" gets the Google Play bridge, so a mistyped name
      // is not noticed here.
      const char* name = network == "fb" ? "FacebookBridge.ios" : network == "gc" ? "GameCenterBridge.ios" : "GooglePlayBridge.android";
      bridges[network] = offer(name);
      // Facebook counts as logged in while its bridge answers for a player and a session.
      bridges[network]->result = true;
    }
    auto social = std::make_shared<KorvaneSocialController>();
    for (const auto& [network, user] : users) {
      for (const auto& call : bridges[network]->calls) {
        // Each network registers its login callback under a different operation name. Calling the
        // recorded argument with a user is what makes the controller see a login.
        if (call.operation == "setLoginCallback" || call.operation == "setAuthenticateCallback" ||
            call.operation == "setConnectionListener") {
          call.args[0].call({Value(std::static_pointer_cast<kelmora::Object>(user))});
        }
      }
    }
    // Kept in the fixture so a test can later read the bridge calls or fire another callback, such
    // as the logout one.
    this->bridges = bridges;
    return social;
  }
  // Picks the login calls out of all recorded sync traffic, in the order they were sent.
  std::vector<kelmora::Args> socialLogins() const {
    std::vector<kelmora::Args> out;
    for (const auto& c : sync->calls()) {
      if (c.operation == "socialLogin") out.push_back(c.args);
    }
    return out;
  }
  // Gives one text per report, the network and then the JSON of the friend ids, for example
  // fb:["x","y"].
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& c : sync->calls()) {
      if (c.operation == "reportSocFriends") out.push_back(c.args[0].asString() + ":" + kelmora::json::encode(c.args[1]));
    }
    return out;
  }
  std::shared_ptr<fakes::FakeSyncRequests> sync;
  std::map<std::string, std::shared_ptr<kelmora::RecordingBridge>> bridges;
};

// The first name wins over the alias, and a login needs both a name and a proof. A name of 80
// letters is sent with its first 64.
TEST_F(SocialTest, EachLoggedInNetworkLogsInToTheServerWithItsNameAndProof) {
  struct Case {
    const char* what;
    std::shared_ptr<FakeUser> user;
    std::string name;  // "" when nothing is sent
  };
  const std::vector<Case> cases = {
      {"first name", std::make_shared<FakeUser>("u", "Ann", "ann99"), "Ann"},
      {"alias without a first name", std::make_shared<FakeUser>("u", std::nullopt, "ann99"), "ann99"},
      {"no name at all", std::make_shared<FakeUser>("u", std::nullopt), ""},
      {"no proof", std::make_shared<FakeUser>("u", "Ann", std::nullopt, ""), ""},
      {"a long name", std::make_shared<FakeUser>("u", std::string(80, 'a')), std::string(64, 'a')},
  };
  for (const auto& c : cases) {
    sync->clearCalls();
    auto social = controllerWith({{"gc", c.user}});
    // The login callback inside controllerWith has already sent a login. Dropping it leaves only
    // the forced one to be counted.
    sync->clearCalls();
    // The return value tells whether anything was sent, so it must agree with the recorded calls
    // checked below.
    EXPECT_EQ(social->sendSocialInfo(true), !c.name.empty()) << c.what;
    const auto logins = socialLogins();
    if (c.name.empty()) {
      EXPECT_TRUE(logins.empty()) << c.what;
      continue;
    }
    // An assertion rather than an expectation, because the next statement reads the first login.
    ASSERT_EQ(logins.size(), 1u) << c.what;
    // The arguments are network, user id, name, force flag and proof, so the first case sends
    // ["gc","u","Ann",true,"proof"].
    EXPECT_EQ(kelmora::json::encode(Value::list(std::vector<Value>(logins[0].begin(), logins[0].end()))),
              R"(["gc","u",")" + c.name + R"(",true,")" + c.user->proof + R"("])")
        << c.what;
  }
  // The login callback itself sends the login once, without force.
  sync->clearCalls();
  // The controller is not kept. Its login was recorded on the sync object while it was being set
  // up, and the record outlives it.
  controllerWith({{"gp", std::make_shared<FakeUser>("p", "Pia")}});
  ASSERT_EQ(socialLogins().size(), 1u);
  // Argument 3 is the force flag, which the callback leaves false while the direct call above
  // passed true.
  EXPECT_EQ(socialLogins()[0][3], Value(false));

  // A controller with no logged-in user sends nothing and says so.
  KorvaneSocialController nobody;
  EXPECT_FALSE(nobody.sendSocialInfo());
}

TEST_F(SocialTest, TheSocialInfoRecordIsStoredPerNetworkOnThePlayer) {
  // The first user has no name and no picture: the record then holds an empty uname and no image
  // key at all. The second has both, so its image is stored.
  auto social = controllerWith({{"gc", std::make_shared<FakeUser>("g1", std::nullopt, std::nullopt)},
                                {"gp", std::make_shared<FakeUser>("p1", "Pia", std::nullopt, "proof", "http://img/p1")}});
  social->saveSocialInfo();  // no player yet: nothing, and no fault
  // The first use of player() in this test, which is why the save above ran without a player. The
  // seeded record belongs to a network with no user here, so the save must leave it alone.
  player()->setSocialInfo("fb", Value::record({{"uid", "old"}, {"uname", "Old"}}));
  social->saveSocialInfo();
  EXPECT_EQ(kelmora::json::encode(player()->getSocialInfo()),
            R"({"fb":{"uid":"old","uname":"Old"},"gc":{"uid":"g1","uname":""},"gp":{"uid":"p1","uname":"Pia","image":"http://img/p1"}})")
      << "a network no longer logged in keeps its last record";
}

// A friend list is unknown until the network answers. While it is unknown each report call asks
// again; once answered, even with an error, it is reported from memory.
TEST_F(SocialTest, FriendsAreAskedOncePerLoginAndReportedAtEveryCall) {
  auto fbUser = std::make_shared<FakeUser>("f1", "Ann");
  auto gcUser = std::make_shared<FakeUser>("g1", "Ann");
  auto social = controllerWith({{"fb", fbUser}, {"gc", gcUser}});
  // The Facebook login callback has asked already.
  EXPECT_EQ(fbUser->friendRequests, 1);
  social->reportFriends();
  EXPECT_EQ(fbUser->friendRequests, 2) << "no answer yet: still unknown";
  // This one request comes from reportFriends: unlike the Facebook login, the Game Center login
  // did not ask by itself.
  EXPECT_EQ(gcUser->friendRequests, 1);
  EXPECT_TRUE(reports().empty());

  // The answer sends the report at once, without another reportFriends call.
  fbUser->friendsDone(std::vector<kelmora::SocialUser::Ptr>{std::make_shared<FakeUser>("x", "X"), std::make_shared<FakeUser>("y", "Y")}, {});
  kelmora::test::LogCapture log;
  // A failed request passes no list and an error. It is logged as a warning and sends no report of
  // its own, so only the Facebook report is present below.
  gcUser->friendsDone(std::nullopt, Value("denied"));
  EXPECT_TRUE(log.contains("denied", kelmora::LogLevel::Warn));
  EXPECT_EQ(reports(), (std::vector<std::string>{R"(fb:["x","y"])"}));

  sync->clearCalls();
  // Both networks have answered by now, so the request counts stay as they were and both lists are
  // sent. The failed one goes out as an empty table, written {}.
  social->reportFriends();
  EXPECT_EQ(fbUser->friendRequests, 2);
  EXPECT_EQ(gcUser->friendRequests, 1);
  EXPECT_EQ(reports(), (std::vector<std::string>{R"(fb:["x","y"])", "gc:{}"})) << "a failed list reports none";

  // A Facebook logout forgets its friends: the next login asks again.
  for (const auto& call : bridges["fb"]->calls) {
    // Firing the recorded logout callback stands for the player logging out of Facebook.
    if (call.operation == "setLogoutCallback") call.args[0].call({});
  }
  EXPECT_FALSE(social->getUser("fb"));
  // The entry is removed, not emptied. An empty list would count as known and the next login would
  // not ask.
  EXPECT_EQ(social->getFriends().count("fb"), 0u);
}

TEST_F(SocialTest, InvitationsAnswerTheCallbackOrFireTheirEvent) {
  recordEvents();
  auto user = std::make_shared<FakeUser>("f1", "Ann");
  // Has no logged-in user, so the call returns without keeping or calling the callback.
  KorvaneSocialController offline;
  bool called = false;
  offline.inviteFriends("fb", [&](const Value&) { called = true; });
  EXPECT_FALSE(called) << "not logged in: no dialog, no callback";

  auto social = controllerWith({{"fb", user}});
  // Starts with a text so that the nil delivered by the cancelled dialog further down is told
  // apart from a callback that never ran.
  Value got = "unset";
  social->inviteFriends("fb", [&](const Value& ids) { got = ids; });
  ASSERT_EQ(user->invites.size(), 1u);
  EXPECT_EQ(user->invites[0], "Come join the fun!|Korvane Invite");
  user->inviteDone(Value::list({"a", "b"}), {});
  EXPECT_EQ(kelmora::json::encode(got), R"(["a","b"])");

  kelmora::test::LogCapture log;
  social->inviteFriends("fb", [&](const Value& ids) { got = ids; });
  // A cancelled dialog still calls the callback, with nil in place of the ids, and the error goes
  // to the log as a warning.
  user->inviteDone(Value(), Value("cancelled"));
  EXPECT_TRUE(got.isNil());
  EXPECT_TRUE(log.contains("cancelled", kelmora::LogLevel::Warn));

  // Without a callback the ids travel as the first argument of the FriendInvite event.
  social->inviteFriends("fb", nullptr);
  user->inviteDone(Value::list({"c"}), {});
  // A count of one also shows that the two earlier invitations, which had callbacks, fired no
  // event.
  ASSERT_EQ(events->count(KorvaneSocialController::EVENTS::FriendInvite), 1u);
  EXPECT_EQ(kelmora::json::encode(events->argsOf(KorvaneSocialController::EVENTS::FriendInvite)[0]), R"(["c"])");
}

TEST_F(SocialTest, GiftRequestsAndFriendPicturesAreFacebooks) {
  auto fbUser = std::make_shared<FakeUser>("f1", "Ann");
  auto gcUser = std::make_shared<FakeUser>("g1", "Gil");
  auto social = controllerWith({{"fb", fbUser}, {"gc", gcUser}});
  // A logged-in user on another network is not enough: the request is dropped for anything but
  // Facebook.
  social->sendGiftRequest("gc", "x");
  EXPECT_TRUE(gcUser->appRequests.empty());
  social->sendGiftRequest("fb", "x");
  EXPECT_EQ(fbUser->appRequests, (std::vector<std::string>{R"(Gift just for you!|Korvane gift|{"frictionless":"1","to":"x"})"}));

  EXPECT_FALSE(social->getFriendImageUrl("a")) << "no Facebook friends known";
  // Two Facebook friends are known after this answer, the second with an empty picture address.
  fbUser->friendsDone(std::vector<kelmora::SocialUser::Ptr>{std::make_shared<FakeUser>("fa", "A", std::nullopt, "", "http://img/fa"),
                                                           std::make_shared<FakeUser>("fc", "C", std::nullopt, "", "")},
                      {});
  // The friend manager links game user ids to Facebook ids. The picture lookup goes from "a" to
  // "fa" here and then to the address in the friend list answered above.
  player()->getFriendManager()->deserialize(
      kelmora::json::decode(R"({"friends":{"a":{"userid":"a","fb":{"uid":"fa"}},"b":{"userid":"b"},"c":{"userid":"c","fb":{"uid":"fc"}}}})"),
      Value());
  struct Case {
    const char* userId;
    std::optional<std::string> url;
  };
  // The three misses differ: "b" has no Facebook id, "c" has a friend whose address is empty, and
  // "zz" is no friend at all.
  for (const Case& c : {Case{"a", "http://img/fa"}, Case{"b", std::nullopt}, Case{"c", std::nullopt}, Case{"zz", std::nullopt}}) {
    EXPECT_EQ(social->getFriendImageUrl(c.userId), c.url) << c.userId;
  }
}

TEST_F(SocialTest, ACompletedQuestIsReportedToBothServicesAndTimed) {
  // Gives the category and name that the timing call is expected to carry below.
  kelmora::config().set("misc", Value::record({{"analytics", Value::record({{"quest_complete", Value::record({{"category", "Quests"}, {"name", "QuestComplete"}, {"value", 1}})}})}}));
  kelmora::AchievementService::instance().initialize();
  auto social = controllerWith({{"gc", std::make_shared<FakeUser>("g1", "Gil")}, {"gp", std::make_shared<FakeUser>("p1", "Pia")}});
  auto ga = analytics();
  auto quest = std::make_shared<kelmora::Achievement>();
  // Each network knows the quest by its own external id, so the two bridges must receive different
  // ids for the same achievement.
  ASSERT_TRUE(quest->initConfig("builder", Value::record({{"title", "Builder"},
                                                          {"external_ids", Value::record({{"gc", "buildertrevik"}, {"gp", "CgkIb"}})},
                                                          {"levels", Value::list({Value::record({{"task", Value::record({{"id", "dummy_task"}})}})})}})));
  // Login and setup have already used both bridges. Their calls are dropped so that the operation
  // lists below hold the quest report alone.
  bridges["gc"]->calls.clear();
  bridges["gp"]->calls.clear();
  // The event is handed straight to the controller, with the achievement as its only argument.
  social->handleEvent(kelmora::AchievementService::EVENTS::CompletedAchievement, {Value(quest)});
  ASSERT_EQ(operations(*bridges["gc"]), (std::vector<std::string>{"reportAchievementProgress"}));
  EXPECT_EQ(bridges["gc"]->calls[0].args[0], Value("buildertrevik"));
  // Game Center takes a progress figure, and a finished quest is 100. Google Play gets an unlock
  // with no figure.
  EXPECT_EQ(bridges["gc"]->calls[0].args[1], Value(100));
  ASSERT_EQ(operations(*bridges["gp"]), (std::vector<std::string>{"unlockAchievement"}));
  EXPECT_EQ(bridges["gp"]->calls[0].args[0], Value("CgkIb"));
  ASSERT_EQ(ga->calls.size(), 1u);
  EXPECT_EQ(ga->calls[0].operation, "sendTiming");
  EXPECT_EQ(ga->calls[0].args[0], Value("Quests"));
  // The timing value is the colony's age at the moment of completion.
  EXPECT_EQ(ga->calls[0].args[1], Value(game().getColonyAge()));
  EXPECT_EQ(ga->calls[0].args[2], Value("QuestComplete"));
  // The label is the quest's own id, "builder", behind a v2_ prefix, not either of its external
  // ids.
  EXPECT_EQ(ga->calls[0].args[3], Value("v2_builder"));
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

// Here the scores start from the player, not from a controller built by the fixture, so only the
// bridge has to be offered.
TEST_F(SocialTest, TheLeaderboardsGetTheBlocksTheItemsAndThePopulation) {
  kelmora::config().set("misc", kelmora::json::decode(R"({"leaderboards":{"blocks_produced":{"gc":"blocks_produced"},)"
                                                      R"("items_produced":{"gc":"items_produced"},"population_amount":{"gc":"population_amount"}}})"));
  auto gc = offer("GameCenterBridge.ios");
  auto economy = player()->getEconomy();
  // Two blocks and one titanium: a block counts on both boards, which gives 2 for the blocks and 3
  // for the items.
  economy->producedItem("building_block");
  economy->producedItem("building_block");
  economy->producedItem("titanium");
  player()->updateLeaderboards();
  std::vector<std::string> scores;
  for (const auto& c : gc->calls) {
    // The bridge receives the score first and the board's id second. The text is built the other
    // way round to read as id=score.
    if (c.operation == "reportScore") scores.push_back(c.args[1].asString() + "=" + c.args[0].toString());
  }
  // The population is read from the economy, so the test does not depend on the size of a new
  // colony. The order of the boards is part of the check.
  EXPECT_EQ(scores, (std::vector<std::string>{"blocks_produced=2", "items_produced=3",
                                              "population_amount=" + Value(economy->getPopulation()).toString()}));
}

}  // namespace
}  // namespace korvane::test
