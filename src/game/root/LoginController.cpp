/*
 * Runs a session from the first connection attempt to a running game as a chain of callbacks.
 * login() connects, onConnect() sends the credentials or registers the device, onCreds() stores a
 * fresh account and logs in with it, and onLoggedIn() starts the local save, pulls the server's
 * state or asks the player. Two pieces of state steer the chain: pending credentials mark an
 * account switch and hold back the start, and _useServerState turns the next login answer into a
 * pull. Each start passes through _startGame(), where a switch or the offline check can still stop
 * it.
 */
#include "game/root/LoginController.h"

#include <cmath>
#include <utility>

#include "game/core/ConfigMerger.h"
#include "game/core/Player.h"
#include "game/core/UiHooks.h"
#include "game/core/config/ConfigHelper.h"
#include "game/core/player/Credentials.h"
#include "game/core/player/KorvaneSocialController.h"
#include "game/root/GameController.h"
#include "game/root/SyncController.h"
#include "game/ui/story/CutsceneController.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/GameClient.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "platform/core/Json.h"
#include "platform/gfx/InputSource.h"

namespace korvane {

using kelmora::FileHandler;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.LoginController");

// A negative, infinite or NaN setting gives the fallback, because the results serve as timer
// delays and time limits. With a fallback of 10, a configured -5 yields 10, while 3 and 0 are
// taken as they are.
double miscNumber(const char* key, double fallback) {
  const double value = kelmora::config()["misc"][key].asNumber(fallback);
  return std::isfinite(value) && value >= 0 ? value : fallback;
}

double connectionFailRetry() { return miscNumber("connection_fail_retry", 10); }

// The keys of a record, for the log: never its values (the answer may carry a secret).
std::string keysOf(const Value& record) {
  std::string out;
  if (!record.isTable()) return out;
  record.tablePtr()->forEach([&](const Value& key, const Value&) {
    if (!out.empty()) out += ", ";
    out += key.toString();
  });
  return out;
}

// Credentials the client would refuse to send (it asks for a non-empty user id and secret) are
// as good as none: the device registers instead of looping on a login that never goes out.
bool usableCredentials(const Value& record) {
  // Both fields must be non-empty strings, so a numeric userid counts as missing too.
  auto text = [&](const char* key) { return record[key].isString() && !record[key].asString().empty(); };
  return record.isTable() && text("userid") && text("secret");
}

// Accepts an empty handle and leaves the handle empty, so it can run before a timer is armed as
// well as after it has fired.
void cancel(kelmora::TimerPtr& timer) {
  if (timer) timer->cancel();
  timer.reset();
}
}  // namespace

// Until the first stop() the time away is counted from construction.
LoginController::LoginController(SyncController& sync, GameController& game, std::shared_ptr<kelmora::GameClient> client)
    : _sync(&sync), _game(&game), _client(std::move(client)), _timestampOnStop(game.getTime()) {}

LoginController::~LoginController() {
  cancel(_retryTimer);
  cancel(_offlineCheckTimer);
  cancel(_reloginTimer);
}

std::weak_ptr<LoginController> LoginController::weakSelf() { return kelmora::sharedFrom(this); }

void LoginController::_connect() {
  if (_client) _client->connect();
}

// --- the login's start and the connection ------------------------------------------------------

void LoginController::login() {
  // A delayed login still waiting here would otherwise go out a second time, on top of the one
  // started now.
  cancel(_reloginTimer);
  if (!_client) return;
  // A true result means an attempt is under way; false is taken as a socket that is already open,
  // for which onConnect() is not awaited.
  if (_client->connect()) return;  // the outcome comes through onConnect
  // The stop left the socket open (a push was pending). An account switch always logs in anew.
  const double away = _game->getTime() - _timestampOnStop;
  // The comparison is strict: with a limit of 120, a stay of 121 s logs in again and one of
  // exactly 120 s resumes without a login.
  if (isSwitchingAccount() || away > miscNumber("background_relogin_time", 120)) {
    // onConnect() does not run on this path, so the flag is set here; _checkOfflineBlock() relies
    // on it to let a device without a save document through.
    _connectSuccess = true;
    log->info("Connected!");
    _login();
    return;
  }
  _startGame();
}

