#pragma once
// The framework's one entry to the social networks and the store game services: Facebook, Game
// Center, Google Play game services and Kongregate. It keeps the logged-in user of each network,
// logs in and out, shows the services' leaderboard and achievement screens, submits scores and
// reports completed quests and achievements. The game's subclass fills the hooks (invitations,
// friends, the server's social login).
//
// Each network is reached through its platform bridge (PlatformBridges); where a build lacks it,
// the network is never logged in and every operation on it does nothing. The bridges' operations,
// by network (users are records or objects, see SocialUser.h; callbacks are function values):
//   Facebook:    canRestoreSession, restoreSession(permissions), login(permissions), logout,
//                getCurrentPlayer, activateApp, setLoginCallback(fn(user, message, code)),
//                setLogoutCallback(fn(message, code))
//   Game Center: authenticate, setAuthenticateCallback(fn(user, message, code)),
//                showDefaultLeaderboard(name), reportScore(score, id),
//                reportAchievementProgress(id, percent)
//   Google Play: connect, setConnectionListener(fn(user)), showLeaderboards, showAchievements,
//                submitScore(id, score), unlockAchievement(id)
//   Kongregate:  isAvailable, connect, isGuest, addEventListener(name, fn), getUserId,
//                getGameAuthToken, getUserName
// Bridge callbacks hold only a weak token of the controller: one arriving after it is gone does
// nothing.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/social/SocialUser.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class Achievement;

class SocialController : public Object {
  KEL_CLASS(SocialController, "kelmora.social.SocialController", Object)
 public:
  struct NETWORKS {
    static constexpr const char* Facebook = "fb";
    static constexpr const char* GameCenter = "gc";
    static constexpr const char* GooglePlay = "gp";
    static constexpr const char* Kongregate = "kg";
  };
  struct EVENTS {
    static constexpr const char* Login = "social_login";
    static constexpr const char* LoginFailed = "social_login_failed";
    static constexpr const char* Logout = "social_logout";
    // Declared for listeners; nothing fires it.
    static constexpr const char* AvatarUpdate = "social_avatar_update";
  };
  struct KONGREGATE_EVENTS {
    static constexpr const char* Login = "login";
  };
  // The permissions asked of Facebook at login.
  static const std::vector<std::string>& LOGIN_PARAMS();
  // Every network id, in the order the controller walks them.
  static const std::vector<std::string>& networkIds();
  // The bridge global of a network id; null for any other id.
  static const char* bridgeOf(const std::string& network);

  using Users = std::map<std::string, SocialUser::Ptr>;
  using Friends = std::map<std::string, std::map<std::string, SocialUser::Ptr>>;

  // Sets up Facebook, Game Center and Google Play (each where its bridge exists), then Kongregate.
  SocialController();
  ~SocialController() override;

  // Starts a login; the result arrives through the bridge's callbacks. True only when a stored
  // Facebook session is being restored; false when the network is logged in already.
  bool login(const std::string& network, bool force = false);
  // Facebook only: logs out when logged in.
  void logout(const std::string& network);
  bool isLoggedIn(const std::string& network) const;
  // Tells the Facebook bridge that the app became active.
  virtual void handleStart();
  void showLeaderboard(const std::string& name);
  void showAchievements();
  // To Game Center when it is there and the record has `gc`, otherwise to Google Play when it is
  // there and the record has `gp`.
  void reportLeaderboardScore(const Value& leaderboard, const Value& score);
  // Fires "social_login" with (network id, user) for every stored user.
  void attemptReportLoginEvent();
  const Friends& getFriends() const { return _friends; }
  const Users& getUsers() const { return _users; }
  // The stored user of the network, or none.
  SocialUser::Ptr getUser(const std::string& network) const;

  // Progress 100 on Game Center / an unlock on Google Play for the object's external id, while
  // that service is logged in; an object without the id is a warning.
  void reportToGameCenter(const std::shared_ptr<Achievement>& achievement);
  void reportToGooglePlay(const std::shared_ptr<Achievement>& achievement);
  // Every completed quest, then every completed achievement, of the quest engine.
  void reportAllToGameCenter();
  void reportAllToGooglePlay();

  // Hooks of the game's subclass; nothing here.
  virtual void inviteFriends(const std::string& network, std::function<void(const Value& friends)> callback) {
    (void)network, (void)callback;
  }
  virtual void reportFriends() {}
  virtual bool sendSocialInfo(bool force = false) {
    (void)force;
    return false;
  }
  virtual void saveSocialInfo() {}

 protected:
  // Dead once the controller is gone: what the bridges call back holds only this.
  std::weak_ptr<bool> aliveToken() const { return _alive; }
  // The users map and the friends map: one each for the whole controller.
  Users _users;
  Friends _friends;

 private:
  void setUpFacebook();
  void setUpGameCenter();
  void setUpGooglePlay();
  void setUpKongregate();
  void storeKongregateUser();
  void reportAll(void (SocialController::*report)(const std::shared_ptr<Achievement>&));

  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kelmora
