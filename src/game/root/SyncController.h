#pragma once
// Saves the game locally, mirrors it to the server and is the sink of every server event; owned
// by GameController, which hands itself over at construction because its instance is not
// reachable yet. The save document "user_data.json" lives among the documents (Base64 of the JSON
// record, with its checksum sidecar) and is read back at every load, with the bundle's default
// save (plain JSON under default/) when the document is missing or fails its checksum; every save
// whose stored text changed is pushed to the server ("pushState") and stays pending until
// "statePushed".
//
// The document's top-level "achievements" is the quest engine's own record, restored after the
// colony's.
//
// A load that had to fall back to the default save although a document was stored (it failed its
// checksum or was no JSON record) must not replace the player's state on the server: until a
// login settles it (clearDefaultSaveFallback), nothing is pushed, and every save writes the
// top-level key "defaultSaveFallback" so the mark survives a restart.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/SyncRequests.h"
#include "kelmora/foundation/network/NetSync.h"
#include "platform/core/Engine.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class DocumentWriter;
class GameLoop;
class AchievementService;
class GameClient;
}

namespace korvane {

class GameController;
class Credentials;
class PvpSync;
class ColonySync;
class MarketSync;
class LoginController;

class SyncController : public kelmora::Object, public SyncRequests, public kelmora::NetSync {
  KEL_CLASS(SyncController, "korvane.game.SyncController", kelmora::Object)
 public:
  // TIMESTAMP_UPDATED is the requests' (SyncRequests::EVENTS).
  struct EVENTS : SyncRequests::EVENTS {
    // Fired at the end of every load that found a save record.
    static constexpr const char* BASE_LOADED = "asteroid_loaded";
    // Fired at the end of every full game start (_loadGame without the reload lock).
    static constexpr const char* GAME_LOADED = "game_loaded";
  };
  // The server notification types fired as events; any other type is dropped.
  struct NOTIFICATIONS {
    static constexpr const char* GiftSent = "Gift";
  };
  static constexpr const char* RECEIVED_NOTIFICATIONS = "receivedNotifications";
  // The most entries, all levels counted, of a notification taken as an event.
  static constexpr int MAX_NOTIFICATION_ENTRIES = 64;
  // The top-level keys of the save document, restored in this order before any other key.
  static const std::vector<std::string>& DeserializerOrder();
  // The top-level key that carries the default-save mark across restarts.
  static constexpr const char* DEFAULT_SAVE_FALLBACK = "defaultSaveFallback";
  using Callback = std::function<void(const kelmora::Value& answer)>;
  // Registers the device for remote notifications and calls back with the token once it is
  // registered; none where the platform offers no remote notifications (the desktop).
  using RemoteNotificationRegistrar = std::function<void(std::function<void(const kelmora::Value& token)>)>;

  explicit SyncController(GameController& gameController);
  ~SyncController() override;

