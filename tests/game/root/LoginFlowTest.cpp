// The login from the sync controller's start to the hand-over to loading, against a scripted
// server on manual clocks: registering, logging in, the save conflict and its two choices, social
// conflicts, the server's refusals, offline play and the first launch without a connection, the
// return from the background, and the Facebook fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/UiHooks.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/root/GameTestSupport.h"
#include "game/root/LoginController.h"
#include "game/ui/WindowController.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Json.h"
#include "platform/os/Crypto.h"
#include "platform/os/TempFolder.h"

namespace korvane::test {
namespace {

using kelmora::FileHandler;
using kelmora::Value;

// Seconds per step in wait(). Timers are therefore met to within a tenth of a second, which is why
// the tests probe a little before and a little after a deadline, never exactly on it.
constexpr double kDt = 0.1;

// Plays the server and the player by hand. The client's socket factory returns the scripted
// server, so a connection hangs until accept() or refuse(), and an answer arrives only through
// deliver(). Popups do not open: the replaced UI hooks put them into conflicts and choices, where
// a test finds their callbacks and runs one as the player's decision. Time moves only through
// frame(), wait() or a direct advance of the wall clock.
struct LoginFlowTest : GameTest {
  kelmora::test::TempFolder root;
  // One object serves every connection the factory is asked for, so its connect and message counts
  // run on across reconnects. Tests compare against a count taken earlier or account for the whole
  // history.
  std::shared_ptr<kelmora::ScriptedSocketClient> server = std::make_shared<kelmora::ScriptedSocketClient>();
  struct Conflict {
    Value answer;
    std::function<void()> keepLocal, useServer;
  };
  std::vector<Conflict> conflicts;
  struct Choice {
    std::string title;
    std::vector<UiHooks::SystemButton> buttons;
    // An id that matches no button, or a button without an action, does nothing and reports
    // nothing. A test has to check the effect of the press to know that it took place.
    void press(const std::string& id) const {
      for (const auto& b : buttons) {
        if (b.id == id && b.action) b.action();
      }
    }
  };
  std::vector<Choice> choices;
  UiHooks savedHooks;

  LoginFlowTest() {
    kelmora::Engine::resetForTest();
    kelmora::Clocks::setWall(wall);
    // The paths, the server record and the retry times are written before this constructor first
    // calls player(), colony() or sync(), so that code run from those calls already finds them.
    auto& config = kelmora::config();
    config["game"].set("documents_path", root.path() + "/documents");
    std::filesystem::create_directories(root.path() + "/documents");
    // No default save in this bundle: a load finds nothing, which is all these tests need of it.
    config["game"].set("bundle_path", root.path() + "/bundle/");
    config["game"].set("default_path", "default/");
    config["game"].set("server", Value::record({{"url", "wss://login.test"}, {"connect_timeout", 30}}));
    config.set("data", Value::record({{"user_data", "user_data.json"}}));
    // A configuration without a misc section gets an empty table first, since the two times below
    // need a table to go into.
    Value misc = config["misc"];
    if (!misc.isTable()) config.set("misc", misc = Value::table());
    // Seconds until a failed connection is tried again. The waits of 9.5 and then 1 in the tests
    // straddle this value: nothing at 9.5, a new connect by 10.5. Changing it means changing those
    // waits.
    misc.set("connection_fail_retry", 10);
    // Seconds away after which a return logs in again; the background test uses 119 and 121 to
    // stand on either side.
    misc.set("background_relogin_time", 120);
    player();
    colony();
    game().setPopupController(std::make_shared<WindowController>());
    // The lambda holds its own shared pointer instead of the fixture's this, so the factory stays
    // valid for as long as the client keeps it.
    sync().getClient()->setSocketFactory([s = server] { return s; });
    // Copied before the hooks are replaced. The new ones capture this and must not outlive the
    // fixture, so the destructor puts the copy back.
    savedHooks = UiHooks::get();
    auto& hooks = UiHooks::get();
    hooks.showDataConflict = [this](const Value& answer, std::function<void()> keep, std::function<void()> use) {
      conflicts.push_back({answer, std::move(keep), std::move(use)});
    };
    hooks.showSystemChoice = [this](kelmora::LocalizedStringPtr title, kelmora::LocalizedStringPtr,
                                    std::vector<UiHooks::SystemButton> buttons) {
      // The title is resolved to text at once, so tests compare plain strings. The second text of
      // the popup is dropped and cannot be checked here.
      choices.push_back({title->get(), std::move(buttons)});
    };
  }
  // Hooks and bridges are shared by the whole process. Without this the next test would call
  // lambdas of a destroyed fixture or find the stored Facebook login still on offer. The aliases
  // are installed again after the withdrawal, just as after the offer.
  ~LoginFlowTest() override {
    UiHooks::get() = savedHooks;
    kelmora::PlatformBridges::offer("FacebookBridge.ios", nullptr);
    kelmora::PlatformBridges::installAliases();
  }
  // A Facebook bridge holding a stored login, which the social controller starts restoring.
  struct RestoringFacebook : kelmora::RecordingBridge {
    // Records the call through the base class, then claims a session that can be restored. Each
    // other operation gets nil and no completion is ever reported, so the restore stays open until
    // the fallback timer ends the wait.
    kelmora::Value invoke(const std::string& operation, const kelmora::Args& args) override {
      RecordingBridge::invoke(operation, args);
      return operation == "canRestoreSession" ? kelmora::Value(true) : kelmora::Value();
    }
  };
  void offerStoredFacebookLogin() {
    kelmora::PlatformBridges::offer("FacebookBridge.ios", std::make_shared<RestoringFacebook>());
    kelmora::PlatformBridges::installAliases();
  }