void LoginController::stop() { _timestampOnStop = _game->getTime(); }

void LoginController::onConnect(bool success) {
  // After a success the merge waits for onLoggedIn(), which sets the player's group first. Without
  // a connection no login answer follows, so the merge is done here, before the local game starts.
  if (!success) ConfigMerger::instance().mergeConfigsByGroup();
  _connectSuccess = success;
  if (success) {
    log->info("Connected!");
    _login();
    return;
  }
  log->error("Connection fail!");
  _startGame();
  // Each failure replaces the timer, so at most one retry is armed. The loop has no counter: it
  // goes on because the next failed attempt comes back through onConnect().
  cancel(_retryTimer);
  auto weak = weakSelf();
  _retryTimer = kelmora::_::performAfterDelay(connectionFailRetry(), [weak] {
    auto self = weak.lock();
    if (!self || !self->_client) return;
    // The handle is cleared before connect(), so that a timer armed by a failure reported during
    // that call would not be dropped afterwards.
    self->_retryTimer.reset();
    self->_client->connect();
    if (!self->_sync->getLastServerTimestamp()) self->_client->getServerTimestamp();
  });
}

void LoginController::loginAfterRetryDelay() {
  // Several refusals in a row leave one login pending, counted from the last of them.
  cancel(_reloginTimer);
  auto weak = weakSelf();
  _reloginTimer = kelmora::_::performAfterDelay(connectionFailRetry(), [weak] {
    auto self = weak.lock();
    if (!self || !self->_client) return;
    self->_reloginTimer.reset();
    // On a socket the stop left open the login goes out at once; else after the connection.
    if (!self->_client->connect()) self->_login();
  });
}

// --- registering and logging in -----------------------------------------------------------------

void LoginController::_login(const Value& received) {
  // During a switch the stored credentials still belong to the old account, so the pending ones
  // are used instead.
  const Value credentials = isSwitchingAccount() ? _pendingCredentials : Credentials::readCredentials();
  if (!usableCredentials(credentials)) {
    log->info("No credentials stored, trying to register");
    // A nil record means an ordinary login, and a device without an account registers. Otherwise
    // onCreds() has just written a record, and if nothing usable can be read back, registering
    // again would go round in a circle, so the player is asked.
    if (received.isNil()) {
      _client->registerDevice();
    } else {
      _showMissingCredentialsPopup();
    }
    return;
  }
  auto& files = FileHandler::instance();
  // While switching, the local document is not the other account's state: nothing is offered.
  std::optional<std::string> stateChecksum;
  if (!isSwitchingAccount()) stateChecksum = files.getChecksum(SyncController::userDataName(), FileHandler::PATH_TYPE::Documents);
  const std::optional<std::string> configChecksum = Credentials::serverConfigChecksum();
  log->info("Logging in with user ID", credentials["userid"], stateChecksum.value_or("-"), configChecksum.value_or("-"));
  const auto& account = _sync->getCredentials();
  // The shared credentials object is filled before the request goes out; the market sync, for one,
  // takes the user id for its own-shelf request from it.
  account->setUserId(credentials["userid"]);
  account->setSecret(credentials["secret"]);
  // A checksum that does not exist is sent as nil, not as an empty text.
  _client->login(credentials["userid"], credentials["secret"], configChecksum ? Value(*configChecksum) : Value(),
                 stateChecksum ? Value(*stateChecksum) : Value());
}

void LoginController::onCreds(const Value& record) {
  if (!record.isTable()) {
    log->error("Did not get credentials. Abort abort!");
    return;
  }
  log->info("Received credentials, now saving credentials and logging in again");
  // The record is written first and then read back by _login(), so the login also shows whether
  // the storing worked. The record handed over serves there only as a sign that a write has just
  // taken place.
  Credentials::writeCredentials(record);
  _login(record);
}