  // Loads the credentials, shows the loading screen (with the colony code when there is one and
  // config.loading_text_settings is set), (re)starts the save timer, which saves every
  // misc.sync_time seconds and asks the server's time, and starts the login, which ends the game
  // start. Without a configured server address there is nothing to log in to, and no login starts.
  void start();
  // Stops the save timer, shows the loading screen, and closes the connection unless a push is
  // pending (the next login goes out on it then).
  void stop();
  // The save timer's tick: the periodic save, then the server's time asked for. Only the record
  // is made on the frame; the document's write goes to the background worker, and the push (when
  // the checksum changed) follows on the game thread in a frame after the write. A save, a load
  // or a space-map save made meanwhile first waits for that write and its push.
  void saveTick();
  // Saves now, unless a load runs, nothing was loaded in this run (or a reload is due), the last
  // load found no record, or saving is switched off; nor while offline with no document stored
  // yet. While the space map shows, only the colony record's space-related keys of the stored
  // record are rewritten.
  void save() override;
  // Stamps the record's "timestamp" with the game time, writes it as the save document, and
  // pushes the stored text when the document's checksum changed.
  void saveToUserData(kelmora::Value data) override;
  // The stored document, decoded (nil when it does not read): what the space map patches.
  kelmora::Value readUserData() override;
  // Offline (the game client is not connected) shows "Not connected" with the given or the
  // default text and an OK button, closes it after 5 s, and answers true; online answers false.
  bool showNotConnectedPopup(const kelmora::Value& text = {}) override;
  void setCanSave(bool allowed) { _canSave = allowed; }
  bool canSave() const { return _canSave; }
  // Asks the server for the player's notifications; the answer comes back through onNotifications.
  void getNotifications() override;
  // Rebuilds the game from the save document, or from the default save when the document is
  // missing, fails its checksum or is no JSON record; false (logged) when neither can be read.
  bool load();
  // The end of every game start. With the reload lock set it only resumes: restarts the loops,
  // refreshes the UI, registers for remote notifications and hides the loading screen. Otherwise
  // it merges the stored server configuration, stops when tryToUpdate answers true, else clears
  // the map, loads the save, sets up advertising, plays the music, starts the loops, asks for the
  // notifications, hides the loading screen, sets the lock (only when a record was loaded),
  // offers the daily reward, saves, asks for the own marketplace shelf, and switches the crash
  // reporter's breadcrumbs with misc.crashlytics_logging.
  void _loadGame();
  // The stored server configuration document (config.data.config, Base64 with its checksum)
  // merged into the configuration when it decodes to a record; nothing otherwise.
  void _mergeConfig();
  // The server's notification list: each notification of a known type, a small record, is fired
  // as an event named by its type with the notification; then "receivedNotifications" with the
  // ones fired. Another type (another player chose it) or another payload is logged and dropped.
  // The answer's `list` (or the argument itself, when it is the list) is read.
  void onNotifications(const kelmora::Value& answer) override;

  // --- the server's time and the daily reward ---
  // Keeps the callback (none clears the kept one) and asks the server's time. The kept callback
  // hears every answer until the next query replaces it.
  void queryServerTimestamp(Callback callback = {});
  void onServerTimestamp(const kelmora::Value& answer) override;
  // Asks the server's time and, on its answer, records day 0 for a new player or offers the day
  // of the series (once the shipyard was built).
  void _giveDailyReward();
  // The day the record offers on a date ({year, yday}): none on the recorded day, the next day
  // after the recorded one, else 1.
  static std::optional<double> _getDailyRewardDay(const kelmora::Value& reward, const kelmora::Value& date);
  // {year, yday} of the device's local calendar day at the time.
  static kelmora::Value calendarDay(double time);

  // --- requests and their answers ---
  void dismissNotifications(const kelmora::Value& ids) override;
  void postNotification(const kelmora::Value& type, const kelmora::Value& receiverid, const kelmora::Value& payload) override;
  bool isOnline() const override;
  // Only with a callback, which the answer's list is handed to.
  void getFriends(Callback callback) override;
  // False for an empty list; else the sorted ids wait (with any equal request) for their answer.
  bool getPlayerStates(kelmora::Value players, const kelmora::Value& filters, Callback callback) override;
  void sendRedeemCode(const kelmora::Value& code, Callback callback) override;
  // The game controller's payout.
  void codeRedeemed(const kelmora::Value& payload) override;
  void forceReload() override;
  // Every connection outcome drops the waiting player-state requests.
  void dropPlayerStatesCallbacks() { _playerStatesCallbacks.clear(); }
  std::size_t waitingPlayerStates() const { return _playerStatesCallbacks.size(); }

  void onStatePushed(const kelmora::Value& answer) override;
  void onFriends(const kelmora::Value& list) override;
  void onPlayerStates(const kelmora::Value& answer) override;
  void onRedeemCode(const kelmora::Value& answer) override;
  void onNotificationPosted(const kelmora::Value& answer) override;
  void onNotificationsDismissed(const kelmora::Value& answer) override;
  void onSocFriendsReported(const kelmora::Value& answer) override;
  void onFriendAdded(const kelmora::Value& answer) override;
  void onFriendRemoved(const kelmora::Value& answer) override;
  void onError(const kelmora::Value& error) override;
  // Stops, and offers to reconnect (which closes the connection and starts again).
  void onLoggedInOtherDevice(const kelmora::Value& payload) override;
  // The id of the popup that offers it.
  static constexpr const char* RECONNECT_POPUP = "reconnect_popup";