  // A Facebook user logged in on the device, whose friend list holds one friend.
  struct LoggedInUser : kelmora::SocialUser {
    std::string getId() const override { return "fb-1"; }
    std::optional<std::string> getFirstName() const override { return "Ann"; }
    std::string getProof() const override { return "proof"; }
    // The list is handed over inside the call, before it returns, so a test needs no extra frame
    // for the friends to arrive.
    bool requestFriends(const Value&, FriendsDone done) override {
      done(std::vector<kelmora::SocialUser::Ptr>{std::make_shared<Friend>()}, Value());
      return true;
    }
    struct Friend : kelmora::SocialUser {
      std::string getId() const override { return "fb-2"; }
    };
  };
  void logInToFacebook() { social().adoptUserForTest("fb", std::make_shared<LoggedInUser>()); }
  // The social logins that went to the server, with their "force" flags.
  std::vector<Value> socialLoginsSent() const { return server->sentOf("connectSocnet"); }

  SyncController& sync() { return *game().getSyncController(); }
  LoginController& login() { return *sync().getLoginController(); }
  KorvaneSocialController& social() { return *game().getSocialController(); }
  // Moves engine time by a sixtieth of a second and leaves the wall clock alone, so accept(),
  // refuse() and deliver() do not age anything measured on the wall clock.
  static void frame() { kelmora::Engine::get().step(1.0 / 60); }
  // Game and engine time pass together.
  void wait(double seconds) {
    // The tolerance absorbs rounding in the sum. Ten additions of 0.1 give 0.9999999999999999,
    // which is below 1, so wait(1) would take an eleventh step without it.
    for (double t = 0; t < seconds - 1e-9; t += kDt) {
      // The wall clock goes first, so a timer that fires during the engine step already reads the
      // later time.
      wall->advance(kDt);
      kelmora::Engine::get().step(kDt);
    }
  }
  // The frame after the message gives work left for the next engine step its turn before the test
  // looks at the result.
  void deliver(const std::string& event, const Value& payload) {
    server->deliver(event, payload);
    frame();
  }
  void accept() {
    server->acceptConnection();
    frame();
  }
  void refuse() {
    server->refuseConnection("refused");
    frame();
  }
  // Counts from the start of the test over all connections, not since the last call.
  std::size_t sent(const char* call) const { return server->sentOf(call).size(); }
  SyncWatch watch;
  // Every hand-over to the game, a start or a resume.
  std::size_t loads() const { return watch.handOvers(); }