void LoginController::onLoggedIn(const Value& answer) {
  log->info("Logged in to server with data:", keysOf(answer["data"]));
  const Value data = answer["data"];
  const Value userData = data["userData"];
  // The group is set ahead of the merge, which goes by group, so that the merge can see the one
  // from this answer.
  if (const auto& player = _game->getPlayer()) player->setGroup(userData["group"]);
  ConfigMerger::instance().mergeConfigsByGroup();
  const Value code = userData["code"];
  if (code.isString()) {
    Credentials::writeColonyCode(code);
    _sync->getCredentials()->setUserCode(code);
  }
  // An answer without a config table leaves the stored server config as it is.
  if (answer["config"].isTable()) Credentials::writeServerConfig(answer["config"]);
  // The player has already chosen the server's account, so neither the timestamps nor the popup
  // are consulted.
  if (_useServerState) {
    _pullServerState();
    return;
  }
  const Value signature = answer["stateSignature"];
  if (signature.isTable()) {
    const Value overrideKey = signature["override_key"];
    // Any value but nil and false forces the server's state, without asking and whatever the
    // timestamps say.
    if (!overrideKey.isNil() && overrideKey != Value(false)) {
      _pullServerState();
      return;
    }
    const Value ts = signature["timestamp"];
    const double serverTimestamp = ts.isNumber() && std::isfinite(ts.asNumber()) ? ts.asNumber() : 0;
    // With a local save at 1000, a server timestamp of 1200 asks the player, while 1000 or 900
    // starts the local game. A missing server timestamp counts as 0 and so does not beat a local
    // save with a positive one.
    if (_getLastSavedTimestamp() < serverTimestamp) {
      _showLocalOrServerPopup(answer, false);
      return;
    }
  }
  // No newer state on the server: the local game is the player's, whatever it fell back to.
  _sync->settleDefaultSaveFallback();
  _startGame();
  _sync->tryToReconnectSocnet();
}

// A result of 0 ranks the local game below any server state with a positive timestamp, so a
// missing or unreadable save leads to the popup rather than to an error.
double LoginController::_getLastSavedTimestamp() const {
  auto stored = FileHandler::instance().readFile(SyncController::userDataName(), FileHandler::PATH_TYPE::Documents,
                                                 FileHandler::ARGS::Base64);
  if (!stored) return 0;
  const Value data = kelmora::json::decode(*stored, nullptr);
  if (!ConfigHelper::isRecord(data)) return 0;
  // A game that fell back to the default save has no state of its own to weigh against the server's.
  if (data[SyncController::DEFAULT_SAVE_FALLBACK] == Value(true) || _sync->isDefaultSaveFallback()) return 0;
  const Value ts = data["timestamp"];
  return ts.isNumber() && std::isfinite(ts.asNumber()) ? ts.asNumber() : 0;
}

void LoginController::_pullServerState() {
  // Updates stop before the request, so the local game does not play on while its state is about
  // to be replaced; onStatePulled() goes on to the start once the new state is stored.
  _game->stopUpdates();
  _client->pullState();
  // The flag covers a single login answer. Left set, the next ordinary login would pull again and
  // replace the local save unasked.
  _useServerState = false;
}

void LoginController::onStatePulled(const Value& answer) {
  log->info("State pulled");
  const Value data = answer["data"];
  if (!data.isString() || data.asString().empty()) {
    // Nothing to store: the local document stays, and the flow waits as for an unanswered pull.
    log->error("The pulled state holds no text; it is dropped");
    return;
  }
  auto& files = FileHandler::instance();
  // The document is written before the credentials are replaced. When the write fails, the stored
  // account is untouched and a switch stays pending, so the start remains blocked.
  if (!files.writeFile(SyncController::userDataName(), data.asString(), FileHandler::PATH_TYPE::Documents)) {
    log->error("The pulled state could not be stored");
    return;
  }
  if (isSwitchingAccount()) {
    // The other account's state is stored: it is the device's account from now on.
    Credentials::writeCredentials(_pendingCredentials);
    // This must come before _startGame(), which returns at once while pending credentials are set.
    _pendingCredentials = Value();
  }
  _sync->settleDefaultSaveFallback();
  _sync->_lockReload = false;
  _startGame();
}