  void setRemoteNotificationRegistrar(RemoteNotificationRegistrar registrar) { _remoteNotifications = std::move(registrar); }
  void _registerRemoteNotifications();

  // The default-save mark (see above); the login clears it once the server's state is settled.
  bool isDefaultSaveFallback() const { return _defaultSaveFallback; }
  void clearDefaultSaveFallback() { _defaultSaveFallback = false; }
  // The login's outcome settled the server's state: the mark is cleared, and the load that ends
  // this login does not read it back from the document (the next start reads it afresh).
  void settleDefaultSaveFallback() {
    _defaultSaveFallback = false;
    _defaultSaveSettled = true;
  }

  // --- the login (LoginController) ---
  void onConnect(bool success) override;
  void onDisconnect() override;
  void onCreds(const kelmora::Value& record) override;
  void onLoggedIn(const kelmora::Value& answer) override;
  void onStatePulled(const kelmora::Value& answer) override;
  // Registers again: the server no longer knows the account.
  void onInvalidLoginData(const kelmora::Value& error) override;
  // Stops, and logs in again after misc.connection_fail_retry.
  void onInvalidCreds(const kelmora::Value& error) override;
  void onConnectedSocnet(const kelmora::Value& answer) override;
  void onReloginSocnet(const kelmora::Value& answer) override;
  // Social logins sent before this login and not answered yet are sent again, not forced.
  void tryToReconnectSocnet();
  // The hand-over to loading: the social controller hears the app is active, a stored Facebook
  // login gets up to FACEBOOK_FALLBACK seconds to be restored (online only), then _loadGame.
  // Nothing while the login switches accounts.
  void startGame();
  static constexpr double FACEBOOK_FALLBACK = 5;
  void stopFallbackTimer();
  bool hasFallbackTimer() const;
  // Whether the periodic save runs: from start to stop.
  bool hasSaveTimer() const { return _saveTimer != nullptr; }
  const std::shared_ptr<LoginController>& getLoginController() const { return _login; }
  // Asks the server to open PvP to the player.
  void setPvpReady(bool ready) override;
  // --- PvP and its leaderboards, handed to PvpSync ---
  void saveBattle(const kelmora::Value& battleId, const kelmora::Value& result, const kelmora::Value& record) override;
  void onEnemies(const kelmora::Value& answer) override;
  void onBattleSaved(const kelmora::Value& answer) override;
  void onBattleStarted(const kelmora::Value& answer) override;
  void onBattles(const kelmora::Value& answer) override;
  void onPlayerShips(const kelmora::Value& answer) override;
  void onPvpReady(const kelmora::Value& answer) override;
  void onLeaderboards(const kelmora::Value& answer) override;
  void queryLeaderboards(const kelmora::Value& position, const kelmora::Value& limit, const std::string& tab) override;
  void queryColonyLeaderboards(const kelmora::Value& position, const kelmora::Value& limit, const kelmora::Value& period,
                               const kelmora::Value& locationType, const kelmora::Value& locationName) override;
  // Sends the colony's goods to the colony leaderboard (absent city and country as empty texts).
  void logColonyGoods(const kelmora::Value& colonyName, double monthPeriod, double weekPeriod, double total,
                      double month, double week, const kelmora::Value& city, const kelmora::Value& country) override;
  // Sends one network's login ("connectSocnet") and waits for its answer.
  void socialLogin(const std::string& network, const kelmora::Value& uid, const kelmora::Value& uname, bool force,
                   const kelmora::Value& proof) override;
  void reportSocFriends(const std::string& network, const kelmora::Value& uids) override;
  // A "connectSocnet" was sent and neither "connectedSocnet" nor "reloginSocnet" has come since.
  bool isWaitingForSocialLoginResponse() const { return _waitingForSocialLoginResponse; }
  std::optional<double> getLastServerTimestamp() const override { return _lastServerTimestamp; }
  GameController* getGameController() const { return _gameController; }
  // The parts of the sync that PvP and the colony's leaderboards add.
  PvpSync& getPvpSync() const { return *_pvpSync; }
  ColonySync& getColonySync() const { return *_colonySync; }
  MarketSync& getMarketSync() const { return *_marketSync; }
  // --- the marketplace's and the colony boards' answers, handed to MarketSync and ColonySync ---
  void onMarketplaceList(const kelmora::Value& answer) override;
  void onMarketplaceSlotSubmitted(const kelmora::Value& answer) override;
  void onMarketplaceSlotBought(const kelmora::Value& answer) override;
  void onMarketplaceSlotSold(const kelmora::Value& answer) override;
  void onMarketplaceSlotCleaned(const kelmora::Value& answer) override;
  void onColonyLeaderboards(const kelmora::Value& answer) override;
  void onLogColonyGoods(const kelmora::Value& answer) override;
  // The game client, through which the game reaches the server, and the player's account.
  const std::shared_ptr<kelmora::GameClient>& getClient() const override { return _client; }
  const std::shared_ptr<Credentials>& getCredentials() const override { return _credentials; }
  // The record of the last load, as read (a document's record decoded anew from its text).
  kelmora::Value getData() const;
  bool isLoading() const { return _isLoading; }
  bool isPushPending() const { return _pushPending; }
  // The save document's name among the documents, and the default save's in the bundle.
  static std::string userDataName();
  static std::string defaultSavePath();

