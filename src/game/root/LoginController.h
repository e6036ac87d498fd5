#pragma once
// Takes the game from a start (or a return from the background) to a running game: connects,
// registers a device without an account, logs in, settles whether the local save or the server's
// state is played, and hands over to the sync controller, which loads or resumes. Offline, the
// local save is played and the connection retried every misc.connection_fail_retry seconds; a
// first launch without a save document cannot start offline and is held with quiet retries and
// then the first-launch popup.
//
// Built by the sync controller, which starts it on every sync start (login), tells it of every
// stop, and hands it the login-related server events. Its popups go through UiHooks.
//
// Switching to the server account that owns a social login ("Use Server" on a social conflict)
// keeps the other account's credentials in memory and loads nothing until that account's state
// has been pulled; only then are the credentials and the save document replaced, so a switch that
// never completes leaves the local game and account as they were.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class GameClient;
}

namespace korvane {

class SyncController;
class GameController;

class LoginController : public kelmora::Object {
  KEL_CLASS(LoginController, "korvane.game.LoginController", kelmora::Object)
 public:
  // Quiet first-launch checks before the first-launch popup.
  static constexpr int OFFLINECHECKS = 2;
  // Seconds between a failed first-launch check and the next connection attempt.
  static constexpr double OFFLINE_CHECK_DELAY = 1;

  LoginController(SyncController& sync, GameController& game, std::shared_ptr<kelmora::GameClient> client);
  ~LoginController() override;

  // Starts or restarts the login: a connection attempt, or, on a socket the last stop left open,
  // a new login after a long stay (misc.background_relogin_time) and a start without one after a
  // short stay.
  void login();
  // Records the game time of the stop.
  void stop();

  void onConnect(bool success);
  void onCreds(const kelmora::Value& record);
  void onLoggedIn(const kelmora::Value& answer);
  void onStatePulled(const kelmora::Value& answer);
  void onConnectedSocnet(const kelmora::Value& answer);
  void onReloginSocnet(const kelmora::Value& answer);
  // The server refused the credentials: the next login waits misc.connection_fail_retry, so a
  // refused account does not loop at the speed of the connection.
  void loginAfterRetryDelay();

  // The local save's "timestamp"; 0 when the document is missing, fails its checksum, is no JSON,
  // holds no numeric timestamp, or the last load fell back to the default save.
  double _getLastSavedTimestamp() const;
  // True while the start is held because a first launch has no connection.
  bool _checkOfflineBlock();

  // While set, nothing may load or resume: the account is being switched.
  bool isSwitchingAccount() const { return _pendingCredentials.isTable(); }
  bool getConnectSuccess() const { return _connectSuccess; }
  bool getUseServerState() const { return _useServerState; }
  int getOfflineChecks() const { return _offlineChecks; }
  double getTimestampOnStop() const { return _timestampOnStop; }
  const std::optional<std::string>& getLastSocialNetworkChecksum() const { return _lastSocialNetworkChecksum; }

 private:
  // Step 3: credentials, then "register" or "login". `received` is the record just written.
  void _login(const kelmora::Value& received = {});
  void _pullServerState();
  void _showLocalOrServerPopup(kelmora::Value answer, bool social);
  void _startGame();
  void _useServerAccount(const kelmora::Value& answer);
  void _showFirstLaunchPopup();
  void _showMissingCredentialsPopup();
  void _connect();
  void _endApp();
  std::weak_ptr<LoginController> weakSelf();

  SyncController* _sync;
  GameController* _game;
  std::shared_ptr<kelmora::GameClient> _client;
  double _timestampOnStop;
  bool _connectSuccess = false;
  bool _useServerState = false;
  std::optional<std::string> _lastSocialNetworkChecksum;
  bool _checkFirstOffline = true;
  int _offlineChecks = 0;
  // The credentials of the account being switched to, until its state is stored.
  kelmora::Value _pendingCredentials;
  kelmora::TimerPtr _retryTimer;
  kelmora::TimerPtr _offlineCheckTimer;
  kelmora::TimerPtr _reloginTimer;
};

}  // namespace korvane