// --- the save conflict ---------------------------------------------------------------------------

void LoginController::_showLocalOrServerPopup(Value answer, bool social) {
  answer.set("lastSavedTimestamp", _getLastSavedTimestamp());
  if (social) answer.set("social_popup", true);
  auto& hooks = UiHooks::get();
  auto weak = weakSelf();
  std::function<void()> keepLocal;
  std::function<void()> useServer;
  if (!social) {
    keepLocal = [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->_sync->settleDefaultSaveFallback();
      self->_startGame();
    };
    useServer = [weak] {
      auto self = weak.lock();
      if (!self) return;
      if (const auto& cutscene = self->_game->getCutsceneController()) cutscene->kill();
      self->_pullServerState();
    };
  } else {
    keepLocal = [weak] {
      auto self = weak.lock();
      if (!self) return;
      if (const auto& social = self->_game->getSocialController()) social->sendSocialInfo(true);
    };
    // The answer is captured because its credentials are needed when the player chooses, long
    // after this call has returned.
    useServer = [weak, answer] {
      if (auto self = weak.lock()) self->_useServerAccount(answer);
    };
  }
  // Without a popup a plain login must still reach the start, so the local choice is made for the
  // player. A social conflict sends nothing and changes no account.
  if (!hooks.showDataConflict) {
    log->error("No save conflict popup can be shown; the local game is played");
    if (!social) keepLocal();
    return;
  }
  // The player's choice decides which state is played: the log shows where a run waits on it.
  log->info("Showing the save conflict popup", social ? "(social)" : "");
  hooks.showDataConflict(answer, std::move(keepLocal), std::move(useServer));
}

void LoginController::onConnectedSocnet(const Value&) {
  log->info("Connected to social network");
  _startGame();
  if (const auto& social = _game->getSocialController()) {
    social->saveSocialInfo();
    social->reportFriends();
  }
}

void LoginController::onReloginSocnet(const Value& answer) {
  const auto& social = _game->getSocialController();
  const Value signature = answer["stateSignature"];
  if (!signature.isTable()) {
    log->warn("data does not contain stateSignature, force login with local data");
    if (social) social->sendSocialInfo(true);
    return;
  }
  const Value checksum = signature["checksum"];
  const std::optional<std::string> current = checksum.isNil() ? std::nullopt : std::optional<std::string>(checksum.toString());
  // If the first answer carries checksum "a1", the popup is shown; a second "a1" sends the local
  // info straight away, and a later "b2" asks again. An answer without a checksum never matches,
  // so it is offered each time.
  if (_lastSocialNetworkChecksum && current == _lastSocialNetworkChecksum) {
    // The player was offered this state already and kept the local one.
    if (social) social->sendSocialInfo(true);
    return;
  }
  // The checksum is remembered when the popup is requested, not when the player answers it.
  _lastSocialNetworkChecksum = current;
  _showLocalOrServerPopup(answer, true);
}

void LoginController::_useServerAccount(const Value& answer) {
  const Value credentials = answer["credentials"];
  if (!usableCredentials(credentials)) {
    log->error("The social answer names no usable account; the local game is kept");
    if (const auto& social = _game->getSocialController()) social->sendSocialInfo(true);
    return;
  }
  if (const auto& cutscene = _game->getCutsceneController()) cutscene->kill();
  _game->stop();
  // Nothing loads until the other account's state is stored; the documents stay as they are.
  _pendingCredentials = kelmora::_::deepcopy(credentials);
  _sync->stopFallbackTimer();
  _sync->_lockReload = false;
  // Makes the login answer for the other account lead to a pull instead of a comparison with the
  // old account's save.
  _useServerState = true;
  // The stop may have closed the connection: the start connects again and logs in as the other
  // account on whichever connection is open then.
  _sync->start();
}

// --- the start of the game -------------------------------------------------------------------------

void LoginController::_startGame() {
  // A failed connection during a switch ends up here too; without this return it would start the
  // old account's save.
  if (isSwitchingAccount()) return;
  if (_checkOfflineBlock()) return;
  _sync->startGame();
}

