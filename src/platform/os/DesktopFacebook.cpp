/*
 * Turns the four text settings into one account and answers operations named by strings on its
 * behalf. accountFromSettings builds the Account that the constructor takes, and invoke is then
 * the way in. What changes afterwards is the signed-in flag and the two callbacks, so a callback
 * must be set before a login to hear of it.
 */
#include "platform/os/DesktopFacebook.h"

#include "platform/core/CoreLog.h"
#include "platform/os/Settings.h"

namespace kelmora::platform {

namespace {
constexpr const char* kLog = "platform.DesktopFacebook";

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
}  // namespace

std::vector<std::pair<std::string, std::string>> DesktopFacebook::parseFriends(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // With no comma left, start becomes size + 1 and ends the loop. "7:Ann, 8" gives {7, Ann} and
  // {8, 8}; a trailing comma yields one empty entry, dropped for its empty uid.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string entry = text.substr(start, comma - start);
    const std::size_t colon = entry.find(':');
    // Without a colon, npos makes this the whole entry. Only the first colon splits, so "7:A:B"
    // has the name "A:B".
    std::string uid = trim(entry.substr(0, colon));
    std::string name = colon == std::string::npos ? std::string() : trim(entry.substr(colon + 1));
    if (!uid.empty()) out.emplace_back(uid, name.empty() ? uid : name);
    start = comma + 1;
  }
  return out;
}

std::optional<DesktopFacebook::Account> DesktopFacebook::accountFromSettings() {
  Account a;
  a.uid = trim(setting("desktop_fb_uid", ""));
  a.token = setting("desktop_fb_token", "");
  if (a.uid.empty() || a.token.empty()) {
    if (!a.uid.empty() || !a.token.empty())
      coreLog(LogLevel::Warn, kLog, "desktop_fb_uid and desktop_fb_token must both be set; no Facebook account");
    return std::nullopt;
  }
  a.name = trim(setting("desktop_fb_name", ""));
  if (a.name.empty()) a.name = a.uid;
  a.friends = parseFriends(setting("desktop_fb_friends", ""));
  return a;
}

DesktopFacebook::DesktopFacebook(Account account) : _account(std::move(account)) {}

Value DesktopFacebook::userRecord() const {
  Value user = Value::record({{"id", Value(_account.uid)}, {"firstName", Value(_account.name)}, {"token", Value(_account.token)}});
  // The function below captures this copy, not the session, so the record stays usable after the
  // session is gone.
  const auto friends = _account.friends;
  user.set("requestFriends", Value::function(
                                 [friends](const Args& args) -> Value {
                                   Value list = Value::table();
                                   for (const auto& [uid, name] : friends)
                                     list.append(Value::record({{"id", Value(uid)}, {"firstName", Value(name)}}));
                                   // The callback is the second argument and runs before
                                   // requestFriends returns.
                                   if (args.size() > 1 && args[1].isFunction()) args[1].call({list, Value()});
                                   return {};
                                 },
                                 "desktopFacebookFriends"));
  return user;
}

void DesktopFacebook::signIn() {
  // Set before the callback runs, so a callback asking canRestoreSession or getCurrentPlayer
  // already sees the session.
  _signedIn = true;
  coreLog(LogLevel::Info, kLog,
          "signed in as " + _account.uid + " (" + _account.name + ") with " + std::to_string(_account.friends.size()) +
              " friends");
  if (_onLogin.isFunction()) _onLogin.call({userRecord()});
}

Value DesktopFacebook::invoke(const std::string& operation, const Args& args) {
  if (operation == "setLoginCallback" || operation == "setLogoutCallback") {
    // Anything but a function clears the stored callback.
    Value fn = args.empty() || !args[0].isFunction() ? Value() : args[0];
    (operation == "setLoginCallback" ? _onLogin : _onLogout) = fn;
  } else if (operation == "canRestoreSession") {
    return Value(_signedIn);
  } else if (operation == "getCurrentPlayer") {
    return _signedIn ? userRecord() : Value();
  } else if (operation == "login" || operation == "restoreSession") {
    signIn();
  } else if (operation == "logout") {
    // A logout without a session never reaches the logout callback.
    if (!_signedIn) return {};
    _signedIn = false;
    coreLog(LogLevel::Info, kLog, "signed out");
    if (_onLogout.isFunction()) _onLogout.call({});
  } else if (operation != "activateApp") {
    coreLog(LogLevel::Debug, kLog, "not on the desktop: " + operation);
  }
  return {};
}

}  // namespace kelmora::platform