  // --- documents ---
  static void storeLocal(double timestamp, bool fallbackMark = false, double colonyAge = 0) {
    // The mark is written only when asked for; an ordinary save has no such key at all. The file
    // name matches the configured user_data entry, and localSave() must read with the same Base64
    // argument used here.
    Value record = Value::record({{"gameController", Value::record({{"colonyAge", colonyAge}})}, {"timestamp", timestamp}});
    if (fallbackMark) record.set(SyncController::DEFAULT_SAVE_FALLBACK, true);
    FileHandler::instance().writeFile("user_data.json", kelmora::json::encode(record), FileHandler::PATH_TYPE::Documents,
                                      FileHandler::ARGS::Base64);
  }
  // Reads the document from disk, not the controller's memory, so a check on it covers what a
  // restart would find. Without a document the result is nil.
  static Value localSave() {
    auto text = FileHandler::instance().readFile("user_data.json", FileHandler::PATH_TYPE::Documents, FileHandler::ARGS::Base64);
    return text ? kelmora::json::decode(*text) : Value();
  }
  // The secret is derived from the id, which also keeps it from being empty: stored credentials
  // with an empty secret count as none.
  static Value account(const char* id) { return Value::record({{"userid", id}, {"secret", std::string("secret-") + id}}); }
  // The pulled save travels as Base64 of its JSON text inside "data". Only the timestamp varies,
  // so that is what tests use to tell which save was loaded.
  static Value serverState(double timestamp) {
    return Value::record({{"data", kelmora::platform::base64Encode(kelmora::json::encode(Value::record(
                                       {{"gameController", Value::record({{"colonyAge", 77}})}, {"timestamp", timestamp}})))}});
  }
  // A nil signature leaves the key out, which stands for a server without a state. The userid is
  // u1 even where u9 or u2 logged in, so those tests check the account on the sent login or the
  // stored credentials instead.
  static Value loggedIn(const Value& signature = {}) {
    Value answer = Value::record({{"userData", Value::record({{"userid", "u1"}, {"code", "K-11"}, {"group", 2}})}});
    if (!signature.isNil()) answer.set("stateSignature", signature);
    return answer;
  }
  // A login that ends in a started game: stored account, local save, no server state.
  void playOnline(double localTimestamp = 500) {
    // Save and credentials must both be on disk before start(): without usable credentials the
    // client would register instead of logging in.
    storeLocal(localTimestamp);
    Credentials::writeCredentials(account("u1"));
    sync().start();
    accept();
    deliver("loggedIn", loggedIn());
    ASSERT_EQ(loads(), 1u);
    // The load's own save is confirmed: nothing holds the connection open.
    sync().onStatePushed(Value());
  }
};

// --- the main road, as a table of scripted answers -------------------------------------------------

struct LoginCase {
  const char* what;
  std::optional<double> local;  // a save document with this timestamp
  // Read only when local is set; without a save document there is nothing to mark.
  bool fallbackMark;            // the document carries the default-save mark
  Value stored;                 // the stored credentials (nil: none)
  Value signature;              // the login answer's state signature (nil: none)
  // Must be set in each row with a conflict, because the test builds a string from it there, and a
  // null pointer may not be used for that. Any text other than "local" takes the server's state.
  const char* choice;           // the conflict popup's choice: "local", "server" or none
  bool registers;               // "register" goes out before the login
  bool conflict;
  bool pulls;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoginCase. It makes a failure show the row's description instead of raw bytes.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.what; }

struct LoginPaths : LoginFlowTest, ::testing::WithParamInterface<LoginCase> {};

// The id must stay u1: the test expects it in the sent login for every row that does not register.
const Value kAccount = Value::record({{"userid", "u1"}, {"secret", "s1"}});

// A server state asks when its time is later than the local one: 600 against 500 asks, 500 against
// 500 does not. A missing or marked local save counts as time 0, so 600 asks even against a marked
// 900, and 1 asks against nothing. A set override key skips the comparison and pulls 100 over 900
// without a popup.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginPaths,
    ::testing::Values(
        LoginCase{"a new device registers and plays the default save", std::nullopt, false, Value(), Value(), nullptr,
                  true, false, false},
        LoginCase{"stored credentials the client would refuse count as none", 500, false,
                  Value::record({{"userid", "u1"}, {"secret", ""}}), Value(), nullptr, true, false, false},
        LoginCase{"no server state plays the local save", 500, false, kAccount, Value(), nullptr, false, false, false},
        LoginCase{"a server state as old as the local one plays the local save", 500, false, kAccount,
                  Value::record({{"timestamp", 500}}), nullptr, false, false, false},
        LoginCase{"a server time that is no number counts as none", 500, false, kAccount,
                  Value::record({{"timestamp", "later"}}), nullptr, false, false, false},
        LoginCase{"the override mark pulls even an older server state", 900, false, kAccount,
                  Value::record({{"override_key", "k"}, {"timestamp", 100}}), nullptr, false, false, true},
        LoginCase{"an override mark of false does not pull", 900, false, kAccount,
                  Value::record({{"override_key", false}, {"timestamp", 100}}), nullptr, false, false, false},
        LoginCase{"a newer server state asks; Keep Local plays the local save", 500, false, kAccount,
                  Value::record({{"timestamp", 600}, {"colonyAge", 50}}), "local", false, true, false},
        LoginCase{"a newer server state asks; Use Server pulls it", 500, false, kAccount,
                  Value::record({{"timestamp", 600}}), "server", false, true, true},
        LoginCase{"without a local save any server state asks", std::nullopt, false, kAccount,
                  Value::record({{"timestamp", 1}}), "local", false, true, false},
        LoginCase{"a local game that fell back to the default save counts as never played", 900, true, kAccount,
                  Value::record({{"timestamp", 600}}), "local", false, true, false}));

TEST_P(LoginPaths, EndInTheGameThatWasChosen) {
  const LoginCase& c = GetParam();
  if (c.local) storeLocal(*c.local, c.fallbackMark);
  if (!c.stored.isNil()) Credentials::writeCredentials(c.stored);
  sync().start();
  EXPECT_EQ(server->connects(), 1);
  accept();
  if (c.registers) {
    ASSERT_EQ(sent("register"), 1u);
    EXPECT_EQ(sent("login"), 0u);
    // Registration is answered with the account the login must then use. The new id differs from
    // the stored u1 of other rows, so a login with old credentials would show.
    deliver("credentials", account("u9"));
    EXPECT_EQ(Credentials::readCredentials()["userid"], Value("u9")) << "the record is stored whole";
  }
  ASSERT_EQ(sent("login"), 1u);
  const Value sentLogin = server->sentOf("login")[0];
  EXPECT_EQ(sentLogin["userid"], c.registers ? Value("u9") : Value("u1"));
  // The marked row expects a checksum too: the mark changes how the local save is compared, not
  // whether its checksum is sent.
  EXPECT_EQ(sentLogin["stateChecksum"].isNil(), !c.local) << "the local save's checksum goes with the login";
  EXPECT_EQ(sync().getCredentials()->getUserId(), sentLogin["userid"]);

  deliver("loggedIn", loggedIn(c.signature));
  EXPECT_EQ(sync().getCredentials()->getUserCode(), Value("K-11"));
  EXPECT_EQ(player()->getGroup(), Value(2));
  ASSERT_EQ(conflicts.size(), c.conflict ? 1u : 0u);
  if (c.conflict) {
    EXPECT_EQ(loads(), 0u) << "the game waits on the choice";
    const Value answer = conflicts[0].answer;
    // The popup gets the time used in the comparison, not always the one on disk: 500 for a plain
    // save of 500, but 0 for the marked save of 900.
    EXPECT_EQ(answer["lastSavedTimestamp"], Value(c.local && !c.fallbackMark ? *c.local : 0));
    EXPECT_TRUE(answer["social_popup"].isNil());
    std::string(c.choice) == "local" ? conflicts[0].keepLocal() : conflicts[0].useServer();
  }
  // Keep Local must send no pull, while the override row pulls although no popup was shown.
  EXPECT_EQ(sent("pullState"), c.pulls ? 1u : 0u);
  if (!c.pulls) {
    EXPECT_EQ(loads(), 1u);
    // The login settled the server's state: a local game that fell back is the player's now.
    if (c.local) EXPECT_FALSE(sync().isDefaultSaveFallback());
    return;
  }
  EXPECT_EQ(loads(), 0u) << "nothing loads before the pulled state is stored";
  EXPECT_FALSE(game().isRunning()) << "the loops stop before the pull";
  // Set just before the state arrives, so that the checks below hold with the flag in place: one
  // hand-over, and that one a full load.
  sync()._lockReload = true;
  deliver("state", serverState(600));
  // In the override row the signature says 100 and the local save 900, so 600 can come only from
  // the delivered document.
  EXPECT_EQ(sync().getData()["timestamp"], Value(600)) << "the pulled text is the save document that loads";
  EXPECT_EQ(loads(), 1u) << "a full load, not a resume";
  EXPECT_EQ(watch.loads(), 1u);
}

// --- the social answers ------------------------------------------------------------------------------

TEST_F(LoginFlowTest, ASocialConflictAsksOncePerServerStateAndKeepLocalForcesTheSocialLogin) {
  playOnline(500);
  // Read back from disk after the start instead of assuming 500, because the load makes a save of
  // its own.
  const Value localTimestamp = localSave()["timestamp"];
  const Value relogin = Value::record({{"stateSignature", Value::record({{"checksum", "c1"}, {"timestamp", 700}, {"colonyAge", 3600}})},
                                       {"credentials", account("u2")}});
  struct Step {
    const char* what;
    const char* checksum;  // of the offered state; none: no signature at all
    bool asks;
  };
  // The order matters, since the steps share one session. The second is silent only because the
  // first already settled c1; the third asks because c2 is new.
  const Step steps[] = {
      {"a first offer asks", "c1", true},
      {"the same state again is forced without asking", "c1", false},
      {"another state asks again", "c2", true},
      {"no signature forces the local state", nullptr, false},
  };
  logInToFacebook();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Baselines are taken anew in each step, so that social logins sent earlier, including any
    // from logging in to Facebook, do not count.
    const std::size_t logins = socialLoginsSent().size();
    const std::size_t before = conflicts.size();
    // The next lines change the answer. A deep copy keeps the c2 of one step, or its removed
    // signature, out of the template for the next.
    Value answer = kelmora::_::deepcopy(relogin);
    if (s.checksum) {
      answer["stateSignature"].set("checksum", s.checksum);
    } else {
      answer.set("stateSignature", Value());
    }
    deliver("reloginSocnet", answer);
    ASSERT_EQ(conflicts.size(), before + (s.asks ? 1 : 0));
    if (s.asks) {
      EXPECT_EQ(conflicts.back().answer["social_popup"], Value(true));
      EXPECT_EQ(conflicts.back().answer["lastSavedTimestamp"], localTimestamp);
      conflicts.back().keepLocal();
    }
    // Asked or not, each step ends in exactly one more social login, and that one is forced.
    ASSERT_EQ(socialLoginsSent().size(), logins + 1);
    EXPECT_EQ(socialLoginsSent().back()["force"], Value(true)) << "forced";
  }
  EXPECT_EQ(loads(), 1u) << "keeping the local state loads nothing again";
  // All the answers offered u2, yet keeping the local state leaves the device's own account
  // stored.
  EXPECT_EQ(Credentials::readCredentials()["userid"], Value("u1"));
}

TEST_F(LoginFlowTest, UseServerOnASocialConflictReconnectsAndLoadsNothingUntilTheOtherAccountsStateIsStored) {
  playOnline(500);
  const Value localTimestamp = localSave()["timestamp"];
  deliver("reloginSocnet", Value::record({{"stateSignature", Value::record({{"checksum", "c1"}, {"timestamp", 700}})},
                                          {"credentials", account("u2")}}));
  ASSERT_EQ(conflicts.size(), 1u);
  // The game's stop closed the connection (no push was pending).
  sync().stop();
  // Precondition for the count below: only with the connection down does choosing the server have
  // to open a new one. playOnline() confirmed its push, which is what let stop() close it.
  ASSERT_TRUE(sync().getClient()->isOffline());
  const int connects = server->connects();
  conflicts[0].useServer();
  EXPECT_EQ(server->connects(), connects + 1) << "the switch connects again";

  // The attempt fails: no offline start and no fallback load under the other account.
  refuse();
  // Well below the ten seconds of the retry, so nothing reconnects yet, but an offline start would
  // have had time to happen.
  wait(3);
  EXPECT_EQ(loads(), 1u);
  EXPECT_EQ(localSave()["timestamp"], localTimestamp) << "the local game is as it was";
  // The switch is not committed yet: u2 is held back until its state has been stored, so a failure
  // here leaves the device with u1 and its own save.
  EXPECT_EQ(Credentials::readCredentials()["userid"], Value("u1"));

  // The retry connects; the login is the other account's and offers no local state.
  wait(10);
  accept();
  ASSERT_FALSE(server->sentOf("login").empty());
  const Value sentLogin = server->sentOf("login").back();
  EXPECT_EQ(sentLogin["userid"], Value("u2"));
  EXPECT_TRUE(sentLogin["stateChecksum"].isNil());
  // Time 1 is far older than the local 500 and would not even ask in an ordinary login. During a
  // switch the local game belongs to another account, so no times are compared.
  deliver("loggedIn", loggedIn(Value::record({{"timestamp", 1}})));
  EXPECT_EQ(conflicts.size(), 1u) << "the other account's state is taken without asking";
  EXPECT_EQ(sent("pullState"), 1u);
  EXPECT_EQ(loads(), 1u);
  EXPECT_EQ(localSave()["timestamp"], localTimestamp);

  deliver("state", serverState(700));
  EXPECT_EQ(sync().getData()["timestamp"], Value(700)) << "the other account's state loads";
  // The account changes together with the save, after the state arrived; up to then the stored id
  // was still u1.
  EXPECT_EQ(Credentials::readCredentials()["userid"], Value("u2")) << "the device's account from now on";
  EXPECT_FALSE(login().isSwitchingAccount());
  EXPECT_EQ(loads(), 2u);
}

TEST_F(LoginFlowTest, AnAttachedSocialAccountStartsTheGameAgainAndStoresTheSocialInfo) {
  playOnline();
  logInToFacebook();
  // Taken after the Facebook login, so that a report sent by the login itself is not counted as
  // the answer's.
  const std::size_t friendReports = server->sentOf("reportSocFriends").size();
  sync().socialLogin("fb", "fb-1", "Ann", false, "proof");
  ASSERT_TRUE(sync().isWaitingForSocialLoginResponse());
  // The answer names only the type, so the id and name checked below must come from the client's
  // side.
  deliver("connectedSocnet", Value::record({{"type", "fb"}}));
  EXPECT_FALSE(sync().isWaitingForSocialLoginResponse());
  EXPECT_EQ(loads(), 2u);
  EXPECT_EQ(player()->getSocialInfo()["fb"]["uid"], Value("fb-1")) << "the social info is stored";
  EXPECT_EQ(player()->getSocialInfo()["fb"]["uname"], Value("Ann"));
  const auto reports = server->sentOf("reportSocFriends");
  ASSERT_EQ(reports.size(), friendReports + 1) << "the friends are reported";
  EXPECT_EQ(kelmora::json::encode(reports.back()["uids"]), R"(["fb-2"])");
}

TEST_F(LoginFlowTest, AnUnansweredSocialLoginIsSentAgainAfterTheNextLogin) {
  Credentials::writeCredentials(account("u1"));
  storeLocal(500);
  sync().socialLogin("fb", "fb-1", "Ann", false, "proof");  // goes nowhere: not connected yet
  sync().start();
  accept();
  logInToFacebook();
  // Counted after the connection and the Facebook login, so the one extra message must be caused
  // by the login answer.
  const std::size_t logins = socialLoginsSent().size();
  deliver("loggedIn", loggedIn());
  ASSERT_EQ(socialLoginsSent().size(), logins + 1);
  // The repeat must not turn into the forced kind that Keep Local sends, which would skip the
  // server's question about a conflict.
  EXPECT_EQ(socialLoginsSent().back()["force"], Value(false)) << "not forced";
}

// --- the Facebook fallback ----------------------------------------------------------------------------

TEST_F(LoginFlowTest, AStoredFacebookLoginGetsFiveSecondsBeforeTheGameLoadsWithoutIt) {
  offerStoredFacebookLogin();
  storeLocal(500);
  Credentials::writeCredentials(account("u1"));
  sync().start();
  accept();
  deliver("loggedIn", loggedIn());
  EXPECT_EQ(loads(), 0u) << "the restore is given its time";
  EXPECT_TRUE(sync().hasFallbackTimer());
  // 4.8 and then 0.4 seconds bracket the five: at about 4.8 the game still waits, at about 5.2 it
  // has loaded. The few frames before add only hundredths.
  wait(4.8);
  EXPECT_EQ(loads(), 0u);
  wait(0.4);
  EXPECT_EQ(loads(), 1u);
  EXPECT_FALSE(sync().hasFallbackTimer());
}

// --- the server's refusals ------------------------------------------------------------------------------

TEST_F(LoginFlowTest, InvalidLoginDataRegistersAgainAndInvalidCredsLogsInAgainAfterTheRetryDelay) {
  playOnline();
  // The connection stays open for this refusal, so the new registration goes out at once without a
  // reconnect.
  deliver("error", Value::record({{"type", "InvalidLoginData"}, {"msg", "unknown device"}}));
  EXPECT_EQ(sent("register"), 1u);

  ASSERT_TRUE(sync().hasSaveTimer());
  deliver("error", Value::record({{"type", "InvalidCreds"}, {"msg", "bad secret"}}));
  EXPECT_FALSE(sync().hasSaveTimer()) << "the sync stops";
  const int connects = server->connects();
  wait(9.5);
  EXPECT_EQ(server->connects(), connects) << "a refused account does not log in again at once";
  wait(1);
  EXPECT_EQ(server->connects(), connects + 1);
  accept();
  // One login was playOnline's and one follows the delay. The registration in between got no
  // answer and so led to none.
  EXPECT_EQ(sent("login"), 2u);
}

TEST_F(LoginFlowTest, CredentialsThatCannotBeStoredShowTheMissingCredentialsPopup) {
  // A folder where the document should be: it can be neither written nor read.
  std::filesystem::create_directories(root.path() + "/documents/" + Credentials::credentialsName());
  sync().start();
  accept();
  // Called directly with nil to show that an empty answer opens no popup, before a real record
  // fails at being stored.
  sync().onCreds(Value());
  EXPECT_TRUE(choices.empty()) << "an answer without a record is only logged";
  deliver("credentials", account("u1"));
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].title, "Cannot create save file");
  // An account that cannot be read back must not be used: a login now would play under an id the
  // next launch has lost.
  EXPECT_EQ(sent("login"), 0u);
  EXPECT_EQ(sent("register"), 1u);
  choices[0].press("try_again");
  EXPECT_EQ(sent("register"), 2u) << "still unreadable: it registers again";
}