bool LoginController::_checkOfflineBlock() {
  if (_connectSuccess ||
      FileHandler::instance().fileExists(SyncController::userDataName(), FileHandler::PATH_TYPE::Documents))
    return false;
  // While a check is waiting for its timer or the popup is open, further start attempts are held
  // without being counted.
  if (!_checkFirstOffline) return true;
  _checkFirstOffline = false;
  ++_offlineChecks;
  // With OFFLINECHECKS at 2, the first and second failures each arm a timer of 1 s, and the third
  // raises the count to 3 and shows the popup.
  if (_offlineChecks > OFFLINECHECKS) {
    _showFirstLaunchPopup();
    return true;
  }
  auto weak = weakSelf();
  cancel(_offlineCheckTimer);
  _offlineCheckTimer = kelmora::_::performAfterDelay(OFFLINE_CHECK_DELAY, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->_offlineCheckTimer.reset();
    // The check is opened again before connecting, so that a failure coming back through
    // onConnect() and _startGame() is counted.
    self->_checkFirstOffline = true;
    self->_connect();
  });
  return true;
}

void LoginController::_showFirstLaunchPopup() {
  auto show = UiHooks::get().showSystemChoice;
  // Without a popup the start stays held until a connection succeeds or a save document exists.
  if (!show) {
    log->error("You must be connected to the Internet during the first launch");
    return;
  }
  auto weak = weakSelf();
  // Both buttons pass through here, so a new round of quiet checks begins at 0. The controller is
  // returned, or null if it is gone, so each button can act on it in one step.
  auto reset = [weak] {
    auto self = weak.lock();
    if (self) {
      self->_checkFirstOffline = true;
      self->_offlineChecks = 0;
    }
    return self;
  };
  show(kelmora::_T("POPUP_OFFLINE_FIRST_LAUNCH", "Could not connect"),
       kelmora::_T("POPUP_OFFLINE_FIRST_LAUNCH_DESC",
                   "You must be connected to the Internet during the first launch. Please check your internet "
                   "connection and try again."),
       {{"quit", "RED", kelmora::_T("POPUP_OFFLINE_FIRST_LAUNCH_QUIT", "Quit game"),
         [reset] {
           if (auto self = reset()) self->_endApp();
         }},
        {"try_again", "GREEN", kelmora::_T("POPUP_OFFLINE_FIRST_LAUNCH_TRYAGAIN", "Try again"), [reset] {
           if (auto self = reset()) self->_connect();
         }}});
}

void LoginController::_showMissingCredentialsPopup() {
  auto show = UiHooks::get().showSystemChoice;
  if (!show) {
    log->error("The credentials cannot be stored");
    return;
  }
  auto weak = weakSelf();
  show(kelmora::_T("POPUP_MISSING_CREDS_TITLE", "Cannot create save file"),
       kelmora::_T("POPUP_MISSING_CREDS_DESCRIPTION",
                   "Please make sure you've enabled storage permissions that allow us create save file. This can be "
                   "done in your device's Settings."),
       {{"try_again", "GREEN", kelmora::_T("POPUP_MISSING_CREDS_TRYAGAIN", "Try again"),
         [weak] {
           // No record is passed, so if there is still no stored account the device registers
           // again; the popup returns only when the new record cannot be read back either.
           if (auto self = weak.lock()) self->_login();
         }},
        {"quit", "RED", kelmora::_T("POPUP_MISSING_CREDS_QUIT", "Quit game"), [weak] {
           if (auto self = weak.lock()) self->_endApp();
         }}});
}

void LoginController::_endApp() {
  log->info("The player ends the game");
  // Where the mobile bridge exists it ends the app; elsewhere the quit request goes to the input
  // source.
  if (kelmora::PlatformBridges::has(kelmora::PlatformBridges::MOBILE_APP)) {
    kelmora::PlatformBridges::call(kelmora::PlatformBridges::MOBILE_APP, "exitApp");
    return;
  }
  kelmora::platform::InputSource::instance().requestQuit();
}

}  // namespace korvane