  // While set, the next game start only restarts the loops; cleared, it reads the save again.
  bool _lockReload = false;
  std::optional<double> _lastServerTimestamp;

 private:
  // save() with the document's write on the worker (saveTick) or made at once.
  void saveColony(bool inBackground);
  static std::shared_ptr<kelmora::AchievementService> questService();
  // Writes the save document's text and pushes it when its checksum changed; the saves handed to
  // the worker before are written and pushed first.
  void storeDocument(const std::string& text);
  // The same on the worker: the push follows on the game thread after the write.
  void storeDocumentInBackground(std::string text);
  // What follows a save document's write: the stored text kept, and pushed when it changed unless
  // the save was made from a state the game fell back to (handed over to the push when asked).
  void afterDocumentWrite(std::optional<kelmora::FileHandler::DocumentWrite> written, bool fallback,
                          bool handOver = false);
  // Nothing may be saved: a load runs, nothing was loaded, or saving is off.
  bool refusesSave() const;
  void showLoadingScreen();

  GameController* _gameController;
  std::unique_ptr<PvpSync> _pvpSync;
  std::unique_ptr<ColonySync> _colonySync;
  std::unique_ptr<MarketSync> _marketSync;
  std::shared_ptr<kelmora::GameClient> _client;
  std::shared_ptr<Credentials> _credentials;
  // The record of the last load: the document's text, or the default save's record.
  std::optional<std::string> _dataText;
  kelmora::Value _data;
  bool _isLoading = false;
  bool _canSave = true;
  bool _loadedRecord = false;
  bool _pushPending = false;
  bool _defaultSaveFallback = false;
  bool _waitingForSocialLoginResponse = false;
  bool _defaultSaveSettled = false;
  std::shared_ptr<LoginController> _login;
  kelmora::TimerPtr _fallbackTimer;
  std::shared_ptr<kelmora::GameLoop> _saveTimer;
  Callback _serverTimestampCallback;
  Callback _friendCallback;
  Callback _redeemCodeCallback;
  // Keyed by the JSON text of the sorted id list.
  std::map<std::string, std::vector<Callback>> _playerStatesCallbacks;
  RemoteNotificationRegistrar _remoteNotifications;
  // The last save's document text and its stored (Base64) form, whose bytes the next save writes
  // into: a save of megabytes then neither allocates nor clears them anew.
  std::string _saveText;
  std::string _storedText;
  // The periodic saves' writes, in order, off the frame.
  std::unique_ptr<kelmora::DocumentWriter> _saveWriter;
};

}  // namespace korvane