// --- offline ---------------------------------------------------------------------------------------------

TEST_F(LoginFlowTest, OfflineTheLocalGameStartsAndEveryFailedRetryStartsItAgainTenSecondsApart) {
  storeLocal(500);
  Credentials::writeCredentials(account("u1"));
  sync().start();
  refuse();
  EXPECT_EQ(loads(), 1u);
  EXPECT_EQ(server->connects(), 1);
  // Still short of the ten-second retry, so the count stays at the first attempt; the next second
  // carries it past.
  wait(9.5);
  EXPECT_EQ(server->connects(), 1);
  wait(1);
  EXPECT_EQ(server->connects(), 2);
  refuse();
  EXPECT_EQ(loads(), 2u) << "each failure hands over again (a resume once loaded)";
  wait(10.5);
  accept();
  // The two refused attempts sent nothing, so this is the first login of the test.
  EXPECT_EQ(sent("login"), 1u);
}

TEST_F(LoginFlowTest, AFirstLaunchOfflineIsHeldAndThePopupComesAtTheThirdCheck) {
  sync().start();
  for (int check = 1; check <= 3; ++check) {
    SCOPED_TRACE(check);
    refuse();
    EXPECT_EQ(login().getOfflineChecks(), check);
    EXPECT_EQ(choices.size(), check == 3 ? 1u : 0u);
    // Checks on a first launch follow each other within about a second, not after the ten-second
    // retry. This wait brings on the attempt that the next round refuses; after the third it
    // brings none, because the popup holds it.
    wait(1.1);
  }
  EXPECT_EQ(loads(), 0u) << "nothing starts without a save document";
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].title, "Could not connect");
  const int connects = server->connects();
  // Longer than the gap between the earlier checks, so a check that was still running would show
  // up as another connect.
  wait(1.5);
  EXPECT_EQ(server->connects(), connects) << "held until a button is pressed";

  choices[0].press("try_again");
  // The press starts the count over and connects at once. Without the reset the next refusal would
  // be the fourth check, not the first of a new series.
  EXPECT_EQ(login().getOfflineChecks(), 0);
  EXPECT_EQ(server->connects(), connects + 1);
  refuse();
  EXPECT_EQ(choices.size(), 1u) << "a new series of three checks";
  wait(1.1);
  accept();
  EXPECT_EQ(sent("register"), 1u);
}

