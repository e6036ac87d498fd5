/*
 * Routes every social request to the platform bridge of the network concerned and keeps the users
 * those bridges report. The constructor registers callbacks with each bridge present; login and
 * logout only start a request, and the callbacks later change the users map, fire the events and
 * call the subclass hooks. Facebook's login state is asked of its bridge, while for the other
 * networks an entry in the users map is what counts as logged in. A login on Game Center or Google
 * Play also reports every completed quest and achievement to that service.
 */
#include "kelmora/social/SocialController.h"

#include "kelmora/achievements/Achievement.h"
#include "kelmora/achievements/AchievementService.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/PlatformBridges.h"

namespace kelmora {

namespace {
LoggerHandle& log() {
  static LoggerHandle l("kelmora.social.SocialController");
  return l;
}

bool has(const char* bridge) { return PlatformBridges::has(bridge); }
// Every bridge operation in this file goes through here; leaving out the arguments sends an empty
// list.
Value call(const char* bridge, const std::string& op, const Args& args = {}) { return PlatformBridges::call(bridge, op, args); }

Value permissions() {
  Value list = Value::table();
  for (const auto& p : SocialController::LOGIN_PARAMS()) list.append(Value(p));
  return list;
}

// Bridges may pass fewer arguments than a callback reads, so an absent one becomes nil instead of
// an access past the end.
Value arg(const Args& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

// A text the Kongregate service gave, or "" for anything else.
std::string kongregateText(const Value& v) {
  if (v.isString()) return v.asString();
  // A user id may arrive as a number; it is turned into text because users keep their ids as
  // strings.
  if (v.isNumber()) return formatNumber(v.asNumber());
  return {};
}
}  // namespace

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid. permissions() copies it into a fresh table for each request.
const std::vector<std::string>& SocialController::LOGIN_PARAMS() {
  static const std::vector<std::string> params = {"public_profile", "user_friends"};
  return params;
}

const std::vector<std::string>& SocialController::networkIds() {
  static const std::vector<std::string> ids = {NETWORKS::Facebook, NETWORKS::GameCenter, NETWORKS::GooglePlay,
                                               NETWORKS::Kongregate};
  return ids;
}

// Compares the text of the id, so any string equal to "fb", "gc", "gp" or "kg" is accepted.
// Callers must test for null before passing the result to has or call.
const char* SocialController::bridgeOf(const std::string& network) {
  if (network == NETWORKS::Facebook) return PlatformBridges::FACEBOOK;
  if (network == NETWORKS::GameCenter) return PlatformBridges::GAME_CENTER;
  if (network == NETWORKS::GooglePlay) return PlatformBridges::GOOGLE_PLAY;
  if (network == NETWORKS::Kongregate) return PlatformBridges::KONGREGATE;
  return nullptr;
}

SocialController::SocialController() {
  // Each set-up runs only when its bridge exists, so the set-up methods call their bridge without
  // checking again.
  if (has(PlatformBridges::FACEBOOK)) setUpFacebook();
  if (has(PlatformBridges::GAME_CENTER)) setUpGameCenter();
  if (has(PlatformBridges::GOOGLE_PLAY)) setUpGooglePlay();
  _friends.clear();
  if (has(PlatformBridges::KONGREGATE)) setUpKongregate();
}

SocialController::~SocialController() = default;

// --- set-up ---------------------------------------------------------------------------------------

void SocialController::setUpFacebook() {
  // The callback captures a plain this, which does not keep the controller alive. The weak token
  // is what tells it whether this may still be used, so it has to be tested before any member is
  // touched.
  std::weak_ptr<bool> alive = _alive;
  Value onLogin = Value::function(
      [this, alive](const Args& args) -> Value {
        if (!alive.lock()) return {};
        auto user = BridgeUser::fromValue(arg(args, 0), NETWORKS::Facebook);
        // No usable user means the login failed; the second and third arguments are then the
        // message and code for the log.
        if (!user) {
          log()->info("Facebook login failed:", arg(args, 1), arg(args, 2));
          Events::instance().fire(EVENTS::LoginFailed, Value(NETWORKS::Facebook));
          return {};
        }
        // The user is stored before the event fires, so a listener that calls getUser finds it,
        // and so do the two hooks that follow.
        _users[NETWORKS::Facebook] = user;
        Events::instance().fire(EVENTS::Login, Value(NETWORKS::Facebook));
        sendSocialInfo();
        reportFriends();
        return {};
      },
      "facebookLogin");
  Value onLogout = Value::function(
      [this, alive](const Args&) -> Value {
        if (!alive.lock()) return {};
        // Friends and user are removed before the event, so listeners already see the maps without
        // them.
        _friends.erase(NETWORKS::Facebook);
        _users.erase(NETWORKS::Facebook);
        Events::instance().fire(EVENTS::Logout, Value(NETWORKS::Facebook));
        return {};
      },
      "facebookLogout");
  call(PlatformBridges::FACEBOOK, "setLoginCallback", {onLogin});
  call(PlatformBridges::FACEBOOK, "setLogoutCallback", {onLogout});
}

void SocialController::setUpGameCenter() {
  std::weak_ptr<bool> alive = _alive;
  Value onAuthenticate = Value::function(
      [this, alive](const Args& args) -> Value {
        if (!alive.lock()) return {};
        auto user = BridgeUser::fromValue(arg(args, 0), NETWORKS::GameCenter);
        if (!user) {
          log()->info("Game Center login failed:", arg(args, 1), arg(args, 2));
          Events::instance().fire(EVENTS::LoginFailed, Value(NETWORKS::GameCenter));
          return {};
        }
        _users[NETWORKS::GameCenter] = user;
        Events::instance().fire(EVENTS::Login, Value(NETWORKS::GameCenter));
        // The user must be in the map by now: reportToGameCenter checks isLoggedIn, which looks
        // there, and would skip every report otherwise.
        sendSocialInfo();
        reportAllToGameCenter();
        return {};
      },
      "gameCenterAuthenticate");
  call(PlatformBridges::GAME_CENTER, "setAuthenticateCallback", {onAuthenticate});
}

void SocialController::setUpGooglePlay() {
  std::weak_ptr<bool> alive = _alive;
  Value onConnected = Value::function(
      [this, alive](const Args& args) -> Value {
        if (!alive.lock()) return {};
        auto user = BridgeUser::fromValue(arg(args, 0), NETWORKS::GooglePlay);
        if (!user) {
          // A failed connection also drops the user of an earlier one, so isLoggedIn turns false
          // and nothing more is reported to Google Play.
          _users.erase(NETWORKS::GooglePlay);
          Events::instance().fire(EVENTS::LoginFailed, Value(NETWORKS::GooglePlay));
          return {};
        }
        // No login event: the game services' login is silent.
        _users[NETWORKS::GooglePlay] = user;
        sendSocialInfo();
        // Achievements completed while the service was not connected are caught up here, and those
        // reported before are sent again.
        reportAllToGooglePlay();
        return {};
      },
      "googlePlayConnected");
  call(PlatformBridges::GOOGLE_PLAY, "setConnectionListener", {onConnected});
}

void SocialController::setUpKongregate() {
  // A player who is already signed in when the controller is built is stored at once, without an
  // event; attemptReportLoginEvent can announce that user later. A guest is stored only after the
  // login event.
  if (!call(PlatformBridges::KONGREGATE, "isGuest").truthy()) storeKongregateUser();
  std::weak_ptr<bool> alive = _alive;
  Value onLogin = Value::function(
      [this, alive](const Args&) -> Value {
        if (!alive.lock()) return {};
        // The event's own arguments are ignored; the user's values are fetched from the bridge
        // again.
        storeKongregateUser();
        sendSocialInfo();
        return {};
      },
      "kongregateLogin");
  call(PlatformBridges::KONGREGATE, "addEventListener", {Value(KONGREGATE_EVENTS::Login), onLogin});
}

void SocialController::storeKongregateUser() {
  std::string id = kongregateText(call(PlatformBridges::KONGREGATE, "getUserId"));
  // Without an id the map is left as it was, so an earlier user stays stored.
  if (id.empty()) {
    log()->warn("Kongregate gave no user id");
    return;
  }
  // Replaces any earlier user. A token or name that is neither text nor number becomes an empty
  // string, and the user is stored all the same.
  _users[NETWORKS::Kongregate] =
      std::make_shared<KongregateUser>(std::move(id), kongregateText(call(PlatformBridges::KONGREGATE, "getGameAuthToken")),
                                       kongregateText(call(PlatformBridges::KONGREGATE, "getUserName")));
}

// --- logins ---------------------------------------------------------------------------------------

bool SocialController::isLoggedIn(const std::string& network) const {
  const char* bridge = bridgeOf(network);
  if (!bridge || !has(bridge)) return false;
  if (network == NETWORKS::Facebook) {
    // Needs both a current player and a restorable session. The users map is not consulted, so
    // this can be true while getUser still returns none.
    return !call(bridge, "getCurrentPlayer").isNil() && call(bridge, "canRestoreSession").truthy();
  }
  return _users.count(network) > 0;
}

SocialUser::Ptr SocialController::getUser(const std::string& network) const {
  auto found = _users.find(network);
  return found == _users.end() ? nullptr : found->second;
}

bool SocialController::login(const std::string& network, bool force) {
  const char* bridge = bridgeOf(network);
  if (!bridge || !has(bridge) || isLoggedIn(network)) return false;
  if (network == NETWORKS::Facebook) {
    // isLoggedIn was false above, so a restorable session here means that there is no current
    // player yet, and restoring needs no dialog from the login operation.
    if (call(bridge, "canRestoreSession").truthy()) {
      call(bridge, "restoreSession", {permissions()});
      return true;
    }
    // Without force, a player who has no stored session is left alone. Either way the result is
    // false, since a login that was started has not succeeded yet.
    if (force) call(bridge, "login", {permissions()});
  } else if (network == NETWORKS::GameCenter) {
    call(bridge, "authenticate");
  } else if (network == NETWORKS::GooglePlay) {
    call(bridge, "connect");
  } else if (call(bridge, "isAvailable").truthy()) {
    log()->info("connecting to kongregate services");
    call(bridge, "connect");
  }
  return false;
}

void SocialController::logout(const std::string& network) {
  // The maps are not touched here; the logout callback set in setUpFacebook clears them once the
  // bridge confirms.
  if (network != NETWORKS::Facebook || !isLoggedIn(network)) return;
  call(PlatformBridges::FACEBOOK, "logout");
}

void SocialController::handleStart() {
  if (has(PlatformBridges::FACEBOOK)) call(PlatformBridges::FACEBOOK, "activateApp");
}

void SocialController::attemptReportLoginEvent() {
  // A copy: a listener may log in or out.
  const Users users = _users;
  // Carries the user as a second argument, unlike the login events fired from the bridge
  // callbacks, which carry the network id alone.
  for (const auto& [network, user] : users) Events::instance().fire(EVENTS::Login, Value(network), Value(user));
}

// --- game services --------------------------------------------------------------------------------

void SocialController::showLeaderboard(const std::string& name) {
  // Game Center is preferred when both bridges exist. The name matters only there; Google Play
  // shows its whole list of leaderboards.
  if (has(PlatformBridges::GAME_CENTER)) {
    call(PlatformBridges::GAME_CENTER, "showDefaultLeaderboard", {Value(name)});
  } else if (has(PlatformBridges::GOOGLE_PLAY)) {
    call(PlatformBridges::GOOGLE_PLAY, "showLeaderboards");
  }
}

void SocialController::showAchievements() {
  if (has(PlatformBridges::GOOGLE_PLAY)) call(PlatformBridges::GOOGLE_PLAY, "showAchievements");
}

void SocialController::reportLeaderboardScore(const Value& leaderboard, const Value& score) {
  const Value gc = leaderboard["gc"];
  const Value gp = leaderboard["gp"];
  // A missing id falls through to the next service: with both bridges present and a record holding
  // only "gp", the score goes to Google Play. The two operations take their arguments in opposite
  // order, score first here and id first there.
  if (has(PlatformBridges::GAME_CENTER) && gc.isString()) {
    call(PlatformBridges::GAME_CENTER, "reportScore", {score, gc});
  } else if (has(PlatformBridges::GOOGLE_PLAY) && gp.isString()) {
    call(PlatformBridges::GOOGLE_PLAY, "submitScore", {gp, score});
  }
}

void SocialController::reportToGameCenter(const std::shared_ptr<Achievement>& achievement) {
  // The null test lets reportAll pass on whatever a lookup returns, even when an id has no object.
  if (!achievement || !isLoggedIn(NETWORKS::GameCenter)) return;
  const Value id = achievement->getExternalIds()[NETWORKS::GameCenter];
  if (!id.isString() || id.asString().empty()) {
    log()->warn("Achievement", achievement->getId(), "does not have a external gamecenter ID assigned to it!");
    return;
  }
  // Only completed objects are sent by reportAll, hence the full 100 percent and no partial
  // progress.
  call(PlatformBridges::GAME_CENTER, "reportAchievementProgress", {id, Value(100)});
}

void SocialController::reportToGooglePlay(const std::shared_ptr<Achievement>& achievement) {
  if (!achievement || !isLoggedIn(NETWORKS::GooglePlay)) return;
  const Value id = achievement->getExternalIds()[NETWORKS::GooglePlay];
  if (!id.isString() || id.asString().empty()) {
    log()->warn("Achievement", achievement->getId(), "does not have a external google play ID assigned to it!");
    return;
  }
  call(PlatformBridges::GOOGLE_PLAY, "unlockAchievement", {id});
}

// Takes the reporting method as a member pointer so that both services share one walk. Quests go
// through the same method as achievements, so they need external ids of their own to be reported.
void SocialController::reportAll(void (SocialController::*report)(const std::shared_ptr<Achievement>&)) {
  auto& quests = AchievementService::instance();
  // Copies: a report may complete nothing, but a listener of the bridge might.
  const auto completedQuests = quests.getCompletedQuests();
  const auto completedAchievements = quests.getCompletedAchievements();
  for (const auto& id : completedQuests) (this->*report)(quests.getQuest(id));
  for (const auto& id : completedAchievements) (this->*report)(quests.getAchievement(id));
}

void SocialController::reportAllToGameCenter() { reportAll(&SocialController::reportToGameCenter); }
void SocialController::reportAllToGooglePlay() { reportAll(&SocialController::reportToGooglePlay); }

}  // namespace kelmora
