#pragma once
// The desktop's own stand-in for the phones' Facebook sign-in: a development account from the
// program's settings (Settings.h), so a desktop build can log in to a social network, link it on
// the game server ("connectSocnet", with the account's proof) and see the account's friends.
//
// Settings (environment KORVANE_<NAME> or the settings file):
//   desktop_fb_uid     the account's id on the network
//   desktop_fb_name    the name it shows (default: the id)
//   desktop_fb_token   the proof the game server has the network check (a secret: never logged)
//   desktop_fb_friends the account's friends on the network, "uid:Name" entries split by commas
// Without a uid and a token there is no account, and the desktop offers no Facebook at all.
//
// The session answers the operations the framework's social controller sends the Facebook bridge:
// setLoginCallback(fn(user)), setLogoutCallback(fn()), canRestoreSession, restoreSession,
// login, logout, getCurrentPlayer, activateApp. The first login of a run is the player's (a
// "connect" or "login" button): no session is restored at start, as on a phone never signed in.
// The user handed over is the record the social controller reads ({id, firstName, token,
// requestFriends}).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace kelmora::platform {

class DesktopFacebook {
 public:
  struct Account {
    std::string uid;
    std::string name;
    std::string token;
    std::vector<std::pair<std::string, std::string>> friends;  // uid, name
  };

  // The settings' account; none when the uid or the token is missing (a half-set account is
  // reported once, without its values).
  static std::optional<Account> accountFromSettings();
  // "uid:Name,uid:Name": entries without a uid are skipped, a missing name is the uid.
  static std::vector<std::pair<std::string, std::string>> parseFriends(const std::string& text);

  explicit DesktopFacebook(Account account);

  Value invoke(const std::string& operation, const Args& args);
  bool signedIn() const { return _signedIn; }
  const Account& account() const { return _account; }

 private:
  Value userRecord() const;
  void signIn();

  Account _account;
  bool _signedIn = false;
  Value _onLogin;
  Value _onLogout;
};

}  // namespace kelmora::platform