// --- the return from the background ---------------------------------------------------------------------

TEST_F(LoginFlowTest, BackFromTheBackgroundOnAnOpenSocketResumesWithinTheReloginTimeAndLogsInAfterIt) {
  struct Case {
    const char* what;
    double away;
    bool logsIn;
  };
  const Case cases[] = {{"a short stay resumes", 119, false}, {"a long stay logs in again", 121, true}};
  playOnline();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a pending push stop() would close the connection, and the return would have to
    // connect first instead of using the open socket.
    sync().saveToUserData(Value::record({{"gameController", Value::table()}}));  // a push is pending
    ASSERT_TRUE(sync().isPushPending());
    sync().stop();
    ASSERT_FALSE(sync().getClient()->isOffline()) << "the connection stays for the pending push";
    const std::size_t logins = sent("login");
    const std::size_t before = loads();
    // Only the wall clock moves, as while the app is suspended: no engine step runs, so no timer
    // fires during the absence.
    wall->advance(c.away);
    sync().start();
    EXPECT_EQ(sent("login"), logins + (c.logsIn ? 1 : 0));
    // After the long stay the hand-over waits for the server's answer; after the short one start()
    // has already made it.
    if (c.logsIn) deliver("loggedIn", loggedIn());
    EXPECT_EQ(loads(), before + 1);
    // Confirms the push so that the next round begins with none pending and has to create its own.
    sync().onStatePushed(Value());
  }
}

}  // namespace
}  // namespace korvane::test
